#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "logic/price_candidate.h"
#include "logic/subscription_plan_type.h"
#include "logic/territory_price_ladder.h"
#include "models/store_price.h"
#include "services/apple/json_api_members.h"

// Readers of App Store Connect subscription price documents: subscription prices with their
// included price points and territories, and the price resources of a resolved subscription. Each
// takes "now" (UTC) once and judges every candidate against it; start dates are US Pacific
// calendar days (parseUsPacificDate). A JSON value of an unexpected type where a text, list or object is read
// throws TypeError; items without a usable price or territory are skipped.

namespace ferrolin {

struct SubscriptionPlanPriceCandidate {
    std::string planType{};
    PriceCandidate candidate{};

    bool operator==(const SubscriptionPlanPriceCandidate&) const = default;
};

// Plan type to (alpha-3 territory code to candidate), for prices in effect and prices to come.
struct SubscriptionPlanPriceBuckets {
    std::map<std::string, PriceCandidateMap> current{};
    std::map<std::string, PriceCandidateMap> upcoming{};

    bool operator==(const SubscriptionPlanPriceBuckets&) const = default;
};

// The territory code of a price: the included territory's countryCode (an alpha-2 code the ISO
// table knows becomes alpha-3, any other code stays), else the relationship's territory id
// (2 letters: alpha-3 when known, else as is; 3 letters: as is; other lengths: none). The item's
// own attributes are never read for it.
[[nodiscard]] std::optional<std::string> extractTerritoryIso3FromItem(const Json& item, const IncludedIndex& index);

// One subscription price with its price point and territory looked up in the index; none
// without a price or a territory. The currency falls back from the price to the point to the
// territory, then to "USD".
[[nodiscard]] std::optional<SubscriptionPlanPriceCandidate>
subscriptionPlanPriceCandidateFromItem(const IncludedIndex& index, const Json& item, const DateTime& now);

// Every subscription price sorted by plan type and by whether it is in effect, one candidate
// per territory and bucket.
[[nodiscard]] SubscriptionPlanPriceBuckets
subscriptionPlanPriceBuckets(const std::vector<Json>& included, const std::vector<Json>& data, const DateTime& now);
// The same with the included resources already indexed.
[[nodiscard]] SubscriptionPlanPriceBuckets
subscriptionPlanPriceBucketsFromIndex(const IncludedIndex& index, const std::vector<Json>& data, const DateTime& now);

// The UPFRONT prices, per territory the current one else the next one, codes ascending. MONTHLY
// prices never reach the result.
[[nodiscard]] std::vector<StorePrice> canonicalSubscriptionPrices(const SubscriptionPlanPriceBuckets& buckets);

// Prices of a resolved subscription from its "prices" relationship and its included resources,
// falling back to every included subscription price. Price points (what a product could be sold
// at) are never taken for a current price, so an in-app purchase, whose answer holds only those,
// gives none. A
// subscription price id without an amount is priced from the ladder of its territory (a position
// below the ladder takes the first point, beyond it the last). MONTHLY subscription prices are
// skipped; a price without a territory object, ladder or decodable id is dropped.
[[nodiscard]] std::vector<StorePrice> extractPricesFromResource(const Json& data, const std::vector<Json>& included,
                                                                const TerritoryLadderMap& ladders, const DateTime& now);

}  // namespace ferrolin
