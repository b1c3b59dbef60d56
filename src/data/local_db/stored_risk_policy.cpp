/*
 * Converts an automation rule's risk policy to and from its stored JSON. Writing always stamps
 * schema version 1. Reading rejects any other version, then fills each field from its key, or from
 * a default-constructed policy when the key is missing. Integer keys are range-checked so that
 * narrowing to int, and the threshold's conversion to microseconds, cannot overflow.
 */
#include "data/local_db/stored_risk_policy.h"

#include <limits>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

// Written by riskPolicyToJson and the only version riskPolicyFromJson accepts.
constexpr std::int64_t kStoredSchemaVersion = 1;

// The largest number of seconds that still fits the policy's microsecond threshold.
constexpr std::int64_t kMaxThresholdSeconds = std::numeric_limits<std::int64_t>::max() / 1000000;

std::optional<std::int64_t> optionalIntWithin(const Json& json, std::string_view key, std::int64_t lowest,
                                              std::int64_t highest)
{
    const std::optional<std::int64_t> value = optionalInt(json, key);
    // A missing value passes as none; only a present value outside the bounds throws.
    if (value && (*value < lowest || *value > highest)) {
        throw FormatError("Value of \"" + std::string(key) + "\" is out of range: " + std::to_string(*value));
    }
    return value;
}

std::optional<int> optionalCount(const Json& json, std::string_view key)
{
    const std::optional<std::int64_t> value
        = optionalIntWithin(json, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

bool hasSupportedPolicySchema(const Json& json)
{
    // A missing or non-numeric version, including the string "1", reads as unsupported.
    const Json* version = presentValue(json, "schemaVersion");
    return version != nullptr && version->is_number()
        && version->get<double>() == static_cast<double>(kStoredSchemaVersion);
}

}  // namespace

Json riskPolicyToJson(const PricingRiskPolicy& policy)
{
    Json json = Json::object();
    json["schemaVersion"] = kStoredSchemaVersion;
    json["warningDeltaPercent"] = policy.warningDeltaPercent;
    json["criticalDeltaPercent"] = policy.criticalDeltaPercent;
    json["largeBatchTerritoryCount"] = policy.largeBatchTerritoryCount;
    json["requireAcknowledgementForCritical"] = policy.requireAcknowledgementForCritical;
    json["blockMissingCurrentPrice"] = policy.blockMissingCurrentPrice;
    json["blockMissingNewPrice"] = policy.blockMissingNewPrice;
    json["blockMissingCurrency"] = policy.blockMissingCurrency;
    // An absent maximum is stored as JSON null.
    json["maxAbsoluteDeltaPercent"] = optionalToJson(policy.maxAbsoluteDeltaPercent);
    json["maxChangedTerritories"] = optionalToJson(policy.maxChangedTerritories);
    // duration_cast truncates, so a 1.5 second threshold is stored as 1 and reads back as 1
    // second.
    json["freshnessThresholdSeconds"]
        = std::chrono::duration_cast<std::chrono::seconds>(policy.freshnessThreshold).count();
    return json;
}

PricingRiskPolicy riskPolicyFromJson(const Json& json)
{
    if (!hasSupportedPolicySchema(json)) {
        throw FormatError("unsupported_risk_policy_schema");
    }
    // The fallbacks come from the model's default constructor, so changing those defaults changes
    // what missing keys read as.
    const PricingRiskPolicy defaults;
    PricingRiskPolicy policy;
    policy.warningDeltaPercent = optionalDouble(json, "warningDeltaPercent").value_or(defaults.warningDeltaPercent);
    policy.criticalDeltaPercent = optionalDouble(json, "criticalDeltaPercent").value_or(defaults.criticalDeltaPercent);
    policy.largeBatchTerritoryCount
        = optionalCount(json, "largeBatchTerritoryCount").value_or(defaults.largeBatchTerritoryCount);
    policy.requireAcknowledgementForCritical
        = optionalBool(json, "requireAcknowledgementForCritical").value_or(defaults.requireAcknowledgementForCritical);
    policy.blockMissingCurrentPrice
        = optionalBool(json, "blockMissingCurrentPrice").value_or(defaults.blockMissingCurrentPrice);
    policy.blockMissingNewPrice = optionalBool(json, "blockMissingNewPrice").value_or(defaults.blockMissingNewPrice);
    policy.blockMissingCurrency = optionalBool(json, "blockMissingCurrency").value_or(defaults.blockMissingCurrency);
    // The maximums have no fallback: a missing or null key leaves them absent, meaning no limit.
    policy.maxAbsoluteDeltaPercent = optionalDouble(json, "maxAbsoluteDeltaPercent");
    policy.maxChangedTerritories = optionalCount(json, "maxChangedTerritories");
    // A missing key keeps the threshold the policy was constructed with; a value above
    // 9223372036854 seconds throws FormatError.
    if (const std::optional<std::int64_t> seconds
        = optionalIntWithin(json, "freshnessThresholdSeconds", -kMaxThresholdSeconds, kMaxThresholdSeconds)) {
        policy.freshnessThreshold = std::chrono::seconds(*seconds);
    }
    return policy;
}

}  // namespace ferrolin
