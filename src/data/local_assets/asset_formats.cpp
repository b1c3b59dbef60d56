/*
 * Turns the text of the shipped data assets into price indices and territory lists, and turns a
 * ladder list back into asset text. Every reader first passes the text through parseObject, then
 * converts each entry with the per-type JSON helpers; nothing is returned until every entry has
 * converted, so one bad entry throws away the whole asset.
 */
#include "data/local_assets/asset_formats.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "models/pricing_models_json.h"

namespace ferrolin {
namespace {

Json parseObject(std::string_view text, std::string_view what)
{
    Json json = parseJson(text);
    // Names the found type in the message, so a top-level array or number is reported as such.
    if (!json.is_object()) {
        throw FormatError("Expected a JSON object for the " + std::string(what) + " but found " + json.type_name());
    }
    return json;
}

}  // namespace

PppIndex pppIndexFromAssetText(std::string_view text)
{
    const Json json = parseObject(text, "price index");
    PppIndex index;
    for (const auto& [code, value] : json.items()) {
        if (!value.is_object()) {
            // The message names the territory code whose value is not an object.
            throw TypeError("Expected an object for \"" + code + "\" but found " + value.type_name());
        }
        index.emplace(code, pppIndexEntryFromJson(value));
    }
    return index;
}

std::vector<AppleTerritory> appleTerritoriesFromAssetText(std::string_view text)
{
    const Json json = parseObject(text, "price ladder");
    std::vector<AppleTerritory> territories;
    // The presence test comes first so that an absent key yields the empty list rather than
    // reaching requireArray.
    if (isPresent(json, "territories")) {
        for (const Json& element : requireArray(json, "territories")) {
            territories.push_back(appleTerritoryFromJson(element));
        }
    }
    return territories;
}

std::string appleTerritoriesToAssetText(const std::vector<AppleTerritory>& territories)
{
    const Json json{{"territories", arrayToJson(territories, appleTerritoryToJson)}};
    // Indent of one space per level; the appended newline matches the shipped files byte for byte.
    return json.dump(1) + "\n";
}

std::vector<AppStoreTerritory> appStoreTerritoriesFromAssetText(std::string_view text)
{
    const Json json = parseObject(text, "territory list");
    std::vector<AppStoreTerritory> territories;
    if (isPresent(json, "territories")) {
        for (const Json& element : requireArray(json, "territories")) {
            // Code and name must be strings; only the currency may be left out.
            territories.push_back(AppStoreTerritory{.code = requireString(element, "code"),
                                                    .name = requireString(element, "name"),
                                                    .currency = optionalString(element, "currency")});
        }
    }
    return territories;
}

}  // namespace ferrolin
