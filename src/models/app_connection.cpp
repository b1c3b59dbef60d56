/*
 * Turns a store account into its readable text form and into a JSON object, both giving the same
 * seven fields in the same order.
 */
#include "models/app_connection.h"

#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/app_connection_json.h"

namespace ferrolin {

std::string describe(const AppConnection& value)
{
    return TextForm("AppConnection")
        .field("id", value.id)
        .field("platform", value.platform)
        .field("label", value.label)
        .field("createdAt", value.createdAt)
        .field("connected", value.connected)
        .field("accountIdentifier", value.accountIdentifier)
        .field("isPrimary", value.isPrimary)
        .str();
}

Json appConnectionToJson(const AppConnection& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    // The platform goes out by its enum name rather than its number, so the JSON text names the
    // platform directly.
    json["platform"] = std::string(name(value.platform));
    json["label"] = value.label;
    json["createdAt"] = value.createdAt.toIso8601String();
    json["connected"] = value.connected;
    // Absent identifiers still write the key, so every account object carries the same seven keys.
    json["accountIdentifier"] = optionalToJson(value.accountIdentifier);
    json["isPrimary"] = value.isPrimary;
    return json;
}

}  // namespace ferrolin
