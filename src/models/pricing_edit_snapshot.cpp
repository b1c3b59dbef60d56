/*
 * Supplies the editor-mode name conversions, the snapshot's text form, its content fingerprint and
 * its JSON reading and writing. contentJson builds the editable keys once; both contentFingerprint
 * and pricingEditSnapshotToJson start from it, so the compared content and the stored content
 * always use the same keys and forms. The reader requires only the entity key, options and
 * strategy key. Every other field falls back to a default when missing, through local helpers for
 * dates, overrides, description arguments and the bounded offer period count.
 */
#include "models/pricing_edit_snapshot.h"

#include <limits>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_edit_snapshot_json.h"
#include "models/pricing_models_json.h"

namespace ferrolin {

std::string_view name(PricingEditorMode value)
{
    return enumName(kPricingEditorModeNames, value);
}

// An unknown name throws; this is where the reader's FormatError for a bad "editorMode" comes
// from.
PricingEditorMode pricingEditorModeFromName(std::string_view text)
{
    return enumFromName(kPricingEditorModeNames, text, "PricingEditorMode");
}

std::string describe(PricingEditorMode value)
{
    return enumText(kPricingEditorModeNames, value, "PricingEditorMode");
}

std::string describe(const PricingEditSnapshot& value)
{
    return TextForm("PricingEditSnapshot")
        .field("entityKey", value.entityKey)
        .field("options", value.options)
        .field("strategyKey", value.strategyKey)
        .field("overridesByIso3", value.overridesByIso3)
        .field("preserveCurrentPrices", value.preserveCurrentPrices)
        .field("startDate", value.startDate)
        .field("editorMode", value.editorMode)
        .field("introductoryOfferMode", value.introductoryOfferMode)
        .field("introductoryOfferDuration", value.introductoryOfferDuration)
        .field("introductoryOfferPeriods", value.introductoryOfferPeriods)
        .field("introductoryTargetPlanType", value.introductoryTargetPlanType)
        .field("introductoryEndDate", value.introductoryEndDate)
        .field("capturedAt", value.capturedAt)
        .field("descriptionCode", value.descriptionCode)
        .field("descriptionArgs", value.descriptionArgs)
        .str();
}

namespace {

// The keys that make up the editable content, shared by the JSON form and the fingerprint.
Json contentJson(const PricingEditSnapshot& value)
{
    Json overrides = Json::object();
    // overridesByIso3 is a std::map, so codes are visited in ascending order and equal maps always
    // produce equal JSON.
    for (const auto& [iso3, point] : value.overridesByIso3) {
        overrides[iso3] = applePricePointToJson(point);
    }
    Json json = Json::object();
    json["entityKey"] = value.entityKey;
    json["options"] = pricingOptionsToJson(value.options);
    json["strategyKey"] = value.strategyKey;
    json["overridesByIso3"] = std::move(overrides);
    json["preserveCurrentPrices"] = value.preserveCurrentPrices;
    json["startDate"] = timeToJson(value.startDate);
    json["editorMode"] = std::string(name(value.editorMode));
    // Each absent introductory value is written as null, which the optional readers take back as
    // absent.
    json["introductoryOfferMode"] = optionalToJson(value.introductoryOfferMode);
    json["introductoryOfferDuration"] = optionalToJson(value.introductoryOfferDuration);
    json["introductoryOfferPeriods"] = optionalToJson(value.introductoryOfferPeriods);
    json["introductoryTargetPlanType"] = optionalToJson(value.introductoryTargetPlanType);
    json["introductoryEndDate"] = timeToJson(value.introductoryEndDate);
    return json;
}

// Drafts written by older builds may hold anything under a date key; what does not read as a
// time is treated as no time rather than failing the whole draft.
std::optional<DateTime> dateOrNull(const Json& json, std::string_view key)
{
    const Json* value = presentValue(json, key);
    // An empty string is treated like a missing key and never reaches the parser.
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    // Text the parser rejects gives an empty optional too, so a malformed date never fails the
    // draft.
    return DateTime::parse(value->get_ref<const std::string&>());
}

std::map<std::string, ApplePricePoint> overridesFromJson(const Json& json)
{
    std::map<std::string, ApplePricePoint> overrides;
    // A missing key means no overrides, but a present value that is not an object throws.
    if (!isPresent(json, "overridesByIso3")) {
        return overrides;
    }
    const Json& object = requireObject(json, "overridesByIso3");
    for (const auto& [iso3, point] : object.items()) {
        // Each entry is fetched again through requireObject, so a non-object value throws with its
        // territory code as the key.
        overrides.insert_or_assign(iso3, applePricePointFromJson(requireObject(object, iso3)));
    }
    return overrides;
}

std::map<std::string, std::string> descriptionArgsFromJson(const Json& json)
{
    std::map<std::string, std::string> args;
    if (!isPresent(json, "descriptionArgs")) {
        return args;
    }
    const Json& object = requireObject(json, "descriptionArgs");
    for (const auto& [key, text] : object.items()) {
        // Every argument must be text; a number or null under any key throws.
        args.insert_or_assign(key, requireString(object, key));
    }
    return args;
}

std::optional<int> optionalIntField(const Json& json, std::string_view key)
{
    const auto value = optionalInt(json, key);
    // A value outside int's range, such as 3000000000, throws FormatError instead of being
    // silently narrowed.
    if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())) {
        throw FormatError("Value out of range for \"" + std::string(key) + "\"");
    }
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

}  // namespace

