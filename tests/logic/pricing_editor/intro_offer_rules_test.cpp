/*
 * Checks the rules behind the editor's introductory-offer settings. It covers seeding the settings
 * from live offers, choosing a plan type and falling back when it disappears, and resetting per
 * entity. It also covers picking base and offer price points, building territory rows and cell
 * texts, handling free trials, and auditing writes. The small builders at the top make offers,
 * price ladders and suggestion rows with fixed defaults that the expectations rely on. The mode
 * PAY_AS_YOU_GO, two periods, "eur" currency and ids derived from the territory reappear
 * throughout the assertions.
 */
#include "logic/pricing_editor/intro_offer_rules.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/us_pacific_calendar.h"

namespace ferrolin {
namespace {

// Builds a live offer whose id and price point id are derived from the territory exactly as
// passed, so offer("fra", 0.99) carries "offer-fra" and "live-fra". The fixed mode and period
// count are what a seed taken from these offers is expected to echo.
AppleIntroductoryOffer offer(std::string territory, double price, std::string plan = "UPFRONT",
                             std::optional<DateTime> start = std::nullopt, std::string duration = "ONE_WEEK")
{
    AppleIntroductoryOffer value;
    value.id = "offer-" + territory;
    value.territory = std::move(territory);
    value.currency = "eur";
    value.customerPrice = price;
    value.offerMode = "PAY_AS_YOU_GO";
    value.duration = std::move(duration);
    value.numberOfPeriods = 2;
    // Reads value.territory, because the parameter was moved from on the line above and may be
    // empty by now.
    value.pricePointId = "live-" + value.territory;
    value.targetSubscriptionPlanType = std::move(plan);
    value.startDate = start;
    return value;
}

// Each point's id is the prefix followed by its index, so ladder("f", {0.99, 1.99, 2.99}) yields
// f0, f1 and f2, the ids the row and audit expectations name.
std::vector<ApplePricePoint> ladder(const std::string& prefix, const std::vector<double>& prices)
{
    std::vector<ApplePricePoint> points;
    for (const double price : prices) {
        // The size before the push is the new point's index, which keeps ids counting from 0.
        points.push_back({.id = prefix + std::to_string(points.size()), .customerPrice = price});
    }
    return points;
}

// A suggestion row carries only the ISO3 code and the suggested point. A nullopt point stands for
// a territory with nothing suggested, which the consumers below skip.
TerritoryPricing suggestion(std::string iso3, std::optional<ApplePricePoint> point)
{
    TerritoryPricing row;
    row.iso3Code = std::move(iso3);
    row.newPricePoint = std::move(point);
    return row;
}

// With no live offers the seed falls back to a one-week free trial of one period on the upfront
// plan, with no start date. Its count of zero makes the tile invite a first offer and the summary
// report no current offer.
TEST(IntroOfferRules, SeedsAFreeWeekWithoutLiveOffersAndInvitesTheFirstOffer)
{
    const IntroOfferSeed seed = deriveIntroOfferSeed({});
    EXPECT_EQ(seed.configuration.offerMode, "FREE_TRIAL");
    EXPECT_EQ(seed.configuration.duration, "ONE_WEEK");
    EXPECT_EQ(seed.configuration.numberOfPeriods, 1);
    EXPECT_EQ(seed.configuration.targetSubscriptionPlanType, "UPFRONT");
    EXPECT_FALSE(seed.configuration.startDate.has_value());
    EXPECT_EQ(seed.count, 0);
    EXPECT_FALSE(seed.differs);
    EXPECT_EQ(introModeTileSubtitle(seed), (UserText{"feature_ux.pricing_editor.create_first_offer", {}}));
    EXPECT_EQ(introSummaryTexts(seed, std::nullopt).territoriesLine,
              (UserText{"feature_ux.pricing_editor.no_current_intro", {}}));
}

TEST(IntroOfferRules, OffersDifferByCalendarDayAndSettingsNotByTimeOfDay)
{
    // Offer days are App Store Connect's US Pacific days, whatever the machine's zone.
    const DateTime dayStart = usPacificDayStart(DateTime::utc(2025, 3, 1));
    // The 8:00 and 23:30 times sit on the same Pacific day, and 00:30 after 24 hours lands just
    // past the boundary. Only the day should count.
    const DateTime morning = dayStart.addHours(8);
    const DateTime lateEvening = dayStart.addHours(23).addMinutes(30);
    const DateTime nextDay = dayStart.addHours(24).addMinutes(30);
    struct Case {
        const char* what;
        AppleIntroductoryOffer second;
        bool differs;
    };
    const std::vector<Case> cases{
        {"same day, other time", offer("FRA", 1.0, "UPFRONT", lateEvening), false},
        {"next day", offer("FRA", 1.0, "UPFRONT", nextDay), true},
        {"no start date", offer("FRA", 1.0, "UPFRONT", std::nullopt), true},
        {"other duration", offer("FRA", 1.0, "UPFRONT", lateEvening, "ONE_MONTH"), true},
    };
    for (const Case& c : cases) {
        // The USA morning offer is always first, and only the second offer varies. The seed still
        // takes its mode and period count from the offers, which is why PAY_AS_YOU_GO and 2 hold
        // in every case.
        const IntroOfferSeed seed = deriveIntroOfferSeed({offer("USA", 2.0, "UPFRONT", morning), c.second});
        EXPECT_EQ(seed.differs, c.differs) << c.what;
        EXPECT_EQ(seed.count, 2) << c.what;
        EXPECT_EQ(seed.configuration.offerMode, "PAY_AS_YOU_GO") << c.what;
        EXPECT_EQ(seed.configuration.numberOfPeriods, 2) << c.what;
        // The seeded start is the Pacific calendar day expressed as a local date, not the original
        // instant, so it equals local midnight of 2025-03-01.
        EXPECT_EQ(seed.configuration.startDate, DateTime::local(2025, 3, 1)) << c.what;
        EXPECT_EQ(calendarDateText(*seed.configuration.startDate), "2025-03-01") << c.what;
        EXPECT_EQ(introModeTileSubtitle(seed),
                  (UserText{"feature_ux.pricing_editor.configured_territories", {{"count", "2"}}}))
            << c.what;
        // The pill switches to the mixed wording exactly when the offers disagree.
        EXPECT_EQ(introSummaryTexts(seed, std::nullopt).pill.key,
                  c.differs ? "feature_ux.pricing_editor.mixed_live_configuration"
                            : "feature_ux.pricing_editor.live_configuration")
            << c.what;
    }
}

// In March 2025 Pacific midnight of the 1st is 08:00 UTC, which in Honolulu (UTC-10) is 22:00 on
// 28 February. Naively converting the instant would therefore slip the seeded day back by one.
TEST(IntroOfferRules, SeededDatesKeepThePacificDayWestOfThePacific)
{
    // For the rest of this test, local time is Honolulu's, the zone where that slip would show.
    const test::ScopedTimeZone honolulu("Pacific/Honolulu");
    const DateTime start = usPacificDayStart(DateTime::utc(2025, 3, 1));
    const IntroOfferSeed seed = deriveIntroOfferSeed({offer("USA", 1.0, "UPFRONT", start)});
    ASSERT_TRUE(seed.configuration.startDate.has_value());
    EXPECT_EQ(calendarDateText(*seed.configuration.startDate), "2025-03-01");
}

TEST(IntroOfferRules, AlwaysOffersUpfrontAndFallsBackToItWhenThePlanVanishes)
{
    const std::vector<AppleSubscriptionPlanAvailability> monthlyOnly{{"MONTHLY", {"FRA", "DEU"}}};
    const std::vector<std::string> types = introAvailablePlanTypes(monthlyOnly);
    // UPFRONT is offered even though no availability names it, so there is always a plan to fall
    // back to.
    EXPECT_EQ(types, (std::vector<std::string>{"MONTHLY", "UPFRONT"}));
    EXPECT_EQ(introPlanTerritories(monthlyOnly, "MONTHLY"), (std::set<std::string>{"DEU", "FRA"}));
    // A plan missing from the availabilities, or no availabilities at all, yields no territory set
    // rather than an empty one.
    EXPECT_FALSE(introPlanTerritories(monthlyOnly, "UPFRONT").has_value());
    EXPECT_FALSE(introPlanTerritories({}, "MONTHLY").has_value());

    // The FRA offer's plan is stored as "monthly". It is still found when filtering by "MONTHLY",
    // so plan matching ignores case.
    const std::vector<AppleIntroductoryOffer> live{offer("FRA", 0.99, "monthly"), offer("USA", 4.99, "UPFRONT")};
    IntroOfferState state;
    EXPECT_TRUE(setIntroTargetPlanType(state, "MONTHLY"));
    // MONTHLY is still available here, so the check leaves the state alone and reports false.
    EXPECT_FALSE(checkIntroTargetPlan(state, types));
    ASSERT_EQ(introPlanOffers(live, state.introductoryTargetPlanType).size(), 1U);
    EXPECT_TRUE(applyIntroSeed(state, true, true, deriveIntroOfferSeed(introPlanOffers(live, "MONTHLY"))));
    state.introOverrides = {{"FRA", "p1"}};
    state.introSuggestionsEnabled = true;
    state.introBasePricePointId = "b2";

    // The availabilities no longer list the monthly plan.
    EXPECT_TRUE(checkIntroTargetPlan(state, introAvailablePlanTypes({})));
    // Falling back to UPFRONT also clears everything chosen for the old plan: overrides, the
    // suggestions flag, the base point and the seed flag. Prices picked for monthly territories
    // cannot leak into the upfront offer.
    EXPECT_EQ(state.introductoryTargetPlanType, "UPFRONT");
    EXPECT_TRUE(state.introOverrides.empty());
    EXPECT_FALSE(state.introSuggestionsEnabled);
    EXPECT_TRUE(state.introBasePricePointId.empty());
    EXPECT_FALSE(state.introSeedApplied);

    // The upfront plan's offers seed again.
    const std::vector<AppleIntroductoryOffer> upfront = introPlanOffers(live, state.introductoryTargetPlanType);
    ASSERT_EQ(upfront.size(), 1U);
    EXPECT_EQ(upfront.front().territory, "USA");
    // Seeding succeeds a second time only because the fallback cleared introSeedApplied.
    EXPECT_TRUE(applyIntroSeed(state, true, true, deriveIntroOfferSeed(upfront)));
    EXPECT_TRUE(state.introSeedApplied);
    EXPECT_EQ(state.introductoryOfferMode, "PAY_AS_YOU_GO");
}

// A seed applies only to a subscription whose offers have loaded, and only once per state. It
// fills the offer settings but leaves the target plan as it was set.
TEST(IntroOfferRules, SeedsOnlyOnceFromLoadedOffersAndNeverThePlan)
{
    // One seed, taken from a single monthly offer, is reused for every case.
    IntroOfferSeed seed = deriveIntroOfferSeed({offer("USA", 1.0, "MONTHLY", DateTime::local(2025, 4, 2, 9))});
    struct Case {
        const char* what;
        bool subscription;
        bool loaded;
        bool alreadyApplied;
        bool seeds;
    };
    const std::vector<Case> cases{
        {"loaded subscription", true, true, false, true},
        {"not a subscription", false, true, false, false},
        {"failed or loading", true, false, false, false},
        {"already seeded", true, true, true, false},
    };
    for (const Case& c : cases) {
        IntroOfferState state;
        state.introductoryTargetPlanType = "MONTHLY";
        state.introSeedApplied = c.alreadyApplied;
        EXPECT_EQ(applyIntroSeed(state, c.subscription, c.loaded, seed), c.seeds) << c.what;
        // When nothing is applied the mode stays at the state's FREE_TRIAL default and no start
        // date appears.
        EXPECT_EQ(state.introductoryOfferMode, c.seeds ? "PAY_AS_YOU_GO" : "FREE_TRIAL") << c.what;
        EXPECT_EQ(state.introStartDate.has_value(), c.seeds) << c.what;
        EXPECT_EQ(state.introductoryTargetPlanType, "MONTHLY") << c.what;
    }
}

// Moving to another entity clears every per-entity choice, down to the seed and suggestion flags.
// It keeps the offer mode and target plan, so the expected value is a default state carrying only
// those two.
TEST(IntroOfferRules, EntityResetKeepsTheOfferSettings)
{
    IntroOfferState state;
    state.introOverrides = {{"FRA", "p"}};
    state.introBasePricePointId = "b";
    state.introMinimumPrice = 3.0;
    state.introPreferredEnding = 0.99;
    state.introStrategyKey = "nearest";
    state.introductoryOfferMode = "PAY_UP_FRONT";
    state.introductoryTargetPlanType = "MONTHLY";
    state.introSeedApplied = true;
    state.introSuggestionsEnabled = true;
    IntroOfferState expected;
    expected.introductoryOfferMode = "PAY_UP_FRONT";
    expected.introductoryTargetPlanType = "MONTHLY";
    EXPECT_EQ(resetIntroOfferStateForEntity(state), expected);
}

// introBaseDefault returns a new base id, or nullopt when the current one should stay. In the
// first case the lower-case "usa" offer still counts as the US offer, and its 2.1 falls between
// 1.99 and 2.99 and picks b1.
TEST(IntroOfferRules, BaseDefaultFollowsTheUsOfferElseTheStandardPoint)
{
    const std::vector<ApplePricePoint> base = ladder("b", {0.99, 1.99, 2.99});
    struct Case {
        const char* what;
        std::string current;
        std::vector<AppleIntroductoryOffer> offers;
        std::string effective;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"US offer", "", {offer("usa", 2.1)}, "b0", "b1"},
        {"no US offer", "", {offer("FRA", 2.9)}, "b0", "b0"},
        {"unknown id replaced", "gone", {}, "b2", "b2"},
        {"valid id kept", "b0", {offer("USA", 2.9)}, "b2", std::nullopt},
        {"nothing to take", "", {}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(introBaseDefault(c.current, base, c.offers, c.effective), c.expected) << c.what;
    }
    // With an empty ladder nothing is chosen, even though a US offer and an effective id exist.
    EXPECT_EQ(introBaseDefault("", {}, {offer("USA", 2.0)}, "b0"), std::nullopt);
}

TEST(IntroOfferRules, SuggestionOptionsTakeTheIntroValuesOnly)
{
    PricingOptions current;
    current.baseCountryCode = "DE";
    current.smoothingExponent = 0.5;
    current.basePricePointId = "global";
    current.minBasePrice = 9.0;
    current.useNearestRank = true;
    IntroOfferState state;
    state.introBasePricePointId = "intro";
    state.introMinimumPrice = 1.5;
    state.introPreferredEnding = 0.99;
    const PricingOptions ppp = introSuggestionOptions(current, state);
    EXPECT_EQ(ppp, (PricingOptions{"DE", "intro", 1.5, 0.5, false, 0.99}));
    state.introStrategyKey = "nearest";
    // Nearest-rank comes back only through the intro strategy key "nearest".
    EXPECT_TRUE(introSuggestionOptions(current, state).useNearestRank);

    // Suggestions are wanted only when the first argument is true, the intro flag is on and a base
    // point id is set. Clearing any one of them turns them off.
    EXPECT_FALSE(introSuggestionsWanted(true, state));
    state.introSuggestionsEnabled = true;
    EXPECT_TRUE(introSuggestionsWanted(true, state));
    EXPECT_FALSE(introSuggestionsWanted(false, state));
    state.introBasePricePointId.clear();
    EXPECT_FALSE(introSuggestionsWanted(true, state));
}

// Rows cover the plan's territories and here come out in ISO3 order, not the list's order. DEU's
// manual d0 (0.99) beats its live 1.95. FRA shows the later of its two offers (2.0) against the
// suggested f2. GBR takes the offer's currency, EUR rather than the list's GBP, and gets no choice
// because it has no ladder.
TEST(IntroOfferRules, RowsShowThePlanTerritoriesWithTheirChosenOfferPrice)
{
    IntroTerritoryRowInputs inputs;
    inputs.territories = {{"USA", "United States", "USD", {}},
                          {"FRA", "France", "EUR", {}},
                          {"DEU", "Germany", "EUR", {}},
                          {"JPN", "Japan", "JPY", {}},
                          {"GBR", "United Kingdom", "GBP", {}}};
    inputs.territoryNames = {{"USA", "United States"}, {"FRA", "France"}, {"DEU", "Germany"}, {"GBR", "UK"}};
    inputs.ladders = {{"USA", ladder("u", {0.99, 1.99})},
                      {"FRA", ladder("f", {0.99, 1.99, 2.99})},
                      {"DEU", ladder("d", {0.99, 1.99})},
                      {"JPN", ladder("j", {100, 200})}};
    inputs.planOffers = {offer("FRA", 1.0), offer("FRA", 2.0), offer("DEU", 1.95), offer("GBR", 1.0)};
    inputs.planTerritories = std::set<std::string>{"USA", "FRA", "DEU", "JPN", "GBR"};
    inputs.introOverrides = {{"DEU", "d0"}};
    inputs.introSuggestions = PricingComputation{
        {suggestion("FRA", ApplePricePoint{"f2", 2.99}), suggestion("USA", ApplePricePoint{"u1", 1.99})}, {}, {}};
    inputs.introSuggestionsEnabled = true;

    const std::vector<IntroTerritoryRow> rows = buildIntroTerritoryRows(inputs);
    ASSERT_EQ(rows.size(), 5U);
    struct Expected {
        std::string iso3;
        IntroOfferPriceCell cell;
    };
    const std::vector<Expected> expected{
        // manual choice over the live offer
        {"DEU", {"EUR", 1.95, 0.99, true, false, true, "d0"}},
        // the last of two offers; the suggestion
        {"FRA", {"EUR", 2.0, 2.99, true, false, true, "f2"}},
        // an offer without a ladder: nothing chosen, no tap
        {"GBR", {"EUR", 1.0, std::nullopt, false, false, false, std::nullopt}},
        // no offer, no choice: the cell invites setting one
        {"JPN", {"JPY", std::nullopt, std::nullopt, false, false, true, std::nullopt}},
        // no offer, a suggested point: a new offer
        {"USA", {"USD", std::nullopt, 1.99, false, true, true, "u1"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].iso3, expected[i].iso3);
        EXPECT_EQ(rows[i].cell, expected[i].cell) << expected[i].iso3;
    }
    // The row's alpha-2 code is derived from the ISO3 code, FRA giving FR.
    EXPECT_EQ(rows[1].name, "France");
    EXPECT_EQ(rows[1].iso2, "FR");
    // Named by the locale data though the territory list lacks it.
    EXPECT_EQ(rows[3].name, "Japan");
    // The translator used here leaves message keys as they are, as the expected subtitle shows.
    const MessageTranslator keys = untranslatedMessage;
    // The subtitle joins the alpha-2 code, the currency and a message key with bullets.
    EXPECT_EQ(introTerritoryRowSubtitle(rows[3], keys), "JP • JPY • feature_ux.pricing_editor.current_offer");

    // Suggestions off: the offer's closest point, preselected.
    inputs.introSuggestionsEnabled = false;
    // Without suggestions, FRA's live 2.0 is matched to its ladder's closest point. 1.99 is 0.01
    // away against 0.99 for 2.99, so f1 is preselected.
    EXPECT_EQ(buildIntroTerritoryRows(inputs)[1].cell,
              (IntroOfferPriceCell{"EUR", 2.0, 1.99, true, false, true, "f1"}));

    // Outside the plan's territories, or not matching the search: hidden.
    inputs.planTerritories = std::set<std::string>{"FRA", "DEU", "USA"};
    // The search text is trimmed and matched against names and codes: " de " keeps DEU alone. "jp"
    // finds nothing once JPN is outside the plan's territories.
    inputs.searchText = " de ";
    const std::vector<IntroTerritoryRow> searched = buildIntroTerritoryRows(inputs);
    ASSERT_EQ(searched.size(), 1U);
    EXPECT_EQ(searched[0].iso3, "DEU");
    inputs.searchText = "jp";
    EXPECT_TRUE(buildIntroTerritoryRows(inputs).empty());

    inputs.searchText.clear();
    // Turning flags off clears showFlag on the rows.
    inputs.showCountryFlags = false;
    EXPECT_FALSE(buildIntroTerritoryRows(inputs)[0].showFlag);
}

// Names come from locale data in the user's language, and a territory with no name anywhere (ZZZ)
// shows its code. Order stays by code: in German, Österreich still precedes Deutschland. A search
// matches the list's English name or the shown name, so "deutsch" finds nothing under en-US.
TEST(IntroOfferRules, RowsNameTheTerritoriesInTheUsersLanguageAndFindThemByEitherName)
{
    IntroTerritoryRowInputs inputs;
    inputs.territories = {{"AUT", "Austria", "EUR", {}}, {"DEU", "Germany", "EUR", {}}, {"ZZZ", "", "USD", {}}};
    inputs.territoryNames = {{"AUT", "Austria"}, {"DEU", "Germany"}};
    struct Case {
        const char* locale;
        const char* search;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"en-US", "", {"Austria", "Germany", "ZZZ"}},
                          Case{"de-DE", "", {"\u00D6sterreich", "Deutschland", "ZZZ"}},
                          // The list's English name and the name shown both find a row.
                          Case{"de-DE", "austria", {"\u00D6sterreich"}}, Case{"de-DE", "deutsch", {"Deutschland"}},
                          Case{"en-US", "deutsch", {}}}) {
        SCOPED_TRACE(testing::Message() << c.locale << " '" << c.search << "'");
        inputs.locale = c.locale;
        inputs.searchText = c.search;
        std::vector<std::string> names;
        for (const IntroTerritoryRow& row : buildIntroTerritoryRows(inputs)) {
            names.push_back(row.name);
        }
        EXPECT_EQ(names, c.names);
    }
}

