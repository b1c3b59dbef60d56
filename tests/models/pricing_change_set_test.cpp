/*
 * Tests the portable JSON form of PricingChangeSet and of its rows and risk issues, plus
 * hasBlockers and the enum name tables. toPortableJson writes schemaVersion 1 and every key in a
 * fixed order. pricingChangeSetFromPortableJson accepts only that version, fills defaults for
 * absent or null optional keys, and throws on wrong types, unknown names and unreadable required
 * values. exampleSet covers every field, including a blocked row with no prices and a risk issue
 * that carries args.
 */
#include "models/pricing_change_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "models/pricing_change_row_json.h"
#include "models/pricing_change_set_json.h"
#include "models/pricing_risk_issue_json.h"

namespace ferrolin {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

PricingChangeSet exampleSet()
{
    // createdAt has sub-millisecond precision, which the JSON form keeps as six fractional digits;
    // the second row is blocked and has no currency, so both row shapes go through the round trip.
    return PricingChangeSet{.id = "change-set::1740870000000000",
                            .fingerprint = std::string(64, 'a'),
                            .entityKey = "apple::conn-1::com.example.app|subscription|1001",
                            .platform = StorePlatform::apple,
                            .connectionId = "conn-1",
                            .entityId = "com.example.app|subscription|1001",
                            .strategyKey = "custom:5f0c",
                            .optionsSnapshot
                            = {.basePricePointId = "pp-usa-999", .smoothingExponent = 0.8, .preferredEnding = 0.99},
                            .createdAt = DateTime::utc(2025, 3, 1, 12, 30, 5, 120, 7),
                            .effectiveAt = DateTime::utc(2025, 3, 3),
                            .rows = {{.iso3Code = "DEU",
                                      .countryCode = "DE",
                                      .currencyCode = "EUR",
                                      .oldPrice = 9.99,
                                      .newPrice = 10.99,
                                      .minimumAllowedPrice = 2.5,
                                      .oldPricePointId = "pp-deu-999",
                                      .newPricePointId = "pp-deu-1099",
                                      .delta = 1.0,
                                      .deltaPercent = 10.01001001001001,
                                      .isManualOverride = true},
                                     {.iso3Code = "XKX",
                                      .countryCode = "XKX",
                                      .status = PricingChangeRowStatus::blocked,
                                      .sourceMessageCode = "pricingNoIsoMapping"}},
                            .risks = {{.id = "missingCurrency::2a7d1bc4",
                                       .code = PricingRiskCode::missingCurrency,
                                       .severity = PricingRiskSeverity::critical,
                                       .blocking = true,
                                       .affectedIso3Codes = {"XKX"}},
                                      {.id = "maxTerritoryCountExceeded::811c9dc5",
                                       .code = PricingRiskCode::maxTerritoryCountExceeded,
                                       .severity = PricingRiskSeverity::critical,
                                       .blocking = true,
                                       .requiresAcknowledgement = true,
                                       .args = {{"count", "6"}, {"maximum", "5"}}}},
                            .sourceComputationAt = DateTime::utc(2025, 3, 1, 12, 29)};
}

TEST(PricingChangeSetJson, PortableFormRoundTrips)
{
    const auto set = exampleSet();
    const Json json = toPortableJson(set);
    // Going through compactText and parseJson checks that the serialized text, not only the Json
    // value, reads back to an equal set.
    EXPECT_EQ(pricingChangeSetFromPortableJson(parseJson(compactText(json))), set);

    // The bare variant checks that a null connectionId and effectiveAt and empty row and risk
    // lists also round-trip.
    PricingChangeSet bare = set;
    bare.connectionId = std::nullopt;
    bare.effectiveAt = std::nullopt;
    bare.rows = {};
    bare.risks = {};
    EXPECT_EQ(pricingChangeSetFromPortableJson(toPortableJson(bare)), bare);
}

TEST(PricingChangeSetJson, WritesEveryKeyInOrder)
{
    PricingChangeSet set = exampleSet();
    set.connectionId = std::nullopt;
    // Keeping one row and one issue keeps the expected text short while still covering each nested
    // key list.
    set.rows.resize(1);
    set.risks.resize(1);
    // Whole-millisecond timestamps print three fractional digits and createdAt prints six; option
    // fields that were not set print their defaults, and empty args print as {}.
    EXPECT_EQ(compactText(toPortableJson(set)),
              R"({"schemaVersion":1,"id":"change-set::1740870000000000",)"
              R"("fingerprint":")"
                  + std::string(64, 'a')
                  + R"(",)"
                    R"("entityKey":"apple::conn-1::com.example.app|subscription|1001","platform":"apple",)"
                    R"("connectionId":null,"entityId":"com.example.app|subscription|1001",)"
                    R"("strategyKey":"custom:5f0c","options":{"baseCountryCode":"US",)"
                    R"("basePricePointId":"pp-usa-999","minBasePrice":0.0,"smoothingExponent":0.8,)"
                    R"("useNearestRank":false,"preferredEnding":0.99},)"
                    R"("createdAt":"2025-03-01T12:30:05.120007Z","effectiveAt":"2025-03-03T00:00:00.000Z",)"
                    R"("sourceComputationAt":"2025-03-01T12:29:00.000Z",)"
                    R"("rows":[{"iso3Code":"DEU","countryCode":"DE","currencyCode":"EUR","oldPrice":9.99,)"
                    R"("newPrice":10.99,"minimumAllowedPrice":2.5,"oldPricePointId":"pp-deu-999",)"
                    R"("newPricePointId":"pp-deu-1099","delta":1.0,"deltaPercent":10.01001001001001,)"
                    R"("isManualOverride":true,"status":"ready","sourceMessageCode":null}],)"
                    R"("risks":[{"id":"missingCurrency::2a7d1bc4","code":"missingCurrency",)"
                    R"("severity":"critical","blocking":true,"requiresAcknowledgement":false,)"
                    R"("affectedIso3Codes":["XKX"],"args":{}}]})");
}

