/*
 * Gives the core pricing records their names, text forms and JSON forms. Each enumeration maps to
 * and from its names through its EnumTable constant. Each describe overload builds a TextForm
 * field by field in declaration order. The JSON writers and readers go through the shared Json
 * helpers, with local helpers for price-point lists, optional price maps and truncated integers.
 * Every reader reads each field into a local before building the aggregate, so a throw leaves no
 * partly built value; TerritoryPricing and PricingComputation have writers only.
 */
#include "models/pricing_models.h"

#include <cmath>
#include <limits>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_models_json.h"

namespace ferrolin {

// ---- Enumerations ----------------------------------------------------------------------------

std::string_view name(StorePlatform value)
{
    return enumName(kStorePlatformNames, value);
}

StorePlatform storePlatformFromName(std::string_view text)
{
    // pricingEntityFromJson reads "platform" through this, so the names it accepts are exactly
    // those in kStorePlatformNames.
    return enumFromName(kStorePlatformNames, text, "StorePlatform");
}

std::string describe(StorePlatform value)
{
    return enumText(kStorePlatformNames, value, "StorePlatform");
}

std::string_view name(EntityType value)
{
    return enumName(kEntityTypeNames, value);
}

EntityType entityTypeFromName(std::string_view text)
{
    // pricingEntityFromJson reads "type" through this, so only names listed in kEntityTypeNames
    // are accepted.
    return enumFromName(kEntityTypeNames, text, "EntityType");
}

std::string describe(EntityType value)
{
    return enumText(kEntityTypeNames, value, "EntityType");
}

std::string_view name(PricingStatus value)
{
    return enumName(kPricingStatusNames, value);
}

PricingStatus pricingStatusFromName(std::string_view text)
{
    return enumFromName(kPricingStatusNames, text, "PricingStatus");
}

std::string describe(PricingStatus value)
{
    return enumText(kPricingStatusNames, value, "PricingStatus");
}

// ---- Text forms ------------------------------------------------------------------------------

std::string describe(const ApplePricePoint& value)
{
    return TextForm("ApplePricePoint").field("id", value.id).field("customerPrice", value.customerPrice).str();
}

std::string describe(const AppleTerritory& value)
{
    // points is a vector, so every price point of the territory is listed in its stored order.
    return TextForm("AppleTerritory")
        .field("countryCode", value.countryCode)
        .field("countryName", value.countryName)
        .field("currencyCode", value.currencyCode)
        .field("points", value.points)
        .str();
}

std::string describe(const PppIndexEntry& value)
{
    return TextForm("PppIndexEntry").field("ppp", value.ppp).field("year", value.year).str();
}

namespace {

// TextForm and the JSON writer are given a plain std::map, so the PriceMap is converted through
// toMap. An absent PriceMap stays absent rather than becoming an empty map, which keeps "no
// history" apart from "empty history".
std::optional<std::map<std::string, double>> asMap(const std::optional<PriceMap>& prices)
{
    return prices ? std::optional<std::map<std::string, double>>(prices->toMap()) : std::nullopt;
}

}  // namespace

std::string describe(const PricingEntity& value)
{
    // historicalPrices goes through asMap; the store-side identifiers and connection fields are
    // optionals and are passed unchanged.
    return TextForm("PricingEntity")
        .field("id", value.id)
        .field("name", value.name)
        .field("type", value.type)
        .field("platform", value.platform)
        .field("baseLadder", value.baseLadder)
        .field("historicalPrices", asMap(value.historicalPrices))
        .field("storeProductId", value.storeProductId)
        .field("storeResourceId", value.storeResourceId)
        .field("basePlanId", value.basePlanId)
        .field("purchaseOptionId", value.purchaseOptionId)
        .field("purchaseOptionType", value.purchaseOptionType)
        .field("purchaseOptionState", value.purchaseOptionState)
        .field("isFreeApp", value.isFreeApp)
        .field("connectionId", value.connectionId)
        .field("connectionLabel", value.connectionLabel)
        .str();
}

std::string describe(const PricingOptions& value)
{
    return TextForm("PricingOptions")
        .field("baseCountryCode", value.baseCountryCode)
        .field("basePricePointId", value.basePricePointId)
        .field("minBasePrice", value.minBasePrice)
        .field("smoothingExponent", value.smoothingExponent)
        .field("useNearestRank", value.useNearestRank)
        .field("preferredEnding", value.preferredEnding)
        .str();
}

std::string describe(const TerritoryPricing& value)
{
    return TextForm("TerritoryPricing")
        .field("countryCode", value.countryCode)
        .field("iso3Code", value.iso3Code)
        .field("currencyCode", value.currencyCode)
        .field("pppFactor", value.pppFactor)
        .field("oldPricePoint", value.oldPricePoint)
        .field("newPricePoint", value.newPricePoint)
        .field("factorApplied", value.factorApplied)
        .field("targetIndex", value.targetIndex)
        .field("status", value.status)
        .field("message", value.message)
        .field("rawIndexFactor", value.rawIndexFactor)
        .field("targetRawPrice", value.targetRawPrice)
        .field("minimumAllowedPrice", value.minimumAllowedPrice)
        .field("indexYear", value.indexYear)
        .str();
}

std::string describe(const PricingComputation& value)
{
    return TextForm("PricingComputation")
        .field("rows", value.rows)
        .field("missingIsoMappings", value.missingIsoMappings)
        .field("computedAt", value.computedAt)
        .str();
}

// ---- JSON forms ------------------------------------------------------------------------------

namespace {

// Reads the array element by element in its order, after reserving the exact count from the
// array's size. An element that is not a valid point throws from applePricePointFromJson, and the
// partly filled vector is dropped with it.
std::vector<ApplePricePoint> pointsFromJson(const Json& array)
{
    std::vector<ApplePricePoint> points;
    points.reserve(array.size());
    for (const auto& element : array) {
        points.push_back(applePricePointFromJson(element));
    }
    return points;
}

Json optionalPointToJson(const std::optional<ApplePricePoint>& point)
{
    // A missing point is written as JSON null rather than leaving the key out.
    return point ? applePricePointToJson(*point) : Json(nullptr);
}

// An absent key gives nullopt. Otherwise the value must be an object, and each member is read by
// looking its key up again through requireDouble, so a non-number fails with that helper's error.
// Example: {"FRA": 4.99, "DEU": 5.49} reads as a map holding DEU 5.49 then FRA 4.99, since
// std::map sorts its keys.
std::optional<std::map<std::string, double>> optionalPriceMap(const Json& json, std::string_view key)
{
    if (!isPresent(json, key)) {
        return std::nullopt;
    }
    const Json& object = requireObject(json, key);
    std::map<std::string, double> prices;
    for (const auto& [territory, price] : object.items()) {
        prices.emplace(territory, requireDouble(object, territory));
    }
    return prices;
}

// Any JSON number, truncated toward zero; a value outside int fails rather than wrapping.
int truncatedInt(const Json& json, std::string_view key)
{
    // Truncation comes before the range check. Example: 2024.0 and 2024.7 both read 2024, and -3.9
    // reads -3. 2147483647.5 truncates to the int maximum and passes, while 2147483648.0 and any
    // infinity fail.
    const double value = std::trunc(requireDouble(json, key));
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw FormatError("Value out of range for \"" + std::string(key) + "\"");
    }
    return static_cast<int>(value);
}

}  // namespace

