/*
 * Tests PricingReviewModel, which turns a PricingChangeSet (per-territory rows and risk findings)
 * plus a PricingReviewContext into what the review screen shows: a status bar, summary and warning
 * counts, filtered lists of row indices, banners with fixes and notes, and texts for territories,
 * prices, percents and dates. The helpers row, risk and setOf build small sets, and recorded
 * renders each translated text as its key and arguments, so expectations read keys. Several tests
 * change the process-wide format locale and set it back to en-US before they end, because other
 * tests' expected texts assume en-US. Tests that depend on days use ScopedTimeZone to fix the zone
 * for their scope.
 */
#include "logic/pricing_editor/pricing_review_model.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"

namespace ferrolin {
namespace {

PricingChangeRow row(std::string iso3, std::optional<double> deltaPercent,
                     PricingChangeRowStatus status = PricingChangeRowStatus::ready)
{
    PricingChangeRow value;
    value.iso3Code = std::move(iso3);
    value.oldPrice = 10.0;
    if (deltaPercent) {
        value.delta = *deltaPercent / 10.0;
        value.deltaPercent = *deltaPercent;
        value.newPrice = 10.0 + *value.delta;
    }
    value.status = status;
    return value;
}

// A blocking finding is critical and any other a warning; no finding needs acknowledgement. An
// empty code list makes a finding about the whole set rather than about rows.
PricingRiskIssue risk(PricingRiskCode code, bool blocking, std::vector<std::string> codes = {})
{
    return PricingRiskIssue{.id = std::string(name(code)) + "::00000000",
                            .code = code,
                            .severity = blocking ? PricingRiskSeverity::critical : PricingRiskSeverity::warning,
                            .blocking = blocking,
                            .requiresAcknowledgement = false,
                            .affectedIso3Codes = std::move(codes),
                            .args = {}};
}

// Every other field of the set keeps its default; tests set platform, dates and strategy
// afterwards.
PricingChangeSet setOf(std::vector<PricingChangeRow> rows, std::vector<PricingRiskIssue> risks = {})
{
    PricingChangeSet set;
    set.rows = std::move(rows);
    set.risks = std::move(risks);
    return set;
}

TEST(PricingReviewModelTest, LargestMoveTakesTheLargerMagnitudeAndTheIncreaseOnATie)
{
    struct Case {
        std::vector<double> percents;
        std::string badge;
        std::string title;
        bool falling;
    };
    // Magnitudes decide: 20 beats 12.5, so the decrease wins; equal magnitudes go to the increase;
    // an empty set shows a dash under the increase title, not falling.
    const std::vector<Case> cases{
        {{12.5, -20.0}, "-20.0%", "feature_ux.review.largest_decrease", true},
        {{20.0, -20.0}, "+20.0%", "feature_ux.review.largest_increase", false},
        {{3.0, 7.25}, "+7.3%", "feature_ux.review.largest_increase", false},  // halves away from zero
        {{}, "—", "feature_ux.review.largest_increase", false},
    };
    for (const Case& c : cases) {
        std::vector<PricingChangeRow> rows;
        for (const double percent : c.percents) {
            // Each row gets its own code, R0, R1 and so on, from the count so far.
            rows.push_back(row("R" + std::to_string(rows.size()), percent));
        }
        const ReviewLargestMove move = PricingReviewModel(setOf(rows)).largestMove();
        EXPECT_EQ(move.badge, c.badge);
        EXPECT_EQ(move.title.key, c.title);
        EXPECT_EQ(move.falling, c.falling);
    }
}

TEST(PricingReviewModelTest, SizeFindingsRaiseNoBannerAndCountNoWarning)
{
    // Size findings (large change, critical change, large batch) are left out of banners, warning
    // counts and the warnings filter.
    const PricingReviewModel model(
        setOf({row("FRA", 60.0)},
              {risk(PricingRiskCode::largeChange, false, {"FRA"}),
               risk(PricingRiskCode::criticalChange, false, {"FRA"}), risk(PricingRiskCode::largeBatch, false)}));
    EXPECT_TRUE(model.visibleRisks().empty());
    EXPECT_EQ(model.summary().warnings, 0);
    EXPECT_TRUE(model.filtered(PricingReviewFilter::warnings).empty());
    // No finding blocks here, yet apply is refused once the first flag is set, so that flag blocks
    // on its own.
    EXPECT_TRUE(model.canApply(false, false));
    EXPECT_FALSE(model.canApply(true, false));
}

TEST(PricingReviewModelTest, ABlockingFindingBlocksApplyAndTheBlockedFilterListsItsRows)
{
    // Index 0 is ready, 1 blocked, 2 unchanged; the blocking finding names XKS and the warning
    // DEU.
    const PricingReviewModel model(setOf(
        {row("FRA", 5.0), row("XKS", std::nullopt, PricingChangeRowStatus::blocked),
         row("DEU", std::nullopt, PricingChangeRowStatus::unchanged)},
        {risk(PricingRiskCode::missingCurrency, true, {"XKS"}), risk(PricingRiskCode::zeroOldPrice, false, {"DEU"})}));
    EXPECT_EQ(model.status(),
              (ReviewStatus{.label = {"feature_ux.review.blocked", {}}, .count = 1, .tone = ReviewTone::destructive}));
    // The blocking finding refuses apply even with the second flag set.
    EXPECT_FALSE(model.canApply(false, true));
    EXPECT_EQ(model.filtered(PricingReviewFilter::blocked), std::vector<std::size_t>{1});
    // In the order of the names shown (here the codes, as nothing names them): DEU, then XKS.
    EXPECT_EQ(model.filtered(PricingReviewFilter::warnings), (std::vector<std::size_t>{2, 1}));
    // FRA is the one ready row and the one increase; DEU, unchanged, is counted as skipped.
    EXPECT_EQ(model.summary(),
              (ReviewSummary{.ready = 1,
                             .increases = 1,
                             .decreases = 0,
                             .warnings = 1,
                             .blockers = 1,
                             .blockedRows = 1,
                             .skipped = 1,
                             .largestIncrease = 5.0,
                             .largestDecrease = std::nullopt}));
    EXPECT_EQ(model.warningsTone(), ReviewTone::destructive);
}

TEST(PricingReviewModelTest, RowsFollowTheShownNamesInTheLanguagesOrder)
{
    // English names are given, yet the orders below follow each locale's own names: de-DE puts
    // Austria third as Österreich.
    const PricingReviewModel model(
        setOf({row("AUT", 1.0), row("DEU", 2.0), row("FRA", 3.0), row("USA", 4.0)}),
        PricingReviewContext{.territoryNames
                             = {{"AUT", "Austria"}, {"DEU", "Germany"}, {"FRA", "France"}, {"USA", "United States"}}});
    struct Case {
        std::string locale;
        std::vector<std::size_t> order;
    };
    const std::vector<Case> cases{
        {"en-US", {0, 2, 1, 3}},  // Austria, France, Germany, United States
        {"de-DE", {1, 2, 0, 3}},  // Deutschland, Frankreich, Österreich, Vereinigte Staaten
        {"sv-SE", {2, 1, 3, 0}},  // Frankrike, Tyskland, USA, Österrike: Ö after Z
        {"ja-JP", {3, 0, 1, 2}},  // アメリカ合衆国, オーストリア, ドイツ, フランス
    };
    for (const Case& c : cases) {
        setFormatLocale(c.locale);
        EXPECT_EQ(model.filtered(PricingReviewFilter::all), c.order) << c.locale;
        // Every row here is an increase, so the increases filter keeps the same order as all.
        EXPECT_EQ(model.filtered(PricingReviewFilter::increases), c.order) << c.locale;
    }
    // Restores the locale other tests expect.
    setFormatLocale("en-US");
}

TEST(PricingReviewModelTest, TheWarningsCardCountsWhatItsCaptionCounts)
{
    struct Case {
        std::string name;
        PricingChangeSet set;
        int count;
        int blockedRows;
    };
    // Each row a finding names counts once and a finding naming no row counts as one; rows a
    // blocking finding names count as blocked even when their own status is ready.
    const std::vector<Case> cases{
        // One blocking finding about four territories: four, as "Blocked 4" beneath it says.
        {"one finding, four rows",
         setOf({row("FRA", 5.0), row("DEU", 5.0), row("ITA", 5.0), row("ESP", 5.0), row("USA", 1.0)},
               {risk(PricingRiskCode::missingCurrency, true, {"FRA", "DEU", "ITA", "ESP"})}),
         4, 4},
        {"a warning and a blocked row",
         setOf({row("FRA", 5.0), row("XKS", std::nullopt, PricingChangeRowStatus::blocked),
                row("DEU", std::nullopt, PricingChangeRowStatus::unchanged)},
               {risk(PricingRiskCode::missingCurrency, true, {"XKS"}),
                risk(PricingRiskCode::zeroOldPrice, false, {"DEU"})}),
         2, 1},
        // A finding about the whole set names no row: it counts as one.
        {"a finding about the set", setOf({row("FRA", 5.0)}, {risk(PricingRiskCode::zeroOldPrice, false)}), 1, 0},
        {"none", setOf({row("FRA", 5.0)}), 0, 0},
    };
    for (const Case& c : cases) {
        const PricingReviewModel model(c.set);
        EXPECT_EQ(model.warningsCount(), c.count) << c.name;
        EXPECT_EQ(model.summary().blockedRows, c.blockedRows) << c.name;
        // The card never shows fewer than the blocked rows beneath it.
        EXPECT_GE(model.warningsCount(), model.summary().blockedRows) << c.name;
    }
}

// The card's number is the sum of its caption's, whatever the findings name; the list's caption
// counts every row once and the regions left out apart.
TEST(PricingReviewModelTest, TheWarningsCaptionAddsUpToTheCardAndTheListCountsEveryRowOnce)
{
    struct Case {
        std::string name;
        PricingChangeSet set;
        std::set<std::string> leftOut;
        ReviewWarningCounts card;
        ReviewListCounts list;
    };
    const PricingChangeRow blocked = row("AIA", std::nullopt, PricingChangeRowStatus::blocked);
    // Eight rows: three decreases, FRA up, BRA unchanged, then three increases appended for the
    // blocking finding to name.
    std::vector<PricingChangeRow> many{row("DEU", -5.0), row("ESP", -5.0), row("ITA", -5.0), row("FRA", 5.0),
                                       row("BRA", std::nullopt, PricingChangeRowStatus::unchanged)};
    for (const char* iso3 : {"MSR", "TWN", "VGB"}) {
        many.push_back(row(iso3, 5.0));
    }
    const std::vector<Case> cases{
        // Existing subscribers' lower prices name three rows, one finding blocks three others, and
        // one row is skipped: the card says 6, as "Blocked 3 · With warnings 3" beneath it.
        {"decreases beside blocked rows",
         setOf(many,
               {risk(PricingRiskCode::missingCurrency, true, {"MSR", "TWN", "VGB"}),
                risk(PricingRiskCode::appleExistingSubscriberPriceDecrease, false, {"DEU", "ESP", "ITA"})}),
         {},
         {.count = 6, .blocked = 3, .warned = 3},
         {.ready = 4, .blocked = 3, .skipped = 1, .leftOut = 0}},
        // A row both blocked and warned about is counted once, as blocked.
        {"a row named twice",
         setOf({row("FRA", 5.0), blocked},
               {risk(PricingRiskCode::missingCurrency, true, {"AIA"}),
                risk(PricingRiskCode::zeroOldPrice, false, {"AIA"})}),
         {},
         {.count = 1, .blocked = 1, .warned = 0},
         {.ready = 1, .blocked = 1, .skipped = 0, .leftOut = 0}},
        // Findings about the whole set: counted one each, blocking apart.
        {"findings about the set",
         setOf({row("FRA", 5.0)},
               {risk(PricingRiskCode::startDateInPast, true), risk(PricingRiskCode::staleComputation, false)}),
         {},
         {.count = 2, .blocked = 1, .warned = 1},
         {.ready = 1, .blocked = 0, .skipped = 0, .leftOut = 0}},
        // Regions left out are gone from the set; a code the set still holds is no region left out.
        {"regions left out",
         setOf({row("FRA", 5.0), row("DEU", 5.0)}),
         {"TWN", "AIA", "FRA"},
         {.count = 0, .blocked = 0, .warned = 0},
         {.ready = 2, .blocked = 0, .skipped = 0, .leftOut = 2}},
    };
    // Beyond the table, each case checks that the card's count is blocked plus warned, that ready,
    // blocked and skipped add up to the rows, and that these counts agree with summary and the
    // blocked filter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PricingReviewModel model(c.set, PricingReviewContext{.leftOutTerritories = c.leftOut});
        EXPECT_EQ(model.warningCounts(), c.card);
        EXPECT_EQ(model.warningsCount(), c.card.blocked + c.card.warned);
        EXPECT_EQ(model.listCounts(), c.list);
        EXPECT_EQ(c.list.ready + c.list.blocked + c.list.skipped, static_cast<int>(c.set.rows.size()));
        EXPECT_EQ(model.listCounts().ready, model.summary().ready);
        EXPECT_EQ(model.listCounts().blocked, static_cast<int>(model.filtered(PricingReviewFilter::blocked).size()));
    }
}

// Only a subscription's review says what happens to existing subscribers, as the write sends it.
TEST(PricingReviewModelTest, ASubscriptionsReviewSaysWhetherExistingSubscribersKeepTheirPrice)
{
    struct Case {
        std::optional<bool> preserve;
        std::optional<std::string> key;
    };
    // No preserve value means no line at all; true and false pick their keys, never with
    // arguments.
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{true, "feature_ux.review.subscribers_keep_price"},
                          Case{false, "feature_ux.review.subscribers_get_new_price"}}) {
        const std::optional<UserText> line
            = PricingReviewModel(setOf({row("FRA", 5.0)}), PricingReviewContext{.preserveCurrentPrices = c.preserve})
                  .subscriberPriceLine();
        ASSERT_EQ(line.has_value(), c.key.has_value());
        if (line) {
            EXPECT_EQ(line->key, *c.key);
            EXPECT_TRUE(line->args.empty());
        }
    }
}

