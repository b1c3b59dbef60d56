/*
 * Turns App Store Connect JSON:API responses into price candidates along two paths. Subscription
 * price items take their price from their own attributes, else from their included price point,
 * and are sorted into current and upcoming buckets per plan. A resource's "prices" relationship,
 * or the whole included list when that yields nothing, is filtered to subscriptionPrices, priced
 * with a ladder fallback, and reduced to current-or-upcoming store prices. Each candidate is
 * marked current by isCurrentAt against the `now` the caller passes.
 */
#include "services/apple/apple_subscription_price_items.h"

#include <initializer_list>
#include <set>
#include <utility>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"
#include "logic/us_pacific_calendar.h"
#include "models/iso_mappings.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;
// Last fallback, used only when neither the price, its point, its ladder nor its territory names a
// currency.
constexpr const char* kDefaultCurrency = "USD";

// The first present value of the keys as text; empty when none is present; TypeError when the
// first present value is not a text.
std::string firstPresentText(const Json& object, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        if (isPresent(object, key)) {
            return requireString(object, key);
        }
    }
    return {};
}

// The trimmed id of a relationship's "data" object; empty when there is none; TypeError for an
// id that is not a text.
std::string relationshipId(const Json& relationships, std::string_view name)
{
    return trimmedText(memberObject(memberObject(relationships, name), "data"), "id");
}

// The included territory of an item's "territory" relationship, nullptr when not included.
const Json* includedTerritory(const Json& relationships, const IncludedIndex& index)
{
    const std::string territoryId = relationshipId(relationships, "territory");
    // No territory id, or an id the included index lacks, both give nullptr.
    return territoryId.empty() ? nullptr : includedResource(index, "territories", territoryId);
}

std::optional<DateTime> startDateOf(const Json& attributes)
{
    // A bare date is read as a US Pacific calendar day; the result is none whenever
    // parseUsPacificDate gives none.
    return parseUsPacificDate(trimmedText(attributes, "startDate"));
}

std::string keyList(const Json& object)
{
    // Key names for the log lines only; a non-object or empty object gives "[]".
    std::vector<std::string> keys;
    if (object.is_object()) {
        for (const auto& entry : object.items()) {
            keys.push_back(entry.key());
        }
    }
    return "[" + join(keys, ", ") + "]";
}

// A price resource found in a resource's relationships or included data, with its key kept once.
struct PriceResources {
    std::vector<const Json*> accepted;
    std::set<std::string> keys;

    void offer(const Json* resource)
    {
        if (resource == nullptr) {
            return;
        }
        const std::string type = trimmedText(*resource, "type");
        const std::string id = trimmedText(*resource, "id");
        if (type.empty() || id.empty()) {
            return;
        }
        // The type is compared lower-cased, so "SubscriptionPrices" and "subscriptionPrices" are
        // treated alike.
        const std::string lower = toLowerAscii(type);
        logInfo(kLog, "Price resource type: " + type + " (normalized: " + lower + ")");
        // Price points are what a product could be sold at, never what it is sold at.
        if (lower != "subscriptionprices") {
            logInfo(kLog, "Skipping unsupported price type: " + lower);
            return;
        }
        // The lower-cased type plus id is the key, so a resource listed twice among the references
        // is accepted once and keeps its first-seen position.
        if (keys.insert(lower + "/" + id).second) {
            accepted.push_back(resource);
        }
    }
};

// The price references of a resource: its "prices" relationship.
std::vector<Json> priceReferences(const Json& relationships)
{
    const Json* relationship = presentValue(relationships, "prices");
    // A missing "prices" relationship, or one without "data", gives no references.
    if (relationship != nullptr && relationship->is_object() && isPresent(*relationship, "data")) {
        return requireArray(*relationship, "data").get<std::vector<Json>>();
    }
    return {};
}

