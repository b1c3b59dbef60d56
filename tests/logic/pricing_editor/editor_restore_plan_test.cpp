/*
 * Checks what the pricing editor gets back when a stored snapshot or draft is restored.
 * editorRestorePlan turns a snapshot into editor values and lists the overrides whose price points
 * no longer resolve. shouldOfferDraft and the banner functions decide whether a draft is offered
 * and how the offer is worded. editorUndoAvailability derives undo and redo from the history.
 * snapshotWith supplies one standard-mode snapshot that each test varies.
 */
#include "logic/pricing_editor/editor_restore_plan.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "foundation/locale_format.h"
#include "logic/pricing_edit_history.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/pricing_draft.h"

namespace ferrolin {
namespace {

using Ladders = std::map<std::string, std::vector<ApplePricePoint>>;

// Builds a standard-mode snapshot around the given overrides, keyed by alpha-3 code, with fixed
// options, strategy key and dates.
PricingEditSnapshot snapshotWith(std::map<std::string, ApplePricePoint> overrides)
{
    PricingEditSnapshot snapshot;
    snapshot.entityKey = "apple::c1::e1";
    snapshot.options.baseCountryCode = "DEU";
    snapshot.options.minBasePrice = 1.5;
    snapshot.options.basePricePointId = "usa-4_99";
    snapshot.strategyKey = "bigmac";
    snapshot.overridesByIso3 = std::move(overrides);
    snapshot.preserveCurrentPrices = false;
    snapshot.startDate = DateTime::utc(2027, 2, 3);
    snapshot.capturedAt = DateTime::utc(2026, 12, 15, 9);
    return snapshot;
}

TEST(EditorRestorePlanTest, StandardSnapshotGivesItsValuesBackAsTheEditorHoldsThem)
{
    const PricingEditSnapshot snapshot = snapshotWith(
        {{"FRA", {.id = "fra-5", .customerPrice = 5.99}}, {"JPN", {.id = "jpn-2", .customerPrice = 300}}});
    // France's ladder holds the snapshot's point, and Japan's holds a point with the same id but
    // no price. Both therefore resolve, and the plan maps each territory to its point id alone.
    const Ladders ladders{{"FRA", {{.id = "fra-5", .customerPrice = 5.99}}}, {"JPN", {{.id = "jpn-2"}}}};

    const EditorRestorePlan plan = editorRestorePlan(snapshot, StorePlatform::apple, ladders);

    EXPECT_EQ(plan.mode, PricingEditorMode::standard);
    EXPECT_EQ(plan.options, snapshot.options);
    EXPECT_EQ(plan.strategyKey, "bigmac");
    EXPECT_EQ(plan.overrides, (std::map<std::string, std::string>{{"FRA", "fra-5"}, {"JPN", "jpn-2"}}));
    EXPECT_FALSE(plan.preserveCurrentPrices);
    EXPECT_EQ(plan.startDate, DateTime::utc(2027, 2, 3));
    EXPECT_TRUE(plan.orphans.empty());
    EXPECT_EQ(plan.orphanWarning(), std::nullopt);
    EXPECT_EQ(plan.introductoryOfferMode, std::nullopt);
}

TEST(EditorRestorePlanTest, OrphansAreKeptAndNamedButATypedGooglePriceNeverIsOne)
{
    struct Case {
        const char* name;
        StorePlatform platform;
        std::map<std::string, ApplePricePoint> overrides;
        std::vector<std::string> orphans;
    };
    // Only France and Germany have ladders, one point each; Italy has no ladder at all.
    const Ladders ladders{{"FRA", {{.id = "fra-5"}}}, {"DEU", {{.id = "deu-3"}}}};
    // The expected orphans come back in alpha-3 order, as the overrides map holds them. On Google
    // an id that parses as a number is a typed price and is no orphan, while one that does not
    // parse is an orphan. Every override stays in the plan, orphan or not.
    const std::vector<Case> cases{
        {"a point the ladder no longer has",
         StorePlatform::apple,
         {{"FRA", {.id = "fra-9"}}, {"DEU", {.id = "deu-3"}}},
         {"FRA"}},
        {"a territory without a ladder", StorePlatform::apple, {{"ITA", {.id = "ita-1"}}}, {"ITA"}},
        {"several, in the snapshot's order",
         StorePlatform::apple,
         {{"FRA", {.id = "gone"}}, {"DEU", {.id = "gone"}}, {"ITA", {.id = "x"}}},
         {"DEU", "FRA", "ITA"}},
        {"typed Google prices", StorePlatform::google, {{"FRA", {.id = "4.99"}}, {"ITA", {.id = "12"}}}, {}},
        {"a Google id that is no number", StorePlatform::google, {{"FRA", {.id = "fra-5"}}}, {"FRA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorRestorePlan plan = editorRestorePlan(snapshotWith(c.overrides), c.platform, ladders);
        EXPECT_EQ(plan.orphans, c.orphans);
        EXPECT_EQ(plan.overrides.size(), c.overrides.size());
    }

    // The two orphans, DEU and FRA, are named in the warning by their English country names joined
    // with "and", not in the order of their codes.
    const EditorRestorePlan plan = editorRestorePlan(snapshotWith({{"FRA", {.id = "gone"}}, {"DEU", {.id = "gone"}}}),
                                                     StorePlatform::apple, ladders);
    EXPECT_EQ(plan.orphanWarning(),
              (UserText{"feature_ux.pricing_editor.orphan_override_warning", {{"countries", "France and Germany"}}}));
}

TEST(EditorRestorePlanTest, IntroductorySnapshotCarriesTheOfferValuesAndAnAbsentStartDate)
{
    // Empty overrides and no ladders, so only the introductory fields and the cleared start date
    // are under test.
    PricingEditSnapshot snapshot = snapshotWith({});
    snapshot.editorMode = PricingEditorMode::introductory;
    snapshot.startDate.reset();
    snapshot.introductoryOfferMode = "FREE_TRIAL";
    snapshot.introductoryOfferPeriods = 3;
    snapshot.introductoryEndDate = DateTime::utc(2027, 5, 1);

    const EditorRestorePlan plan = editorRestorePlan(snapshot, StorePlatform::apple, {});

    EXPECT_EQ(plan.mode, PricingEditorMode::introductory);
    EXPECT_EQ(plan.startDate, std::nullopt);
    EXPECT_EQ(plan.introductoryOfferMode, "FREE_TRIAL");
    EXPECT_EQ(plan.introductoryOfferDuration, std::nullopt);  // the editor keeps its own
    EXPECT_EQ(plan.introductoryOfferPeriods, 3);
    EXPECT_EQ(plan.introductoryEndDate, DateTime::utc(2027, 5, 1));
}

TEST(EditorRestorePlanTest, DraftIsOfferedOnlyWhenItsContentDiffersFromTheOpeningState)
{
    // The draft holds the opening snapshot with only its capture time and description changed,
    // which does not count as different. Adding an override does count.
    const PricingEditSnapshot opening = snapshotWith({});
    PricingDraft draft{.id = "draft::apple::c1::e1", .entityKey = "apple::c1::e1", .snapshot = opening};
    draft.snapshot.capturedAt = DateTime::utc(2026, 12, 1);
    draft.snapshot.descriptionCode = "feature_ux.pricing_editor.apply_completed";
    EXPECT_FALSE(shouldOfferDraft(draft, opening));

    draft.snapshot.overridesByIso3 = {{"DEU", {.id = "deu-3"}}};
    EXPECT_TRUE(shouldOfferDraft(draft, opening));
}

TEST(EditorRestorePlanTest, DraftBannerNamesTheSaveTimeStrategyCountAndCountry)
{
    // Pins the local zone so the banner time is fixed: 22:30 UTC on 14 December is 23:30 in
    // Berlin, one hour ahead in winter.
    const test::ScopedTimeZone zone("Europe/Berlin");
    PricingDraft draft{.id = "draft::apple::c1::e1",
                       .snapshot = snapshotWith({{"DEU", {.id = "deu-3"}}, {"FRA", {.id = "fra-5"}}})};
    draft.updatedAt = DateTime::utc(2026, 12, 14, 22, 30);
    // Keys stand for their translations, so the strategy reads as the selects' label key.
    const MessageTranslator keys = untranslatedMessage;

    EXPECT_EQ(draftBannerTitle(), (UserText{"feature_ux.pricing_editor.draft_found", {}}));
    // The count is the number of overrides in the snapshot, here two. The country is the base
    // country DEU named in the requested locale.
    EXPECT_EQ(draftBannerSummary(draft, {}, keys, "en-US"),
              (UserText{"feature_ux.pricing_editor.draft_summary",
                        {{"time", formatLocalDateTime(draft.updatedAt, "en-US")},
                         {"strategy", strategyLabel("bigmac", {}, keys)},
                         {"count", "2"},
                         {"country", "Germany"}}}));
    EXPECT_EQ(draftBannerSummary(draft, {}, keys, "en-US").args.at("time"), "Dec 14, 2026, 23:30");

    // The strategy as the selects name it and the country in the language, alpha-2 or alpha-3.
    struct Case {
        std::string strategyKey;
        std::string baseCountry;
        std::string locale;
        std::string strategy;
        std::string country;
    };
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = "Emerging markets"}};
    // The country comes out in the locale's language whether its code is alpha-2 or alpha-3, and
    // an unknown code comes back as it is. A custom strategy key resolves to that strategy's name
    // wrapped in Unicode isolate marks, not to a translated label.
    const std::vector<Case> cases{
        {"ppp", "US", "de-DE", strategyLabel("ppp", custom, keys), "Vereinigte Staaten"},
        {"nearest", "USA", "ja-JP", strategyLabel("nearest", custom, keys), "アメリカ合衆国"},
        {"custom:s1", "ITA", "en-US", "\u2068Emerging markets\u2069", "Italy"},
        {"ppp", "ZZZ", "en-US", strategyLabel("ppp", custom, keys), "ZZZ"},
    };
    for (const Case& c : cases) {
        draft.snapshot.strategyKey = c.strategyKey;
        draft.snapshot.options.baseCountryCode = c.baseCountry;
        const UserText text = draftBannerSummary(draft, custom, keys, c.locale);
        EXPECT_EQ(text.args.at("strategy"), c.strategy) << c.strategyKey;
        // The label must never be the raw strategy key.
        EXPECT_NE(text.args.at("strategy"), c.strategyKey);
        EXPECT_EQ(text.args.at("country"), c.country) << c.baseCountry << " " << c.locale;
    }
}

TEST(EditorRestorePlanTest, UndoAndRedoFollowTheHistoryAndNeitherWhileBlocking)
{
    PricingEditHistoryState history;
    // An empty history offers neither undo nor redo.
    EXPECT_EQ(editorUndoAvailability(history, false), (EditorUndoAvailability{}));

    // Three entries: index 0 can only redo, index 1 can do both, and index 2 can only undo.
    // Blocking turns both off whatever the index.
    history.history = {snapshotWith({}), snapshotWith({{"FRA", {.id = "1"}}}), snapshotWith({{"FRA", {.id = "2"}}})};
    struct Case {
        int currentIndex;
        bool blocking;
        EditorUndoAvailability expected;
    };
    for (const Case& c : std::vector<Case>{
             {0, false, {.canUndo = false, .canRedo = true}},
             {1, false, {.canUndo = true, .canRedo = true}},
             {2, false, {.canUndo = true, .canRedo = false}},
             {1, true, {}},
         }) {
        SCOPED_TRACE(c.currentIndex);
        history.currentIndex = c.currentIndex;
        EXPECT_EQ(editorUndoAvailability(history, c.blocking), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