Json applePricePointToJson(const ApplePricePoint& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    json["customerPrice"] = value.customerPrice;
    return json;
}

// Both keys are required; the result is built only after both reads have succeeded.
ApplePricePoint applePricePointFromJson(const Json& json)
{
    auto id = requireString(json, "id");
    const double customerPrice = requireDouble(json, "customerPrice");
    return ApplePricePoint{.id = std::move(id), .customerPrice = customerPrice};
}

Json appleTerritoryToJson(const AppleTerritory& value)
{
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["countryName"] = value.countryName;
    json["currencyCode"] = value.currencyCode;
    // Each point is written through applePricePointToJson, in the vector's order.
    json["points"] = arrayToJson(value.points, applePricePointToJson);
    return json;
}

AppleTerritory appleTerritoryFromJson(const Json& json)
{
    auto countryCode = requireString(json, "countryCode");
    // When optionalString yields nothing, the name becomes an empty string rather than failing the
    // read.
    auto countryName = optionalString(json, "countryName").value_or("");
    auto currencyCode = requireString(json, "currencyCode");
    // points is read only when isPresent reports the key, and then it must be an array. Otherwise
    // the territory gets an empty list of points.
    auto points
        = isPresent(json, "points") ? pointsFromJson(requireArray(json, "points")) : std::vector<ApplePricePoint>{};
    return AppleTerritory{.countryCode = std::move(countryCode),
                          .countryName = std::move(countryName),
                          .currencyCode = std::move(currencyCode),
                          .points = std::move(points)};
}

