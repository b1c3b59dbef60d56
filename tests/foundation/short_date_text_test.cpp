#include <string>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"

namespace ferrolin {
namespace {

TEST(PricingEditorRulesDateText, ShortDateFollowsTheLocaleAndKeepsTheCalendarDay)
{
    struct Case {
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"en-US", "Jun 1, 2025"},
        {"de-DE", "1. Juni 2025"},
        {"ja-JP", "2025\u5e746\u67081\u65e5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(formatShortDate(DateTime::utc(2025, 6, 1, 23, 59), c.locale), c.expected);
    }
    // Late in the evening and early in the morning stay on their own day.
    EXPECT_EQ(formatShortDate(DateTime::local(2025, 6, 1, 0, 1), "en-US"), "Jun 1, 2025");
}

TEST(PricingEditorRulesDateText, ShortDateTimeEndsInTheTwoDigitLocalTime)
{
    const std::string text = formatShortDateTime(DateTime::local(2025, 6, 1, 7, 5), "en-US");
    EXPECT_EQ(text, "Jun 1, 2025 \u2022 07:05");
    EXPECT_TRUE(formatShortDateTime(DateTime::local(2025, 12, 31, 23, 0), "de-DE").ends_with(" \u2022 23:00"));
}

}  // namespace
}  // namespace ferrolin
