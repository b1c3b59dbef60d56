/*
 * Parses Google Play subscription and one-time product JSON into typed records and pages, then
 * turns those records into pricing entities and store prices. The reading helpers walk the object
 * tree and treat an absent key as an empty default. A present value of the wrong shape throws:
 * GoogleNullValueError for null, TypeError for other wrong types, and FormatError for integers
 * that cannot be read or do not fit. The builders give each base plan or purchase option its own
 * entity, whose id joins the package, a type word, the product id and the plan or option id with
 * "|". selectPurchaseOption picks which option to price, and appendStorePrices flattens regional
 * configs into StorePrice rows.
 */
#include "services/google/google_play_products.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "foundation/json.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// The type words form the second part of each entity id, so a subscription and an in-app purchase
// sharing a product id still get distinct ids.
constexpr std::string_view kSubscriptionType = "subscription";
constexpr std::string_view kInAppPurchaseType = "inAppPurchase";

// The message reads like "Expected an object for \"price\" but found <type name>". Null gets its
// own error type so callers can tell an explicit null apart from a value of another type.
[[noreturn]] void throwWrongType(std::string_view expected, std::string_view where, const Json& found)
{
    const std::string message = "Expected " + std::string(expected) + " " + std::string(where) + " but found "
        + std::string(found.type_name());
    if (found.is_null()) {
        throw GoogleNullValueError(message);
    }
    throw TypeError(message);
}

// Returns the same reference, so callers can check a value and read it in one expression.
const Json& requireObjectValue(const Json& value, std::string_view where)
{
    if (!value.is_object()) {
        throwWrongType("an object", where, value);
    }
    return value;
}

// The object under the key; nullptr when the key is absent.
const Json* objectMember(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return nullptr;
    }
    // A present key holding a non-object, null included, throws here rather than returning
    // nullptr. As a result, nullptr means only that the key is absent.
    return &requireObjectValue(*found, "for \"" + std::string(key) + "\"");
}

// Reads each element of the list under the key, which must be an object; empty when absent.
template <typename T>
std::vector<T> objectList(const Json& object, std::string_view key, const std::function<T(const Json&)>& read)
{
    std::vector<T> items;
    const auto found = object.find(key);
    if (found == object.end()) {
        return items;
    }
    if (!found->is_array()) {
        throwWrongType("a list", "for \"" + std::string(key) + "\"", *found);
    }
    items.reserve(found->size());
    for (const Json& element : *found) {
        // Every element must be an object. The location text says "in" the list, to tell element
        // errors apart from the "for" wording used when the list itself has the wrong type.
        items.push_back(read(requireObjectValue(element, "in \"" + std::string(key) + "\"")));
    }
    return items;
}

// A missing key becomes an empty string. The builders treat an empty string as a reason to skip an
// item or to fall back to another value.
std::string text(const Json& object, std::string_view key)
{
    return optionalString(object, key).value_or("");
}

// An integer written as JSON text (Google's int64 form) or as a JSON number; 0 when absent.
template <typename Integer>
Integer integerMember(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (!value) {
        return 0;
    }
    std::optional<long long> number;
    if (value->is_number_integer()) {
        number = value->get<long long>();
    } else if (value->is_string()) {
        // A string is trimmed before it is parsed. A string that fails to parse leaves number
        // empty, which leads to the FormatError below.
        number = parseInteger(trim(value->get<std::string>()));
    } else {
        throwWrongType("an integer", "for \"" + std::string(key) + "\"", *value);
    }
    // The range check runs against the target type. For example, "nanos": "3000000000" parses as a
    // long long but exceeds the int32 maximum of 2147483647, so it throws instead of being
    // narrowed.
    if (!number || *number < std::numeric_limits<Integer>::min() || *number > std::numeric_limits<Integer>::max()) {
        throw FormatError("Invalid integer for \"" + std::string(key) + "\": " + compactText(*value));
    }
    return static_cast<Integer>(*number);
}

GoogleMoney moneyFromJson(const Json& json)
{
    // Absent fields give an empty currency and zero units and nanos. appendStorePrices later drops
    // a price whose currency is empty.
    return GoogleMoney{.currencyCode = text(json, "currencyCode"),
                       .units = integerMember<std::int64_t>(json, "units"),
                       .nanos = integerMember<std::int32_t>(json, "nanos")};
}

GoogleRegionalConfig regionalConfigFromJson(const Json& json)
{
    const Json* price = objectMember(json, "price");
    return GoogleRegionalConfig{.regionCode = text(json, "regionCode"),
                                .price = price ? std::optional(moneyFromJson(*price)) : std::nullopt};
}

GoogleListing listingFromJson(const Json& json)
{
    return GoogleListing{.languageCode = text(json, "languageCode"), .title = text(json, "title")};
}

