/*
 * Checks fixedNumberText. 0.0078125 is 1/128, held exactly, so its tie at six digits is real and
 * goes away from zero. 123456789012345678901 is written as its nearest double,
 * 123456789012345683968, in full. 1e21 and -1.5e22 switch to exponent form, and NaN and the
 * infinities are written as words.
 */
#include <limits>

#include <gtest/gtest.h>

#include "foundation/number_text.h"

namespace ferrolin {
namespace {

TEST(FixedNumberText, Table)
{
    struct Case {
        double value;
        int digits;
        std::string text;
    };
    const std::vector<Case> cases{
        {12.5, 6, "12.500000"},
        {3.456789123, 6, "3.456789"},
        {0.1234565, 6, "0.123456"},  // just below the half in binary
        {3.4567895, 6, "3.456790"},  // just above it
        {0.0078125, 6, "0.007813"},  // an exact half rounds away from zero
        {-0.0078125, 6, "-0.007813"},
        {35184372088832.0078125, 6, "35184372088832.007813"},
        {9.5, 0, "10"},
        {-0.5, 0, "-1"},
        {2.4, 0, "2"},
        {0.0, 2, "0.00"},
        {123456789012345678901.0, 6, "123456789012345683968.000000"},
        {1e21, 6, "1e+21"},
        {-1.5e22, 6, "-1.5e+22"},
        {std::numeric_limits<double>::quiet_NaN(), 6, "NaN"},
        {std::numeric_limits<double>::infinity(), 6, "Infinity"},
        {-std::numeric_limits<double>::infinity(), 6, "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixedNumberText(c.value, c.digits), c.text);
    }
}

}  // namespace
}  // namespace ferrolin