Json pppIndexEntryToJson(const PppIndexEntry& value)
{
    Json json = Json::object();
    json["ppp"] = value.ppp;
    json["year"] = value.year;
    return json;
}

PppIndexEntry pppIndexEntryFromJson(const Json& json)
{
    const double ppp = requireDouble(json, "ppp");
    // year goes through truncatedInt, so any JSON number inside int's range is accepted; ppp is
    // taken as read.
    const int year = truncatedInt(json, "year");
    return PppIndexEntry{.ppp = ppp, .year = year};
}

Json pricingEntityToJson(const PricingEntity& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    json["name"] = value.name;
    // Enums are written by name, the same form that entityTypeFromName and storePlatformFromName
    // read.
    json["type"] = std::string(name(value.type));
    json["platform"] = std::string(name(value.platform));
    json["baseLadder"] = arrayToJson(value.baseLadder, applePricePointToJson);
    // Each optional goes through optionalToJson; historicalPrices is first converted to a std::map
    // by asMap.
    json["historicalPrices"] = optionalToJson(asMap(value.historicalPrices));
    json["storeProductId"] = optionalToJson(value.storeProductId);
    json["storeResourceId"] = optionalToJson(value.storeResourceId);
    json["basePlanId"] = optionalToJson(value.basePlanId);
    json["purchaseOptionId"] = optionalToJson(value.purchaseOptionId);
    json["purchaseOptionType"] = optionalToJson(value.purchaseOptionType);
    json["purchaseOptionState"] = optionalToJson(value.purchaseOptionState);
    json["isFreeApp"] = optionalToJson(value.isFreeApp);
    json["connectionId"] = optionalToJson(value.connectionId);
    json["connectionLabel"] = optionalToJson(value.connectionLabel);
    return json;
}

PricingEntity pricingEntityFromJson(const Json& json)
{
    // Only id, name, type, platform and baseLadder are required. An unknown type or platform name
    // fails in its FromName call before any optional field is read.
    auto id = requireString(json, "id");
    auto entityName = requireString(json, "name");
    const EntityType type = entityTypeFromName(requireString(json, "type"));
    const StorePlatform platform = storePlatformFromName(requireString(json, "platform"));
    // Unlike AppleTerritory's points, baseLadder must be present as an array; an empty array gives
    // an empty ladder.
    auto baseLadder = pointsFromJson(requireArray(json, "baseLadder"));
    auto historicalPrices = optionalPriceMap(json, "historicalPrices");
    auto storeProductId = optionalString(json, "storeProductId");
    auto storeResourceId = optionalString(json, "storeResourceId");
    auto basePlanId = optionalString(json, "basePlanId");
    auto purchaseOptionId = optionalString(json, "purchaseOptionId");
    auto purchaseOptionType = optionalString(json, "purchaseOptionType");
    auto purchaseOptionState = optionalString(json, "purchaseOptionState");
    // Kept as std::optional<bool>, so an absent value is not turned into false.
    const auto isFreeApp = optionalBool(json, "isFreeApp");
    auto connectionId = optionalString(json, "connectionId");
    auto connectionLabel = optionalString(json, "connectionLabel");
    return PricingEntity{.id = std::move(id),
                         .name = std::move(entityName),
                         .type = type,
                         .platform = platform,
                         .baseLadder = std::move(baseLadder),
                         .historicalPrices = std::move(historicalPrices),
                         .storeProductId = std::move(storeProductId),
                         .storeResourceId = std::move(storeResourceId),
                         .basePlanId = std::move(basePlanId),
                         .purchaseOptionId = std::move(purchaseOptionId),
                         .purchaseOptionType = std::move(purchaseOptionType),
                         .purchaseOptionState = std::move(purchaseOptionState),
                         .isFreeApp = isFreeApp,
                         .connectionId = std::move(connectionId),
                         .connectionLabel = std::move(connectionLabel)};
}

