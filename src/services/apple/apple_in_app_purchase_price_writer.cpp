#include "services/apple/apple_in_app_purchase_price_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/apple_entity_reference.h"
#include "logic/apple_price_point_ids.h"
#include "logic/us_pacific_calendar.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLogComponent = "AppleClient";
constexpr double kClosestPriceTolerance = 0.01;

QueryParameters pricePointQuery()
{
    return {{"limit", "200"}, {"include", "territory"}};
}

QueryParameters scheduleInfoQuery()
{
    return {{"fields[inAppPurchasePriceSchedules]", "baseTerritory"},
            {"fields[territories]", "currency"},
            {"include", "baseTerritory"}};
}

// Prices in log lines: the shortest decimal text, "unknown" for a missing price.
std::string priceText(double price)
{
    return std::isnan(price) ? "unknown" : textFormValue(price);
}

std::string territoryOf(const std::string& iso3Key)
{
    return iso2ForIso3(iso3Key).value_or(iso3Key);
}

// Microseconds since the epoch in lower-case hexadecimal: one stamp per write keeps the local
// ids of its requests apart from those of other writes.
std::string hexStamp(const DateTime& now)
{
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, now.microsecondsSinceEpoch(), 16).ptr;
    return std::string(buffer, end);
}

TerritoryWriteOutcome outcomeOf(const TerritoryPricing& row, TerritoryWriteStatus status,
                                std::optional<std::string> reason = std::nullopt)
{
    return TerritoryWriteOutcome{.iso3Code = toUpperAscii(row.iso3Code), .status = status, .reason = std::move(reason)};
}

std::vector<TerritoryWriteOutcome> nothingAttempted(const std::vector<TerritoryPricing>& rows,
                                                    const std::string& reason)
{
    std::vector<TerritoryWriteOutcome> outcomes;
    for (const TerritoryPricing& row : rows) {
        outcomes.push_back(outcomeOf(row, TerritoryWriteStatus::notAttempted, reason));
    }
    return outcomes;
}

// A write that cannot start: logged like every other outcome, but it must not pass for a
// successful write, so it ends in an error that leaves every territory unwritten.
[[noreturn]] void failBeforeWriting(const std::string& message, const std::vector<TerritoryPricing>& rows)
{
    logWarning(kLogComponent, message);
    throw ApplePriceUpdateException(message, nothingAttempted(rows, message));
}

// Every territory that was not written counts as failed.
std::string summaryMessage(const std::vector<TerritoryWriteOutcome>& outcomes)
{
    std::vector<std::string> failed;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        if (outcome.status != TerritoryWriteStatus::written) {
            failed.push_back(outcome.iso3Code);
        }
    }
    return priceUpdateFailureMessage(outcomes.size() - failed.size(), failed);
}

// The catalogue key and alias of a decoded price point: alpha-3 plus alpha-2 where the table
// knows the pair; a territory of another length is taken from the point's territory relation.
std::pair<std::string, std::optional<std::string>> catalogKeys(const std::string& territory, const Json& item)
{
    if (territory.size() == 3) {
        return {territory, iso2ForIso3(territory)};
    }
    if (territory.size() == 2) {
        return {iso3ForIso2(territory).value_or(territory), territory};
    }
    return {toUpperAscii(relatedId(memberObject(memberObject(item, "relationships"), "territory"))), std::nullopt};
}

// The schedule's base territory, else the first included territory with an id.
std::optional<std::string> baseTerritoryOf(const Json& answer)
{
    std::string id
        = relatedId(memberObject(memberObject(memberObject(answer, "data"), "relationships"), "baseTerritory"));
    if (id.empty()) {
        for (const Json& resource : AppleTransport::normalizeIncluded(answer.value("included", Json()))) {
            const std::string resourceId = memberText(resource, "id");
            if (toLowerAscii(memberText(resource, "type")) == "territories" && !resourceId.empty()) {
                id = resourceId;
                break;
            }
        }
    }
    return id.empty() ? std::nullopt : std::optional<std::string>(id);
}