// The cell shows a set-offer button only when there is neither a live offer nor a choice;
// otherwise it shows a status key. Only a changed price also carries the old amount, 2.0 against
// the chosen 2.99. An equal old and chosen price (1.99) reads as the current offer.
TEST(IntroOfferRules, CellWordsFollowTheOfferAndTheChoice)
{
    struct Case {
        const char* what;
        IntroOfferPriceCell cell;
        IntroOfferCellTexts expected;
    };
    const std::vector<Case> cases{
        {"no offer, nothing chosen",
         {"JPY", std::nullopt, std::nullopt, false, false, true, std::nullopt},
         {"pricing_editor.buttons.set_offer", std::nullopt, std::nullopt}},
        {"new offer",
         {"USD", std::nullopt, 1.99, false, true, true, "u1"},
         {std::nullopt, "feature_ux.pricing_editor.will_be_created", std::nullopt}},
        {"changed offer",
         {"EUR", 2.0, 2.99, true, false, true, "f2"},
         {std::nullopt, "feature_ux.pricing_editor.current_value", 2.0}},
        {"unchanged offer",
         {"EUR", 1.99, 1.99, false, false, true, "f1"},
         {std::nullopt, "feature_ux.pricing_editor.current_offer", std::nullopt}},
        {"offer without a ladder",
         {"EUR", 1.0, std::nullopt, false, false, false, std::nullopt},
         {std::nullopt, "feature_ux.pricing_editor.current_offer", std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(introOfferCellTexts(c.cell), c.expected) << c.what;
    }
}

// Suggestions come first, skipping those with an empty id (DEU) or no point (JPN), and manual
// choices then override them, so USA takes u0 over u1. Codes are upper-cased, and territories the
// plan does not sell (GBR) drop out.
TEST(IntroOfferRules, OfferPricesAreSuggestionsThenManualChoicesWhereThePlanSells)
{
    const std::optional<PricingComputation> suggestions = PricingComputation{
        {suggestion("fra", ApplePricePoint{"f2", 2.99}), suggestion("DEU", ApplePricePoint{"", 1.0}),
         suggestion("USA", ApplePricePoint{"u1", 1.99}), suggestion("JPN", std::nullopt)},
        {},
        {}};
    const std::map<std::string, std::string> overrides{{"usa", "u0"}, {"GBR", "g1"}};
    const std::optional<std::set<std::string>> sells = std::set<std::string>{"FRA", "USA", "DEU", "JPN"};
    EXPECT_EQ(introOfferPrices(suggestions, true, overrides, sells),
              (std::map<std::string, std::string>{{"FRA", "f2"}, {"USA", "u0"}}));
    // With suggestions off and no territory limit, only the overrides remain, GBR included.
    EXPECT_EQ(introOfferPrices(suggestions, false, overrides, std::nullopt),
              (std::map<std::string, std::string>{{"GBR", "g1"}, {"USA", "u0"}}));
}

// A free trial takes no price and one period; every other mode takes both.
TEST(IntroOfferRules, AFreeTrialTakesNoPriceAndOnePeriod)
{
    // The mode is compared after trimming and ignoring case, so " free_trial " counts as a free
    // trial. Paid modes keep the three periods set in the state, while a free trial is forced to
    // one.
    struct Case {
        const char* mode;
        bool priced;
        int periods;
    };
    for (const Case c : {Case{"FREE_TRIAL", false, 1}, Case{" free_trial ", false, 1}, Case{"PAY_AS_YOU_GO", true, 3},
                         Case{"PAY_UP_FRONT", true, 3}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(introOfferTakesPrices(c.mode), c.priced);
        EXPECT_EQ(introOfferTakesPeriods(c.mode), c.priced);
        IntroOfferState state;
        state.introductoryOfferMode = c.mode;
        state.introductoryOfferPeriods = 3;
        EXPECT_EQ(introConfiguration(state).numberOfPeriods, c.periods);
    }
}

// A free trial's rows: every territory of the plan (else every known territory), at no price and
// without a point, the live offer as the old price where there is one.
TEST(IntroOfferRules, AFreeTrialGoesToEveryTerritoryOfThePlan)
{
    // The currency map lists every known territory. It supplies each row's currency and, when the
    // plan names no territories, the territory list itself.
    const std::map<std::string, std::string> currencies{{"DEU", "EUR"}, {"FRA", "EUR"}, {"USA", "USD"}};
    const std::vector<AppleIntroductoryOffer> live{offer("fra", 0.99)};
    // Collects the row codes in the order returned, so the assertions also pin the ordering.
    const auto codes = [](const std::vector<TerritoryPricing>& rows) {
        std::vector<std::string> found;
        for (const TerritoryPricing& row : rows) {
            found.push_back(row.iso3Code);
        }
        return found;
    };
    const std::vector<TerritoryPricing> planned
        = buildIntroFreeTrialRows(live, std::set<std::string>{"usa", "FRA"}, currencies);
    // The plan's "usa" is upper-cased, and the rows come out in code order.
    EXPECT_EQ(codes(planned), (std::vector<std::string>{"FRA", "USA"}));
    for (const TerritoryPricing& row : planned) {
        SCOPED_TRACE(row.iso3Code);
        // Each free-trial row has a point with an empty id and a price of 0.0. Only FRA, which has
        // a live offer (stored as "fra"), gets an old price.
        ASSERT_TRUE(row.newPricePoint);
        EXPECT_TRUE(row.newPricePoint->id.str().empty());
        EXPECT_EQ(row.newPricePoint->customerPrice, 0.0);
        EXPECT_EQ(row.oldPricePoint.has_value(), row.iso3Code == "FRA");
    }
    EXPECT_EQ(planned[1].currencyCode, "USD");
    EXPECT_EQ(codes(buildIntroFreeTrialRows(live, std::nullopt, currencies)),
              (std::vector<std::string>{"DEU", "FRA", "USA"}));
}

// Chosen ids are resolved against each territory's ladder. JPN has no ladder and GBR's "missing"
// is not on its ladder, so both drop and three rows remain. DEU stays in the audit although its
// price is unchanged (0.99 to 0.99).
TEST(IntroOfferRules, AuditsEveryWrittenOfferAndMarksNewOnes)
{
    const std::map<std::string, std::vector<ApplePricePoint>> ladders{
        {"FRA", ladder("f", {0.99, 1.99})}, {"DEU", ladder("d", {0.99, 1.99})}, {"USA", ladder("u", {0.99})}};
    const std::map<std::string, std::string> prices{
        {"FRA", "f1"}, {"DEU", "d0"}, {"USA", "u0"}, {"JPN", "j0"}, {"GBR", "missing"}};
    const std::vector<TerritoryPricing> rows
        = buildIntroOfferAuditRows({offer("fra", 0.99), offer("DEU", 0.99)}, ladders, prices, {{"USA", "usd"}});
    ASSERT_EQ(rows.size(), 3U);

    InsertionOrderedMap<std::string, StorePrice> regularPrices;
    regularPrices.insertOrAssign("USA", StorePrice{"USA", "USD", 5.0});
    // The regular USA store price of 5.0 is supplied, yet USA's old price is expected to be 0.0: a
    // created offer has no old price to take.
    const StoreWriteAuditSource source{.entityId = "sub-1",
                                       .indexName = "PPP",
                                       .basePriceUsd = 4.99,
                                       .storePricesByIso3 = &regularPrices,
                                       .countryNames = nullptr};
    const std::vector<AuditLogChange> changes = buildIntroOfferAuditChanges(source, rows);
    ASSERT_EQ(changes.size(), 3U);
    struct Expected {
        std::string code;
        double oldPrice;
        double newPrice;
        std::string currency;
    };
    const std::vector<Expected> expected{
        {"DEU", 0.99, 0.99, "EUR"}, {"FRA", 0.99, 1.99, "EUR"}, {"USA", 0.0, 0.99, "USD"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AuditLogChange& change = changes[i];
        EXPECT_EQ(change.countryCode, expected[i].code);
        EXPECT_DOUBLE_EQ(change.oldPrice, expected[i].oldPrice) << expected[i].code;
        EXPECT_DOUBLE_EQ(change.newPrice, expected[i].newPrice) << expected[i].code;
        EXPECT_EQ(change.currencyCode, expected[i].currency) << expected[i].code;
        EXPECT_EQ(change.entityId, "sub-1");
        EXPECT_EQ(change.indexName, "PPP");
        EXPECT_EQ(change.multiplier, 1.0);
        EXPECT_EQ(change.outcome.state, WriteLineState::written);
        EXPECT_EQ(change.created, expected[i].code == "USA") << expected[i].code;
    }
}

// Marks the failed lines of an offer write from the outcomes the store returned. A refused line
// gets the failure's code, and a line no outcome names becomes unknown with that code. A line
// never attempted gets a code only if the territory map supplies one, and the map's codes win. If
// the outcomes name only written lines, nothing explains the failure, so every line, DEU included,
// ends unknown with the failure's code.
TEST(IntroOfferRules, AFailedWriteFailsOnlyTheTerritoriesItNames)
{
    const auto line = [](std::string code) {
        AuditLogChange change;
        change.countryCode = std::move(code);
        return change;
    };
    using S = WriteLineState;
    const auto outcome
        = [](std::string code, S state) { return TerritoryWriteOutcome{.iso3Code = std::move(code), .state = state}; };
    using Code = std::optional<std::string>;
    const Code refused = "APPLE_409";
    const Code unreachable = "network_unavailable";
    struct Case {
        const char* what;
        std::vector<TerritoryWriteOutcome> outcomes;
        std::map<std::string, std::string> territoryCodes;
        std::vector<S> expected;  // DEU, FRA, USA
        std::vector<Code> codes;
    };
    const std::vector<Case> cases{
        {"one refused",
         {outcome("DEU", S::written), outcome("fra", S::refused), outcome("USA", S::written)},
         {},
         {S::written, S::refused, S::written},
         {std::nullopt, refused, std::nullopt}},
        // A territory the outcomes do not name is not known to be written.
        {"one never reached",
         {outcome("FRA", S::refused), outcome("USA", S::notAttempted)},
         {},
         {S::unknown, S::refused, S::notAttempted},
         {refused, refused, std::nullopt}},
        // The store went away after DEU: nothing was refused, the rest was never sent.
        {"only never reached after the store went",
         {outcome("DEU", S::written), outcome("FRA", S::notAttempted), outcome("USA", S::notAttempted)},
         {{"FRA", *unreachable}, {"USA", *unreachable}},
         {S::written, S::notAttempted, S::notAttempted},
         {std::nullopt, unreachable, unreachable}},
        // The answer for FRA was lost and could not be read back.
        {"one unknown",
         {outcome("DEU", S::written), outcome("FRA", S::unknown), outcome("USA", S::written)},
         {{"FRA", "timeout"}},
         {S::written, S::unknown, S::written},
         {std::nullopt, "timeout", std::nullopt}},
        {"none named", {}, {}, {S::unknown, S::unknown, S::unknown}, {refused, refused, refused}},
        {"only written named",
         {outcome("DEU", S::written)},
         {},
         {S::unknown, S::unknown, S::unknown},
         {refused, refused, refused}},
    };
    for (const Case& c : cases) {
        std::vector<AuditLogChange> changes{line("DEU"), line("FRA"), line("USA")};
        // The refusal code is passed as the code for the whole failure.
        applyIntroOfferWriteFailure(changes, c.outcomes, *refused, c.territoryCodes);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].outcome.state, c.expected[i]) << c.what << " " << changes[i].countryCode;
            EXPECT_EQ(changes[i].outcome.reasonCode, c.codes[i]) << c.what << " " << changes[i].countryCode;
        }
    }
}

// The range is invalid only when both dates are set and the end is not after the start; an equal
// day counts as invalid.
TEST(IntroOfferRules, RefusesAnEndNotAfterTheStart)
{
    const DateTime day = DateTime::utc(2025, 5, 10);
    struct Case {
        std::optional<DateTime> start;
        std::optional<DateTime> end;
        bool invalid;
    };
    const std::vector<Case> cases{
        {day, day, true},           {day, day.addDays(-1), true}, {day, day.addDays(1), false},
        {std::nullopt, day, false}, {day, std::nullopt, false},
    };
    for (const Case& c : cases) {
        AppleIntroductoryOfferConfiguration configuration;
        configuration.startDate = c.start;
        configuration.endDate = c.end;
        EXPECT_EQ(introDateRangeInvalid(configuration), c.invalid);
    }
}

// The window line is absent when neither date is set. Otherwise a missing start reads as immediate
// and a missing end as no end date. The label key is joined directly to the text because keys are
// not translated here. The success text becomes a scheduled notice carrying the formatted start
// date.
TEST(IntroOfferRules, SummaryTellsTheWindowTheSuggestionsAndTheWriteResult)
{
    const MessageTranslator keys = untranslatedMessage;
    IntroOfferState state;
    EXPECT_EQ(introWindowLine(introConfiguration(state), keys, "en-US"), std::nullopt);
    EXPECT_EQ(introWriteSuccessText(introConfiguration(state), "en-US"),
              (UserText{"feature_ux.pricing_editor.intro_updated", {}}));

    state.introductoryEndDate = DateTime::local(2025, 6, 1);
    EXPECT_EQ(introWindowLine(introConfiguration(state), keys, "en-US"),
              "pricing_editor.labels.windowpricing_editor.labels.immediate - Jun 1, 2025");
    state.introStartDate = DateTime::local(2025, 5, 3);
    state.introductoryEndDate.reset();
    EXPECT_EQ(introWindowLine(introConfiguration(state), keys, "en-US"),
              "pricing_editor.labels.windowMay 3, 2025 - pricing_editor.labels.no_end_date");
    EXPECT_EQ(introWriteSuccessText(introConfiguration(state), "en-US"),
              (UserText{"feature_ux.pricing_editor.intro_scheduled", {{"date", "May 3, 2025"}}}));

    const std::optional<PricingComputation> suggestions
        = PricingComputation{{suggestion("FRA", ApplePricePoint{"f", 1.0}), suggestion("JPN", std::nullopt)}, {}, {}};
    // The ready count includes only suggestions with a point, so FRA counts and JPN does not.
    EXPECT_EQ(introSummaryTexts(deriveIntroOfferSeed({}), suggestions).suggestionsReady,
              (UserText{"feature_ux.pricing_editor.intro_suggestions_ready", {{"count", "1"}}}));
    EXPECT_EQ(introLoadFailedText("E42"),
              (UserText{"feature_ux.pricing_editor.intro_load_failed", {{"error", "E42"}}}));
}

}  // namespace
}  // namespace ferrolin
