/*
 * Checks canonicalCompactText, which writes JSON as compactText does except that each double gets
 * the shortest digits that parse back to the same value. Each expected text is also parsed back to
 * confirm the round trip.
 */
#include "foundation/canonical_json.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/json.h"

namespace ferrolin {
namespace {

// The JSON writer's own digits are one longer than needed for about one double in 2,000.
TEST(CanonicalCompactText, WritesShortestRoundTripDoubles)
{
    struct Case {
        double value;
        std::string text;
    };
    // Long shortest forms, where extra digits would show, are mixed with simple values. Integral
    // doubles keep ".0" (1500.0). Very large or small magnitudes use an exponent with a sign and
    // at least two digits (1e+21, 1.5e-07).
    const std::vector<Case> cases{
        {7.063478737600001, "7.063478737600001"},
        {5000.974999999999, "5000.974999999999"},
        {4289.099999999999, "4289.099999999999"},
        {333441631565.9487, "333441631565.9487"},
        {0.0307869483109277, "0.0307869483109277"},
        {0.2994896624413316, "0.2994896624413316"},
        {3.632206162688222e+16, "3.632206162688222e+16"},
        {0.1 + 0.2, "0.30000000000000004"},
        {9.99, "9.99"},
        {-2.5, "-2.5"},
        {1500.0, "1500.0"},
        {0.0, "0.0"},
        {1e21, "1e+21"},
        {1.5e-07, "1.5e-07"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(canonicalCompactText(Json(c.value)), c.text);
        // Exact equality is deliberate: the written text must parse to the very same double.
        EXPECT_EQ(parseJson(c.text).get<double>(), c.value);
    }
}

TEST(CanonicalCompactText, WritesAllButDoublesAsCompactTextDoes)
{
    Json value = Json::object();
    // Escapes, booleans, null and empty containers pin the rest of the output beyond the
    // formatting of doubles.
    value["z"] = Json::array({1, -2, true, nullptr, "a\"b\\c\n\u00e9", Json::object(), Json::array()});
    // A NaN has no JSON form and is written as null.
    value["a"] = Json::object({{"k", 7.063478737600001}, {"nan", std::numeric_limits<double>::quiet_NaN()}});
    // The largest unsigned 64-bit value is written as an integer. The expected text puts "z"
    // before "a", so keys keep the object's order and are not sorted.
    value["ü"] = 18446744073709551615ULL;
    EXPECT_EQ(canonicalCompactText(value),
              R"({"z":[1,-2,true,null,"a\"b\\c\n)"
              "\u00e9"
              R"(",{},[]],"a":{"k":7.063478737600001,"nan":null},)"
              R"("ü":18446744073709551615})");
    value["a"]["k"] = 9.99;
    // compactText also writes 9.99 with these digits, so with no other double left the two
    // writers' output must match exactly.
    EXPECT_EQ(canonicalCompactText(value), compactText(value));
}

}  // namespace
}  // namespace ferrolin