// A ladder point for a position that may lie outside the ladder.
std::optional<double> ladderPrice(const TerritoryPriceLadder& ladder, std::int64_t position)
{
    // Out-of-range positions clamp to the ends: for a ladder of three points, position -1 gives
    // points[0] and position 5 gives points[2].
    if (ladder.points.empty()) {
        return std::nullopt;
    }
    if (position < 0) {
        return ladder.points.front().customerPrice;
    }
    if (static_cast<std::size_t>(position) >= ladder.points.size()) {
        return ladder.points.back().customerPrice;
    }
    return ladder.points[static_cast<std::size_t>(position)].customerPrice;
}

// One accepted price resource as a candidate; none when it has no price or no territory.
std::optional<std::pair<std::string, PriceCandidate>> candidateFromPriceResource(const Json& resource,
                                                                                 const IncludedIndex& index,
                                                                                 const TerritoryLadderMap& ladders,
                                                                                 const DateTime& now)
{
    const std::string type = toLowerAscii(trimmedText(resource, "type"));
    const std::string id = trimmedText(resource, "id");
    const std::optional<DecodedSubscriptionPrice> decoded = id.empty() ? std::nullopt : decodeSubscriptionPriceId(id);
    const Json& attributes = objectOrEmpty(resource, "attributes");
    // MONTHLY-plan prices are dropped here, so only UPFRONT or unmarked subscription prices reach
    // the buckets.
    if (type == "subscriptionprices" && subscriptionPlanType(attributes) == kMonthlyPlanType) {
        return std::nullopt;
    }
    // A "price" key decides even when its value is null.
    const Json* priceSource
        = attributes.contains("price") ? &attributes.at("price") : presentValue(attributes, "customerPrice");
    std::optional<double> price = priceSource != nullptr ? numberOrText(*priceSource) : std::nullopt;
    std::string currency = upperTrimmed(firstPresentText(attributes, {"currency", "currencyCode"}));
    const std::optional<DateTime> start = startDateOf(attributes);

    const Json* territory = includedTerritory(objectOrEmpty(resource, "relationships"), index);
    logInfo(kLog, std::string("Territory found: ") + (territory != nullptr ? "true" : "false"));
    const Json& territoryAttributes
        = territory != nullptr ? objectOrEmpty(*territory, "attributes") : emptyJsonObject();
    if (territory != nullptr) {
        logInfo(kLog, "Territory attributes: " + keyList(territoryAttributes));
    }
    std::string country = toUpperAscii(trimmedText(territoryAttributes, "countryCode"));
    const std::string territoryCurrency = firstPresentText(territoryAttributes, {"currency", "currencyCode"});
    logInfo(kLog, "Territory ISO3: " + country + ", Currency: " + territoryCurrency);

    const TerritoryPriceLadder* ladder = nullptr;
    // The ladder is found through the territory code decoded from the resource id; an id that does
    // not decode leaves no ladder.
    if (decoded) {
        const auto found = ladders.find(decoded->territoryCode);
        ladder = found == ladders.end() ? nullptr : &found->second;
    }
    // The ladder is consulted only when the attributes gave no usable price; the id's point index
    // picks its point.
    if (!price && ladder != nullptr) {
        price = ladderPrice(*ladder, decoded->pointIndex);
    }
    if (!price) {
        return std::nullopt;
    }
    // The country falls back from the included territory's countryCode to the ladder's territory
    // code, then to the decoded code mapped by iso3OrSame.
    if (country.empty()) {
        country = ladder != nullptr ? ladder->territoryCode
                                    : (decoded ? iso3OrSame(decoded->territoryCode) : std::string());
    }
    if (country.empty()) {
        return std::nullopt;
    }
    const std::string code = toUpperAscii(country);
    // Currency order: the price's own attributes, then the ladder, then the included territory,
    // then USD.
    if (currency.empty()) {
        currency = toUpperAscii(ladder != nullptr ? ladder->currencyCode : territoryCurrency);
    }
    return std::pair{code,
                     PriceCandidate{.price = StorePrice{.territoryCode = code,
                                                        .currencyCode = currency.empty() ? kDefaultCurrency : currency,
                                                        .amount = *price},
                                    .startDate = start,
                                    .isCurrent = isCurrentAt(start, now)}};
}

}  // namespace

