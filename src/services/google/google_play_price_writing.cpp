#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/insertion_ordered_map.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/changed_price_rows.h"
#include "logic/product_write_operation.h"
#include "models/failure_cause.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_authorized_client.h"
#include "services/google/google_play_client.h"
#include "services/google/google_price_rules.h"
#include "services/http/http_error.h"
#include "services/quentra_service.h"
#include "services/sending_end.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "GoogleClient";

using RowsByRegion = std::map<std::string, const TerritoryPricing*>;

RowsByRegion rowsByRegion(const std::vector<TerritoryPricing>& rows)
{
    RowsByRegion byRegion;
    for (const TerritoryPricing& row : rows) {
        byRegion.emplace(changedRegionKey(row), &row);
    }
    return byRegion;
}

// One row per region (changedRegionKey), a later row taking the place of an earlier one.
std::vector<TerritoryPricing> oneRowPerRegion(const std::vector<TerritoryPricing>& rows)
{
    InsertionOrderedMap<std::string, TerritoryPricing> byRegion;
    for (const TerritoryPricing& row : rows) {
        byRegion.insertOrAssign(changedRegionKey(row), row);
    }
    return byRegion.values();
}

std::string keptForMissingNewPrice(const std::string& region)
{
    return "No new price to write for " + region;
}

// Which regions a write priced, and why the others keep their old price.
struct RegionWrites {
    struct Kept {
        std::string reason;
        std::optional<std::string> code;  // a cause the user can act on (a price out of range)
    };
    std::set<std::string> priced;
    std::map<std::string, Kept> kept;  // by region

    void keep(const std::string& region, std::string reason, std::optional<std::string> code = std::nullopt)
    {
        kept.emplace(region, Kept{.reason = std::move(reason), .code = std::move(code)});
    }
    // One outcome per row. A region priced in one plan but kept in another counts as not written:
    // the user asked for its new price everywhere the entity sells it.
    [[nodiscard]] std::vector<TerritoryWriteOutcome> outcomes(const std::vector<TerritoryPricing>& rows, bool patched,
                                                              const std::string& notOffered) const
    {
        std::vector<TerritoryWriteOutcome> result;
        for (const TerritoryPricing& row : rows) {
            const std::string region = changedRegionKey(row);
            TerritoryWriteOutcome outcome{.iso3Code = changedRowKey(row)};
            const auto reason = kept.find(region);
            if (reason != kept.end()) {
                outcome.state = WriteLineState::notAttempted;
                outcome.reason = reason->second.reason;
                outcome.reasonCode = reason->second.code;
            } else if (priced.contains(region) && patched) {
                outcome.state = WriteLineState::written;
            } else {
                outcome.state = WriteLineState::notAttempted;
                outcome.reason = priced.contains(region) ? "Not written: " + region : notOffered + region;
            }
            result.push_back(std::move(outcome));
        }
        return result;
    }
};

// A PATCH whose answer never came: either it never left (no connection could be opened, and
// Google holds what it held), or it went out, or may have, and its answer was lost (a time-out,
// a connection dropped on the way: Google may hold the write or not).
class PatchUndelivered : public Exception {
public:
    PatchUndelivered(std::exception_ptr cause, bool sent)
        : Exception(errorText(cause))
        , cause_(std::move(cause))
        , sent_(sent)
    { }
    [[nodiscard]] const std::exception_ptr& cause() const { return cause_; }
    [[nodiscard]] bool sent() const { return sent_; }

private:
    std::exception_ptr cause_;
    bool sent_;
};

// A PATCH Google answered with a refusal: it holds what it held.
class PatchRefused : public GoogleApiException {
public:
    explicit PatchRefused(const GoogleApiException& error)
        : GoogleApiException(error)
    { }
};