std::string PricingEditSnapshot::contentFingerprint() const
{
    // Uses plain compactText on contentJson's fixed key order, so two snapshots with equal content
    // give equal text even when capturedAt or the description differ.
    return compactText(contentJson(*this));
}

Json pricingEditSnapshotToJson(const PricingEditSnapshot& value)
{
    Json json = contentJson(value);
    // Appended after the content keys, so the stored form carries what contentFingerprint leaves
    // out.
    json["capturedAt"] = timeToJson(value.capturedAt);
    json["descriptionCode"] = value.descriptionCode;
    json["descriptionArgs"] = value.descriptionArgs;
    return json;
}

PricingEditSnapshot pricingEditSnapshotFromJson(const Json& json)
{
    auto entityKey = requireString(json, "entityKey");
    auto options = pricingOptionsFromJson(requireObject(json, "options"));
    auto strategyKey = requireString(json, "strategyKey");
    auto overrides = overridesFromJson(json);
    // A missing flag reads as true, matching the field's default.
    const bool preserveCurrentPrices = optionalBool(json, "preserveCurrentPrices").value_or(true);
    const auto startDate = dateOrNull(json, "startDate");
    const auto modeName = optionalString(json, "editorMode");
    // A missing mode is standard, but an unknown name throws instead of falling back.
    const PricingEditorMode editorMode = modeName ? pricingEditorModeFromName(*modeName) : PricingEditorMode::standard;
    auto offerMode = optionalString(json, "introductoryOfferMode");
    auto offerDuration = optionalString(json, "introductoryOfferDuration");
    const auto offerPeriods = optionalIntField(json, "introductoryOfferPeriods");
    auto targetPlanType = optionalString(json, "introductoryTargetPlanType");
    const auto endDate = dateOrNull(json, "introductoryEndDate");
    // A missing or unreadable capture time becomes the epoch, in UTC.
    const DateTime capturedAt = dateOrNull(json, "capturedAt").value_or(DateTime::fromMicrosecondsSinceEpoch(0));
    // Older drafts without a description get the fixed code "draft.restored".
    auto descriptionCode = optionalString(json, "descriptionCode").value_or("draft.restored");
    auto descriptionArgs = descriptionArgsFromJson(json);
    return PricingEditSnapshot{.entityKey = std::move(entityKey),
                               .options = std::move(options),
                               .strategyKey = std::move(strategyKey),
                               .overridesByIso3 = std::move(overrides),
                               .preserveCurrentPrices = preserveCurrentPrices,
                               .startDate = startDate,
                               .editorMode = editorMode,
                               .introductoryOfferMode = std::move(offerMode),
                               .introductoryOfferDuration = std::move(offerDuration),
                               .introductoryOfferPeriods = offerPeriods,
                               .introductoryTargetPlanType = std::move(targetPlanType),
                               .introductoryEndDate = endDate,
                               .capturedAt = capturedAt,
                               .descriptionCode = std::move(descriptionCode),
                               .descriptionArgs = std::move(descriptionArgs)};
}

}  // namespace ferrolin
