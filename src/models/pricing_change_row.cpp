/*
 * Names the row status values and carries change-set rows to and from text and JSON.
 * pricingChangeRowToJson writes every field, passing optional ones through optionalToJson and the
 * status by its name. pricingChangeRowFromJson requires only the two territory codes and falls
 * back to the field defaults for anything else that is absent.
 */
#include "models/pricing_change_row.h"

#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_change_row_json.h"

namespace ferrolin {

std::string_view name(PricingChangeRowStatus value)
{
    return enumName(kPricingChangeRowStatusNames, value);
}

PricingChangeRowStatus pricingChangeRowStatusFromName(std::string_view text)
{
    return enumFromName(kPricingChangeRowStatusNames, text, "PricingChangeRowStatus");
}

std::string describe(PricingChangeRowStatus value)
{
    return enumText(kPricingChangeRowStatusNames, value, "PricingChangeRowStatus");
}

std::string describe(const PricingChangeRow& value)
{
    // Fields are listed in declaration order, so the text reads like the struct.
    return TextForm("PricingChangeRow")
        .field("iso3Code", value.iso3Code)
        .field("countryCode", value.countryCode)
        .field("currencyCode", value.currencyCode)
        .field("oldPrice", value.oldPrice)
        .field("newPrice", value.newPrice)
        .field("minimumAllowedPrice", value.minimumAllowedPrice)
        .field("oldPricePointId", value.oldPricePointId)
        .field("newPricePointId", value.newPricePointId)
        .field("delta", value.delta)
        .field("deltaPercent", value.deltaPercent)
        .field("isManualOverride", value.isManualOverride)
        .field("status", value.status)
        .field("sourceMessageCode", value.sourceMessageCode)
        .str();
}

Json pricingChangeRowToJson(const PricingChangeRow& value)
{
    Json json = Json::object();
    json["iso3Code"] = value.iso3Code;
    json["countryCode"] = value.countryCode;
    json["currencyCode"] = value.currencyCode;
    // Absent optionals go through optionalToJson, and the reader below treats each of these keys
    // as optional in turn.
    json["oldPrice"] = optionalToJson(value.oldPrice);
    json["newPrice"] = optionalToJson(value.newPrice);
    // Always written as a number, 0.0 included, since the field has no absent state.
    json["minimumAllowedPrice"] = value.minimumAllowedPrice;
    json["oldPricePointId"] = optionalToJson(value.oldPricePointId);
    json["newPricePointId"] = optionalToJson(value.newPricePointId);
    json["delta"] = optionalToJson(value.delta);
    json["deltaPercent"] = optionalToJson(value.deltaPercent);
    json["isManualOverride"] = value.isManualOverride;
    // Stored by name rather than by number, so reordering the enum leaves stored rows readable;
    // the name must be one in kPricingChangeRowStatusNames to read back.
    json["status"] = std::string(name(value.status));
    json["sourceMessageCode"] = optionalToJson(value.sourceMessageCode);
    return json;
}

PricingChangeRow pricingChangeRowFromJson(const Json& json)
{
    // Only the two codes are required; requireString decides how a missing one fails, and in that
    // case no row is built.
    auto iso3Code = requireString(json, "iso3Code");
    auto countryCode = requireString(json, "countryCode");
    // A missing currency reads as empty, the field's value for a row without a currency.
    auto currencyCode = optionalString(json, "currencyCode").value_or("");
    const auto oldPrice = optionalDouble(json, "oldPrice");
    const auto newPrice = optionalDouble(json, "newPrice");
    // A missing minimum reads as 0.0, which the field takes to mean no minimum.
    const double minimumAllowedPrice = optionalDouble(json, "minimumAllowedPrice").value_or(0.0);
    auto oldPricePointId = optionalString(json, "oldPricePointId");
    auto newPricePointId = optionalString(json, "newPricePointId");
    // delta and deltaPercent are taken as stored, not recomputed from the prices, so they keep
    // whatever the writer put.
    const auto delta = optionalDouble(json, "delta");
    const auto deltaPercent = optionalDouble(json, "deltaPercent");
    const bool isManualOverride = optionalBool(json, "isManualOverride").value_or(false);
    const auto statusName = optionalString(json, "status");
    // A missing status reads as ready; a present but unknown name is left to
    // pricingChangeRowStatusFromName.
    const auto status = statusName ? pricingChangeRowStatusFromName(*statusName) : PricingChangeRowStatus::ready;
    auto sourceMessageCode = optionalString(json, "sourceMessageCode");
    // Designated initialisers must follow declaration order, so a new field goes into the same
    // place here, in the JSON writer and in describe.
    return PricingChangeRow{.iso3Code = std::move(iso3Code),
                            .countryCode = std::move(countryCode),
                            .currencyCode = std::move(currencyCode),
                            .oldPrice = oldPrice,
                            .newPrice = newPrice,
                            .minimumAllowedPrice = minimumAllowedPrice,
                            .oldPricePointId = std::move(oldPricePointId),
                            .newPricePointId = std::move(newPricePointId),
                            .delta = delta,
                            .deltaPercent = deltaPercent,
                            .isManualOverride = isManualOverride,
                            .status = status,
                            .sourceMessageCode = std::move(sourceMessageCode)};
}

}  // namespace ferrolin