// What a failed request ran into, for a region's outcome.
FailureCause failureCauseOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PatchUndelivered& e) {
        return failureCauseOf(e.cause());
    } catch (const GoogleApiException& e) {
        return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = e.statusCode(), .retryAfter = {}};
    } catch (const HttpError& e) {
        return FailureCause{.kind = e.kind() == HttpError::Kind::timeout ? FailureKind::timeout : FailureKind::network,
                            .httpStatus = {},
                            .retryAfter = {}};
    } catch (...) {
        return FailureCause{};
    }
}

// A price the PATCH carried: the base plan or purchase option it went to, the region (upper
// case) and the Money as sent (currency upper case).
struct SentPrice {
    std::string listId;
    std::string region;
    GoogleMoney money;
};

// Regional configs read back, by base plan or purchase option id.
using ConfigsByList = std::map<std::string, std::vector<GoogleRegionalConfig>>;

// The regions whose every sent price Google shows: the same Money, in the currency sent and to
// the nano, in each base plan or purchase option the PATCH priced them in.
std::set<std::string> regionsShowingSentPrices(const std::vector<SentPrice>& sent, const ConfigsByList& readBack)
{
    std::set<std::string> shown;
    std::set<std::string> differing;
    for (const SentPrice& price : sent) {
        bool same = false;
        if (const auto list = readBack.find(price.listId); list != readBack.end()) {
            const auto config = std::ranges::find_if(list->second, [&price](const GoogleRegionalConfig& candidate) {
                return toUpperAscii(candidate.regionCode) == price.region;
            });
            if (config != list->second.end() && config->price) {
                GoogleMoney held = *config->price;
                held.currencyCode = toUpperAscii(held.currencyCode);
                same = held == price.money;
            }
        }
        (same ? shown : differing).insert(price.region);
    }
    for (const std::string& region : differing) {
        shown.erase(region);
    }
    return shown;
}

// The regional configs of the subscription's base plans or of the one-time product's purchase
// options, read once at `url`.
QCoro::Task<ConfigsByList> readBackConfigs(std::shared_ptr<GoogleAuthorizedClient> client, std::string url,
                                           bool subscription)
{
    const Json resource = co_await client->getJson(std::move(url));
    ConfigsByList configs;
    if (subscription) {
        GoogleSubscription read = googleSubscriptionFromJson(resource);
        for (GoogleBasePlan& plan : read.basePlans) {
            configs.emplace(plan.basePlanId, std::move(plan.regionalConfigs));
        }
    } else {
        GoogleOneTimeProduct read = googleOneTimeProductFromJson(resource);
        for (GooglePurchaseOption& option : read.purchaseOptions) {
            configs.emplace(option.purchaseOptionId, std::move(option.regionalConfigs));
        }
    }
    co_return configs;
}