GoogleBasePlan basePlanFromJson(const Json& json)
{
    return GoogleBasePlan{.basePlanId = text(json, "basePlanId"),
                          .state = text(json, "state"),
                          .regionalConfigs
                          = objectList<GoogleRegionalConfig>(json, "regionalConfigs", regionalConfigFromJson)};
}

GooglePurchaseOption purchaseOptionFromJson(const Json& json)
{
    const Json* buyOption = objectMember(json, "buyOption");
    return GooglePurchaseOption{
        .purchaseOptionId = text(json, "purchaseOptionId"),
        .state = optionalString(json, "state"),
        .buyOption = buyOption ? std::optional(GoogleBuyOption{
                         .legacyCompatible = optionalBool(*buyOption, "legacyCompatible").value_or(false)})
                               : std::nullopt,
        .hasRentOption = objectMember(json, "rentOption") != nullptr,
        .regionalConfigs
        = objectList<GoogleRegionalConfig>(json, "regionalPricingAndAvailabilityConfigs", regionalConfigFromJson)};
}

template <typename T>
GooglePage<T> pageFromJson(const Json& json, std::string_view itemsKey, const std::function<T(const Json&)>& read)
{
    // The whole answer must be an object. A missing items list gives an empty page, and a missing
    // token gives an empty nextPageToken.
    requireObjectValue(json, "for the list answer");
    return GooglePage<T>{.items = objectList<T>(json, itemsKey, read),
                         .nextPageToken = trim(text(json, "nextPageToken"))};
}

PricingEntity googleEntity(const std::vector<ApplePricePoint>& baseLadder, EntityType type,
                           const std::vector<std::string>& idParts, std::string name, const std::string& productId)
{
    // Both store ids are the product id. Plans and options are told apart by their id parts and by
    // the fields the callers set afterwards. historicalPrices always starts empty.
    return PricingEntity{.id = join(idParts, "|"),
                         .name = std::move(name),
                         .type = type,
                         .platform = StorePlatform::google,
                         .baseLadder = baseLadder,
                         .historicalPrices = std::map<std::string, double>{},
                         .storeProductId = productId,
                         .storeResourceId = productId};
}

bool isActive(const GooglePurchaseOption& option)
{
    // The match is exact and case-sensitive. An option with no state is never active.
    return option.state == "ACTIVE";
}

}  // namespace

GoogleMoney googleMoneyFromJson(const Json& json)
{
    return moneyFromJson(json);
}

double GoogleMoney::amount() const
{
    // For example, units 4 and nanos 990000000 give 4 + 0.99 = 4.99.
    return static_cast<double>(units) + static_cast<double>(nanos) / 1e9;
}

GoogleSubscription googleSubscriptionFromJson(const Json& json)
{
    requireObjectValue(json, "for a subscription");
    return GoogleSubscription{.productId = text(json, "productId"),
                              .listings = objectList<GoogleListing>(json, "listings", listingFromJson),
                              .basePlans = objectList<GoogleBasePlan>(json, "basePlans", basePlanFromJson)};
}

GoogleOneTimeProduct googleOneTimeProductFromJson(const Json& json)
{
    requireObjectValue(json, "for a one-time product");
    return GoogleOneTimeProduct{.productId = text(json, "productId"),
                                .listings = objectList<GoogleListing>(json, "listings", listingFromJson),
                                .purchaseOptions
                                = objectList<GooglePurchaseOption>(json, "purchaseOptions", purchaseOptionFromJson)};
}

GooglePage<GoogleSubscription> googleSubscriptionsPageFromJson(const Json& json)
{
    return pageFromJson<GoogleSubscription>(json, "subscriptions", googleSubscriptionFromJson);
}

GooglePage<GoogleOneTimeProduct> googleOneTimeProductsPageFromJson(const Json& json)
{
    return pageFromJson<GoogleOneTimeProduct>(json, "oneTimeProducts", googleOneTimeProductFromJson);
}

std::string googleProductTitle(const std::vector<GoogleListing>& listings, std::string_view productId)
{
    // Only the first listing is consulted. A blank title there falls back to the product id.
    const std::string title = listings.empty() ? std::string() : trim(listings.front().title);
    return title.empty() ? std::string(productId) : title;
}

