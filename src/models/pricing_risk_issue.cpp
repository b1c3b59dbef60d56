/*
 * Gives risk issues their names, text form and JSON form. Code and severity map through their
 * EnumTable constants: the writer emits them by name and the reader parses them back with the
 * FromName functions. The reader insists on id, code, severity and blocking, and falls back to
 * false, an empty list or an empty map for the rest. Two local helpers check that every list
 * element and map value is a string.
 */
#include "models/pricing_risk_issue.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_risk_issue_json.h"

namespace ferrolin {

std::string_view name(PricingRiskSeverity value)
{
    return enumName(kPricingRiskSeverityNames, value);
}

PricingRiskSeverity pricingRiskSeverityFromName(std::string_view text)
{
    return enumFromName(kPricingRiskSeverityNames, text, "PricingRiskSeverity");
}

std::string describe(PricingRiskSeverity value)
{
    return enumText(kPricingRiskSeverityNames, value, "PricingRiskSeverity");
}

std::string_view name(PricingRiskCode value)
{
    return enumName(kPricingRiskCodeNames, value);
}

PricingRiskCode pricingRiskCodeFromName(std::string_view text)
{
    return enumFromName(kPricingRiskCodeNames, text, "PricingRiskCode");
}

std::string describe(PricingRiskCode value)
{
    return enumText(kPricingRiskCodeNames, value, "PricingRiskCode");
}

std::string describe(const PricingRiskIssue& value)
{
    return TextForm("PricingRiskIssue")
        .field("id", value.id)
        .field("code", value.code)
        .field("severity", value.severity)
        .field("blocking", value.blocking)
        .field("requiresAcknowledgement", value.requiresAcknowledgement)
        .field("affectedIso3Codes", value.affectedIso3Codes)
        .field("args", value.args)
        .str();
}

Json pricingRiskIssueToJson(const PricingRiskIssue& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    json["code"] = std::string(name(value.code));
    json["severity"] = std::string(name(value.severity));
    json["blocking"] = value.blocking;
    json["requiresAcknowledgement"] = value.requiresAcknowledgement;
    // The vector and map are assigned directly, giving a JSON array of strings and a JSON object
    // of strings.
    json["affectedIso3Codes"] = value.affectedIso3Codes;
    json["args"] = value.args;
    return json;
}

namespace {

[[noreturn]] void throwWrongType(std::string_view kind, std::string_view key, const Json& value)
{
    // Builds the message from the expected kind, the key and the found JSON type name. Example:
    // "Expected string for "args" but found number".
    throw TypeError("Expected " + std::string(kind) + " for \"" + std::string(key) + "\" but found "
                    + value.type_name());
}

// An absent key gives an empty list. Otherwise each element must be a string, and the first that
// is not stops the read with a TypeError naming the list's key, not the element's position.
std::vector<std::string> optionalTextList(const Json& json, std::string_view key)
{
    std::vector<std::string> texts;
    if (!isPresent(json, key)) {
        return texts;
    }
    for (const auto& element : requireArray(json, key)) {
        if (!element.is_string()) {
            throwWrongType("string", key, element);
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

// The same rule for objects: every value must be a string, so {"count": 3} fails while {"count":
// "3"} reads. The error names the outer key, not the entry's key, and entries are held sorted by
// key.
std::map<std::string, std::string> optionalTextMap(const Json& json, std::string_view key)
{
    std::map<std::string, std::string> texts;
    if (!isPresent(json, key)) {
        return texts;
    }
    for (const auto& [entryKey, element] : requireObject(json, key).items()) {
        if (!element.is_string()) {
            throwWrongType("string", key, element);
        }
        texts.emplace(entryKey, element.get<std::string>());
    }
    return texts;
}

}  // namespace

PricingRiskIssue pricingRiskIssueFromJson(const Json& json)
{
    auto id = requireString(json, "id");
    // code is read before severity, so when both names are unknown the error is about code.
    const auto code = pricingRiskCodeFromName(requireString(json, "code"));
    const auto severity = pricingRiskSeverityFromName(requireString(json, "severity"));
    const bool blocking = requireBool(json, "blocking");
    // Unlike blocking, which must be given, this falls back to false when optionalBool yields
    // nothing.
    const bool requiresAcknowledgement = optionalBool(json, "requiresAcknowledgement").value_or(false);
    auto affectedIso3Codes = optionalTextList(json, "affectedIso3Codes");
    auto args = optionalTextMap(json, "args");
    return PricingRiskIssue{.id = std::move(id),
                            .code = code,
                            .severity = severity,
                            .blocking = blocking,
                            .requiresAcknowledgement = requiresAcknowledgement,
                            .affectedIso3Codes = std::move(affectedIso3Codes),
                            .args = std::move(args)};
}

}  // namespace ferrolin
