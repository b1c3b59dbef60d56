/*
 * Converts a PricingChangeSet to its stored JSON form and back, checks it for blocking risks and
 * names its fields as text. toPortableJson stamps the schema version and writes each field through
 * the shared JSON helpers. pricingChangeSetFromPortableJson checks that version before anything
 * else, then reads the fields in declaration order. Small local readers handle the row and risk
 * arrays and the two lenient times, so only createdAt, effectiveAt and risks can be missing
 * without failing the whole set.
 */
#include "models/pricing_change_set.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_change_row_json.h"
#include "models/pricing_change_set_json.h"
#include "models/pricing_models_json.h"
#include "models/pricing_risk_issue_json.h"

namespace ferrolin {

namespace {

// The only version toPortableJson writes and requireSchemaVersion accepts; raising it makes every
// set stored under the old number fail to load.
constexpr int kSchemaVersion = 1;

void requireSchemaVersion(const Json& json)
{
    const Json* version = presentValue(json, "schemaVersion");
    // Compared as a double, so 1 and 1.0 both pass, while 2, a text "1" or an absent key all
    // throw.
    if (version == nullptr || !version->is_number() || version->get<double>() != kSchemaVersion) {
        throw FormatError("Unsupported pricing change set schema");
    }
}

// Keeps the array's element order, so rows stay in computation order. An empty array gives an
// empty vector, and the first non-object element throws TypeError naming the key and the type it
// found.
template <typename T>
std::vector<T> recordList(const Json& array, std::string_view key, T (*read)(const Json&))
{
    std::vector<T> records;
    records.reserve(array.size());
    for (const auto& element : array) {
        if (!element.is_object()) {
            throw TypeError("Expected object for \"" + std::string(key) + "\" but found " + element.type_name());
        }
        // Errors from the per-element reader (missing keys, unknown enum names) propagate
        // unchanged and abort the whole read.
        records.push_back(read(element));
    }
    return records;
}

// Sets stored before creation times were kept read as created at the start of the epoch.
DateTime createdAtOf(const Json& json)
{
    const auto text = optionalString(json, "createdAt");
    // DateTime::parse yields an empty optional for text it cannot read, so an unreadable time
    // falls back to the epoch just as a missing one does.
    const auto time = text ? DateTime::parse(*text) : std::nullopt;
    return time.value_or(DateTime::fromMicrosecondsSinceEpoch(0));
}

std::optional<DateTime> effectiveAtOf(const Json& json)
{
    const Json* value = presentValue(json, "effectiveAt");
    // A number, boolean or object under this key reads as no start date rather than throwing as
    // the required fields do.
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    // The optional from parse is returned as it stands, so unparseable text also reads as none.
    return DateTime::parse(value->get_ref<const std::string&>());
}

}  // namespace

bool PricingChangeSet::hasBlockers() const
{
    // True as soon as one issue blocks; a set with no risks has no blockers.
    return std::ranges::any_of(risks, [](const PricingRiskIssue& issue) { return issue.blocking; });
}

std::string describe(const PricingChangeSet& value)
{
    return TextForm("PricingChangeSet")
        .field("id", value.id)
        .field("fingerprint", value.fingerprint)
        .field("entityKey", value.entityKey)
        .field("platform", value.platform)
        .field("connectionId", value.connectionId)
        .field("entityId", value.entityId)
        .field("strategyKey", value.strategyKey)
        .field("optionsSnapshot", value.optionsSnapshot)
        .field("createdAt", value.createdAt)
        .field("effectiveAt", value.effectiveAt)
        .field("rows", value.rows)
        .field("risks", value.risks)
        .field("sourceComputationAt", value.sourceComputationAt)
        .str();
}

Json toPortableJson(const PricingChangeSet& value)
{
    Json json = Json::object();
    json["schemaVersion"] = kSchemaVersion;
    json["id"] = value.id;
    json["fingerprint"] = value.fingerprint;
    json["entityKey"] = value.entityKey;
    // Stored by name, not by index, so storePlatformFromName can reverse it whatever the enum's
    // order.
    json["platform"] = std::string(name(value.platform));
    json["connectionId"] = optionalToJson(value.connectionId);
    json["entityId"] = value.entityId;
    json["strategyKey"] = value.strategyKey;
    json["options"] = pricingOptionsToJson(value.optionsSnapshot);
    json["createdAt"] = timeToJson(value.createdAt);
    // An absent effectiveAt is written as null, which effectiveAtOf reads back as none.
    json["effectiveAt"] = timeToJson(value.effectiveAt);
    json["sourceComputationAt"] = timeToJson(value.sourceComputationAt);
    json["rows"] = arrayToJson(value.rows, pricingChangeRowToJson);
    json["risks"] = arrayToJson(value.risks, pricingRiskIssueToJson);
    return json;
}

PricingChangeSet pricingChangeSetFromPortableJson(const Json& json)
{
    // Checked first, so a set of another schema fails with the schema message rather than a
    // confusing field error.
    requireSchemaVersion(json);
    auto id = requireString(json, "id");
    auto fingerprint = requireString(json, "fingerprint");
    auto entityKey = requireString(json, "entityKey");
    const auto platform = storePlatformFromName(requireString(json, "platform"));
    auto connectionId = optionalString(json, "connectionId");
    auto entityId = requireString(json, "entityId");
    auto strategyKey = requireString(json, "strategyKey");
    auto options = pricingOptionsFromJson(requireObject(json, "options"));
    const auto createdAt = createdAtOf(json);
    const auto effectiveAt = effectiveAtOf(json);
    auto rows = recordList(requireArray(json, "rows"), "rows", pricingChangeRowFromJson);
    // An absent risks key gives no risks, but a present one must be an array of objects or the
    // read throws.
    auto risks = isPresent(json, "risks") ? recordList(requireArray(json, "risks"), "risks", pricingRiskIssueFromJson)
                                          : std::vector<PricingRiskIssue>{};
    // Unlike createdAt, this time has no fallback: a missing or unparseable value fails the read.
    const auto sourceComputationAt = requireDateTime(json, "sourceComputationAt");
    return PricingChangeSet{.id = std::move(id),
                            .fingerprint = std::move(fingerprint),
                            .entityKey = std::move(entityKey),
                            .platform = platform,
                            .connectionId = std::move(connectionId),
                            .entityId = std::move(entityId),
                            .strategyKey = std::move(strategyKey),
                            .optionsSnapshot = std::move(options),
                            .createdAt = createdAt,
                            .effectiveAt = effectiveAt,
                            .rows = std::move(rows),
                            .risks = std::move(risks),
                            .sourceComputationAt = sourceComputationAt};
}

}  // namespace ferrolin