TEST(PricingChangeSetJson, ReadsDefaultsForOptionalKeys)
{
    Json json = toPortableJson(exampleSet());
    // The first half removes keys to test defaults for absent keys; the second half gives the same
    // keys null or odd values.
    json.erase("risks");
    json.erase("createdAt");
    // A number for effectiveAt reads as absent instead of failing, unlike createdAt, where a
    // number throws.
    json["effectiveAt"] = 1740960000000;
    // A row with only iso3Code and countryCode and a null currencyCode reads back with every other
    // field at its default.
    json["rows"] = Json::array({Json{{"iso3Code", "DEU"}, {"countryCode", "DE"}, {"currencyCode", nullptr}}});
    const auto set = pricingChangeSetFromPortableJson(json);
    EXPECT_TRUE(set.risks.empty());
    // A missing createdAt reads as the epoch instead of failing.
    EXPECT_EQ(set.createdAt, DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_EQ(set.effectiveAt, std::nullopt);
    EXPECT_EQ(set.rows, (std::vector<PricingChangeRow>{{.iso3Code = "DEU", .countryCode = "DE"}}));

    json["risks"] = nullptr;
    // createdAt falls back to the epoch on unreadable text, while sourceComputationAt throws for
    // the same kind of text.
    json["createdAt"] = "not a time";
    json["effectiveAt"] = "2025-03-03";  // no zone: local midnight, kept as the text states it
    const auto lenient = pricingChangeSetFromPortableJson(json);
    EXPECT_TRUE(lenient.risks.empty());
    EXPECT_EQ(lenient.createdAt, DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_EQ(lenient.effectiveAt, DateTime::local(2025, 3, 3));
}

TEST(PricingChangeSetJson, ReadsIssueDefaults)
{
    // A null acknowledgement flag, code list and args read as false, empty and empty, and blocking
    // is kept as given.
    const Json json{
        {"id", "noEffectiveChange::811c9dc5"}, {"code", "noEffectiveChange"},  {"severity", "info"}, {"blocking", true},
        {"requiresAcknowledgement", nullptr},  {"affectedIso3Codes", nullptr}, {"args", nullptr}};
    EXPECT_EQ(pricingRiskIssueFromJson(json),
              (PricingRiskIssue{.id = "noEffectiveChange::811c9dc5",
                                .code = PricingRiskCode::noEffectiveChange,
                                .severity = PricingRiskSeverity::info,
                                .blocking = true}));
}

TEST(PricingChangeSetJson, UnreadableDocumentsFail)
{
    const Json valid = toPortableJson(exampleSet());
    struct Case {
        std::string key;
        Json value;
        std::string error;
    };
    // Each case replaces one key of a valid document; a null required key counts as missing, type
    // mismatches name the key and both types, and a failed date parse quotes the input.
    const std::vector<Case> cases{
        {"schemaVersion", 2, "FormatException: Unsupported pricing change set schema"},
        {"schemaVersion", nullptr, "FormatException: Unsupported pricing change set schema"},
        {"platform", "ios", "FormatException: Unknown StorePlatform name \"ios\""},
        {"id", 7, "Expected string for \"id\" but found number"},
        {"entityKey", nullptr, "FormatException: Missing required key \"entityKey\""},
        {"createdAt", 0, "Expected string for \"createdAt\" but found number"},
        {"rows", Json::array({1}), "Expected object for \"rows\" but found number"},
        {"risks", Json::object(), "Expected array for \"risks\" but found object"},
        {"sourceComputationAt", "soon",
         "FormatException: Invalid date-time text for \"sourceComputationAt\": \"soon\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Json json = valid;
        // Assigning into a fresh copy of the valid document means only one key is wrong in each
        // case.
        json[c.key] = c.value;
        EXPECT_EQ(test::thrownText([&] { (void)pricingChangeSetFromPortableJson(json); }), c.error);
    }
}

TEST(PricingChangeSetJson, UnreadableRowsAndIssuesFail)
{
    Json row = pricingChangeRowToJson(exampleSet().rows[0]);
    row["status"] = "pending";
    // An unknown status name throws FormatError, while a number inside args throws TypeError
    // naming the args key.
    EXPECT_THAT([&] { (void)pricingChangeRowFromJson(row); },
                ThrowsMessage<FormatError>(StrEq("FormatException: Unknown PricingChangeRowStatus name \"pending\"")));
    Json issue = pricingRiskIssueToJson(exampleSet().risks[1]);
    issue["args"]["count"] = 6;
    EXPECT_THAT([&] { (void)pricingRiskIssueFromJson(issue); },
                ThrowsMessage<TypeError>(StrEq("Expected string for \"args\" but found number")));
}

TEST(PricingChangeSet, HasBlockersWhenAnyIssueBlocks)
{
    PricingChangeSet set = exampleSet();
    // Both issues in exampleSet have blocking set, so it starts blocked; an empty risk list has no
    // blockers.
    EXPECT_TRUE(set.hasBlockers());
    set.risks = {};
    EXPECT_FALSE(set.hasBlockers());
    // Blocking is read from each issue's flag and not from its severity, so an info issue with
    // blocking set is enough to block the set.
    set.risks = {{.code = PricingRiskCode::zeroOldPrice, .severity = PricingRiskSeverity::warning},
                 {.code = PricingRiskCode::noEffectiveChange, .severity = PricingRiskSeverity::info, .blocking = true}};
    EXPECT_TRUE(set.hasBlockers());
}

TEST(PricingChangeSetEnums, NamesRoundTripInDeclarationOrder)
{
    test::expectNamesRoundTrip(kPricingChangeRowStatusNames, pricingChangeRowStatusFromName);
    test::expectNamesRoundTrip(kPricingRiskSeverityNames, pricingRiskSeverityFromName);
    test::expectNamesRoundTrip(kPricingRiskCodeNames, pricingRiskCodeFromName);
    // The last entry of the risk-code table must be priceOutOfRange with underlying value 20, so
    // appending or reordering codes changes this check.
    EXPECT_EQ(static_cast<int>(kPricingRiskCodeNames.back().first), 20);
    EXPECT_EQ(kPricingRiskCodeNames.back().second, "priceOutOfRange");
}

}  // namespace
}  // namespace ferrolin
