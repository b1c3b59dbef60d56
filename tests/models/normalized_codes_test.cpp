/*
 * Checks that normalizedCodes trims whitespace, including a non-breaking space, upper-cases each
 * code, drops empty ones and duplicates, and sorts the rest; empty input gives empty output.
 */
#include "models/normalized_codes.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(NormalizedCodes, TrimsUpperCasesDropsEmptyAndDuplicatesAndSorts)
{
    struct Case {
        std::vector<std::string> codes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{" us", "de", "US", ""}, {"DE", "US"}},
        {{"fra\t", " ", "\u00a0DEU\u00a0", "aut"}, {"AUT", "DEU", "FRA"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.size());
        EXPECT_EQ(normalizedCodes(c.codes), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
