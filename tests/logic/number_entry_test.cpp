#include "logic/number_entry.h"

#include <gtest/gtest.h>

#include "foundation/locale_format.h"

namespace ferrolin {
namespace {

TEST(NumberEntry, SaysWhatIsWrongWithATypedPriceOrFactor)
{
    const UserText notANumber{.key = "common.number_entry.not_a_number", .args = {{"example", "9.99"}}};
    const UserText notAboveZero{.key = "common.number_entry.above_zero", .args = {}};
    struct Case {
        const char* typed;
        NumberEntryRule rule;
        std::optional<UserText> problem;
    };
    const Case cases[] = {
        {"9,99", NumberEntryRule::aboveZero, std::nullopt},
        {" 1.234,5 ", NumberEntryRule::aboveZero, std::nullopt},
        {"", NumberEntryRule::aboveZero, notANumber},
        {"9.99 $", NumberEntryRule::aboveZero, notANumber},
        {"0", NumberEntryRule::aboveZero, notAboveZero},
        {"-2", NumberEntryRule::aboveZero, notAboveZero},
        {"", NumberEntryRule::blankOrZeroOrMore, std::nullopt},
        {"0,00", NumberEntryRule::blankOrZeroOrMore, std::nullopt},
        {"-0,5", NumberEntryRule::blankOrZeroOrMore, notAboveZero},
        {"abc", NumberEntryRule::blankOrZeroOrMore, notANumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberEntryProblem(c.typed, c.rule), c.problem);
    }
}

TEST(NumberEntry, GivesTheExampleInTheFormatLocalesWay)
{
    const std::string previous = formatLocale();
    setFormatLocale("de-DE");
    EXPECT_EQ(numberEntryProblem("x", NumberEntryRule::aboveZero),
              (UserText{.key = "common.number_entry.not_a_number", .args = {{"example", "9,99"}}}));
    setFormatLocale(previous);
}

}  // namespace
}  // namespace ferrolin
