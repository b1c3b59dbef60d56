#include "foundation/locale_format.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

struct LocaleCase {
    const char* locale;
    const char* expected;
};

class LocalDateTimeFormat : public ::testing::TestWithParam<LocaleCase> { };

TEST_P(LocalDateTimeFormat, WritesTheMediumDateAndTwentyFourHourTime)
{
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 14, 5), GetParam().locale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocalDateTimeFormat,
                         ::testing::Values(LocaleCase{"en-US", "Mar 3, 2025 14:05"},
                                           LocaleCase{"de-DE", "03.03.2025 14:05"},
                                           LocaleCase{"en-GB", "3 Mar 2025 14:05"}));

TEST(LocalDateTimeFormatMoment, ShowsAUtcMomentAsTheLocalWallClock)
{
    const DateTime moment = DateTime::utc(2025, 3, 3, 23, 30);
    const DateTime local = moment.toLocal();
    const DateTime sameWallClock
        = DateTime::local(local.year(), local.month(), local.day(), local.hour(), local.minute());
    EXPECT_EQ(formatLocalDateTime(moment, "en-US"), formatLocalDateTime(sameWallClock, "en-US"));
}

TEST(LocalDateTimeFormatMoment, FollowsTheLocaleSetOnceAndFallsBackToEnglishForAnUnknownTag)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7)), "03.03.2025 09:07");
    setFormatLocale(previous);
    EXPECT_EQ(formatLocalDateTime(DateTime::local(2025, 3, 3, 9, 7), "not a locale!"), "Mar 3, 2025 09:07");
}

TEST(LocalDateTimeFormatMoment, WritesTheLocalTimeAloneInTwentyFourHours)
{
    EXPECT_EQ(formatLocalTime(DateTime::local(2025, 3, 3, 14, 5), "en-US"), "14:05");
    EXPECT_EQ(formatLocalTime(DateTime::local(2025, 3, 3, 9, 7), "de-DE"), "09:07");
    const DateTime moment = DateTime::utc(2025, 3, 3, 23, 30);
    const DateTime local = moment.toLocal();
    EXPECT_EQ(formatLocalTime(moment, "en-US"),
              formatLocalTime(DateTime::local(local.year(), local.month(), local.day(), local.hour(), local.minute()),
                              "en-US"));
}

}  // namespace
}  // namespace ferrolin
