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
        // Gregorian years with Western digits, not 1446 AH or the Buddhist 2568.
        {"ar-SA", "1 \u064a\u0648\u0646\u064a\u0648 2025"},
        {"th-TH", "1 \u0e21\u0e34.\u0e22. 2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(formatShortDate(DateTime::utc(2025, 6, 1, 23, 59), c.locale), c.expected);
    }
    // Late in the evening and early in the morning stay on their own day.
    EXPECT_EQ(formatShortDate(DateTime::local(2025, 6, 1, 0, 1), "en-US"), "Jun 1, 2025");
}

TEST(PricingEditorRulesDateText, ShortDateTimeIsTheOneDateTimeStyle)
{
    const std::string text = formatShortDateTime(DateTime::local(2025, 6, 1, 7, 5), "en-US");
    EXPECT_EQ(text, "Jun 1, 2025, 07:05");
    EXPECT_EQ(formatShortDateTime(DateTime::local(2025, 12, 31, 23, 0), "de-DE"),
              formatLocalDateTime(DateTime::local(2025, 12, 31, 23, 0), "de-DE"));
}

}  // namespace
}  // namespace ferrolin