std::vector<PricingEntity> buildSubscriptionEntities(const std::vector<ApplePricePoint>& baseLadder,
                                                     std::string_view packageName,
                                                     const GoogleSubscription& subscription)
{
    std::vector<PricingEntity> entities;
    const std::string productId = trim(subscription.productId);
    if (productId.empty()) {
        return entities;
    }
    const std::string package(packageName);
    const std::string title = googleProductTitle(subscription.listings, productId);
    // A subscription with no base plans yields a single entity with a three-part id, such as
    // "pkg|subscription|pro".
    if (subscription.basePlans.empty()) {
        entities.push_back(googleEntity(baseLadder, EntityType::subscription,
                                        {package, std::string(kSubscriptionType), productId}, title, productId));
        return entities;
    }
    // Otherwise each plan with a non-blank id yields one entity, such as
    // "pkg|subscription|pro|monthly" named "<title> - monthly". Since blank plans are skipped, the
    // result can be empty even when base plans exist.
    for (const GoogleBasePlan& plan : subscription.basePlans) {
        const std::string planId = trim(plan.basePlanId);
        if (planId.empty()) {
            continue;
        }
        PricingEntity entity = googleEntity(baseLadder, EntityType::subscription,
                                            {package, std::string(kSubscriptionType), productId, planId},
                                            title + " - " + planId, productId);
        entity.basePlanId = planId;
        entities.push_back(std::move(entity));
    }
    return entities;
}

std::vector<PricingEntity> buildOneTimeProductEntities(const std::vector<ApplePricePoint>& baseLadder,
                                                       std::string_view packageName,
                                                       const GoogleOneTimeProduct& product, std::string_view title)
{
    std::vector<PricingEntity> entities;
    const std::string productId = trim(product.productId);
    if (productId.empty()) {
        return entities;
    }
    const std::string package(packageName);
    if (product.purchaseOptions.empty()) {
        entities.push_back(googleEntity(baseLadder, EntityType::inAppPurchase,
                                        {package, std::string(kInAppPurchaseType), productId}, std::string(title),
                                        productId));
        return entities;
    }
    for (const GooglePurchaseOption& option : product.purchaseOptions) {
        const std::string optionId = trim(option.purchaseOptionId);
        if (optionId.empty()) {
            continue;
        }
        // Any rent option marks the type "rent"; every other option is "buy", even one with no buy
        // option.
        const std::string optionType = option.hasRentOption ? "rent" : "buy";
        // Named by the ids the user gave the product and the option; the option's type is a code
        // of the store, kept apart (purchaseOptionType) rather than shown as an English word.
        PricingEntity entity = googleEntity(baseLadder, EntityType::inAppPurchase,
                                            {package, std::string(kInAppPurchaseType), productId, optionId},
                                            std::string(title) + " - " + optionId, productId);
        entity.purchaseOptionId = optionId;
        entity.purchaseOptionType = optionType;
        // A missing state becomes "state_unspecified", so the stored state is always lowercase
        // text.
        entity.purchaseOptionState = toLowerAscii(trim(option.state.value_or("STATE_UNSPECIFIED")));
        entities.push_back(std::move(entity));
    }
    return entities;
}

// Returns a reference into options, so the vector must outlive the result. An empty list throws
// before any choice is made.
const GooglePurchaseOption& selectPurchaseOption(std::string_view productId,
                                                 const std::optional<std::string>& requestedOptionId,
                                                 const std::vector<GooglePurchaseOption>& options)
{
    if (options.empty()) {
        throw StateError("No purchase options were found for product " + std::string(productId) + ".");
    }
    const std::string requested = trim(requestedOptionId.value_or(""));
    if (!requested.empty()) {
        const auto found = std::find_if(options.begin(), options.end(), [&](const GooglePurchaseOption& option) {
            // Both sides are compared after trimming. With duplicate ids, the first match in list
            // order wins.
            return trim(option.purchaseOptionId) == requested;
        });
        if (found == options.end()) {
            throw StateError("Purchase option " + requested + " was not found for product " + std::string(productId)
                             + ".");
        }
        return *found;
    }
    // The tiers run from most to least preferred: an active, legacy-compatible buy option, then
    // any active buy option, then any active option. Each tier scans from the start, so the
    // earliest option in a tier wins.
    const std::function<bool(const GooglePurchaseOption&)> preferences[] = {
        [](const GooglePurchaseOption& option) {
            return isActive(option) && option.buyOption && option.buyOption->legacyCompatible;
        },
        [](const GooglePurchaseOption& option) { return isActive(option) && option.buyOption.has_value(); },
        isActive,
    };
    for (const auto& preferred : preferences) {
        const auto found = std::find_if(options.begin(), options.end(), preferred);
        if (found != options.end()) {
            return *found;
        }
    }
    // When no option is active, the first option is used rather than throwing.
    return options.front();
}

// Appends to prices without clearing it. Configs lacking a region, a price or a currency are
// dropped, while a zero amount is kept.
void appendStorePrices(const std::vector<GoogleRegionalConfig>& configs, std::vector<StorePrice>& prices)
{
    for (const GoogleRegionalConfig& config : configs) {
        if (config.regionCode.empty() || !config.price || config.price->currencyCode.empty()) {
            continue;
        }
        prices.push_back(StorePrice{.territoryCode = config.regionCode,
                                    .currencyCode = config.price->currencyCode,
                                    .amount = config.price->amount()});
    }
}

}  // namespace ferrolin