Json pricingOptionsToJson(const PricingOptions& value)
{
    Json json = Json::object();
    json["baseCountryCode"] = value.baseCountryCode;
    json["basePricePointId"] = value.basePricePointId;
    json["minBasePrice"] = value.minBasePrice;
    json["smoothingExponent"] = value.smoothingExponent;
    json["useNearestRank"] = value.useNearestRank;
    // preferredEnding is the only optional member, so it is the only one written through
    // optionalToJson.
    json["preferredEnding"] = optionalToJson(value.preferredEnding);
    return json;
}

PricingOptions pricingOptionsFromJson(const Json& json)
{
    // Every field but preferredEnding is required, even though PricingOptions has defaults for
    // them. JSON missing smoothingExponent therefore fails instead of falling back to 1.0.
    auto baseCountryCode = requireString(json, "baseCountryCode");
    auto basePricePointId = requireString(json, "basePricePointId");
    const double minBasePrice = requireDouble(json, "minBasePrice");
    const double smoothingExponent = requireDouble(json, "smoothingExponent");
    const bool useNearestRank = requireBool(json, "useNearestRank");
    // Stays absent when optionalDouble yields nothing; a value such as 0.99 asks for a ".99"
    // ending.
    const auto preferredEnding = optionalDouble(json, "preferredEnding");
    return PricingOptions{.baseCountryCode = std::move(baseCountryCode),
                          .basePricePointId = std::move(basePricePointId),
                          .minBasePrice = minBasePrice,
                          .smoothingExponent = smoothingExponent,
                          .useNearestRank = useNearestRank,
                          .preferredEnding = preferredEnding};
}

Json territoryPricingToJson(const TerritoryPricing& value)
{
    // pppFactor and minimumAllowedPrice are plain doubles and are always written, with 1.0 and 0
    // as their no-value forms. The other optionals go through optionalToJson.
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["iso3Code"] = value.iso3Code;
    json["currencyCode"] = value.currencyCode;
    json["pppFactor"] = value.pppFactor;
    // A row without an old or a new price point gets JSON null for that key.
    json["oldPricePoint"] = optionalPointToJson(value.oldPricePoint);
    json["newPricePoint"] = optionalPointToJson(value.newPricePoint);
    json["factorApplied"] = optionalToJson(value.factorApplied);
    json["targetIndex"] = optionalToJson(value.targetIndex);
    // status is written by name through kPricingStatusNames.
    json["status"] = std::string(name(value.status));
    json["message"] = optionalToJson(value.message);
    json["rawIndexFactor"] = optionalToJson(value.rawIndexFactor);
    json["targetRawPrice"] = optionalToJson(value.targetRawPrice);
    json["minimumAllowedPrice"] = value.minimumAllowedPrice;
    json["indexYear"] = optionalToJson(value.indexYear);
    return json;
}

Json pricingComputationToJson(const PricingComputation& value)
{
    Json json = Json::object();
    // Rows are written in their stored order, each through territoryPricingToJson.
    // missingIsoMappings converts directly as a string array, and computedAt goes through
    // timeToJson.
    json["rows"] = arrayToJson(value.rows, territoryPricingToJson);
    json["missingIsoMappings"] = value.missingIsoMappings;
    json["computedAt"] = timeToJson(value.computedAt);
    return json;
}

}  // namespace ferrolin