// The outcomes of a write whose PATCH answer was lost, settled by reading the resource back once:
// a region Google shows at every price sent is written; one it shows otherwise was not taken
// (refused, by the cause of the lost answer); when the read fails too, what Google holds of every
// region the PATCH carried is not known. No second write: the user has not seen what Google holds.
QCoro::Task<std::vector<TerritoryWriteOutcome>> settleLostAnswer(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                 std::string readUrl, bool subscription,
                                                                 std::vector<SentPrice> sent, std::exception_ptr lost,
                                                                 std::vector<TerritoryPricing> changed,
                                                                 std::vector<TerritoryWriteOutcome> outcomes)
{
    logWarning(kLog, "The answer to the price update was lost (" + errorText(lost) + "); reading the prices back");
    std::optional<ConfigsByList> readBack;
    std::exception_ptr readFailure;
    try {
        readBack = co_await readBackConfigs(std::move(client), std::move(readUrl), subscription);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (...) {
        readFailure = std::current_exception();
    }
    const std::set<std::string> shown = readBack ? regionsShowingSentPrices(sent, *readBack) : std::set<std::string>{};
    const FailureCause lostCause = failureCauseOf(lost);
    for (std::size_t i = 0; i < outcomes.size() && i < changed.size(); ++i) {
        TerritoryWriteOutcome& outcome = outcomes[i];
        if (outcome.state != WriteLineState::written) {
            continue;
        }
        const std::string region = changedRegionKey(changed[i]);
        if (readFailure) {
            outcome.state = WriteLineState::unknown;
            outcome.reason = "Could not read the price of " + region
                + " back after the answer to its update was lost: " + errorText(readFailure);
            outcome.cause = lostCause;
            logWarning(kLog, *outcome.reason);
        } else if (!shown.contains(region)) {
            // Google does not hold it, whether or not it ever read the request.
            outcome.state = WriteLineState::notHeld;
            outcome.reason = "Google Play does not show the new price of " + region + ".";
            outcome.cause = lostCause;
            logWarning(kLog, *outcome.reason);
        }
    }
    co_return outcomes;
}

// The outcomes of a PATCH that failed without a lost answer: every region it carried was refused
// (Google answered no) or not attempted (the PATCH never left), by the failure's cause.
std::vector<TerritoryWriteOutcome> unsentOutcomes(std::vector<TerritoryWriteOutcome> outcomes,
                                                  const std::exception_ptr& failure, bool notSent)
{
    const FailureCause cause = failureCauseOf(failure);
    const std::optional<std::string> code = failureCodeOf(failure);
    for (TerritoryWriteOutcome& outcome : outcomes) {
        if (outcome.state == WriteLineState::written) {
            outcome.state = notSent ? WriteLineState::notAttempted : WriteLineState::refused;
            outcome.reason = errorText(failure);
            outcome.cause = cause;
            outcome.reasonCode = code;
        }
    }
    return outcomes;
}

// How the PATCH of a write ended, and what that leaves of its outcomes: unchanged when Google took
// it, settled by a read when its answer was lost.
struct PatchEnd {
    std::exception_ptr lost;
    std::exception_ptr failed;  // refused or never sent
    bool notSent = false;
};

// A failure before the PATCH (reading the regions version) is not one of its ends: it propagates.
QCoro::Task<PatchEnd> endOfPatch(QCoro::Task<> patch)
{
    PatchEnd end;
    try {
        co_await std::move(patch);
    } catch (const PatchUndelivered& e) {
        if (e.sent()) {
            end.lost = std::current_exception();
        } else {
            end.failed = std::current_exception();
            end.notSent = true;
        }
    } catch (const PatchRefused&) {
        end.failed = std::current_exception();
    }
    co_return end;
}

// The last check before a request: a price outside Google's range is never sent, whoever built
// the rows (the review blocks it first). The region keeps its price and its line says why, as a
// price out of range rather than a failure to try again.
void keepOutOfRange(RegionWrites& writes, const std::string& region, const GoogleRangeRefusal& refusal)
{
    logWarning(kLog, "Not sending the price of " + region + ": " + refusal.message);
    writes.keep(region, refusal.message, refusal.code);
}

std::string keptForMissingCurrency(const std::string& region)
{
    return "No existing currency/price for " + region + ", skipping";
}

std::string keptForMissingHistory(const std::string& region)
{
    return "No historical price to convert the new price of " + region + " into its currency";
}

// Letters and digits of a text, lower-cased: "regions_version.version" and "regionsVersion"
// read alike.
std::string identifierLetters(std::string_view text)
{
    std::string letters;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            letters.push_back(c);
        } else if (c >= 'A' && c <= 'Z') {
            letters.push_back(static_cast<char>(c - 'A' + 'a'));
        }
    }
    return letters;
}

// Google refuses a write under a regions version it does not take with a 400 whose details
// name the regions version (a field violation of "regions_version.version", or an ErrorInfo
// about it); its message may be no more than "Request contains an invalid argument.".
bool isRegionsVersionConflict(const GoogleApiException& error)
{
    if (error.statusCode() != 400) {
        return false;
    }
    const auto namesVersion = [](std::string_view text) { return contains(identifierLetters(text), "regionsversion"); };
    const std::vector<std::string>& subjects = error.detailSubjects();
    return std::any_of(subjects.begin(), subjects.end(), namesVersion) || namesVersion(error.what());
}