// Prefers the included territory's countryCode mapped by iso3OrSame; otherwise the relationship id
// itself is used: "us" becomes iso3OrSame("US"), "usa" stays "USA", and an id of any other length
// gives none.
std::optional<std::string> extractTerritoryIso3FromItem(const Json& item, const IncludedIndex& index)
{
    const std::string territoryId = relationshipId(objectOrEmpty(item, "relationships"), "territory");
    if (territoryId.empty()) {
        return std::nullopt;
    }
    if (const Json* territory = includedResource(index, "territories", territoryId)) {
        const std::string country = toUpperAscii(trimmedText(objectOrEmpty(*territory, "attributes"), "countryCode"));
        if (!country.empty()) {
            return iso3OrSame(country);
        }
    }
    const std::string upper = toUpperAscii(territoryId);
    if (upper.size() == 2) {
        return iso3OrSame(upper);
    }
    return upper.size() == 3 ? std::optional<std::string>(upper) : std::nullopt;
}

std::optional<SubscriptionPlanPriceCandidate>
subscriptionPlanPriceCandidateFromItem(const IncludedIndex& index, const Json& item, const DateTime& now)
{
    const Json& attributes = objectOrEmpty(item, "attributes");
    const Json& relationships = objectOrEmpty(item, "relationships");
    const std::string pointId = relationshipId(relationships, "subscriptionPricePoint");
    // The price point supplies fallback price and currency only; with no point id or no included
    // point its attributes are empty.
    const Json* point = pointId.empty() ? nullptr : includedResource(index, "subscriptionPricePoints", pointId);
    const Json& pointAttributes = point != nullptr ? objectOrEmpty(*point, "attributes") : emptyJsonObject();

    // The item prefers "price" over "customerPrice", while the point is read the other way round.
    const Json* priceSource = firstPresent(attributes, {"price", "customerPrice"});
    if (priceSource == nullptr) {
        priceSource = firstPresent(pointAttributes, {"customerPrice", "price"});
    }
    const std::optional<double> price = priceSource != nullptr ? numberOrText(*priceSource) : std::nullopt;
    if (!price) {
        return std::nullopt;
    }
    const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
    if (!territory || territory->empty()) {
        return std::nullopt;
    }
    // Currency falls back from item to point to included territory, then USD, and is upper-cased
    // only once chosen.
    std::string currency = trim(firstPresentText(attributes, {"currency", "currencyCode"}));
    if (currency.empty()) {
        currency = trim(firstPresentText(pointAttributes, {"currency", "currencyCode"}));
    }
    if (currency.empty()) {
        if (const Json* territoryObject = includedTerritory(relationships, index)) {
            currency
                = trim(firstPresentText(objectOrEmpty(*territoryObject, "attributes"), {"currency", "currencyCode"}));
        }
    }
    const std::optional<DateTime> start = startDateOf(attributes);
    // The plan type is kept rather than filtered, unlike candidateFromPriceResource, so callers
    // can bucket MONTHLY and UPFRONT prices apart.
    return SubscriptionPlanPriceCandidate{
        .planType = subscriptionPlanType(attributes),
        .candidate = PriceCandidate{
            .price = StorePrice{.territoryCode = *territory,
                                .currencyCode = currency.empty() ? kDefaultCurrency : toUpperAscii(currency),
                                .amount = *price},
            .startDate = start,
            .isCurrent = isCurrentAt(start, now)}};
}

SubscriptionPlanPriceBuckets subscriptionPlanPriceBuckets(const std::vector<Json>& included,
                                                          const std::vector<Json>& data, const DateTime& now)
{
    // Builds a fresh index from `included` on each call; callers that already hold an index use
    // the FromIndex variant.
    return subscriptionPlanPriceBucketsFromIndex(AppleTransport::buildIncludedIndex(included), data, now);
}

