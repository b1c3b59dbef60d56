/*
 * Renders one audit line as readable text and as a JSON object. The JSON spreads the line's write
 * outcome over three keys, outcome, reasonCode and note, rather than nesting it, and writes every
 * date as ISO 8601 text.
 */
#include "models/audit_log_change.h"

#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/audit_log_change_json.h"

namespace ferrolin {

std::string describe(const AuditLogChange& value)
{
    return TextForm("AuditLogChange")
        .field("countryCode", value.countryCode)
        .field("entityId", value.entityId)
        .field("oldPrice", value.oldPrice)
        .field("newPrice", value.newPrice)
        .field("countryName", value.countryName)
        .field("currencyCode", value.currencyCode)
        .field("indexName", value.indexName)
        .field("basePriceUsd", value.basePriceUsd)
        .field("multiplier", value.multiplier)
        .field("outcome", value.outcome)
        .field("created", value.created)
        .field("planType", value.planType)
        .field("settledAt", value.settledAt)
        .str();
}

Json auditLogChangeToJson(const AuditLogChange& value)
{
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["entityId"] = value.entityId;
    json["oldPrice"] = value.oldPrice;
    json["newPrice"] = value.newPrice;
    json["countryName"] = optionalToJson(value.countryName);
    json["currencyCode"] = optionalToJson(value.currencyCode);
    json["indexName"] = optionalToJson(value.indexName);
    json["basePriceUsd"] = optionalToJson(value.basePriceUsd);
    json["multiplier"] = optionalToJson(value.multiplier);
    json["outcome"] = std::string(name(value.outcome.state));
    json["reasonCode"] = optionalToJson(value.outcome.reasonCode);
    // A note becomes a nested object of code, price and date; without a note the key is still
    // written, as null, so every line has the same set of keys.
    if (const std::optional<WriteLineNote>& note = value.outcome.note) {
        Json noteJson = Json::object();
        noteJson["code"] = note->code;
        noteJson["price"] = optionalToJson(note->price);
        // Dates go through toIso8601String rather than optionalToJson, and an absent date is
        // written as null by hand.
        noteJson["date"] = note->date ? Json(note->date->toIso8601String()) : Json(nullptr);
        json["note"] = std::move(noteJson);
    } else {
        json["note"] = nullptr;
    }
    // created goes out as its own boolean, so a reader tells a newly made offer from a real old
    // price of 0 by this key, not by oldPrice.
    json["created"] = value.created;
    json["planType"] = optionalToJson(value.planType);
    json["settledAt"] = value.settledAt ? Json(value.settledAt->toIso8601String()) : Json(nullptr);
    return json;
}

}  // namespace ferrolin