// The resource read back as a write body. Output-only members (a subscription's "archived", a
// one-time product's "regionsVersion", the "state" of base plans and purchase options) are not
// the client's to send: Google ignores them at best, and a one-time product's version says
// which version it was last written with, not which one this write uses.
Json writableBody(Json resource, std::string_view listMember)
{
    resource.erase("archived");
    resource.erase("regionsVersion");
    if (const auto list = resource.find(listMember); list != resource.end() && list->is_array()) {
        for (Json& item : *list) {
            if (item.is_object()) {
                item.erase("state");
            }
        }
    }
    return resource;
}

}  // namespace

void GooglePlayClient::sendUsageEvent(QuentraEvent event, const PricingEntity& entity, int territoryCount)
{
    // No owner: the usage service belongs to the application scope, which outlives every client.
    spawn(nullptr, quentraService_.logEvent(event, StorePlatform::google, entity.type, territoryCount),
          "Google price update event");
}

QCoro::Task<std::vector<TerritoryWriteOutcome>> GooglePlayClient::updatePrices(PricingEntity entity,
                                                                               std::vector<TerritoryPricing> rows,
                                                                               std::map<std::string, double> usdRates)
{
    const Liveness::Token alive = liveness_.token();
    // The rows are what the user reviewed: each is sent, also one whose new price equals its old
    // one (the store may sell at neither). Only a region named twice is sent once, as its last row.
    std::vector<TerritoryPricing> changed = oneRowPerRegion(rows);
    const int count = static_cast<int>(changed.size());
    if (changed.empty()) {
        sendUsageEvent(QuentraEvent::priceUpdateSkipped, entity, 0);
        logInfo(kLog, "No rows to update");
        co_return std::vector<TerritoryWriteOutcome>{};
    }
    sendUsageEvent(QuentraEvent::priceUpdateStarted, entity, count);
    std::vector<TerritoryWriteOutcome> outcomes;
    std::exception_ptr failure;
    try {
        outcomes = co_await writeChangedPrices(entity, changed, std::move(usdRates));
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception& e) {
        logError(kLog, errorText(e));
        failure = std::current_exception();
    }
    if (failure) {
        // The write stopped before its PATCH was sent (a read or a regions version that failed, a
        // product it could not find): Google holds what it held.
        const std::optional<FailureCause> cause = failureCauseOf(failure);
        const std::optional<std::string> code = failureCodeOf(failure);
        for (const TerritoryPricing& row : changed) {
            outcomes.push_back(TerritoryWriteOutcome{.iso3Code = changedRowKey(row),
                                                     .state = WriteLineState::notAttempted,
                                                     .reason = errorText(failure),
                                                     .cause = cause});
            outcomes.back().reasonCode = code;
        }
    }
    const bool allWritten
        = std::ranges::all_of(outcomes, [](const TerritoryWriteOutcome& outcome) { return outcome.isWritten(); });
    if (alive.alive()) {
        sendUsageEvent(allWritten ? QuentraEvent::priceUpdateSucceeded : QuentraEvent::priceUpdateFailed, entity,
                       count);
    }
    co_return outcomes;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
GooglePlayClient::writeChangedPrices(PricingEntity entity, std::vector<TerritoryPricing> changed,
                                     std::map<std::string, double> usdRates)
{
    const Liveness::Token alive = liveness_.token();
    const std::vector<std::string> parts = split(entity.id, "|");
    if (parts.size() < 3) {
        logError(kLog,
                 "Expected format: package_name|type|product_id or "
                 "package_name|type|product_id|basePlanId");
        throw Exception("Invalid entity ID format: " + entity.id);
    }
    std::shared_ptr<GoogleAuthorizedClient> client = co_await getPublisherClient(entity.connectionId.value_or(""));
    alive.check();
    if (!client) {
        throw Exception("Failed to create auth client");
    }
    client->setWaitOwner(priceUpdateOperationId(entity));
    const std::string packageName = entity.appId();
    if (entity.type == EntityType::subscription) {
        co_return co_await writeSubscriptionPrices(client, packageName, parts[2], entity.basePlanId, changed,
                                                   std::move(usdRates));
    }
    co_return co_await writeOneTimeProductPrices(client, packageName, parts[2], entity.purchaseOptionId, changed,
                                                 std::move(usdRates));
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
GooglePlayClient::writeSubscriptionPrices(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                          std::string productId, std::optional<std::string> basePlanId,
                                          std::vector<TerritoryPricing> changed, std::map<std::string, double> usdRates)
{
    const Liveness::Token alive = liveness_.token();
    try {
        const std::string path = "/subscriptions/" + GoogleAuthorizedClient::escapePathParameter(productId);
        Json resource = co_await client->getJson(client->androidPublisherUrl(packageName, path));
        alive.check();
        // The strict reader vouches for the shapes; the changes go into the JSON as read, so that
        // members this client does not model reach Google unchanged.
        const GoogleSubscription subscription = googleSubscriptionFromJson(resource);
        if (subscription.basePlans.empty()) {
            throw Exception("No base plans found for subscription " + productId);
        }
        const bool onePlan = basePlanId && !isBlank(*basePlanId);
        std::vector<std::size_t> selected;
        for (std::size_t i = 0; i < subscription.basePlans.size(); ++i) {
            if (!onePlan || subscription.basePlans[i].basePlanId == *basePlanId) {
                selected.push_back(i);
            }
        }
        if (selected.empty()) {
            throw Exception("Base plan " + *basePlanId + " not found in subscription " + productId);
        }
        const std::optional<double> ratio = globalPriceRatio(changed);
        if (!ratio) {
            logWarning(kLog, "No global ratio available - cannot update regions without historical prices");
        }
        const RowsByRegion rows = rowsByRegion(changed);
        RegionWrites writes;
        std::vector<SentPrice> sent;
        bool anyPlanChanged = false;
        Json& rawPlans = resource.at("basePlans");
        for (const std::size_t index : selected) {
            const GoogleBasePlan& plan = subscription.basePlans[index];
            if (plan.basePlanId.empty() || plan.regionalConfigs.empty()) {
                continue;
            }
            Json& rawConfigs = rawPlans.at(index).at("regionalConfigs");
            Json rebuilt = Json::array();
            bool planChanged = false;
            for (std::size_t j = 0; j < plan.regionalConfigs.size(); ++j) {
                const GoogleRegionalConfig& config = plan.regionalConfigs[j];
                const std::string region = toUpperAscii(config.regionCode);
                if (region.empty()) {
                    continue;
                }
                Json rawConfig = rawConfigs.at(j);
                const auto row = rows.find(region);
                if (row == rows.end()) {
                    rebuilt.push_back(std::move(rawConfig));
                    continue;
                }
                if (!config.price || config.price->currencyCode.empty()) {
                    logInfo(kLog, keptForMissingCurrency(region));
                    writes.keep(region, keptForMissingCurrency(region));
                    rebuilt.push_back(std::move(rawConfig));
                    continue;
                }
                if (!row->second->newPricePoint) {
                    logInfo(kLog, keptForMissingNewPrice(region));
                    writes.keep(region, keptForMissingNewPrice(region));
                    rebuilt.push_back(std::move(rawConfig));
                    continue;
                }
                GoogleMoney existing = *config.price;
                existing.currencyCode = toUpperAscii(existing.currencyCode);
                const std::optional<double> amount = newRegionAmount(existing, *row->second, ratio);
                if (!amount) {
                    logInfo(kLog, "No historical price, keeping existing");
                    writes.keep(region, keptForMissingHistory(region));
                    rebuilt.push_back(std::move(rawConfig));
                    continue;
                }
                const std::optional<double> rate = usdRateOf(usdRates, existing.currencyCode);
                if (const std::optional<GoogleRangeRefusal> outside
                    = googleRangeRefusal(existing.currencyCode, *amount, rate)) {
                    keepOutOfRange(writes, region, *outside);
                    rebuilt.push_back(std::move(rawConfig));
                    continue;
                }
                const GoogleMoney next = priceToMoney(existing.currencyCode, *amount, rate);
                if (next != existing) {
                    rawConfig["price"] = moneyToJson(next);
                    planChanged = true;
                }
                rebuilt.push_back(std::move(rawConfig));
                writes.priced.insert(region);
                sent.push_back(SentPrice{.listId = plan.basePlanId, .region = region, .money = next});
            }
            if (planChanged) {
                rawConfigs = std::move(rebuilt);
                anyPlanChanged = true;
            }
        }
        if (writes.priced.empty()) {
            logInfo(kLog, "No base plans were updated");
            co_return writes.outcomes(changed, false, "Not offered by the selected base plans: ");
        }
        std::vector<TerritoryWriteOutcome> outcomes
            = writes.outcomes(changed, true, "Not offered by the selected base plans: ");
        if (!anyPlanChanged) {
            logInfo(kLog, "Every new price is already in place; nothing to write");
            co_return outcomes;
        }
        const UrlQuery mask{{"updateMask", "basePlans"}};
        const PatchEnd end = co_await endOfPatch(patchResource(
            client, packageName, path, mask, writableBody(std::move(resource), "basePlans"), std::nullopt));
        alive.check();
        if (end.failed) {
            co_return unsentOutcomes(std::move(outcomes), end.failed, end.notSent);
        }
        if (end.lost) {
            // The read goes through the HTTP client this client was given, which need not outlive it.
            outcomes = co_await settleLostAnswer(client, client->androidPublisherUrl(packageName, path), true,
                                                 std::move(sent), end.lost, changed, std::move(outcomes));
        }
        co_return outcomes;
    } catch (const std::exception& e) {
        logError(kLog, "❌ Error updating subscription prices: " + errorText(e));
        throw;
    }
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
GooglePlayClient::writeOneTimeProductPrices(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                            std::string productId, std::optional<std::string> purchaseOptionId,
                                            std::vector<TerritoryPricing> changed,
                                            std::map<std::string, double> usdRates)
{
    const Liveness::Token alive = liveness_.token();
    const std::string escapedId = GoogleAuthorizedClient::escapePathParameter(productId);
    Json resource = co_await client->getJson(client->androidPublisherUrl(packageName, "/oneTimeProducts/" + escapedId));
    alive.check();
    const GoogleOneTimeProduct product = googleOneTimeProductFromJson(resource);
    if (product.purchaseOptions.empty()) {
        throw Exception("No purchase options found for product " + productId);
    }
    const GooglePurchaseOption& option = selectPurchaseOption(productId, purchaseOptionId, product.purchaseOptions);
    if (option.regionalConfigs.empty()) {
        throw Exception("No regional pricing configs found for product " + productId);
    }
    const auto optionIndex = static_cast<std::size_t>(&option - product.purchaseOptions.data());
    Json& rawConfigs = resource.at("purchaseOptions").at(optionIndex).at("regionalPricingAndAvailabilityConfigs");
    std::map<std::string, std::size_t> configByRegion;
    for (std::size_t j = 0; j < option.regionalConfigs.size(); ++j) {
        if (!option.regionalConfigs[j].regionCode.empty()) {
            configByRegion.emplace(toUpperAscii(option.regionalConfigs[j].regionCode), j);
        }
    }
    const std::optional<double> ratio = globalPriceRatio(changed);
    if (!ratio) {
        logWarning(kLog, "No global ratio available - cannot update regions without historical prices");
    }
    RegionWrites writes;
    std::vector<SentPrice> sent;
    bool anyChanged = false;
    for (const TerritoryPricing& row : changed) {
        const std::string region = changedRegionKey(row);
        const auto found = configByRegion.find(region);
        if (found == configByRegion.end()) {
            logInfo(kLog, "Skipping region not in product: " + region);
            continue;
        }
        if (!row.newPricePoint) {
            logInfo(kLog, keptForMissingNewPrice(region));
            writes.keep(region, keptForMissingNewPrice(region));
            continue;
        }
        const GoogleRegionalConfig& config = option.regionalConfigs[found->second];
        GoogleMoney existing = config.price.value_or(GoogleMoney{});
        existing.currencyCode = toUpperAscii(existing.currencyCode.empty() ? row.currencyCode : existing.currencyCode);
        const std::optional<double> amount = newRegionAmount(existing, row, ratio);
        if (!amount) {
            logInfo(kLog, "No historical price, keeping existing");
            writes.keep(region, keptForMissingHistory(region));
            continue;
        }
        const std::optional<double> rate = usdRateOf(usdRates, existing.currencyCode);
        if (const std::optional<GoogleRangeRefusal> outside
            = googleRangeRefusal(existing.currencyCode, *amount, rate)) {
            keepOutOfRange(writes, region, *outside);
            continue;
        }
        const GoogleMoney next = priceToMoney(existing.currencyCode, *amount, rate);
        if (!config.price || next != existing) {
            rawConfigs.at(found->second)["price"] = moneyToJson(next);
            anyChanged = true;
        }
        writes.priced.insert(region);
        sent.push_back(SentPrice{.listId = option.purchaseOptionId, .region = region, .money = next});
    }
    if (writes.priced.empty() || !anyChanged) {
        logInfo(kLog, "No purchase option price to change; nothing to write");
        co_return writes.outcomes(changed, !writes.priced.empty(), "Not offered by the purchase option: ");
    }
    std::optional<std::string> resourceVersion;
    if (const Json* versions = presentValue(resource, "regionsVersion"); versions && versions->is_object()) {
        resourceVersion = optionalString(*versions, "version");
    }
    const UrlQuery mask{{"updateMask", "purchaseOptions"}};
    const PatchEnd end
        = co_await endOfPatch(patchResource(client, packageName, "/onetimeproducts/" + escapedId, mask,
                                            writableBody(std::move(resource), "purchaseOptions"), resourceVersion));
    alive.check();
    std::vector<TerritoryWriteOutcome> outcomes
        = writes.outcomes(changed, true, "Not offered by the purchase option: ");
    if (end.failed) {
        co_return unsentOutcomes(std::move(outcomes), end.failed, end.notSent);
    }
    if (end.lost) {
        // Read where the product is read: the lower-case path takes only PATCH.
        outcomes = co_await settleLostAnswer(client,
                                             client->androidPublisherUrl(packageName, "/oneTimeProducts/" + escapedId),
                                             false, std::move(sent), end.lost, changed, std::move(outcomes));
    }
    co_return outcomes;
}

QCoro::Task<> GooglePlayClient::patchResource(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                              std::string path, UrlQuery mask, Json body,
                                              std::optional<std::string> resourceVersion)
{
    const Liveness::Token alive = liveness_.token();
    std::string version = co_await currentRegionsVersion(client, packageName, resourceVersion);
    alive.check();
    bool conflict = false;
    try {
        co_await sendPatch(client, client->androidPublisherUrl(packageName, path, withVersion(mask, version)), body);
        co_return;
    } catch (const PatchRefused& e) {
        if (!isRegionsVersionConflict(e)) {
            throw;
        }
        conflict = true;
    }
    alive.check();
    if (conflict) {
        logWarning(kLog, "Regions version " + version + " refused for " + packageName + "; fetching the current one");
        regionsVersions_.erase(packageName);
        version = co_await currentRegionsVersion(client, packageName, std::nullopt);
        alive.check();
        co_await sendPatch(client, client->androidPublisherUrl(packageName, path, withVersion(mask, version)), body);
    }
}

UrlQuery GooglePlayClient::withVersion(UrlQuery query, const std::string& version)
{
    query.emplace_back("regionsVersion.version", version);
    return query;
}

QCoro::Task<> GooglePlayClient::sendPatch(std::shared_ptr<GoogleAuthorizedClient> client, std::string url,
                                          const Json& body)
{
    // The body holds the resource's whole list of regional prices, which replaces Google's.
    HttpRequest request{.method = "PATCH",
                        .url = std::move(url),
                        .headers = {{"Content-Type", "application/json; charset=UTF-8"}},
                        .body = compactText(body),
                        .timeout = HttpRequest{}.timeout,
                        .maxResponseBytes = std::nullopt,
                        .repeatable = Repeatable::yes};
    HttpResponse response;
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpResponse> sending = client->send(std::move(request));
        response = co_await std::move(sending);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        const SendingEnd delivery = sendingEndOf(failure);
        if (delivery == SendingEnd::answered || delivery == SendingEnd::turnedAway) {
            std::rethrow_exception(failure);
        }
        throw PatchUndelivered(failure, delivery == SendingEnd::answerLost);
    }
    if (response.status < 200 || response.status >= 300) {
        throw PatchRefused(
            GoogleApiException::fromResponse("Google Play refused the price update", response.status, response.body));
    }
}

QCoro::Task<std::string> GooglePlayClient::currentRegionsVersion(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                 std::string packageName,
                                                                 std::optional<std::string> resourceVersion)
{
    const Liveness::Token alive = liveness_.token();
    // A one-time product's own version is the one it was last written with: good for writing it
    // again, but it says nothing of the package's subscriptions, so it is not remembered.
    if (resourceVersion && !isBlank(*resourceVersion)) {
        co_return trim(*resourceVersion);
    }
    if (const auto cached = regionsVersions_.find(packageName);
        cached != regionsVersions_.end() && !cached->second.empty()) {
        std::string version = cached->second;
        co_return version;
    }
    co_await convertOneDollar(client, packageName);
    alive.check();
    const auto remembered = regionsVersions_.find(packageName);
    if (remembered == regionsVersions_.end() || remembered->second.empty()) {
        throw StateError("Google Play did not return a regionsVersion for " + packageName
                         + ". No prices were updated.");
    }
    std::string version = remembered->second;
    co_return version;
}

QCoro::Task<std::vector<StorePrice>> GooglePlayClient::convertOneDollar(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                        std::string packageName)
{
    const Liveness::Token alive = liveness_.token();
    const Json requestBody{{"price", moneyToJson(GoogleMoney{.currencyCode = "USD", .units = 1, .nanos = 0})}};
    HttpRequest request{.method = "POST",
                        .url = client->androidPublisherUrl(packageName, "/pricing:convertRegionPrices"),
                        .headers = {{"Content-Type", "application/json; charset=UTF-8"}},
                        .body = compactText(requestBody)};
    const HttpResponse response = co_await client->send(std::move(request));
    alive.check();
    if (response.status < 200 || response.status >= 300) {
        throw GoogleApiException::fromResponse("Failed to convert region prices for " + packageName, response.status,
                                               response.body);
    }
    const Json answer = Json::parse(response.body, nullptr, false);
    const Json* regionVersion = answer.is_object() ? presentValue(answer, "regionVersion") : nullptr;
    std::string version = regionVersion && regionVersion->is_object()
        ? trim(optionalString(*regionVersion, "version").value_or(""))
        : "";
    if (!version.empty()) {
        regionsVersions_[packageName] = version;
    }
    std::vector<StorePrice> regions;
    const Json* converted = answer.is_object() ? presentValue(answer, "convertedRegionPrices") : nullptr;
    if (converted != nullptr && converted->is_object()) {
        for (const auto& [key, entry] : converted->items()) {
            if (!entry.is_object()) {
                continue;
            }
            const std::string code = trim(optionalString(entry, "regionCode").value_or(key));
            const Json* price = presentValue(entry, "price");
            if (code.empty() || price == nullptr || !price->is_object()) {
                continue;
            }
            const GoogleMoney money = googleMoneyFromJson(*price);
            if (money.currencyCode.empty()) {
                continue;
            }
            regions.push_back(StorePrice{
                .territoryCode = code, .currencyCode = toUpperAscii(money.currencyCode), .amount = money.amount()});
        }
    }
    sellingRegions_[packageName] = regions;
    co_return regions;
}

}  // namespace ferrolin
