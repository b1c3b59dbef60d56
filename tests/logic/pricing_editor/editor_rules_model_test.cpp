#include "logic/pricing_editor/editor_rules_model.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "logic/pricing_change_set_builder.h"
#include "logic/pricing_editor/intro_offer_dates.h"
#include "logic/strategy_coverage.h"
#include "logic/us_pacific_calendar.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

std::vector<ApplePricePoint> ladder()
{
    return {
        {.id = "p1", .customerPrice = 0.99}, {.id = "p2", .customerPrice = 1.99}, {.id = "p3", .customerPrice = 2.99}};
}

TEST(EditorRulesModelStrategy, ChoiceSetsNearestRankOnlyForStandardKeys)
{
    EXPECT_EQ(nearestRankAfterChoice("nearest"), true);
    for (const char* key : {"ppp", "bigmac", "spotify", "netflix"}) {
        EXPECT_EQ(nearestRankAfterChoice(key), false) << key;
    }
    EXPECT_EQ(nearestRankAfterChoice("custom:gone"), std::nullopt);
}

TEST(EditorRulesModelChips, MinimumAndEndingRead)
{
    EXPECT_EQ(rulesChips("PPP", 0.0, std::nullopt),
              (RulesChips{.strategyLabel = "PPP",
                          .minimum = {.text = UserText{"no_minimum", {}}},
                          .ending = {.text = UserText{"none", {}}}}));
    EXPECT_EQ(rulesChips("PPP", 2.99, 0.0).minimum, (RulesValue{.amount = 2.99}));
    EXPECT_EQ(rulesChips("PPP", 2.99, 0.0).ending, (RulesValue{.plain = ".00"}));
    EXPECT_EQ(rulesChips("PPP", 2.99, 0.99).ending, (RulesValue{.plain = ".99"}));
}

TEST(EditorRulesModelChips, SelectsListNoMinimumThenTheLadderAndThirteenEndings)
{
    const auto minimums = minimumPriceOptions(ladder());
    ASSERT_EQ(minimums.size(), 4u);
    EXPECT_EQ(minimums.at(0), (RulesOption<double>{.value = 0.0, .shown = {.text = UserText{"no_minimum", {}}}}));
    EXPECT_EQ(minimums.at(2), (RulesOption<double>{.value = 1.99, .shown = {.amount = 1.99}}));
    EXPECT_EQ(minimumPriceOptions({}).size(), 1u);
    // A minimum from outside (undo) that is no ladder price still reads as its amount.
    EXPECT_EQ(minimumPriceValue(1.5), (RulesValue{.amount = 1.5}));

    const auto endings = endingOptions();
    ASSERT_EQ(endings.size(), 13u);
    EXPECT_EQ(endings.at(0).shown, (RulesValue{.text = UserText{"none", {}}}));
    EXPECT_EQ(endings.at(12).shown, (RulesValue{.plain = ".95"}));
}

class EditorRulesModelDates : public testing::Test {
protected:
    test::ScopedTimeZone zone_{"Europe/Berlin"};
    DateTime now_ = DateTime::local(2025, 3, 10, 10);
};

TEST_F(EditorRulesModelDates, BoundsStartTomorrowAndEndTwoYearsOn)
{
    const StartDateBounds bounds = startDateBounds(now_, now_);
    EXPECT_EQ(bounds.first, DateTime::local(2025, 3, 11));
    EXPECT_EQ(bounds.last, DateTime::local(2027, 1, 1));
    EXPECT_EQ(bounds.initial, DateTime::local(2025, 3, 11));
    EXPECT_EQ(startDateBounds(now_, DateTime::local(2025, 4, 2, 15)).initial, DateTime::local(2025, 4, 2));
}

TEST_F(EditorRulesModelDates, FirstOfferedDayPassesTheAppStoreStartRule)
{
    const DateTime stored = storedStartDate(2025, 3, 11, now_);
    // Local midnight would be 23:00 UTC of today, which the App Store refuses as too early.
    EXPECT_EQ(stored.toUtc(), DateTime::utc(2025, 3, 11));
    EXPECT_EQ(stored.toLocal().day(), 11);

    PricingChangeSetBuildRequest request{
        .entityType = EntityType::inAppPurchase, .now = now_, .platform = StorePlatform::apple, .effectiveAt = stored};
    const PricingComputation computation{.computedAt = now_};
    const auto set = PricingChangeSetBuilder().build(computation, request);
    EXPECT_TRUE(std::ranges::none_of(set.risks, [](const PricingRiskIssue& issue) {
        return issue.code == PricingRiskCode::startDateTooEarly || issue.code == PricingRiskCode::startDateInPast;
    }));

    // A later day keeps its local midnight; a day before tomorrow is clamped to tomorrow.
    EXPECT_EQ(storedStartDate(2025, 3, 20, now_), DateTime::local(2025, 3, 20));
    EXPECT_EQ(storedStartDate(2025, 3, 1, now_).toUtc(), DateTime::utc(2025, 3, 11));
}

