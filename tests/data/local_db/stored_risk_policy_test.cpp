/*
 * Tests the JSON form of PricingRiskPolicy. riskPolicyToJson writes schemaVersion 1 and then every
 * field in a fixed order, with unset limits as null and the freshness threshold in whole seconds.
 * riskPolicyFromJson accepts only an object whose schemaVersion is the integer 1. It reads missing
 * or null keys as the defaults and rejects mistyped or out-of-range values with messages that name
 * the key.
 */
#include "data/local_db/stored_risk_policy.h"

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

TEST(StoredRiskPolicy, WritesEveryKeyInOrderAndReadsItBack)
{
    const PricingRiskPolicy policy{.warningDeltaPercent = 15.5,
                                   .criticalDeltaPercent = 40.0,
                                   .largeBatchTerritoryCount = 80,
                                   .requireAcknowledgementForCritical = false,
                                   .blockMissingCurrentPrice = true,
                                   .blockMissingNewPrice = false,
                                   .blockMissingCurrency = true,
                                   .maxAbsoluteDeltaPercent = 25.0,
                                   .maxChangedTerritories = 12,
                                   .freshnessThreshold = std::chrono::seconds(600)};

    // The compact text fixes the key order, and whole doubles such as 40.0 keep their decimal
    // point.
    EXPECT_EQ(compactText(riskPolicyToJson(policy)),
              R"({"schemaVersion":1,"warningDeltaPercent":15.5,"criticalDeltaPercent":40.0,)"
              R"("largeBatchTerritoryCount":80,"requireAcknowledgementForCritical":false,)"
              R"("blockMissingCurrentPrice":true,"blockMissingNewPrice":false,)"
              R"("blockMissingCurrency":true,"maxAbsoluteDeltaPercent":25.0,)"
              R"("maxChangedTerritories":12,"freshnessThresholdSeconds":600})");
    // Reading the written JSON back gives an equal policy.
    EXPECT_EQ(riskPolicyFromJson(riskPolicyToJson(policy)), policy);
    // A default policy shows the stored defaults. Both max limits are null and the threshold is
    // 1800 seconds.
    EXPECT_EQ(compactText(riskPolicyToJson({})),
              R"({"schemaVersion":1,"warningDeltaPercent":20.0,"criticalDeltaPercent":50.0,)"
              R"("largeBatchTerritoryCount":100,"requireAcknowledgementForCritical":true,)"
              R"("blockMissingCurrentPrice":true,"blockMissingNewPrice":true,)"
              R"("blockMissingCurrency":true,"maxAbsoluteDeltaPercent":null,)"
              R"("maxChangedTerritories":null,"freshnessThresholdSeconds":1800})");
}

TEST(StoredRiskPolicy, MissingOrNullKeysReadAsTheDefaults)
{
    // Only the version is required, so every other key falls back to its default.
    EXPECT_EQ(riskPolicyFromJson(parseJson(R"({"schemaVersion":1})")), PricingRiskPolicy{});
    // null also means default, even for keys whose default is a number or true.
    EXPECT_EQ(
        riskPolicyFromJson(parseJson(R"({"schemaVersion":1,"warningDeltaPercent":null,"maxChangedTerritories":null,)"
                                     R"("freshnessThresholdSeconds":null,"blockMissingCurrency":null})")),
        PricingRiskPolicy{});
}

TEST(StoredRiskPolicy, ThresholdKeepsWholeSeconds)
{
    PricingRiskPolicy policy;
    // 90999 ms is truncated to 90 seconds, not rounded to 91. The round trip therefore loses the
    // 999 ms.
    policy.freshnessThreshold = std::chrono::milliseconds(90999);
    EXPECT_EQ(riskPolicyToJson(policy)["freshnessThresholdSeconds"], 90);
    EXPECT_EQ(riskPolicyFromJson(riskPolicyToJson(policy)).freshnessThreshold, std::chrono::seconds(90));
}

TEST(StoredRiskPolicy, RejectsOtherVersionsAndMistypedValues)
{
    struct Case {
        std::string json;
        std::string error;
    };
    // A missing version, a non-integer version, any other version or a non-object all fail as an
    // unsupported schema before any field is read. Type errors name the expected and found JSON
    // types, and only the schema and range failures carry the FormatException prefix.
    const std::vector<Case> cases{
        {R"({})", "FormatException: unsupported_risk_policy_schema"},
        {R"({"schemaVersion":2})", "FormatException: unsupported_risk_policy_schema"},
        {R"({"schemaVersion":"1"})", "FormatException: unsupported_risk_policy_schema"},
        {R"([1])", "FormatException: unsupported_risk_policy_schema"},
        {R"({"schemaVersion":1,"warningDeltaPercent":"20"})",
         "Expected number for \"warningDeltaPercent\" but found string"},
        {R"({"schemaVersion":1,"largeBatchTerritoryCount":1.5})",
         "Expected integer for \"largeBatchTerritoryCount\" but found number"},
        {R"({"schemaVersion":1,"blockMissingNewPrice":1})",
         "Expected boolean for \"blockMissingNewPrice\" but found number"},
        {R"({"schemaVersion":1,"maxChangedTerritories":3000000000})",
         "FormatException: Value of \"maxChangedTerritories\" is out of range: 3000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // thrownText returns the text of whatever the lambda throws, so each case compares the
        // full message.
        EXPECT_EQ(test::thrownText([&] { (void)riskPolicyFromJson(parseJson(c.json)); }), c.error);
    }
}

}  // namespace
}  // namespace ferrolin
