#include "foundation/number_text.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

TEST(NumberText, ShortestRoundTripTable)
{
    struct Case {
        double value;
        std::string text;
    };
    const std::vector<Case> cases{
        {9.99, "9.99"},
        {10, "10.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {-0.0, "-0.0"},
        {1e-7, "1e-07"},
        {0, "0.0"},
        {-2.5, "-2.5"},
        {123456789012.0, "123456789012.0"},
        // Shortest digits where a longer text also reads back.
        {7.063478737600001, "7.063478737600001"},
        {33787.98971599375, "33787.98971599375"},
        // Where the layout turns from plain decimals to the exponent form.
        {1e14, "100000000000000.0"},
        {1e15, "1e+15"},
        {123456789012345.6, "123456789012345.6"},
        {1234567890123456.0, "1.234567890123456e+15"},
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {-1.25e300, "-1.25e+300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberText(c.value), c.text);
        EXPECT_EQ(parseDouble(c.text), c.value);
    }
}

TEST(NumberText, NonFiniteThrows)
{
    struct Case {
        double value;
        std::string text;
    };
    const std::vector<Case> cases{
        {std::numeric_limits<double>::quiet_NaN(), "Invalid argument(s): Non-finite number has no text form: NaN"},
        {std::numeric_limits<double>::infinity(), "Invalid argument(s): Non-finite number has no text form: Infinity"},
        {-std::numeric_limits<double>::infinity(),
         "Invalid argument(s): Non-finite number has no text form: -Infinity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)numberText(c.value);
            FAIL() << "expected ArgumentError";
        } catch (const ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
}

TEST(ParseDouble, WholeTextMustBeANumber)
{
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    const std::vector<Case> cases{
        {"9.99", 9.99},
        {" 42 ", 42.0},
        {"\t-1.5e3\n", -1500.0},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1E-2", 0.01},
        {"\xC2\xA0"
         "7",
         7.0},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5x", std::nullopt},
        {"x1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDouble(c.text), c.value);
    }
}

TEST(ParseInteger, WholeTextMustBeAnInteger)
{
    struct Case {
        std::string text;
        std::optional<long long> value;
    };
    const std::vector<Case> cases{
        {"2024", 2024},
        {" -7 ", -7},
        {"+12", 12},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInteger(c.text), c.value);
    }
}

}  // namespace
}  // namespace ferrolin
