#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json_fwd.h"
#include "models/pricing_models.h"

namespace ferrolin {

// The members of the Android Publisher monetization resources that the catalogue and the price
// reads use. Google leaves out members that hold their default value, so an absent member reads
// as its default (empty text, empty list, no object).

// Google's Money: int64 units (JSON text) and int32 nanos of the currency.
struct GoogleMoney {
    std::string currencyCode{};
    std::int64_t units = 0;
    std::int32_t nanos = 0;

    // units + nanos / 1e9, in major units.
    [[nodiscard]] double amount() const;
    bool operator==(const GoogleMoney&) const = default;
};

// A subscription base plan's "regionalConfigs" entry, or a purchase option's
// "regionalPricingAndAvailabilityConfigs" entry.
struct GoogleRegionalConfig {
    std::string regionCode{};
    std::optional<GoogleMoney> price{};

    bool operator==(const GoogleRegionalConfig&) const = default;
};

struct GoogleListing {
    std::string languageCode{};
    std::string title{};

    bool operator==(const GoogleListing&) const = default;
};

struct GoogleBasePlan {
    std::string basePlanId{};
    std::string state{};
    std::vector<GoogleRegionalConfig> regionalConfigs{};

    bool operator==(const GoogleBasePlan&) const = default;
};

struct GoogleSubscription {
    std::string productId{};
    std::vector<GoogleListing> listings{};
    std::vector<GoogleBasePlan> basePlans{};

    bool operator==(const GoogleSubscription&) const = default;
};

struct GoogleBuyOption {
    bool legacyCompatible = false;

    bool operator==(const GoogleBuyOption&) const = default;
};

struct GooglePurchaseOption {
    std::string purchaseOptionId{};
    std::optional<std::string> state{};  // as Google writes it ("ACTIVE", "DRAFT", …)
    std::optional<GoogleBuyOption> buyOption{};
    bool hasRentOption = false;
    std::vector<GoogleRegionalConfig> regionalConfigs{};  // "regionalPricingAndAvailabilityConfigs"

    bool operator==(const GooglePurchaseOption&) const = default;
};

struct GoogleOneTimeProduct {
    std::string productId{};
    std::vector<GoogleListing> listings{};
    std::vector<GooglePurchaseOption> purchaseOptions{};

    bool operator==(const GoogleOneTimeProduct&) const = default;
};

// One page of a list call; an empty token means the last page.
template <typename T>
struct GooglePage {
    std::vector<T> items{};
    std::string nextPageToken{};

    bool operator==(const GooglePage&) const = default;
};

// A member or list element that must be an object (or a list) is present with the value null.
// Google omits unset members rather than sending null, so only a faulty answer raises this; the
// one-time product list then reads the page again item by item.
class GoogleNullValueError : public TypeError {
public:
    using TypeError::TypeError;
};

// Strict readers of Google's JSON. A value of the wrong type throws TypeError (GoogleNullValueError
// for a null where an object or a list must be), units that are not an integer FormatError.
// A Money object; throws FormatError or TypeError for units or nanos that are not integers.
[[nodiscard]] GoogleMoney googleMoneyFromJson(const Json& json);
[[nodiscard]] GoogleSubscription googleSubscriptionFromJson(const Json& json);
[[nodiscard]] GoogleOneTimeProduct googleOneTimeProductFromJson(const Json& json);
// {"subscriptions": [...], "nextPageToken"} and {"oneTimeProducts": [...], "nextPageToken"}.
[[nodiscard]] GooglePage<GoogleSubscription> googleSubscriptionsPageFromJson(const Json& json);
[[nodiscard]] GooglePage<GoogleOneTimeProduct> googleOneTimeProductsPageFromJson(const Json& json);

// The trimmed title of the first listing; the product id when there is none or it is blank.
[[nodiscard]] std::string googleProductTitle(const std::vector<GoogleListing>& listings, std::string_view productId);

// The entities of a subscription: one per base plan with a non-blank id (named "<title> - <plan
// id>"), or one for the subscription itself when it has no base plans; none for a blank product
// id. Ids, names and product ids are trimmed; the ladder is shared by every entity.
[[nodiscard]] std::vector<PricingEntity> buildSubscriptionEntities(const std::vector<ApplePricePoint>& baseLadder,
                                                                   std::string_view packageName,
                                                                   const GoogleSubscription& subscription);
// The entities of a one-time product: one per purchase option with a non-blank id (named
// "<title> - <option id> (Buy|Rent)"), or one for the product itself when it has no options.
[[nodiscard]] std::vector<PricingEntity> buildOneTimeProductEntities(const std::vector<ApplePricePoint>& baseLadder,
                                                                     std::string_view packageName,
                                                                     const GoogleOneTimeProduct& product,
                                                                     std::string_view title);

// The option a price read or write works on: the one whose trimmed id equals the trimmed
// requested id, or without one (or a blank one) the first ACTIVE legacy-compatible buy option,
// else the first ACTIVE buy option, else the first ACTIVE option, else the first option. The
// result refers into `options`. Throws StateError "No purchase options were found for product
// <product id>." for an empty list and "Purchase option <requested id> was not found for product
// <product id>." when the requested id matches none.
[[nodiscard]] const GooglePurchaseOption& selectPurchaseOption(std::string_view productId,
                                                               const std::optional<std::string>& requestedOptionId,
                                                               const std::vector<GooglePurchaseOption>& options);

// One StorePrice per config with a non-empty region code, a price and a non-empty currency code,
// in the given order.
void appendStorePrices(const std::vector<GoogleRegionalConfig>& configs, std::vector<StorePrice>& prices);

}  // namespace ferrolin