// An in-app purchase's review counts the territories that follow the base price today and that a
// new base price written would move: those it keeps at their prices as fixed prices.
TEST(PricingReviewModelTest, ANewBasePriceNamesHowManyFollowingTerritoriesKeepTheirPrices)
{
    // Only prices of automatic origin follow the base; USA is the base itself and CAN, manual,
    // never counts.
    const auto price = [](std::string code, SchedulePriceOrigin origin) {
        return StorePrice{.territoryCode = std::move(code), .currencyCode = "EUR", .amount = 1.0, .origin = origin};
    };
    const std::vector<StorePrice> prices{
        price("USA", SchedulePriceOrigin::base),      price("ITA", SchedulePriceOrigin::automatic),
        price("AUS", SchedulePriceOrigin::automatic), price("TWN", SchedulePriceOrigin::automatic),
        price("FRA", SchedulePriceOrigin::automatic), price("CAN", SchedulePriceOrigin::manual)};
    const PricingChangeRow skipped = row("ITA", 0.0, PricingChangeRowStatus::unchanged);
    const PricingChangeRow kept = row("TWN", 0.0, PricingChangeRowStatus::unchanged);
    struct Case {
        const char* name;
        std::vector<PricingChangeRow> rows;
        std::set<std::string> leftOut;
        std::optional<std::string> count;
    };
    // In the first case the followers are ITA, AUS, TWN and FRA; FRA gets a new price in the
    // write, so ITA, TWN and AUS remain: count 3.
    const std::vector<Case> cases{
        // France is written; Italy skipped, Taiwan kept, Australia not in the set: three follow.
        {"a new base price", {row("USA", 50.0), row("FRA", 5.0), skipped, kept}, {}, "3"},
        // Left out of the set, Australia would still move with the base: it is fixed as well.
        {"one left out is fixed too", {row("USA", 50.0), row("FRA", 5.0), skipped, kept}, {"AUS"}, "3"},
        {"the base unchanged moves nothing",
         {row("USA", 0.0, PricingChangeRowStatus::unchanged), row("FRA", 5.0), skipped},
         {},
         std::nullopt},
        {"every follower written keeps none",
         {row("USA", 50.0), row("ITA", 5.0), row("AUS", 5.0), row("TWN", 5.0), row("FRA", 5.0)},
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const PricingReviewModel model(
            setOf(c.rows), PricingReviewContext{.leftOutTerritories = c.leftOut, .baseSchedulePrices = prices});
        const std::optional<UserText> line = model.fixedPriceLine();
        ASSERT_EQ(line.has_value(), c.count.has_value()) << c.name;
        if (line) {
            EXPECT_EQ(line->key, "feature_ux.review.base_followers_fixed") << c.name;
            EXPECT_EQ(line->args, (std::map<std::string, std::string>{{"count", *c.count}})) << c.name;
        }
    }
    // Any other product's review has no store prices of a schedule: no line.
    EXPECT_FALSE(PricingReviewModel(setOf({row("USA", 50.0)})).fixedPriceLine());
}

TEST(PricingReviewModelTest, DirectionFiltersLeaveOutRowsWithoutADelta)
{
    // The JPN row is both a decrease and a manual override; USA has no delta.
    PricingChangeRow overridden = row("JPN", -10.0);
    overridden.isManualOverride = true;
    // USA lands in neither direction filter but still in all, and status counts all three rows as
    // ready.
    const PricingReviewModel model(setOf({row("FRA", 5.0), row("USA", std::nullopt), overridden}));
    EXPECT_EQ(model.filtered(PricingReviewFilter::increases), std::vector<std::size_t>{0});
    EXPECT_EQ(model.filtered(PricingReviewFilter::decreases), std::vector<std::size_t>{2});
    EXPECT_EQ(model.filtered(PricingReviewFilter::manualOverrides), std::vector<std::size_t>{2});
    EXPECT_EQ(model.filtered(PricingReviewFilter::all).size(), 3u);
    EXPECT_EQ(model.status().label.key, "feature_ux.review.ready");
    EXPECT_EQ(model.status().count, 3);
}

TEST(PricingReviewModelTest, TheBlockedCountIsTheBlockedRowsAndASetBlockedOnlyAsAWholeShowsNone)
{
    struct Case {
        std::string label;
        std::vector<PricingChangeRow> rows;
        std::vector<PricingRiskIssue> risks;
        std::optional<int> count;
        std::string key;
    };
    // One blocked row value is reused, so the first case's four rows all carry code AIA.
    const PricingChangeRow blocked = row("AIA", std::nullopt, PricingChangeRowStatus::blocked);
    // The count is rows shown blocked, whether by their own status or by a blocking finding naming
    // them; a finding about the whole set blocks the label but adds no row, and with no blocked
    // row the count is empty.
    const std::vector<Case> cases{
        // Four territories behind one finding: the bar counts the four rows, not the one finding.
        {"one finding, four rows",
         {row("FRA", 5.0), blocked, blocked, blocked, blocked},
         {risk(PricingRiskCode::missingTerritoryMapping, true, {"AIA", "MSR", "TWN", "VGB"})},
         4,
         "feature_ux.review.blocked"},
        // One row that the computation could not price, three whose current store price is
        // unknown: all four are blocked, whatever blocked them.
        {"one row blocked by itself, three by a finding",
         {row("FRA", 5.0), blocked, row("MSR", 5.0), row("TWN", 5.0), row("VGB", 5.0)},
         {risk(PricingRiskCode::missingTerritoryMapping, true, {"AIA"}),
          risk(PricingRiskCode::missingCurrentPrice, true, {"MSR", "TWN", "VGB"})},
         4,
         "feature_ux.review.blocked"},
        {"two findings, one row",
         {row("FRA", 5.0), blocked},
         {risk(PricingRiskCode::missingCurrency, true, {"AIA"}), risk(PricingRiskCode::startDateInPast, true)},
         1,
         "feature_ux.review.blocked"},
        {"a finding about the whole set",
         {row("FRA", 5.0)},
         {risk(PricingRiskCode::startDateInPast, true)},
         std::nullopt,
         "feature_ux.review.blocked"},
        {"nothing blocks", {row("FRA", 5.0), row("DEU", 1.0)}, {}, 2, "feature_ux.review.ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PricingReviewModel model(setOf(c.rows, c.risks));
        EXPECT_EQ(model.status().count, c.count);
        EXPECT_EQ(model.status().label.key, c.key);
        // For blocked labels the count must match the blocked filter, summary.blockedRows and the
        // rows shownStatus reports as blocked, and summary.ready must be the rest.
        if (c.key == "feature_ux.review.blocked") {
            EXPECT_EQ(model.status().count.value_or(0),
                      static_cast<int>(model.filtered(PricingReviewFilter::blocked).size()));
            EXPECT_EQ(model.summary().blockedRows, c.count.value_or(0));
            // What is counted as blocked is shown as blocked, and is not counted as ready.
            int shownBlocked = 0;
            for (const PricingChangeRow& shown : model.set().rows) {
                shownBlocked += model.shownStatus(shown) == PricingChangeRowStatus::blocked ? 1 : 0;
            }
            EXPECT_EQ(shownBlocked, c.count.value_or(0));
            EXPECT_EQ(model.summary().ready, static_cast<int>(c.rows.size()) - shownBlocked);
        }
    }
}

// Writes a translated text as its key and arguments, so that tests read keys, never English.
std::string recorded(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = "<" + key;
    // std::map gives arguments in key order, so count comes before names in every recorded text.
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text + ">";
}

// English names for five codes, a strategy label and the territories whose current price can be
// kept, none unless given.
PricingReviewContext namedContext(std::set<std::string> keepable = {})
{
    return PricingReviewContext{.territoryNames = {{"AIA", "Anguilla"},
                                                   {"MSR", "Montserrat"},
                                                   {"TWN", "Taiwan"},
                                                   {"VGB", "British Virgin Islands"},
                                                   {"BRA", "Brazil"}},
                                .strategyLabel = "PPP Global",
                                .keepableTerritories = std::move(keepable)};
}

// The first three in alphabetical order of their names, not of their codes.
TEST(PricingReviewModelTest, TerritoriesAreNamedUpToThreeThenHowManyMore)
{
    // An unknown code such as ZZZ is named by its code and sorted among the names. From four codes
    // on, the first three names in alphabetical order are shown with the rest counted: Taiwan,
    // last, becomes "count=1".
    const PricingReviewModel model(setOf({}), namedContext());
    struct Case {
        std::vector<std::string> codes;
        std::string text;
    };
    for (const Case& c :
         {Case{{"AIA"}, "Anguilla"}, Case{{"AIA", "ZZZ", "TWN"}, "Anguilla, Taiwan, and ZZZ"},
          Case{{"AIA", "MSR", "TWN", "VGB"},
               "<feature_ux.review.territories_and_more count=1 names=Anguilla, British Virgin Islands, Montserrat>"},
          Case{{"AIA", "MSR", "TWN", "VGB", "BRA"},
               "<feature_ux.review.territories_and_more count=2 names=Anguilla, Brazil, British Virgin Islands>"}}) {
        EXPECT_EQ(model.territoryText(c.codes, recorded), c.text);
    }
}

TEST(PricingReviewModelTest, TheScheduledPricesAWriteReplacesAreNamedWithTheirDay)
{
    // Rows AIA and MSR are written; BRA is unchanged, so its scheduled price is not replaced.
    PricingChangeSet set
        = setOf({row("AIA", 5.0), row("MSR", 5.0), row("BRA", std::nullopt, PricingChangeRowStatus::unchanged)});
    set.effectiveAt = DateTime::utc(2026, 3, 20);
    // US Pacific days begin at 07:00 UTC in summer time.
    const ReviewScheduledPrice beforeTheStart{.iso3 = "AIA", .from = DateTime::utc(2026, 3, 10, 7)};
    const ReviewScheduledPrice onTheStartDay{.iso3 = "MSR", .from = DateTime::utc(2026, 3, 20, 7)};
    const ReviewScheduledPrice later{.iso3 = "AIA", .from = DateTime::utc(2026, 5, 1, 7)};
    const ReviewScheduledPrice notWritten{.iso3 = "BRA", .from = DateTime::utc(2026, 4, 1, 7)};
    struct Case {
        std::string name;
        bool replacesEvery;  // a subscription's write
        std::vector<ReviewScheduledPrice> replaced;
    };
    // An in-app purchase's write replaces only prices from the start day on; a subscription's
    // write replaces every scheduled price of the written rows, earlier ones included.
    for (const Case& c : {Case{"in-app purchase", false, {onTheStartDay, later}},
                          Case{"subscription", true, {beforeTheStart, onTheStartDay, later}}}) {
        SCOPED_TRACE(c.name);
        PricingReviewContext context = namedContext();
        context.scheduledPrices = {beforeTheStart, onTheStartDay, later, notWritten};
        context.replacesEveryScheduledPrice = c.replacesEvery;
        const PricingReviewModel model(set, context);

        EXPECT_EQ(model.replacedScheduledPrices(), c.replaced);
        const std::vector<ReviewBanner> banners = model.banners(recorded);
        ASSERT_FALSE(banners.empty());
        // The scheduled-price banner comes last, after any finding's banner.
        const ReviewBanner& banner = banners.back();
        EXPECT_FALSE(banner.blocking);
        EXPECT_EQ(banner.title.key, "feature_ux.review.scheduled_prices_replaced_title");
        EXPECT_EQ(banner.description.key, "feature_ux.review.scheduled_prices_replaced");
        EXPECT_EQ(banner.description.args.at("count"), std::to_string(c.replaced.size()));
        std::vector<std::string> prices;
        for (const ReviewScheduledPrice& price : c.replaced) {
            // The expected list is built the way the banner must build it: territory text, the
            // short date in brackets, then a locale list.
            prices.push_back(model.territoryText({price.iso3}, recorded) + " (" + formatShortDate(price.from, "en-US")
                             + ")");
        }
        EXPECT_EQ(banner.description.args.at("prices"), formatList(prices, "en-US"));
    }

    // Nothing scheduled where the write goes: no banner.
    PricingReviewContext context = namedContext();
    context.scheduledPrices = {notWritten};
    EXPECT_TRUE(PricingReviewModel(set, context).banners(recorded).empty());
}

// A subscription's write replaces the scheduled prices of both its plans; each is named with its
// day under its plan, every one of them (none summed up as "more").
TEST(PricingReviewModelTest, ASubscriptionsReplacedPricesAreNamedUnderTheirPlans)
{
    // All four rows are written; BRA's scheduled price is not in the set, so five of the six
    // entries are replaced.
    PricingChangeSet set = setOf({row("AIA", 5.0), row("MSR", 5.0), row("TWN", 5.0), row("VGB", 5.0)});
    set.effectiveAt = DateTime::utc(2026, 3, 20);
    PricingReviewContext context = namedContext();
    context.replacesEveryScheduledPrice = true;
    const DateTime march = DateTime::utc(2026, 3, 25, 7);
    const DateTime may = DateTime::utc(2026, 5, 1, 7);
    context.scheduledPrices
        = {{.iso3 = "AIA", .from = march, .planType = "UPFRONT"}, {.iso3 = "AIA", .from = march, .planType = "MONTHLY"},
           {.iso3 = "MSR", .from = may, .planType = "MONTHLY"},   {.iso3 = "TWN", .from = may, .planType = "UPFRONT"},
           {.iso3 = "VGB", .from = may, .planType = "UPFRONT"},   {.iso3 = "BRA", .from = may, .planType = "MONTHLY"}};
    const PricingReviewModel model(set, context);

    EXPECT_EQ(model.replacedScheduledPrices().size(), 5u);
    const ReviewBanner banner = model.banners(recorded).back();
    EXPECT_EQ(banner.description.key, "feature_ux.review.scheduled_prices_replaced");
    EXPECT_EQ(banner.description.args.at("count"), "5");
    const std::string marchDay = formatShortDate(march, "en-US");
    const std::string mayDay = formatShortDate(may, "en-US");
    // Prices are grouped by plan, upfront before commitment, joined by "; ", each group in its
    // plan's own text.
    EXPECT_EQ(
        banner.description.args.at("prices"),
        "<feature_ux.review.scheduled_prices_of_plan plan=<feature_ux.pricing_editor.annual_upfront> prices=Anguilla ("
            + marchDay + "), Taiwan (" + mayDay + "), and British Virgin Islands (" + mayDay
            + ")>; <feature_ux.review.scheduled_prices_of_plan plan=<feature_ux.pricing_editor.monthly_commitment> "
              "prices=Anguilla ("
            + marchDay + ") and Montserrat (" + mayDay + ")>");

    // Only commitment prices scheduled: the one plan is still named.
    context.scheduledPrices = {{.iso3 = "MSR", .from = may, .planType = "MONTHLY"}};
    EXPECT_EQ(PricingReviewModel(set, context).banners(recorded).back().description.args.at("prices"),
              "<feature_ux.review.scheduled_prices_of_plan plan=<feature_ux.pricing_editor.monthly_commitment> "
              "prices=Montserrat ("
                  + mayDay + ")>");
}

// The start day is the one the user picked in their own zone, as the write sends it: east of
// UTC its midnight is the day before in UTC, which must not name the price of that day.
TEST(PricingReviewModelTest, AnInAppPurchaseWriteReplacesScheduledPricesFromThePickedDayInEveryZone)
{
    // In Asia/Tokyo, local midnight of March 20 is 15:00 UTC on March 19, so a rule keyed on the
    // UTC date would also take dayBefore; in America/Los_Angeles it is 07:00 UTC on March 20, the
    // very instant of startDay, which must still count.
    const ReviewScheduledPrice dayBefore{.iso3 = "AIA", .from = DateTime::utc(2026, 3, 19, 7)};
    const ReviewScheduledPrice startDay{.iso3 = "AIA", .from = DateTime::utc(2026, 3, 20, 7)};
    for (const char* zone : {"UTC", "Asia/Tokyo", "Pacific/Auckland", "America/Los_Angeles", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        const test::ScopedTimeZone tz(zone);
        PricingChangeSet set = setOf({row("AIA", 5.0)});
        // Local midnight of the picked day converted to UTC, as the write sends it.
        set.effectiveAt = DateTime::local(2026, 3, 20).toUtc();
        PricingReviewContext context = namedContext();
        context.scheduledPrices = {dayBefore, startDay};
        EXPECT_EQ(PricingReviewModel(set, context).replacedScheduledPrices(),
                  std::vector<ReviewScheduledPrice>{startDay});
    }
}

TEST(PricingReviewModelTest, TerritoriesAreNamedInTheUsersLanguage)
{
    const PricingReviewModel model(setOf({}), namedContext());
    struct Case {
        const char* locale;
        std::string text;
    };
    // Names and the joining word follow the locale: "und" in German, "、" in Japanese, and two
    // English items take no comma.
    for (const Case& c :
         {Case{"de-DE", "Brasilien und Britische Jungferninseln"}, Case{"ja-JP", "ブラジル、英領ヴァージン諸島"},
          Case{"en-GB", "Brazil and British Virgin Islands"}}) {
        SCOPED_TRACE(c.locale);
        setFormatLocale(c.locale);
        EXPECT_EQ(model.territoryText({"VGB", "BRA"}, recorded), c.text);
    }
    setFormatLocale("en-US");
}

TEST(PricingReviewModelTest, ARowIsNamedInTheUsersLanguageWithoutItsCode)
{
    // Sets the store's country code beside the row's alpha-3 code.
    const auto coded = [](std::string iso3, std::string countryCode) {
        PricingChangeRow value = row(std::move(iso3), 5.0);
        value.countryCode = std::move(countryCode);
        return value;
    };
    const PricingReviewModel model(setOf({}), namedContext());
    struct Case {
        const char* locale;
        PricingChangeRow row;
        std::string name;
    };
    const std::vector<Case> cases{
        // An App Store row carries its alpha-3 code in both fields: the name alone is shown.
        {"de-DE", coded("FRA", "FRA"), "Frankreich"},
        {"en-US", coded("ECU", "ECU"), "Ecuador"},
        {"en-US", coded("GBR", ""), "United Kingdom"},
        // A Google Play row carries the store's two-letter code.
        {"de-DE", coded("AIA", "AI"), "Anguilla"},
        {"de-DE", coded("", "BR"), "Brasilien"},
        {"en-US", coded("VGB", "vg"), "British Virgin Islands"},
        {"ja-JP", coded("JPN", "JP"), "\u65E5\u672C"},
        // A territory nothing names is named by its code.
        {"en-US", coded("ZZZ", ""), "ZZZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.row.iso3Code + "/" + c.row.countryCode);
        setFormatLocale(c.locale);
        // The name comes from either code, lower case accepted, and never has the code appended.
        EXPECT_EQ(model.rowTerritoryName(c.row), c.name);
    }
    setFormatLocale("de-DE");
    // The row's spoken description uses the same localized name for its country.
    EXPECT_EQ(model.rowSemantics(coded("FRA", ""), "Bereit").args.at("country"), "Frankreich");
    setFormatLocale("en-US");
}

TEST(PricingReviewModelTest, EveryFindingTheReviewShowsHasATitleAndASentenceOfItsOwn)
{
    std::set<std::string> keys;
    // Every code is tried as a blocking finding naming AIA, with count and maximum filled in for
    // findings whose sentences need them.
    for (const auto& [code, codeName] : kPricingRiskCodeNames) {
        SCOPED_TRACE(std::string(codeName));
        PricingChangeSet set = setOf({row("AIA", 5.0)}, {risk(code, true, {"AIA"})});
        set.risks[0].args = {{"count", "120"}, {"maximum", "100"}};
        const PricingReviewModel model(set, namedContext());
        const std::vector<ReviewBanner> banners = model.banners(recorded);
        // A finding the review hides must raise no banner.
        if (model.visibleRisks().empty()) {
            EXPECT_TRUE(banners.empty());
            continue;
        }
        ASSERT_EQ(banners.size(), 1u);
        const ReviewBanner& banner = banners[0];
        EXPECT_EQ(banner.code, codeName);
        for (const std::string& key : {banner.title.key, banner.description.key}) {
            EXPECT_TRUE(key.starts_with("feature_ux.review.")) << key;
            EXPECT_EQ(key.find(codeName), std::string::npos) << key;
            // Collecting keys across all codes catches two findings sharing a title or a sentence.
            EXPECT_TRUE(keys.insert(key).second) << "shared by two findings: " << key;
        }
        // A sentence about territories names them; none carries a code.
        for (const auto& [argument, value] : banner.description.args) {
            EXPECT_EQ(value.find("AIA"), std::string::npos) << argument;
            EXPECT_EQ(value.find(codeName), std::string::npos) << argument;
        }
    }
    // Two keys for each of the 18 findings the review shows; a finding code added or hidden
    // changes this count.
    EXPECT_EQ(keys.size(), 2u * 18u);
}

TEST(PricingReviewModelTest, SentencesNameTheTerritoriesAndCarryTheLimits)
{
    // Banners follow the order of the findings in the set.
    PricingChangeSet set = setOf(
        {row("FRA", 5.0)},
        {risk(PricingRiskCode::missingCurrentPrice, true, {"BRA"}),
         risk(PricingRiskCode::maxTerritoryCountExceeded, true),
         risk(PricingRiskCode::appleExistingSubscriberPriceDecrease, false, {"AIA", "MSR", "TWN", "VGB", "BRA"}),
         risk(PricingRiskCode::staleComputation, false)});
    set.risks[1].args = {{"count", "120"}, {"maximum", "100"}};
    const std::vector<ReviewBanner> banners = PricingReviewModel(set, namedContext()).banners(recorded);
    ASSERT_EQ(banners.size(), 4u);
    EXPECT_EQ(banners[0].title, (UserText{"feature_ux.review.risks.missing_current_price.title", {}}));
    EXPECT_EQ(banners[0].description,
              (UserText{"feature_ux.review.risks.missing_current_price.description", {{"territories", "Brazil"}}}));
    EXPECT_TRUE(banners[0].blocking);
    // A finding's arguments reach its sentence as given.
    EXPECT_EQ(banners[1].description,
              (UserText{"feature_ux.review.risks.max_territory_count_exceeded.description",
                        {{"count", "120"}, {"maximum", "100"}}}));
    // The existing-subscriber decrease uses its own sentence with a "countries" argument: five
    // names shown as three plus two more.
    EXPECT_EQ(banners[2].description,
              (UserText{"feature_ux.review.apple_price_decrease_description",
                        {{"countries",
                          "<feature_ux.review.territories_and_more count=2 names=Anguilla, Brazil, "
                          "British Virgin Islands>"}}}));
    // A sentence without territories carries no arguments.
    EXPECT_EQ(banners[3].description, (UserText{"feature_ux.review.risks.stale_computation.description", {}}));
    EXPECT_FALSE(banners[3].blocking);
    EXPECT_EQ(PricingReviewModel(set, namedContext()).strategyText(), "PPP Global");
}

// Where the read of the current prices failed, a territory without one is told as not read, never
// as one to set a price for in the store first; a read that succeeded keeps the store's words.
TEST(PricingReviewModelTest, ATerritoryWhosePriceWasNotReadIsToldSo)
{
    struct Case {
        bool unread;
        const char* title;
        const char* description;
    };
    // Only the keys change with currentPricesUnread; the territories argument and the blocking
    // flag stay.
    for (const Case& c : {Case{false, "feature_ux.review.risks.missing_current_price.title",
                               "feature_ux.review.risks.missing_current_price.description"},
                          Case{true, "feature_ux.review.risks.current_prices_unread.title",
                               "feature_ux.review.risks.current_prices_unread.description"}}) {
        SCOPED_TRACE(c.unread);
        PricingChangeSet set = setOf({row("FRA", 5.0)}, {risk(PricingRiskCode::missingCurrentPrice, true, {"BRA"})});
        set.platform = StorePlatform::google;
        PricingReviewContext context = namedContext();
        context.currentPricesUnread = c.unread;
        const std::vector<ReviewBanner> banners = PricingReviewModel(set, context).banners(recorded);
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0].title, (UserText{c.title, {}}));
        EXPECT_EQ(banners[0].description, (UserText{c.description, {{"territories", "Brazil"}}}));
        EXPECT_TRUE(banners[0].blocking);
        // Google Play can still leave such a region out of the write.
        ASSERT_TRUE(banners[0].fix.has_value());
        EXPECT_EQ(banners[0].fix->kind, ReviewFixKind::leaveOutRegions);
    }
}

TEST(PricingReviewModelTest, ABannerOffersTheFixThatClearsItsFinding)
{
    struct Case {
        std::string label;
        StorePlatform platform;
        PricingRiskCode code;
        std::set<std::string> keepable;
        std::optional<ReviewFix> fix;
        std::optional<UserText> note;
    };
    const std::vector<std::string> four{"AIA", "MSR", "TWN", "VGB"};
    // On the App Store the fix keeps the current prices of the keepable territories and a note
    // names those that cannot be kept; with none keepable there is no fix and the note names all
    // four.
    const std::vector<Case> cases{
        {"App Store, all four keep their price",
         StorePlatform::apple,
         PricingRiskCode::missingTerritoryMapping,
         {"AIA", "MSR", "TWN", "VGB"},
         ReviewFix{ReviewFixKind::keepCurrentPrices, four},
         std::nullopt},
        {"App Store, Taiwan has no current price",
         StorePlatform::apple,
         PricingRiskCode::missingTerritoryMapping,
         {"AIA", "MSR", "VGB"},
         ReviewFix{ReviewFixKind::keepCurrentPrices, {"AIA", "MSR", "VGB"}},
         UserText{"feature_ux.review.cannot_keep_current_price", {{"territories", "Taiwan"}}}},
        {"App Store, none has a current price",
         StorePlatform::apple,
         PricingRiskCode::missingNewPrice,
         {},
         std::nullopt,
         UserText{"feature_ux.review.cannot_keep_current_price",
                  {{"territories",
                    "<feature_ux.review.territories_and_more count=1 names=Anguilla, British Virgin "
                    "Islands, Montserrat>"}}}},
        {"Google Play, regions without a current price",
         StorePlatform::google,
         PricingRiskCode::missingCurrentPrice,
         {},
         ReviewFix{ReviewFixKind::leaveOutRegions, four},
         std::nullopt},
        {"App Store, no current price: nothing to leave out",
         StorePlatform::apple,
         PricingRiskCode::missingCurrentPrice,
         {"AIA"},
         std::nullopt,
         std::nullopt},
        {"Google Play regions without a computed price",
         StorePlatform::google,
         PricingRiskCode::missingTerritoryMapping,
         {"AIA"},
         ReviewFix{ReviewFixKind::leaveOutRegions, four},
         std::nullopt},
        {"no fix for a start date",
         StorePlatform::apple,
         PricingRiskCode::startDateInPast,
         {"AIA"},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PricingChangeSet set = setOf({row("FRA", 5.0)}, {risk(c.code, true, four)});
        set.platform = c.platform;
        const std::vector<ReviewBanner> banners = PricingReviewModel(set, namedContext(c.keepable)).banners(recorded);
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0].fix, c.fix);
        EXPECT_EQ(banners[0].note, c.note);
    }
    // fixLabel is static and needs no set.
    EXPECT_EQ(PricingReviewModel::fixLabel(ReviewFixKind::keepCurrentPrices).key,
              "feature_ux.review.keep_current_prices");
    EXPECT_EQ(PricingReviewModel::fixLabel(ReviewFixKind::leaveOutRegions).key, "feature_ux.review.leave_out_regions");
}

TEST(PricingReviewModelTest, ASentenceAboutRegionsWithoutAPriceOffersWhatItsButtonDoes)
{
    // Google Play cannot keep a region's current price in a write, so the sentence there must not offer it.
    struct Case {
        std::string label;
        StorePlatform platform;
        PricingRiskCode code;
        std::string description;
        ReviewFixKind fix;
    };
    // On Google Play the missing-mapping sentence switches to its "_google" key; a sentence that
    // offers no keeping keeps its key on either store.
    const std::vector<Case> cases{
        {"App Store: keep the current prices", StorePlatform::apple, PricingRiskCode::missingTerritoryMapping,
         "feature_ux.review.risks.missing_territory_mapping.description", ReviewFixKind::keepCurrentPrices},
        {"Google Play: leave the regions out", StorePlatform::google, PricingRiskCode::missingTerritoryMapping,
         "feature_ux.review.risks.missing_territory_mapping.description_google", ReviewFixKind::leaveOutRegions},
        {"Google Play: a finding whose sentence offers no keeping stays as it is", StorePlatform::google,
         PricingRiskCode::missingNewPrice, "feature_ux.review.risks.missing_new_price.description",
         ReviewFixKind::leaveOutRegions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PricingChangeSet set = setOf({row("FRA", 5.0)}, {risk(c.code, true, {"BRA", "VGB"})});
        set.platform = c.platform;
        const std::vector<ReviewBanner> banners
            = PricingReviewModel(set, namedContext({"BRA", "VGB"})).banners(recorded);
        ASSERT_EQ(banners.size(), 1u);
        EXPECT_EQ(banners[0].description,
                  (UserText{c.description, {{"territories", "Brazil and British Virgin Islands"}}}));
        ASSERT_TRUE(banners[0].fix.has_value());
        EXPECT_EQ(banners[0].fix->kind, c.fix);
        // The fix lists the finding's territories in the finding's order.
        EXPECT_EQ(banners[0].fix->territories, (std::vector<std::string>{"BRA", "VGB"}));
    }
}

// The blocked rows' finding names the index the strategy reads, on either store.
TEST(PricingReviewModelTest, TheFindingOfTerritoriesWithoutAValueNamesTheStrategysIndex)
{
    const std::string prefix = "feature_ux.review.risks.missing_territory_mapping.";
    struct Case {
        std::string strategyKey;
        StorePlatform platform;
        std::string title;
    };
    // The title follows the strategy key on either store: "ppp" and "nearest" use the plain title,
    // three named index keys their own, and any "custom:" key title_custom.
    const std::vector<Case> cases{
        {"ppp", StorePlatform::apple, "title"},
        {"netflix", StorePlatform::apple, "title_netflix"},
        {"netflix", StorePlatform::google, "title_netflix"},
        {"spotify", StorePlatform::google, "title_spotify"},
        {"bigmac", StorePlatform::apple, "title_bigmac"},
        // Nearest rank reads the purchasing-power index.
        {"nearest", StorePlatform::apple, "title"},
        {"custom:c1", StorePlatform::google, "title_custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strategyKey + " " + std::string(name(c.platform)));
        PricingChangeSet set = setOf({row("FRA", 5.0), row("BRA", std::nullopt, PricingChangeRowStatus::blocked)},
                                     {risk(PricingRiskCode::missingTerritoryMapping, true, {"BRA"}),
                                      risk(PricingRiskCode::missingNewPrice, true, {"BRA"})});
        set.strategyKey = c.strategyKey;
        set.platform = c.platform;
        const std::vector<ReviewBanner> banners = PricingReviewModel(set, namedContext({"BRA"})).banners(recorded);
        ASSERT_EQ(banners.size(), 2u);
        EXPECT_EQ(banners[0].title.key, prefix + c.title);
        // Another finding about the same rows keeps its own title.
        EXPECT_EQ(banners[1].title.key, "feature_ux.review.risks.missing_new_price.title");
    }
}

// Google Play applies its prices at once: its review shows no day they take effect, not even "—".
TEST(PricingReviewModelTest, OnlyTheAppStoresReviewShowsTheDayThePricesTakeEffect)
{
    const UserText strategy{"feature_ux.review.strategy", {}};
    const UserText market{"feature_ux.review.base_market", {}};
    const UserText effective{"feature_ux.review.effective_date", {}};
    struct Case {
        StorePlatform platform;
        std::optional<DateTime> effectiveAt;
        std::vector<ReviewContextItem> items;
    };
    const std::vector<Case> cases{
        {StorePlatform::apple,
         DateTime::utc(2025, 6, 2, 12),
         {{strategy, "PPP Global"}, {market, "United States"}, {effective, "Jun 2, 2025"}}},
        {StorePlatform::apple, std::nullopt, {{strategy, "PPP Global"}, {market, "United States"}, {effective, "—"}}},
        {StorePlatform::google, std::nullopt, {{strategy, "PPP Global"}, {market, "United States"}}},
        {StorePlatform::google, DateTime::utc(2025, 6, 2, 12), {{strategy, "PPP Global"}, {market, "United States"}}},
    };
    // UTC fixes the zone, so 12:00 UTC on June 2 is shown as June 2.
    const test::ScopedTimeZone zone("UTC");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.platform)) + (c.effectiveAt ? " dated" : ""));
        PricingChangeSet set = setOf({row("FRA", 5.0)});
        set.platform = c.platform;
        set.effectiveAt = c.effectiveAt;
        // An alpha-2 base code, named United States in the en-US locale the tests run in.
        set.optionsSnapshot.baseCountryCode = "US";
        PricingReviewContext context = namedContext();
        context.strategyLabel = "PPP Global";
        EXPECT_EQ(PricingReviewModel(set, context).contextItems(), c.items);
    }
}

