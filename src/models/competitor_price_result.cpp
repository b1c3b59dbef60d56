/*
 * Names competitor store platforms and converts a competitor price result and its parts to JSON
 * objects. competitorPriceResultToJson composes the per-part converters: the app, each country
 * price and each country's in-app items go through their own functions, and lists go through
 * arrayToJson. Every converter writes each of its keys on every call, optional members included,
 * so a reader always finds the same set of keys.
 */
#include "models/competitor_price_result.h"

#include "foundation/json.h"
#include "models/competitor_price_result_json.h"

namespace ferrolin {
std::string_view name(CompetitorStorePlatform value)
{
    return enumName(kCompetitorStorePlatformNames, value);
}

CompetitorStorePlatform competitorStorePlatformFromName(std::string_view text)
{
    return enumFromName(kCompetitorStorePlatformNames, text, "CompetitorStorePlatform");
}

std::string describe(CompetitorStorePlatform value)
{
    return enumText(kCompetitorStorePlatformNames, value, "CompetitorStorePlatform");
}

Json competitorAppToJson(const CompetitorApp& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    // The platform is stored by its table name, which is the text competitorStorePlatformFromName
    // reads back.
    json["platform"] = std::string(name(value.platform));
    json["name"] = optionalToJson(value.name);
    json["iconUrl"] = optionalToJson(value.iconUrl);
    json["developerName"] = optionalToJson(value.developerName);
    return json;
}

Json countryPriceToJson(const CountryPrice& value)
{
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["price"] = value.price;
    json["currency"] = value.currency;
    json["priceUsd"] = optionalToJson(value.priceUsd);
    json["formattedPrice"] = optionalToJson(value.formattedPrice);
    return json;
}

Json iapItemToJson(const IAPItem& value)
{
    Json json = Json::object();
    json["name"] = value.name;
    json["price"] = value.price;
    json["priceAmount"] = optionalToJson(value.priceAmount);
    json["currencyCode"] = optionalToJson(value.currencyCode);
    return json;
}

Json iapCountryPricesToJson(const IapCountryPrices& value)
{
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["items"] = arrayToJson(value.items, iapItemToJson);
    return json;
}

Json competitorPriceResultToJson(const CompetitorPriceResult& value)
{
    // Status codes are copied key by key into a JSON object, so their keys become object keys.
    Json statusCodes = Json::object();
    for (const auto& [key, status] : value.countryStatusCodes) {
        statusCodes[key] = status;
    }
    Json json = Json::object();
    json["app"] = competitorAppToJson(value.app);
    json["prices"] = arrayToJson(value.prices, countryPriceToJson);
    json["fetchedAt"] = timeToJson(value.fetchedAt);
    json["baseCurrency"] = optionalToJson(value.baseCurrency);
    json["basePrice"] = optionalToJson(value.basePrice);
    // Absent in-app prices become JSON null, which keeps them distinct from a present list, even
    // an empty one.
    json["iapPrices"] = value.iapPrices ? arrayToJson(*value.iapPrices, iapCountryPricesToJson) : Json(nullptr);
    json["overallStatus"] = value.overallStatus;
    json["countryStatusCodes"] = std::move(statusCodes);
    json["warnings"] = value.warnings;
    return json;
}

}  // namespace ferrolin