SubscriptionPlanPriceBuckets subscriptionPlanPriceBucketsFromIndex(const IncludedIndex& index,
                                                                   const std::vector<Json>& data, const DateTime& now)
{
    SubscriptionPlanPriceBuckets buckets;
    for (const Json& item : data) {
        std::optional<SubscriptionPlanPriceCandidate> found = subscriptionPlanPriceCandidateFromItem(index, item, now);
        if (!found) {
            continue;
        }
        const bool isCurrent = found->candidate.isCurrent;
        // The plan's map is created on first use; isCurrent alone decides whether the candidate
        // lands in the current or upcoming bucket.
        PriceCandidateMap& bucket = (isCurrent ? buckets.current : buckets.upcoming)[found->planType];
        // The territory is upper-cased for the key, so "usa" and "USA" share one entry per plan.
        const std::string key = toUpperAscii(found->candidate.price.territoryCode);
        keepPriceCandidate(bucket, key, std::move(found->candidate), !isCurrent);
    }
    return buckets;
}

std::vector<StorePrice> canonicalSubscriptionPrices(const SubscriptionPlanPriceBuckets& buckets)
{
    // Only the UPFRONT plan counts; a plan missing from either bucket acts as an empty map.
    const auto current = buckets.current.find(kUpfrontPlanType);
    const auto upcoming = buckets.upcoming.find(kUpfrontPlanType);
    return currentOrUpcomingPrices(current != buckets.current.end() ? current->second : PriceCandidateMap{},
                                   upcoming != buckets.upcoming.end() ? upcoming->second : PriceCandidateMap{});
}

std::vector<StorePrice> extractPricesFromResource(const Json& data, const std::vector<Json>& included,
                                                  const TerritoryLadderMap& ladders, const DateTime& now)
{
    const Json& relationships = objectOrEmpty(data, "relationships");
    const IncludedIndex index = AppleTransport::buildIncludedIndex(included);
    logInfo(kLog, "Available relationships: " + keyList(relationships));
    const std::vector<Json> references = priceReferences(relationships);
    logInfo(kLog, "Price refs count: " + std::to_string(references.size()));
    logInfo(kLog, "Included items count: " + std::to_string(included.size()));

    PriceResources resources;
    for (const Json& reference : references) {
        // References that are not objects, or lack a type or id, are skipped; ones absent from the
        // included index are dropped by offer's null check.
        if (!reference.is_object()) {
            continue;
        }
        const std::string type = trimmedText(reference, "type");
        const std::string id = trimmedText(reference, "id");
        if (!type.empty() && !id.empty()) {
            resources.offer(includedResource(index, type, id));
        }
    }
    // Only when no reference led to an accepted resource is every included resource offered
    // instead.
    if (resources.accepted.empty()) {
        for (const Json& resource : included) {
            resources.offer(&resource);
        }
    }
    if (resources.accepted.empty()) {
        logInfo(kLog, "No price resources found after filtering");
        return {};
    }
    logInfo(kLog, "Processing " + std::to_string(resources.accepted.size()) + " price resources");

    PriceCandidateBuckets buckets;
    // Resources without a price or territory yield no candidate and are skipped; the rest are
    // offered under their upper-cased territory code.
    for (const Json* resource : resources.accepted) {
        if (auto candidate = candidateFromPriceResource(*resource, index, ladders, now)) {
            offerPriceCandidate(buckets, candidate->first, std::move(candidate->second));
        }
    }
    // Reduced to the current price per territory, or its upcoming one, by currentOrUpcomingPrices.
    std::vector<StorePrice> prices = currentOrUpcomingPrices(buckets);
    logInfo(kLog, "Final results count: " + std::to_string(prices.size()));
    logInfo(kLog,
            "Current prices: " + std::to_string(buckets.current.size())
                + ", Upcoming prices: " + std::to_string(buckets.upcoming.size()));
    return prices;
}

}  // namespace ferrolin
