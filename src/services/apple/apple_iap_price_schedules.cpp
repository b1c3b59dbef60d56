/*
 * Reads an in-app purchase's price schedule and reduces it to one StorePrice per territory.
 * fetchScheduleStorePrices finds the schedule id and lists its automaticPrices and manualPrices
 * entries, retrying leaner queries when the store answers HTTP 400. It turns each entry into a
 * candidate, groups the candidates by upper-case territory and keeps one per group, preferring a
 * current price and then the latest start. The base territory is read last; its manual price is
 * relabelled base, and a failure to read it is only logged. AppleReadFailures decides whether
 * failures of the schedule-id look-up and of the list reads propagate or are logged and read as no
 * entries.
 */
#include "services/apple/apple_iap_price_schedules.h"

#include <exception>
#include <initializer_list>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/us_pacific_calendar.h"
#include "models/iso_mappings.h"
#include "services/apple/apple_log.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLogComponent = kAppleLogComponent;

// The richest query first; accounts that reject it with HTTP 400 get the leaner ones.
std::vector<QueryParameters> scheduleQueryVariants()
{
    // Tried in order by fetchSchedulePricesList: price point and territory inclusions with their
    // fields limited, then both inclusions without field limits, then the territory alone, each
    // with limit 200.
    return {
        {{"include", "inAppPurchasePricePoint,territory"},
         {"fields[inAppPurchasePricePoints]", "customerPrice,proceeds,territory"},
         {"fields[territories]", "currency"},
         {"limit", "200"}},
        {{"include", "inAppPurchasePricePoint,territory"}, {"limit", "200"}},
        {{"include", "territory"}, {"limit", "200"}},
    };
}

std::string describeQuery(const QueryParameters& query)
{
    std::vector<std::string> pairs;
    for (const auto& [key, value] : query) {
        pairs.push_back(key + ": " + value);
    }
    // Example: a query of include and limit appears in the warning as "{include: territory, limit:
    // 200}".
    return "{" + join(pairs, ", ") + "}";
}

// A number as it is; any other present value read as decimal text.
std::optional<double> priceOf(const Json* value)
{
    return value == nullptr ? std::nullopt : numberOrText(*value);
}

std::optional<double> priceFromIncludedPoint(const Json& relationships, const IncludedIndex& included)
{
    // The point's id comes from the first present of three relationship names, then is looked up
    // among three included types in a fixed order.
    const Json* relationship
        = firstPresent(relationships, {"inAppPurchasePricePoint", "pricePoint", "subscriptionPricePoint"});
    const std::string pointId = relationship == nullptr ? std::string() : relatedId(*relationship);
    if (pointId.empty()) {
        return std::nullopt;
    }
    for (const std::string_view type : {"inAppPurchasePricePoints", "subscriptionPricePoints", "pricePoints"}) {
        if (const Json* point = includedResource(included, type, pointId)) {
            // The first included type that holds the id decides. A point found there without
            // customerPrice gives none, without trying the other types.
            return memberNumber(memberObject(*point, "attributes"), "customerPrice");
        }
    }
    return std::nullopt;
}

// The attributes of the included territory that the entry names; empty without one.
const Json& territoryAttributesOf(const IncludedIndex& included, const std::string& territoryId)
{
    // An empty id or an absent territory gives the shared empty object, so callers read missing
    // members instead of dereferencing null.
    const Json* territory = territoryId.empty() ? nullptr : includedResource(included, "territories", territoryId);
    return territory == nullptr ? emptyJsonObject() : memberObject(*territory, "attributes");
}

// The first present of two keys; an empty text gives no date without trying the second key.
std::optional<DateTime> dateAttribute(const Json& attributes, std::string_view key, std::string_view fallbackKey)
{
    const Json* value = firstPresent(attributes, {key, fallbackKey});
    // A present key that is not text, or is empty text, ends the search: startDate "" beside a
    // valid effectiveDate gives no start date.
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return parseUsPacificDate(value->get_ref<const std::string&>());
}

// The first present value of the (object, key) pairs as upper-case trimmed text.
std::string firstPresentText(std::initializer_list<std::pair<const Json*, std::string_view>> sources)
{
    for (const auto& [object, key] : sources) {
        if (const Json* value = presentValue(*object, key)) {
            // The first present key wins even when its value is neither text nor number; that
            // gives empty text without trying the remaining sources.
            return upperTrimmed(textOrNumber(*value).value_or(""));
        }
    }
    return {};
}

