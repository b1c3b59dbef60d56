#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "foundation/json_fwd.h"

// The core pricing values passed between the store clients, the pricing engine, the editors,
// automation and the local database. Prices and factors are doubles in major currency units;
// territory codes are ISO 3166-1 (alpha-3 in ladders and row keys, alpha-2 in display codes);
// currency codes are ISO 4217.
//
// JSON readers are strict: a missing required key fails with FormatError, a value of the wrong
// JSON type with TypeError, an unknown enum name with FormatError; nothing half-read escapes.
// Writers emit every key in field order, absent optionals as null, enums by name.

namespace ferrolin {

// ---- Enumerations (declaration order is the index order; stored by name) -------------------

enum class StorePlatform { apple, google };
inline constexpr EnumTable<StorePlatform, 2> kStorePlatformNames{{
    {StorePlatform::apple, "apple"},
    {StorePlatform::google, "google"},
}};
[[nodiscard]] std::string_view name(StorePlatform value);
[[nodiscard]] StorePlatform storePlatformFromName(std::string_view text);
[[nodiscard]] std::string describe(StorePlatform value);

enum class EntityType { appPrice, subscription, nonRenewingSubscription, inAppPurchase };
inline constexpr EnumTable<EntityType, 4> kEntityTypeNames{{
    {EntityType::appPrice, "appPrice"},
    {EntityType::subscription, "subscription"},
    {EntityType::nonRenewingSubscription, "nonRenewingSubscription"},
    {EntityType::inAppPurchase, "inAppPurchase"},
}};
[[nodiscard]] std::string_view name(EntityType value);
[[nodiscard]] EntityType entityTypeFromName(std::string_view text);
[[nodiscard]] std::string describe(EntityType value);

// pending: a new price but no known store price; unchanged / updated: new vs current price;
// needsMapping: no alpha-2 mapping or no custom factor; error: no index value, exchange rate,
// ladder or matching point.
enum class PricingStatus { pending, unchanged, updated, needsMapping, error };
inline constexpr EnumTable<PricingStatus, 5> kPricingStatusNames{{
    {PricingStatus::pending, "pending"},
    {PricingStatus::unchanged, "unchanged"},
    {PricingStatus::updated, "updated"},
    {PricingStatus::needsMapping, "needsMapping"},
    {PricingStatus::error, "error"},
}};
[[nodiscard]] std::string_view name(PricingStatus value);
[[nodiscard]] PricingStatus pricingStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingStatus value);

// ---- Records ---------------------------------------------------------------------------------

// One price point of a store ladder. Points made by the computation have the ids "custom_" or
// "store_" followed by the price with 6 decimals.
struct ApplePricePoint {
    std::string id{};
    double customerPrice = 0.0;  // in the territory's currency

    bool operator==(const ApplePricePoint&) const = default;
};

// One territory of a price-point ladder asset; the asset's point order is kept.
struct AppleTerritory {
    std::string countryCode{};  // alpha-3 in the ladder assets
    std::string countryName{};
    std::string currencyCode{};
    std::vector<ApplePricePoint> points{};

    bool operator==(const AppleTerritory&) const = default;
};

// The value of one territory in one price index asset.
struct PppIndexEntry {
    double ppp = 0.0;
    int year = 0;

    bool operator==(const PppIndexEntry&) const = default;
};

// One priced product of one store connection. Entity ids join their parts with "|".
struct PricingEntity {
    std::string id{};
    std::string name{};
    EntityType type = EntityType::appPrice;
    StorePlatform platform = StorePlatform::apple;
    // The base territory's points, in the order the store client produced them; may be empty.
    std::vector<ApplePricePoint> baseLadder{};
    // Current store price per upper-case alpha-3 code, in that territory's currency.
    std::optional<std::map<std::string, double>> historicalPrices{};
    std::optional<std::string> storeProductId{};
    std::optional<std::string> storeResourceId{};
    std::optional<std::string> basePlanId{};           // Google Play subscriptions
    std::optional<std::string> purchaseOptionId{};     // Google Play one-time products
    std::optional<std::string> purchaseOptionType{};   // "buy" or "rent"
    std::optional<std::string> purchaseOptionState{};  // lower-cased store state
    std::optional<bool> isFreeApp{};                   // app prices: no active paid price
    std::optional<std::string> connectionId{};
    std::optional<std::string> connectionLabel{};

