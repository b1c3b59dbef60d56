/*
 * Tests the risk check that PricingRiskService::evaluate runs over a list of pricing change rows
 * and a PricingRiskContext, along with its static stableHash and definition lookups. Every test
 * builds its context from context() around the fixed instant kNow, then changes only the fields a
 * case needs. Most cases reduce the returned issues to their code names through codeNames, so they
 * check which rules fire and in what order. Where ids, territories, severities or args matter, the
 * tests compare whole PricingRiskIssue values instead.
 */
#include "logic/pricing_risk_service.h"

#include <limits>

#include <gtest/gtest.h>

#include "../support/change_row_support.h"
#include "../support/scoped_time_zone.h"

namespace ferrolin {
namespace {

using test::cleanRow;

// 2025-03-01 23:00 UTC: an hour before the next UTC day begins.
const DateTime kNow = DateTime::utc(2025, 3, 1, 23);

// Sets sourceComputationAt to kNow, so staleComputation stays quiet unless a test moves that time
// back. Google is the default store, and it has no same-day start rule.
PricingRiskContext context(StorePlatform platform = StorePlatform::google)
{
    return PricingRiskContext{
        .entityType = EntityType::subscription, .now = kNow, .platform = platform, .sourceComputationAt = kNow};
}

// Keeps the order evaluate returned, so comparing these names checks both which issues appear and
// how they are sorted.
std::vector<std::string> codeNames(const std::vector<PricingRiskIssue>& issues)
{
    std::vector<std::string> names;
    for (const auto& issue : issues) {
        names.emplace_back(name(issue.code));
    }
    return names;
}

// Pins stableHash to fixed eight-digit lowercase hex results. The accented and emoji cases fix the
// result for text outside ASCII, which the test name says is hashed as UTF-16 units.
TEST(PricingRiskService, StableHashIsFnv1aOverUtf16Units)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "811c9dc5"}, {"DEU", "5d0f1d95"}, {"DEU|FRA", "b0bf14da"}, {"é", "6c0b6c44"}, {"😀", "cb31c4b8"}};
    for (const auto& [text, hash] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PricingRiskService::stableHash(text), hash);
    }
}