struct TerritoryCodes {
    std::string iso3;
    std::optional<std::string> iso2;
};

// The row's code from the territory's country code, else from the territory id itself.
std::optional<TerritoryCodes> territoryCodes(const std::string& country, const std::string& territoryId)
{
    // The country code wins. Otherwise a two-letter id is taken as iso2 and a three-letter id as
    // iso3, with the other code derived from it. Any other length gives no codes, and the entry is
    // dropped.
    if (!country.empty()) {
        return TerritoryCodes{.iso3 = country, .iso2 = iso2ForIso3(country)};
    }
    if (territoryId.size() == 2) {
        return TerritoryCodes{.iso3 = iso3OrSame(territoryId), .iso2 = territoryId};
    }
    if (territoryId.size() == 3) {
        return TerritoryCodes{.iso3 = territoryId, .iso2 = iso2ForIso3(territoryId)};
    }
    return std::nullopt;
}

QueryParameters scheduleInfoQuery()
{
    // Asks only for the base territory relationship, and includes that territory with its
    // currency.
    return {{"fields[inAppPurchasePriceSchedules]", "baseTerritory"},
            {"fields[territories]", "currency"},
            {"include", "baseTerritory"}};
}

// The schedule's base territory, else the first included territory with an id.
std::optional<std::string> baseTerritoryOf(const Json& answer)
{
    std::string id
        = relatedId(memberObject(memberObject(memberObject(answer, "data"), "relationships"), "baseTerritory"));
    if (id.empty()) {
        // Fallback when data names no base territory: the first included resource whose type reads
        // "territories" in any case and that has an id.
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

}  // namespace

AppleIapPriceSchedules::AppleIapPriceSchedules(AppleTransport& transport, const Clock& clock)
    : transport_(transport)
    , clock_(clock)
{ }

QCoro::Task<std::vector<StorePrice>>
AppleIapPriceSchedules::fetchScheduleStorePrices(std::string purchaseId, std::string token, std::string label,
                                                 std::shared_ptr<const TerritoryLadderMap> ladders,
                                                 AppleReadFailures failures)
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<std::string> scheduleId = co_await fetchScheduleId(purchaseId, token, failures);
    alive.check();
    // An absent or empty schedule id ends the read with no prices, logged under the caller's
    // label.
    if (!scheduleId || scheduleId->empty()) {
        logInfo(kLogComponent, label + ": price schedule id not found for " + purchaseId);
        co_return std::vector<StorePrice>{};
    }
    // A null ladder pointer reads as an empty map, so no currency comes from ladders, and entries
    // without one default to USD.
    static const TerritoryLadderMap kNoLadders;
    const TerritoryLadderMap& ladderMap = ladders ? *ladders : kNoLadders;
    // One instant for the whole read, so that every entry is judged alike.
    const DateTime now = clock_.now();
    CandidateGroups groups;
    // Automatic entries are gathered before manual ones, so within a territory an automatic
    // candidate comes first and wins ties in selectPreferredStorePrice.
    for (const std::string relationship : {"automaticPrices", "manualPrices"}) {
        const std::optional<AppleCollectionResult> result
            = co_await fetchListLogged(purchaseId, token, label, relationship, *scheduleId, failures);
        alive.check();
        // No result means the list read failed in logged mode or every query variant got HTTP 400.
        if (!result || result->data.empty()) {
            continue;
        }
        const IncludedIndex index = AppleTransport::buildIncludedIndex(result->included);
        for (const Json& item : result->data) {
            if (auto candidate = candidateFromScheduleEntry(item, index, ladderMap, now)) {
                candidate->price.origin
                    = relationship == "automaticPrices" ? SchedulePriceOrigin::automatic : SchedulePriceOrigin::manual;
                // The origin is set here because candidateFromScheduleEntry leaves it unset. Both
                // lists share one group per territory.
                groups[toUpperAscii(candidate->price.territoryCode)].push_back(std::move(*candidate));
            }
        }
    }
    if (groups.empty()) {
        logInfo(kLogComponent, label + ": schedule returned no entries for " + purchaseId);
        co_return std::vector<StorePrice>{};
    }
    // Which territory is the base tells a review which prices move with it. Without it the prices
    // are still the prices: the read does not fail for it.
    std::string base;
    // The base is read only once there are prices to label. Only the owner's destruction leaves
    // this block.
    try {
        const std::optional<std::string> named = co_await fetchBaseTerritory(*scheduleId, token);
        // Upper-cased and passed through iso3OrSame so that it compares with the group keys.
        base = iso3OrSame(toUpperAscii(named.value_or("")));
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLogComponent,
                   label + ": could not read the base territory of " + purchaseId + ": "
                       + errorText(std::current_exception()));
    }
    // Checked after the try as well, since the awaited read may have ended in a caught failure.
    alive.check();
    std::vector<StorePrice> prices;
    for (const auto& [territory, candidates] : groups) {
        if (auto price = selectPreferredStorePrice(candidates)) {
            // Only a manual price in the base territory becomes base; an automatic price there
            // keeps its origin.
            if (!base.empty() && territory == base && price->origin == SchedulePriceOrigin::manual) {
                price->origin = SchedulePriceOrigin::base;
            }
            prices.push_back(std::move(*price));
        }
    }
    logInfo(kLogComponent,
            label + ": selected " + std::to_string(prices.size()) + " prices from schedule for " + purchaseId);
    co_return prices;
}