TEST(PricingReviewModelTest, AStrategyIsShownByItsLabelNeverByItsKey)
{
    PricingChangeSet set = setOf({});
    set.strategyKey = "custom:gone";
    struct Case {
        std::string label;
        std::string shown;
    };
    // The label is shown as given; an empty label, or one equal to the strategy key, shows a dash.
    for (const Case& c : {Case{"PPP Global", "PPP Global"}, Case{"", "—"}, Case{"custom:gone", "—"}}) {
        EXPECT_EQ(PricingReviewModel(set, PricingReviewContext{.strategyLabel = c.label}).strategyText(), c.shown);
    }
}

TEST(PricingReviewModelTest, TheBaseMarketIsNamedInTheUsersLanguage)
{
    struct Case {
        std::string code;
        const char* locale;
        std::string shown;
    };
    // Alpha-2 and lower-case alpha-3 codes are both named in the locale; an unknown code is shown
    // as kept, and an empty one as a dash.
    const std::vector<Case> cases{
        {"US", "de-DE", "Vereinigte Staaten"},
        {"usa", "de-DE", "Vereinigte Staaten"},
        {"BR", "en-US", "Brazil"},
        {"US", "en-US", "United States"},
        // Nothing names it: the code as the options keep it.
        {"ZZ", "en-US", "ZZ"},
        {"", "en-US", "—"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + " " + c.locale);
        setFormatLocale(c.locale);
        PricingChangeSet set = setOf({});
        set.optionsSnapshot.baseCountryCode = c.code;
        EXPECT_EQ(PricingReviewModel(set, namedContext()).baseMarketText(), c.shown);
    }
    setFormatLocale("en-US");
}