// The picker offers the days App Store Connect accepts: from the day after today in US Pacific
// time, whatever today is where the user sits. Local time behind it (Honolulu) would offer a day
// Apple refuses; ahead of it (Kiritimati) would hide one it takes.
TEST(EditorRulesModelPacificDays, TheFirstDayOfferedIsTheNextUsPacificDayInEveryZone)
{
    struct Case {
        const char* zone;
        DateTime now;
        DateTime first;     // the local calendar day offered first
        std::string today;  // the intro offer picker's first day
    };
    const std::vector<Case> cases{
        // 10 June 01:00 in California, 9 June 22:00 in Honolulu.
        {"Pacific/Honolulu", DateTime::utc(2025, 6, 10, 8), DateTime::utc(2025, 6, 11), "2025-06-10"},
        // 9 June 23:30 in Anchorage.
        {"America/Anchorage", DateTime::utc(2025, 6, 10, 7, 30), DateTime::utc(2025, 6, 11), "2025-06-10"},
        // 11 June 02:00 in Kiritimati, still 10 June in California.
        {"Pacific/Kiritimati", DateTime::utc(2025, 6, 10, 12), DateTime::utc(2025, 6, 11), "2025-06-10"},
        // Late evening in California, in winter time.
        {"Pacific/Kiritimati", DateTime::utc(2025, 1, 15, 7, 59), DateTime::utc(2025, 1, 15), "2025-01-14"},
        {"Europe/Berlin", DateTime::utc(2025, 3, 10, 9), DateTime::utc(2025, 3, 11), "2025-03-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.now.toIso8601String());
        const test::ScopedTimeZone zone(c.zone);
        const StartDateBounds bounds = startDateBounds(c.now, c.now);
        EXPECT_EQ(bounds.first, DateTime::local(c.first.year(), c.first.month(), c.first.day()));
        EXPECT_EQ(bounds.initial, bounds.first);
        // The proposed day, the first day and a day before it are all stored as the first day.
        const std::string firstText = calendarDateText(c.first);
        EXPECT_EQ(calendarDateText(defaultStartDate(c.now)), firstText);
        EXPECT_EQ(calendarDateText(storedStartDate(c.first.year(), c.first.month(), c.first.day(), c.now)), firstText);
        EXPECT_EQ(calendarDateText(storedStartDate(2024, 12, 1, c.now)), firstText);
        const DateTime later = c.first.addDays(9);
        EXPECT_EQ(calendarDateText(storedStartDate(later.year(), later.month(), later.day(), c.now)),
                  calendarDateText(later));

        const StartDateBounds intro
            = introOfferDateBounds(c.now, IntroOfferDateField::start, std::nullopt, std::nullopt);
        EXPECT_EQ(calendarDateText(intro.first), c.today);
    }
}

// The review's start-day rule counts the same days as the picker: the first day offered is never
// "too early", the day before it always is, wherever the user sits and at every hour of the UTC
// day, including the hours after midnight UTC when Kiritimati is two days ahead of California.
TEST(EditorRulesModelPacificDays, TheRiskRuleAcceptsTheFirstDayOfferedAndRefusesTheDayBefore)
{
    const auto startRisks = [](const DateTime& now, const DateTime& start) {
        const PricingChangeSetBuildRequest request{.entityType = EntityType::inAppPurchase,
                                                   .now = now,
                                                   .platform = StorePlatform::apple,
                                                   .effectiveAt = start.toUtc()};
        std::vector<PricingRiskCode> codes;
        for (const PricingRiskIssue& issue :
             PricingChangeSetBuilder().build(PricingComputation{.computedAt = now}, request).risks) {
            if (issue.code == PricingRiskCode::startDateTooEarly || issue.code == PricingRiskCode::startDateInPast) {
                codes.push_back(issue.code);
            }
        }
        return codes;
    };
    const std::vector<PricingRiskCode> none;
    const std::vector<PricingRiskCode> tooEarly{PricingRiskCode::startDateTooEarly};
    // Winter and summer time in California, each at hours across the UTC day.
    const std::vector<DateTime> nows{DateTime::utc(2025, 1, 15, 0, 30), DateTime::utc(2025, 1, 15, 7, 59),
                                     DateTime::utc(2025, 1, 15, 8, 1),  DateTime::utc(2025, 1, 15, 23, 30),
                                     DateTime::utc(2025, 6, 10, 0, 30), DateTime::utc(2025, 6, 10, 6, 59),
                                     DateTime::utc(2025, 6, 10, 7, 1),  DateTime::utc(2025, 6, 10, 13)};
    for (const char* name : {"UTC", "Pacific/Honolulu", "Pacific/Kiritimati", "Europe/Berlin", "Asia/Tokyo"}) {
        const test::ScopedTimeZone zone(name);
        for (const DateTime& now : nows) {
            SCOPED_TRACE(std::string(name) + " " + now.toIso8601String());
            const DateTime first = defaultStartDate(now);
            const DateTime offered = startDateBounds(now, now).first;
            EXPECT_EQ(calendarDateText(first), calendarDateText(offered));
            EXPECT_EQ(startRisks(now, first), none);
            EXPECT_EQ(startRisks(now, offered), none);
            EXPECT_EQ(startRisks(now, offered.addDays(-1)), tooEarly);
        }
    }
}

// A day Apple names is shown as that day: a store date is the instant its Pacific day begins, and
// the local time of that instant is the day before west of California.
TEST(EditorRulesModelPacificDays, StoreDatesShowTheDayAppleNamesInEveryZone)
{
    for (const char* name : {"Pacific/Honolulu", "America/Anchorage", "Pacific/Kiritimati", "Asia/Tokyo"}) {
        SCOPED_TRACE(name);
        const test::ScopedTimeZone zone(name);
        for (const std::string day : {"2025-07-01", "2025-12-24", "2025-03-09", "2025-11-02"}) {
            const std::optional<DateTime> start = parseUsPacificDate(day);
            ASSERT_TRUE(start);
            EXPECT_EQ(calendarDateText(usPacificDay(*start)), day);
            const StartDateBounds intro
                = introOfferDateBounds(DateTime::utc(2025, 1, 1, 12), IntroOfferDateField::start, start, std::nullopt);
            EXPECT_EQ(calendarDateText(intro.initial), day);
        }
    }
}

TEST(EditorRulesModelBasePrice, ControlTitleAmountAndOptions)
{
    EXPECT_EQ(basePriceControl(true, {}), BasePriceControl::spinner);
    EXPECT_EQ(basePriceControl(false, ladder()), BasePriceControl::select);
    EXPECT_EQ(basePriceControl(false, {}), BasePriceControl::nothing);

    // Every language, English too, names the territory from the locale data; the code stands in
    // where nothing names it.
    struct TitleCase {
        std::optional<AppleTerritory> territory;
        std::string baseIso3;
        std::string locale;
        std::string title;
    };
    const AppleTerritory named{.countryCode = "USA", .countryName = "United States"};
    const std::vector<TitleCase> titles{
        {named, "USA", "en-US", "United States"},
        {AppleTerritory{.countryCode = "USA"}, "USA", "en-US", "United States"},
        {std::nullopt, "ITA", "en-US", "Italy"},
        {named, "USA", "de-DE", "Vereinigte Staaten"},
        {named, "USA", "ja-JP", "アメリカ合衆国"},
        {std::nullopt, "ITA", "de-DE", "Italien"},
        {std::nullopt, "ZZZ", "en-US", "ZZZ"},
        {std::nullopt, "ZZZ", "de-DE", "ZZZ"},
    };
    for (const TitleCase& c : titles) {
        EXPECT_EQ(baseTerritoryTitle(c.territory, c.baseIso3, c.locale), c.title) << c.baseIso3 << " " << c.locale;
    }

    const RulesValue select{.text = UserText{"common.select", {}}};
    EXPECT_EQ(basePriceValue(ladder(), std::string("p2")), (RulesValue{.amount = 1.99}));
    EXPECT_EQ(basePriceValue(ladder(), std::string("gone")), select);
    EXPECT_EQ(basePriceValue({}, std::nullopt), select);

    EXPECT_EQ(basePriceOptions(ladder()).at(0), (BasePriceOption{.id = "p1", .price = 0.99, .plainPrice = "0.99"}));
}

}  // namespace
}  // namespace ferrolin