// kNow is 23:00 on 1 March. A start on any earlier day is startDateInPast on both stores. A start
// earlier on 1 March is startDateTooEarly only on Apple, and only Apple gives that result even at
// midnight. A start on 2 March passes on both stores.
TEST(PricingRiskService, StartDateRules)
{
    struct Case {
        std::string label;
        StorePlatform platform;
        DateTime effectiveAt;
        std::vector<std::string> codes;
    };
    const auto apple = StorePlatform::apple;
    const auto google = StorePlatform::google;
    // Apple's day is the local calendar day of the instant; UTC here, so that it is the UTC day.
    const test::ScopedTimeZone zone("UTC");
    const std::vector<Case> cases{
        {"yesterday, Apple", apple, DateTime::utc(2025, 2, 28), {"startDateInPast"}},
        {"yesterday, Google", google, DateTime::utc(2025, 2, 28), {"startDateInPast"}},
        {"last microsecond of yesterday",
         google,
         DateTime::utc(2025, 2, 28, 23, 59, 59, 999, 999),
         {"startDateInPast"}},
        {"today's midnight, Apple", apple, DateTime::utc(2025, 3, 1), {"startDateTooEarly"}},
        {"today's midnight, Google", google, DateTime::utc(2025, 3, 1), {}},
        {"later today, Apple", apple, DateTime::utc(2025, 3, 1, 10), {"startDateTooEarly"}},
        {"later today, Google", google, DateTime::utc(2025, 3, 1, 10), {}},
        {"tomorrow, Apple", apple, DateTime::utc(2025, 3, 2), {}},
        {"tomorrow, Google", google, DateTime::utc(2025, 3, 2), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto ctx = context(c.platform);
        ctx.effectiveAt = c.effectiveAt;
        // The 9.99 to 10.99 row raises nothing by itself, as the empty Google cases show, so each
        // expected code comes only from effectiveAt.
        EXPECT_EQ(codeNames(PricingRiskService().evaluate({cleanRow("DEU", 9.99, 10.99)}, ctx)), c.codes);
    }
}

// The expected order puts blocking issues first, then higher severity, then the order the codes
// are declared in. Row order plays no part: the ITA row comes first yet its warning is listed
// after both critical issues.
TEST(PricingRiskService, SortsBlockingThenGravityThenDeclarationOrder)
{
    auto ctx = context();
    ctx.orphanOverrides = {"ESP"};
    // 31 minutes old is past the 30-minute limit that RowRules pins, so staleComputation is added
    // as a warning without args.
    ctx.sourceComputationAt = kNow.addMinutes(-31);
    PricingChangeRow blankCurrency = cleanRow("fra", 9.99, 10.99);
    // A currency made only of spaces counts as missing. The issue reports the lower-case "fra" as
    // "FRA".
    blankCurrency.currencyCode = "  ";
    // ITA goes from 0.0 to 0.99, so zeroOldPrice fires and carries the delta "0.99".
    const std::vector<PricingChangeRow> rows{cleanRow("ITA", 0.0, 0.99), blankCurrency, cleanRow("DEU", 9.99, 10.99)};
    const std::vector<PricingRiskIssue> expected{
        {.id = "missingCurrency::3eb24090",
         .code = PricingRiskCode::missingCurrency,
         .severity = PricingRiskSeverity::critical,
         .blocking = true,
         .affectedIso3Codes = {"FRA"}},
        {.id = "orphanOverride::f950d27b",
         .code = PricingRiskCode::orphanOverride,
         .severity = PricingRiskSeverity::critical,
         .blocking = true,
         .affectedIso3Codes = {"ESP"}},
        {.id = "zeroOldPrice::d1d29503",
         .code = PricingRiskCode::zeroOldPrice,
         .severity = PricingRiskSeverity::warning,
         .affectedIso3Codes = {"ITA"},
         .args = {{"delta", "0.99"}}},
        {.id = "staleComputation::811c9dc5",
         .code = PricingRiskCode::staleComputation,
         .severity = PricingRiskSeverity::warning},
    };
    EXPECT_EQ(PricingRiskService().evaluate(rows, ctx), expected);

    // No ready row: the blocking info issue still comes before the warning.
    std::vector<PricingChangeRow> settled = rows;
    // With one row blocked and two unchanged, no row is ready. That yields noEffectiveChange,
    // which DefinitionTable gives info severity but marks as blocking, so it still sorts ahead of
    // the staleComputation warning.
    settled[0].status = PricingChangeRowStatus::unchanged;
    settled[1].status = PricingChangeRowStatus::blocked;
    settled[2].status = PricingChangeRowStatus::unchanged;
    // Clears the orphans so that only the no-change and staleness issues remain.
    ctx.orphanOverrides = {};
    EXPECT_EQ(codeNames(PricingRiskService().evaluate(settled, ctx)),
              (std::vector<std::string>{"noEffectiveChange", "staleComputation"}));
}

// A table of single-rule cases, each one at a boundary: equal values pass and the next step past
// them fires. For example, a new price of 5.0 against a minimum of 5.0 passes, while 4.99 gives
// priceBelowMinimum.
TEST(PricingRiskService, RowRules)
{
    struct Case {
        std::string label;
        std::vector<PricingChangeRow> rows;
        PricingRiskContext context;
        std::vector<std::string> codes;
        // Holds the args expected on the first issue only. The empty default means that issue must
        // carry no args.
        std::map<std::string, std::string> args = {};  // of the first issue
    };
    // Neither price is set and the currency is blank, so the default policy reports three issues
    // in the order current price, new price, currency.
    PricingChangeRow empty{.iso3Code = "DEU", .countryCode = "DE", .currencyCode = " "};
    PricingRiskContext lenient = context();
    lenient.policy.blockMissingCurrentPrice = false;
    lenient.policy.blockMissingNewPrice = false;
    lenient.policy.blockMissingCurrency = false;
    PricingChangeRow belowMinimum = cleanRow("DEU", 4.5, 4.99);
    belowMinimum.minimumAllowedPrice = 5.0;
    PricingChangeRow atMinimum = cleanRow("DEU", 4.5, 5.0);
    atMinimum.minimumAllowedPrice = 5.0;
    // A NaN new price reports invalidPrice alone, even though a minimum is set, so the minimum
    // check does not fire for it.
    PricingChangeRow notANumber = cleanRow("DEU", 9.99, std::numeric_limits<double>::quiet_NaN());
    notANumber.minimumAllowedPrice = 5.0;
    PricingRiskContext maxDelta = context(StorePlatform::apple);
    // With a 30% limit, 10.0 to 7.0 is exactly -30% and passes. 10.0 to 6.95 is -30.5% and fires
    // maxDeltaExceeded, which sorts before the Apple decrease issue. Its "maximum" arg is "30.0".
    maxDelta.policy.maxAbsoluteDeltaPercent = 30;
    PricingRiskContext maxFive = context();
    // Five ready rows at a limit of five pass. Six fire maxTerritoryCountExceeded with a "count"
    // of "6" and a "maximum" of "5".
    maxFive.policy.maxChangedTerritories = 5;
    const std::vector<PricingChangeRow> five{cleanRow("AUT", 1, 2), cleanRow("BEL", 1, 2), cleanRow("CHE", 1, 2),
                                             cleanRow("DEU", 1, 2), cleanRow("ESP", 1, 2)};
    std::vector<PricingChangeRow> six = five;
    six.push_back(cleanRow("FRA", 1, 2));
    PricingRiskContext inAppPurchase = context(StorePlatform::apple);
    inAppPurchase.entityType = EntityType::inAppPurchase;
    PricingRiskContext exactlyFresh = context();
    exactlyFresh.sourceComputationAt = kNow.addMinutes(-30);
    PricingRiskContext justStale = context();
    // One microsecond past 30 minutes is stale; exactly 30 minutes is not.
    justStale.sourceComputationAt = kNow.addMinutes(-30).addMicroseconds(-1);
    PricingRiskContext unmapped = context();
    // The mapping is given in lower case and still raises missingTerritoryMapping.
    unmapped.missingMappings = {"xkx"};
    // Google Play in euros at 0.853 to the dollar; the App Store's ladder from 0.29 to 10,000.
    PricingRiskContext ranged = context();
    // The cases pin the euro top at 8,530, which is 0.853 × 10,000. 8,530.01 is out of range. In
    // dollars, 0.01 passes and 0.0 is out of range. FRA has no entry here, so even 1,000,000
    // raises nothing for it.
    ranged.priceRanges = {{"DEU", googlePlayPriceRange("EUR", 0.853)}, {"USA", googlePlayPriceRange("USD")}};
    PricingRiskContext laddered = context(StorePlatform::apple);
    laddered.entityType = EntityType::inAppPurchase;
    // The App Store in-app ladder accepts 0.29 but rejects 0.28 and 10,000.01.
    laddered.priceRanges = {{"USA", StorePriceRange{.lowest = 0.29, .highest = 10'000.0}}};

    const std::vector<Case> cases{
        {"missing prices and currency",
         {empty},
         context(),
         {"missingCurrentPrice", "missingNewPrice", "missingCurrency"}},
        {"missing prices with the block flags off", {empty}, lenient, {}},
        {"below the minimum", {belowMinimum}, context(), {"priceBelowMinimum"}, {{"minimum", "5.0"}}},
        {"at the minimum", {atMinimum}, context(), {}},
        {"not a number", {notANumber}, context(StorePlatform::apple), {"invalidPrice"}},
        {"negative old price", {cleanRow("DEU", -1.0, 2.0)}, context(), {"invalidPrice"}},
        {"zero to zero", {cleanRow("DEU", -0.0, 0.0)}, context(), {}},
        {"Apple subscription decrease",
         {cleanRow("DEU", 9.99, 8.99)},
         context(StorePlatform::apple),
         {"appleExistingSubscriberPriceDecrease"}},
        {"Apple in-app purchase decrease", {cleanRow("DEU", 9.99, 8.99)}, inAppPurchase, {}},
        {"Google subscription decrease", {cleanRow("DEU", 9.99, 8.99)}, context(), {}},
        {"delta exactly at the maximum",
         {cleanRow("DEU", 10.0, 7.0)},
         maxDelta,
         {"appleExistingSubscriberPriceDecrease"}},
        {"delta just over the maximum",
         {cleanRow("DEU", 10.0, 6.95)},
         maxDelta,
         {"maxDeltaExceeded", "appleExistingSubscriberPriceDecrease"},
         {{"maximum", "30.0"}}},
        {"duplicate territory", {cleanRow("deu", 1, 2), cleanRow("DEU", 1, 2)}, context(), {"duplicateTerritory"}},
        {"five ready rows", five, maxFive, {}},
        {"six ready rows", six, maxFive, {"maxTerritoryCountExceeded"}, {{"count", "6"}, {"maximum", "5"}}},
        {"computed exactly at the threshold", {cleanRow("DEU", 1, 2)}, exactlyFresh, {}},
        {"computed a microsecond earlier", {cleanRow("DEU", 1, 2)}, justStale, {"staleComputation"}},
        {"missing mapping", {cleanRow("DEU", 1, 2)}, unmapped, {"missingTerritoryMapping"}},
        {"Google's cent", {cleanRow("USA", 2.99, 0.01)}, ranged, {}},
        {"below Google's cent", {cleanRow("USA", 2.99, 0.0)}, ranged, {"priceOutOfRange"}},
        {"Google's top at the rate", {cleanRow("DEU", 2.99, 8'530.0)}, ranged, {}},
        {"above Google's top at the rate", {cleanRow("DEU", 2.99, 8'530.01)}, ranged, {"priceOutOfRange"}},
        {"above Google's dollar top", {cleanRow("USA", 2.99, 1'000'000.0)}, ranged, {"priceOutOfRange"}},
        {"a territory without a range", {cleanRow("FRA", 2.99, 1'000'000.0)}, ranged, {}},
        {"the ladder's lowest point", {cleanRow("USA", 0.99, 0.29)}, laddered, {}},
        {"below the ladder", {cleanRow("USA", 0.99, 0.28)}, laddered, {"priceOutOfRange"}},
        {"above the ladder", {cleanRow("USA", 0.99, 10'000.01)}, laddered, {"priceOutOfRange"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto issues = PricingRiskService().evaluate(c.rows, c.context);
        EXPECT_EQ(codeNames(issues), c.codes);
        // When a case expects no issues, no args are compared.
        if (!issues.empty()) {
            EXPECT_EQ(issues.front().args, c.args);
        }
    }
}

// Orphans given as "fra" and "DEU" come back upper-cased and sorted. The id is the code name,
// "::", and then stableHash of the codes joined by "|". Its suffix matches the "DEU|FRA" entry in
// the hash table, and the single-orphan suffix matches "DEU".
TEST(PricingRiskService, IssuesListEachTerritoryOnceInOrder)
{
    PricingRiskContext ctx = context();
    ctx.orphanOverrides = {"fra", "DEU"};
    // The ITA row is clean, so the orphan issue is the only one.
    const auto issues = PricingRiskService().evaluate({cleanRow("ITA", 1, 2)}, ctx);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].affectedIso3Codes, (std::vector<std::string>{"DEU", "FRA"}));
    EXPECT_EQ(issues[0].id, "orphanOverride::b0bf14da");

    ctx.orphanOverrides = {"DEU"};
    EXPECT_EQ(PricingRiskService().evaluate({cleanRow("ITA", 1, 2)}, ctx)[0].id, "orphanOverride::5d0f1d95");
}

// Blocking does not follow severity: criticalChange is critical but does not block, while
// noEffectiveChange is only info but blocks.
TEST(PricingRiskService, DefinitionTable)
{
    struct Case {
        PricingRiskCode code;
        PricingRiskDefinition definition;
    };
    const auto critical = PricingRiskSeverity::critical;
    const auto warning = PricingRiskSeverity::warning;
    for (const Case& c :
         {Case{PricingRiskCode::noEffectiveChange, {PricingRiskSeverity::info, true}},
          Case{PricingRiskCode::startDateInPast, {critical, true}},
          Case{PricingRiskCode::largeChange, {critical, true}},
          Case{PricingRiskCode::criticalChange, {critical, false}},
          Case{PricingRiskCode::zeroOldPrice, {warning, false}},
          Case{PricingRiskCode::staleComputation, {warning, false}},
          Case{PricingRiskCode::orphanOverride, {critical, true}}, Case{PricingRiskCode::staleReview, {critical, true}},
          Case{PricingRiskCode::priceOutOfRange, {critical, true}}}) {
        SCOPED_TRACE(name(c.code));
        EXPECT_EQ(PricingRiskService::definition(c.code), c.definition);
    }
}

}  // namespace
}  // namespace ferrolin