    bool operator==(const PricingEntity&) const = default;
};

// The options of one computation. A default-constructed value is the editor's default options
// value. useNearestRank is carried, stored and shown but does not change the computation.
struct PricingOptions {
    std::string baseCountryCode = "US";  // alpha-2 or alpha-3
    std::string basePricePointId{};      // empty: the computation picks the base point
    double minBasePrice = 0.0;           // floor in base-currency units
    double smoothingExponent = 1.0;      // applied to index values
    bool useNearestRank = false;
    std::optional<double> preferredEnding{};  // wanted fractional part, 0.99 for ".99"

    bool operator==(const PricingOptions&) const = default;
};

// One computed territory row.
struct TerritoryPricing {
    std::string countryCode{};  // alpha-2, or alpha-3 when the territory has no alpha-2 mapping
    std::string iso3Code{};     // upper-case alpha-3
    std::string currencyCode{};
    double pppFactor = 1.0;  // 1.0 on rows that stop before a factor is known
    std::optional<ApplePricePoint> oldPricePoint{};
    std::optional<ApplePricePoint> newPricePoint{};
    std::optional<double> factorApplied{};  // new price ÷ exchange rate ÷ base price
    std::optional<int> targetIndex{};       // position in the ascending ladder, −1 off-ladder
    PricingStatus status = PricingStatus::pending;
    std::optional<std::string> message{};    // localised reason on rows without a price
    std::optional<double> rawIndexFactor{};  // before smoothing
    std::optional<double> targetRawPrice{};  // before the minimum and ladder matching
    double minimumAllowedPrice = 0.0;        // in the territory's currency; 0 when none
    std::optional<int> indexYear{};          // absent for custom factors

    bool operator==(const TerritoryPricing&) const = default;
};

// The result of one computation.
struct PricingComputation {
    std::vector<TerritoryPricing> rows{};           // sorted by countryCode
    std::vector<std::string> missingIsoMappings{};  // alpha-3 codes, sorted, no duplicates
    DateTime computedAt{};                          // UTC

    bool operator==(const PricingComputation&) const = default;
};

// A current store price of one territory as a store client reports it.
struct StorePrice {
    std::string territoryCode{};  // alpha-3 from App Store Connect, alpha-2 from Google Play
    std::string currencyCode{};
    double amount = 0.0;  // major units

    bool operator==(const StorePrice&) const = default;
};

// ---- Text forms ------------------------------------------------------------------------------

[[nodiscard]] std::string describe(const ApplePricePoint& value);
[[nodiscard]] std::string describe(const AppleTerritory& value);
[[nodiscard]] std::string describe(const PppIndexEntry& value);
[[nodiscard]] std::string describe(const PricingEntity& value);
[[nodiscard]] std::string describe(const PricingOptions& value);
[[nodiscard]] std::string describe(const TerritoryPricing& value);
[[nodiscard]] std::string describe(const PricingComputation& value);

// ---- JSON forms ------------------------------------------------------------------------------

[[nodiscard]] Json applePricePointToJson(const ApplePricePoint& value);
[[nodiscard]] ApplePricePoint applePricePointFromJson(const Json& json);

// "countryName" and "points" may be absent or null (empty name, no points).
[[nodiscard]] Json appleTerritoryToJson(const AppleTerritory& value);
[[nodiscard]] AppleTerritory appleTerritoryFromJson(const Json& json);

// "year" accepts any number and is truncated ("year": 2024.0 reads 2024).
[[nodiscard]] Json pppIndexEntryToJson(const PppIndexEntry& value);
[[nodiscard]] PppIndexEntry pppIndexEntryFromJson(const Json& json);

[[nodiscard]] Json pricingEntityToJson(const PricingEntity& value);
[[nodiscard]] PricingEntity pricingEntityFromJson(const Json& json);

[[nodiscard]] Json pricingOptionsToJson(const PricingOptions& value);
[[nodiscard]] PricingOptions pricingOptionsFromJson(const Json& json);

// Written only: rows and computations are never read back.
[[nodiscard]] Json territoryPricingToJson(const TerritoryPricing& value);
[[nodiscard]] Json pricingComputationToJson(const PricingComputation& value);

}  // namespace ferrolin