TEST(PricingReviewModelTest, RowTextsAndSpacing)
{
    // In the format locale (en-US in tests); zero carries no sign, halves round away from zero.
    EXPECT_EQ(PricingReviewModel::percentText(0.0), "0.0%");
    EXPECT_EQ(PricingReviewModel::percentText(12.5), "+12.5%");
    EXPECT_EQ(PricingReviewModel::percentText(-3.25), "-3.3%");
    // A missing price is shown as a dash.
    EXPECT_EQ(PricingReviewModel::priceText(std::nullopt, "EUR"), "—");
    EXPECT_EQ(PricingReviewModel::priceText(4.5, "EUR"), "€4.50");
    // Increases are warnings, decreases successes and zero muted.
    EXPECT_EQ(PricingReviewModel::percentTone(1.0), ReviewTone::warning);
    EXPECT_EQ(PricingReviewModel::percentTone(-1.0), ReviewTone::success);
    EXPECT_EQ(PricingReviewModel::percentTone(0.0), ReviewTone::muted);
    // Compact, standard and comfortable rows are 8, 12 and 16 apart.
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::compact), 8);
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::standard), 12);
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::comfortable), 16);
    // VGB at 12.5 percent: old price 10.00, new 11.25.
    const UserText semantics = PricingReviewModel(setOf({}), namedContext()).rowSemantics(row("VGB", 12.5), "Ready");
    EXPECT_EQ(semantics.args.at("country"), "British Virgin Islands");
    // The row has no currency code: formatMoney reads a blank code as dollars.
    EXPECT_EQ(semantics.args.at("old"), "$10.00");
    EXPECT_EQ(semantics.args.at("new"), "$11.25");
    // Unlike percentText, the spoken percent has neither sign nor percent mark.
    EXPECT_EQ(semantics.args.at("percent"), "12.5");
    EXPECT_EQ(semantics.args.at("status"), "Ready");
}

}  // namespace
}  // namespace ferrolin