QCoro::Task<std::optional<std::string>> AppleIapPriceSchedules::fetchBaseTerritory(std::string scheduleId,
                                                                                   std::string token)
{
    const Liveness::Token alive = liveness_.token();
    const Json answer = co_await transport_.getJson(token, "/v1/inAppPurchasePriceSchedules/" + pathSegment(scheduleId),
                                                    okOrNotFound(), scheduleInfoQuery());
    alive.check();
    co_return baseTerritoryOf(answer);
}

QCoro::Task<std::optional<AppleCollectionResult>>
AppleIapPriceSchedules::fetchListLogged(std::string purchaseId, std::string token, std::string label,
                                        std::string relationship, std::string scheduleId, AppleReadFailures failures)
{
    try {
        co_return co_await fetchSchedulePricesList(token, relationship, scheduleId);
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLogComponent,
                   label + ": " + relationship + " fetch failed for " + purchaseId + ": "
                       + errorText(std::current_exception()));
        // In propagate mode the failure is rethrown after logging; otherwise it reads as no list.
        if (failures == AppleReadFailures::propagate) {
            throw;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>>
AppleIapPriceSchedules::fetchScheduleId(std::string purchaseId, std::string token, AppleReadFailures failures)
{
    try {
        // One label for every purchase, so that failures of this look-up read alike in the logs.
        const Json answer = co_await transport_.getJsonFromUri(
            okOrNotFound(), "/v2/inAppPurchases/iapPriceSchedule", token,
            transport_.apiBaseUrl() + "/v2/inAppPurchases/" + pathSegment(purchaseId) + "/iapPriceSchedule");
        // An answer without a data id falls through to no id, without a log line.
        const std::string id = memberText(memberObject(answer, "data"), "id");
        if (!id.empty()) {
            co_return id;
        }
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLogComponent,
                   "Failed to resolve v2 IAP price schedule for " + purchaseId + ": "
                       + errorText(std::current_exception()));
        if (failures == AppleReadFailures::propagate) {
            throw;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AppleCollectionResult>>
AppleIapPriceSchedules::fetchSchedulePricesList(std::string token, std::string relationship, std::string scheduleId)
{
    const Liveness::Token alive = liveness_.token();
    const std::string path = "/v1/inAppPurchasePriceSchedules/" + pathSegment(scheduleId) + "/" + relationship;
    for (const QueryParameters& query : scheduleQueryVariants()) {
        try {
            co_return co_await transport_.fetchCollectionWithIncluded(token, path, query, okOrNotFound());
        } catch (...) {
            rethrowIfOwnerDestroyed(std::current_exception());
            // Checked before the failure is read, so a reader destroyed during the request neither
            // logs nor tries the next query.
            alive.check();
            const std::string error = errorText(std::current_exception());
            // Only a failure whose text mentions HTTP 400 moves on to the next, leaner query; any
            // other failure is rethrown at once. Example: three 400 answers in a row give no
            // result, which the caller treats like an empty list.
            if (!contains(error, "HTTP 400")) {
                throw;
            }
            logWarning(kLogComponent,
                       "IAP schedule " + relationship + " fetch failed (params=" + describeQuery(query)
                           + "): " + error);
        }
    }
    co_return std::nullopt;
}

std::optional<PriceCandidate> AppleIapPriceSchedules::candidateFromScheduleEntry(const Json& entry,
                                                                                 const IncludedIndex& includedIndex,
                                                                                 const TerritoryLadderMap& ladders,
                                                                                 const DateTime& now)
{
    const Json& attributes = memberObject(entry, "attributes");
    const Json& relationships = memberObject(entry, "relationships");

    // The price comes from the first present of four attribute keys, else from the included price
    // point the entry relates to. An entry with neither is dropped.
    std::optional<double> price
        = priceOf(firstPresent(attributes, {"customerPrice", "price", "retailPrice", "amount"}));
    if (!price) {
        price = priceFromIncludedPoint(relationships, includedIndex);
    }
    if (!price) {
        return std::nullopt;
    }

    const std::string territoryId = relatedId(memberObject(relationships, "territory"));
    const Json& territoryAttributes = territoryAttributesOf(includedIndex, territoryId);
    const std::string country = toUpperAscii(memberText(territoryAttributes, "countryCode"));
    // The territory id is upper-cased before it is read as a code, so "de" and "DE" give the same
    // row.
    const std::optional<TerritoryCodes> codes = territoryCodes(country, toUpperAscii(territoryId));
    if (!codes) {
        return std::nullopt;
    }

    // Currency sources in order: the entry's own two keys, then the territory's two keys, then the
    // ladder of the row's two-letter code, and USD when all of them are empty.
    std::string currency = firstPresentText({{&attributes, "currency"},
                                             {&attributes, "currencyCode"},
                                             {&territoryAttributes, "currency"},
                                             {&territoryAttributes, "currencyCode"}});
    if (currency.empty() && codes->iso2) {
        const auto ladder = ladders.find(*codes->iso2);
        if (ladder != ladders.end()) {
            currency = toUpperAscii(ladder->second.currencyCode);
        }
    }

    const std::optional<DateTime> start = dateAttribute(attributes, "startDate", "effectiveDate");
    const std::optional<DateTime> end = dateAttribute(attributes, "endDate", "expirationDate");
    // An entry is current when it has not started after now and has not ended. A start equal to
    // now counts as started, an end equal to now counts as ended, and a missing date never
    // excludes an entry.
    const bool upcoming = start && start->isAfter(now);
    const bool ended = end && !end->isAfter(now);
    return PriceCandidate{
        .price = StorePrice{.territoryCode = codes->iso3,
                            .currencyCode = currency.empty() ? "USD" : currency,
                            .amount = *price},
        .startDate = start,
        .isCurrent = !upcoming && !ended,
    };
}

std::optional<StorePrice>
AppleIapPriceSchedules::selectPreferredStorePrice(const std::vector<PriceCandidate>& candidates)
{
    if (candidates.empty()) {
        return std::nullopt;
    }
    // The first candidate is held and replaced only by a strictly preferred one, so ties keep the
    // earlier candidate.
    const PriceCandidate* held = &candidates.front();
    for (const PriceCandidate& candidate : candidates) {
        if (isCandidatePreferred(candidate, *held)) {
            held = &candidate;
        }
    }
    return held->price;
}

bool AppleIapPriceSchedules::isCandidatePreferred(const PriceCandidate& a, const PriceCandidate& b)
{
    // A current candidate beats any non-current one. Between candidates alike in that, the later
    // start wins, and a missing start counts as the epoch. Example: of two current candidates, one
    // without a start and one with a start after the epoch, the dated one wins.
    if (a.isCurrent != b.isCurrent) {
        return a.isCurrent;
    }
    const DateTime epoch = DateTime::fromMicrosecondsSinceEpoch(0);
    return a.startDate.value_or(epoch).isAfter(b.startDate.value_or(epoch));
}

}  // namespace ferrolin