// The entry of the new price: the same tier, else the closest price within 0.01, else an id
// built from the tier for a territory the catalogue did not list.
std::optional<IapPricePointEntry> choosePricePoint(const std::vector<IapPricePointEntry>& entries,
                                                   const IapPricePointCatalog& catalog, const std::string& key,
                                                   const ApplePricePoint& newPoint,
                                                   const std::optional<std::string>& tier, const std::string& label)
{
    if (tier) {
        for (const IapPricePointEntry& entry : entries) {
            if (entry.tier == *tier) {
                return entry;
            }
        }
    }
    const IapPricePointEntry* closest = nullptr;
    double closestDifference = std::numeric_limits<double>::infinity();
    for (const IapPricePointEntry& entry : entries) {
        const double difference = std::abs(entry.customerPrice - newPoint.customerPrice);
        if (!std::isnan(entry.customerPrice) && difference < closestDifference) {
            closest = &entry;
            closestDifference = difference;
        }
    }
    if (closest != nullptr && closestDifference <= kClosestPriceTolerance) {
        logInfo(kLogComponent,
                label + ": using closest price point for " + key + " (target=" + priceText(newPoint.customerPrice)
                    + ", match=" + priceText(closest->customerPrice) + ")");
        return *closest;
    }
    if (catalog.idSubject && tier) {
        IapPricePointEntry generated{.id = encodeIapPricePointId(key, *tier, *catalog.idSubject),
                                     .customerPrice = newPoint.customerPrice,
                                     .tier = *tier};
        logInfo(kLogComponent,
                label + ": generated price point id " + generated.id + " for " + key + " using tier " + *tier);
        return generated;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<IapPricePointEntry>& IapPricePointCatalog::entriesFor(const std::string& key) const
{
    static const std::vector<IapPricePointEntry> kNone;
    const auto found = byTerritory.find(key);
    return found == byTerritory.end() ? kNone : *found->second;
}

struct AppleInAppPurchasePriceWriter::PricedRows {
    std::vector<IapManualPriceDraft> drafts;  // row order
    // One per row; the rows with a draft are settled by the requests.
    std::vector<TerritoryWriteOutcome> outcomes;
};

AppleInAppPurchasePriceWriter::AppleInAppPurchasePriceWriter(AppleTransport& transport, const Clock& clock)
    : transport_(transport)
    , clock_(clock)
    , resolver_(transport)
    , schedules_(transport, clock)
{ }

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyInAppPurchasePriceChanges(PricingEntity entity, std::string token,
                                                              std::vector<TerritoryPricing> rows, DateTime startDate)
{
    co_return co_await applyManualPriceChanges(std::move(entity), std::move(token), "In-app purchase", false,
                                               std::move(rows), startDate);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyNonRenewingPriceChanges(PricingEntity entity, std::string token,
                                                            std::vector<TerritoryPricing> rows, DateTime startDate)
{
    co_return co_await applyManualPriceChanges(std::move(entity), std::move(token), "Non-renewing", true,
                                               std::move(rows), startDate);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyManualPriceChanges(PricingEntity entity, std::string token, std::string label,
                                                       bool checkNonRenewingType, std::vector<TerritoryPricing> rows,
                                                       DateTime startDate)
{
    const EntityReference reference = parseEntityReference(entity);
    // A product id is the purchase's stable name; the resource id is used only without one.
    const EntityReference lookup = reference.hasProductId()
        ? EntityReference{.productId = reference.productId, .resourceId = std::nullopt}
        : reference;
    const std::optional<ResolvedResource> resolved
        = co_await resolver_.resolveInAppPurchaseResource(appleBundleId(entity.id), token, lookup);
    if (!resolved) {
        failBeforeWriting(label + ": could not resolve IAP in ASC for " + entity.id, rows);
    }

    std::string purchaseId = trimmedText(resolved->data, "id");
    if (purchaseId.empty()) {
        purchaseId = reference.resourceId.value_or("");
    }
    if (purchaseId.empty()) {
        failBeforeWriting(label + ": missing IAP id for " + entity.id, rows);
    }

    const std::string type = memberText(memberObject(resolved->data, "attributes"), "inAppPurchaseType");
    if (checkNonRenewingType && !type.empty() && toUpperAscii(type) != "NON_RENEWING_SUBSCRIPTION"
        && toUpperAscii(type) != "NON_RENEWABLE_SUBSCRIPTION") {
        logWarning(kLogComponent,
                   label + ": resolved IAP type " + type + " is not NON_RENEWING_SUBSCRIPTION for " + entity.id);
    } else if (!checkNonRenewingType && !type.empty()) {
        logInfo(kLogComponent, label + ": resolved ASC type=" + type + " for " + entity.id);
    }

    const IapPricePointCatalog catalog = co_await fetchPricePoints(purchaseId, token, label);
    const std::optional<IapPriceScheduleInfo> info = co_await fetchPriceScheduleInfo(purchaseId, token);
    if (!info) {
        failBeforeWriting(label + ": price schedule not found for IAP " + purchaseId, rows);
    }

    const std::optional<std::string> storeBase
        = info->baseTerritoryId ? std::optional<std::string>(toUpperAscii(*info->baseTerritoryId)) : std::nullopt;
    std::string baseIso2 = "US";
    if (storeBase) {
        baseIso2 = storeBase->size() == 3 ? iso2ForIso3(*storeBase).value_or(*storeBase) : *storeBase;
    } else if (!rows.empty()) {
        baseIso2 = territoryOf(toUpperAscii(rows.front().iso3Code));
    }
    baseIso2 = toUpperAscii(baseIso2);
    const bool startIsFuture = isStartFutureForBase(baseIso2, startDate, clock_.now());

    PricedRows priced = priceRows(rows, catalog, label, entity.id, calendarDateText(startDate));
    if (priced.drafts.empty()) {
        const std::string message = label + ": no price point updates to apply for " + entity.id;
        logWarning(kLogComponent, message);
        throw ApplePriceUpdateException(message, priced.outcomes);
    }
    const std::string bodyBase = storeBase.value_or(iso3ForIso2(baseIso2).value_or(baseIso2));
    co_return co_await postDrafts(label, purchaseId, token, bodyBase, baseIso2, startIsFuture, std::move(priced));
}

AppleInAppPurchasePriceWriter::PricedRows
AppleInAppPurchasePriceWriter::priceRows(const std::vector<TerritoryPricing>& rows, const IapPricePointCatalog& catalog,
                                         const std::string& label, const std::string& entityId,
                                         const std::string& startDay)
{
    PricedRows priced;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const TerritoryPricing& row = rows[index];
        priced.outcomes.push_back(outcomeOf(row, TerritoryWriteStatus::notAttempted));
        if (!row.newPricePoint) {
            priced.outcomes.back().reason = "No new price to write.";
            continue;
        }
        const std::string key = toUpperAscii(row.iso3Code);
        const std::string territory = territoryOf(key);
        const std::vector<IapPricePointEntry>& byKey = catalog.entriesFor(key);
        const std::vector<IapPricePointEntry>& entries = byKey.empty() ? catalog.entriesFor(territory) : byKey;
        if (entries.empty() && !catalog.idSubject) {
            logWarning(kLogComponent,
                       label + ": no price point data or template available for " + key + " when updating " + entityId);
            priced.outcomes.back().reason = "No price point data or template available for " + key + ".";
            continue;
        }
        const std::optional<std::string> tier = decodePriceTierFromId(row.newPricePoint->id);
        const std::optional<IapPricePointEntry> entry
            = choosePricePoint(entries, catalog, key, *row.newPricePoint, tier, label);
        if (!entry) {
            const std::string detail = "could not resolve price point for " + key + " (desiredTier="
                + tier.value_or("unknown") + ", price=" + priceText(row.newPricePoint->customerPrice) + ")";
            logWarning(kLogComponent, label + ": " + detail);
            priced.outcomes.back().reason = "Could not resolve the price point for " + key + ".";
            continue;
        }
        priced.drafts.push_back(IapManualPriceDraft{
            .territory = territory, .pricePointId = entry->id, .startDate = startDay, .rowIndex = index});
    }
    return priced;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::postDrafts(std::string label, std::string purchaseId, std::string token,
                                          std::string bodyBase, std::string baseIso2, bool startIsFuture,
                                          PricedRows priced)
{
    std::vector<IapManualPriceDraft> ordered;
    for (const bool base : {false, true}) {
        for (const IapManualPriceDraft& draft : priced.drafts) {
            if ((toUpperAscii(draft.territory) == baseIso2) == base) {
                ordered.push_back(draft);
            }
        }
    }
    logInfo(kLogComponent,
            label + ": scheduling " + std::to_string(ordered.size()) + " manual price entries for " + purchaseId
                + " (baseTerritory=" + bodyBase + ", baseIso2=" + baseIso2
                + ", startIsFuture=" + (startIsFuture ? "true" : "false") + ")");

    const std::string stamp = hexStamp(clock_.now());
    // Every request repeats the earlier entries, so the entries of the last accepted request are
    // the ones the schedule holds.
    std::size_t writtenCount = 0;
    std::optional<std::string> lastFailure;
    for (std::size_t offset = 0; offset < ordered.size(); offset += kEntriesPerRequest) {
        const std::size_t count = std::min(offset + kEntriesPerRequest, ordered.size());
        const std::vector<IapManualPriceDraft> drafts(ordered.begin(),
                                                      ordered.begin() + static_cast<std::ptrdiff_t>(count));
        const Json body = buildScheduleBody(purchaseId, bodyBase, drafts, stamp, offset, baseIso2, startIsFuture);
        try {
            co_await transport_.postJson(body, token, kSchedulesPath);
            logInfo(kLogComponent,
                    label + ": created " + std::to_string(count) + " manual price entries for " + purchaseId);
            writtenCount = count;
            lastFailure.reset();
        } catch (...) {
            const std::string error = errorText(std::current_exception());
            lastFailure = label + ": failed to create manual price entries for " + std::to_string(count)
                + " territories: " + error;
            logWarning(kLogComponent, *lastFailure);
            if (contains(error, "HTTP 403")) {
                logWarning(kLogComponent,
                           label
                               + " price schedule POST returned 403. Verify App Store Connect API key role (App "
                                 "Manager/Admin) and Access to Paid Apps. Also ensure Paid Apps "
                                 "agreement/banking/tax is active.");
            }
        }
    }

    for (std::size_t position = 0; position < ordered.size(); ++position) {
        TerritoryWriteOutcome& outcome = priced.outcomes[ordered[position].rowIndex];
        if (position < writtenCount) {
            outcome.status = TerritoryWriteStatus::written;
            outcome.reason.reset();
        } else {
            outcome.status = TerritoryWriteStatus::failed;
            outcome.reason = lastFailure;
        }
    }
    const bool allWritten = std::ranges::all_of(priced.outcomes, [](const TerritoryWriteOutcome& outcome) {
        return outcome.status == TerritoryWriteStatus::written;
    });
    if (!allWritten) {
        throw ApplePriceUpdateException(summaryMessage(priced.outcomes), priced.outcomes);
    }
    co_return priced.outcomes;
}

Json AppleInAppPurchasePriceWriter::buildScheduleBody(const std::string& purchaseId, const std::string& baseTerritoryId,
                                                      const std::vector<IapManualPriceDraft>& drafts,
                                                      const std::string& stamp, std::size_t firstIndex,
                                                      const std::string& baseIso2, bool startIsFuture)
{
    const Json purchase{{"type", "inAppPurchases"}, {"id", purchaseId}};
    Json manualPrices = Json::array();
    Json included = Json::array();
    for (std::size_t k = 0; k < drafts.size(); ++k) {
        const IapManualPriceDraft& draft = drafts[k];
        const std::string localId
            = "${tmp-" + stamp + "-" + std::to_string(firstIndex + k) + "-" + draft.territory + "}";
        manualPrices.push_back(Json{{"type", "inAppPurchasePrices"}, {"id", localId}});
        Json price{{"type", "inAppPurchasePrices"},
                   {"id", localId},
                   {"relationships",
                    {{"inAppPurchaseV2", {{"data", purchase}}},
                     {"inAppPurchasePricePoint",
                      {{"data", {{"type", "inAppPurchasePricePoints"}, {"id", draft.pricePointId}}}}}}}};
        if (!(startIsFuture && toUpperAscii(draft.territory) == baseIso2)) {
            price["attributes"] = Json{{"startDate", draft.startDate}};
        }
        included.push_back(std::move(price));
    }
    return Json{{"data",
                 {{"type", "inAppPurchasePriceSchedules"},
                  {"relationships",
                   {{"inAppPurchase", {{"data", purchase}}},
                    {"baseTerritory", {{"data", {{"type", "territories"}, {"id", baseTerritoryId}}}}},
                    {"manualPrices", {{"data", manualPrices}}}}}}},
                {"included", included}};
}

QCoro::Task<IapPricePointCatalog> AppleInAppPurchasePriceWriter::fetchPricePoints(std::string purchaseId,
                                                                                  std::string token, std::string label)
{
    try {
        const std::vector<Json> items = co_await transport_.fetchCollection(
            token, "/v2/inAppPurchases/" + purchaseId + "/pricePoints", pricePointQuery());
        IapPricePointCatalog catalog;
        std::size_t entryCount = 0;
        for (const Json& item : items) {
            const std::optional<std::string> id = optionalString(item, "id");
            if (!id) {
                continue;
            }
            const Json* attributes = optionalObject(item, "attributes");
            if (attributes == nullptr) {
                continue;
            }
            const std::optional<DecodedIapPricePointId> decoded = decodeIapPricePointIdentifier(*id);
            if (!decoded) {
                continue;
            }
            if (!catalog.idSubject) {
                catalog.idSubject = decoded->resourceId;
            }
            const auto [key, alias] = catalogKeys(decoded->territoryCode, item);
            if (key.empty()) {
                continue;
            }
            auto& list = catalog.byTerritory[key];
            if (!list) {
                list = std::make_shared<std::vector<IapPricePointEntry>>();
            }
            list->push_back(IapPricePointEntry{
                .id = *id,
                .customerPrice
                = memberNumber(*attributes, "customerPrice").value_or(std::numeric_limits<double>::quiet_NaN()),
                .tier = decoded->tier});
            ++entryCount;
            if (alias) {
                catalog.byTerritory[*alias] = list;
            }
        }
        logInfo(kLogComponent,
                label + ": fetched price points for " + purchaseId + " -> " + std::to_string(catalog.byTerritory.size())
                    + " keys, " + std::to_string(entryCount) + " entries");
        co_return catalog;
    } catch (...) {
        logWarning(kLogComponent,
                   label + ": failed to fetch price points for " + purchaseId + ": "
                       + errorText(std::current_exception()));
    }
    co_return IapPricePointCatalog{};
}

QCoro::Task<std::optional<IapPriceScheduleInfo>>
AppleInAppPurchasePriceWriter::fetchPriceScheduleInfo(std::string purchaseId, std::string token)
{
    const std::optional<std::string> scheduleId = co_await schedules_.fetchScheduleId(purchaseId, token);
    if (!scheduleId || scheduleId->empty()) {
        co_return std::nullopt;
    }
    std::optional<std::string> base;
    try {
        const Json answer = co_await transport_.getJson(token, std::string(kSchedulesPath) + "/" + *scheduleId,
                                                        okOrNotFound(), scheduleInfoQuery());
        base = baseTerritoryOf(answer);
    } catch (...) {
        logWarning(kLogComponent,
                   "Failed to fetch price schedule details for " + purchaseId + ": "
                       + errorText(std::current_exception()));
    }
    co_return IapPriceScheduleInfo{.baseTerritoryId = base};
}

}  // namespace ferrolin
