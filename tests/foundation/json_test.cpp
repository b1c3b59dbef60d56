/*
 * Tests the JSON helpers around the Json type: field readers and their error texts, lenient number
 * and text conversion, compact writing, and parsing that turns bad, overflowing or over-deep text
 * into FormatError. Failures are compared as the text thrownText gives, which is empty when
 * nothing is thrown.
 */
#include "foundation/json.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

using test::thrownText;

// Parsed once, during static initialisation. "huge" is 2^64 - 1, which requireInt refuses.
// yearFloat and half separate an integral double from a fractional one.
const Json kSample = parseJson(R"({
    "name": "Pro", "empty": "", "none": null, "price": 9.99, "year": 2024, "yearFloat": 2024.0,
    "half": 2024.5, "flag": true, "nested": {"a": 1}, "list": [1, 2], "at": "2024-01-31T10:15:00Z",
    "badAt": "yesterday", "huge": 18446744073709551615
})");

// An absent key, a null, and a non-object input all give FormatException "Missing required key". A
// present value of the wrong kind gives an unprefixed message naming the expected and found kinds,
// even from the optional readers. Integers must be whole and must fit.
TEST(JsonAccess, RequiredReadersTable)
{
    struct Case {
        std::string name;
        std::function<void()> call;
        std::string error;
    };
    const std::vector<Case> cases{
        {"string", [] { (void)requireString(kSample, "name"); }, ""},
        {"absent", [] { (void)requireString(kSample, "missing"); },
         "FormatException: Missing required key \"missing\""},
        {"null", [] { (void)requireString(kSample, "none"); }, "FormatException: Missing required key \"none\""},
        {"not string", [] { (void)requireString(kSample, "year"); }, "Expected string for \"year\" but found number"},
        {"not number", [] { (void)requireDouble(kSample, "name"); }, "Expected number for \"name\" but found string"},
        {"half", [] { (void)requireInt(kSample, "half"); }, "Expected integer for \"half\" but found number"},
        {"huge", [] { (void)requireInt(kSample, "huge"); }, "Expected integer for \"huge\" but found number"},
        {"bool", [] { (void)requireBool(kSample, "year"); }, "Expected boolean for \"year\" but found number"},
        {"object", [] { (void)requireObject(kSample, "list"); }, "Expected object for \"list\" but found array"},
        {"array", [] { (void)requireArray(kSample, "nested"); }, "Expected array for \"nested\" but found object"},
        {"time type", [] { (void)requireDateTime(kSample, "flag"); },
         "Expected date-time text for \"flag\" but found boolean"},
        {"time text", [] { (void)requireDateTime(kSample, "badAt"); },
         "FormatException: Invalid date-time text for \"badAt\": \"yesterday\""},
        {"optional wrong type", [] { (void)optionalInt(kSample, "name"); },
         "Expected integer for \"name\" but found string"},
        {"optional object", [] { (void)optionalObject(kSample, "list"); },
         "Expected object for \"list\" but found array"},
        {"optional array", [] { (void)optionalArray(kSample, "nested"); },
         "Expected array for \"nested\" but found object"},
        {"not an object", [] { (void)requireString(Json::array({1}), "name"); },
         "FormatException: Missing required key \"name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText(c.call), c.error);
    }
}

// requireDouble takes an integer, and requireInt takes 2024.0 because it is whole.
TEST(JsonAccess, ReadsValues)
{
    EXPECT_EQ(requireString(kSample, "name"), "Pro");
    EXPECT_EQ(requireDouble(kSample, "price"), 9.99);
    EXPECT_EQ(requireDouble(kSample, "year"), 2024.0);
    EXPECT_EQ(requireInt(kSample, "year"), 2024);
    EXPECT_EQ(requireInt(kSample, "yearFloat"), 2024);
    EXPECT_TRUE(requireBool(kSample, "flag"));
    EXPECT_EQ(requireObject(kSample, "nested"), Json({{"a", 1}}));
    EXPECT_EQ(requireArray(kSample, "list").size(), 2u);
    EXPECT_EQ(requireDateTime(kSample, "at"), DateTime::utc(2024, 1, 31, 10, 15));
}

// Optional readers treat an absent key and a null alike, while an empty string counts as present.
TEST(JsonAccess, OptionalReadersTreatNullAsAbsent)
{
    EXPECT_EQ(optionalString(kSample, "none"), std::nullopt);
    EXPECT_EQ(optionalString(kSample, "missing"), std::nullopt);
    EXPECT_EQ(optionalString(kSample, "empty"), "");
    EXPECT_EQ(optionalDouble(kSample, "none"), std::nullopt);
    EXPECT_EQ(optionalInt(kSample, "yearFloat"), 2024);
    EXPECT_EQ(optionalBool(kSample, "flag"), true);
    EXPECT_EQ(optionalDateTime(kSample, "none"), std::nullopt);
    EXPECT_EQ(optionalObject(kSample, "none"), nullptr);
    EXPECT_EQ(optionalArray(kSample, "missing"), nullptr);
    EXPECT_EQ(*optionalObject(kSample, "nested"), Json({{"a", 1}}));
    EXPECT_EQ(optionalArray(kSample, "list")->size(), 2u);
    EXPECT_FALSE(isPresent(kSample, "none"));
    EXPECT_TRUE(isPresent(kSample, "empty"));
}

// firstPresent returns the first key whose value is neither absent nor null, so the empty string
// wins over "name".
TEST(JsonAccess, FirstPresentSkipsAbsentAndNull)
{
    const Json* found = firstPresent(kSample, {"missing", "none", "empty", "name"});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, "");
    EXPECT_EQ(firstPresent(kSample, {"missing", "none"}), nullptr);
    EXPECT_EQ(presentValue(kSample, "none"), nullptr);
}

// numberOrText reads strings as numbers, with surrounding spaces allowed. textOrNumber keeps
// strings as they are and writes 10.0 as "10". Booleans, null and arrays give nothing either way,
// and NaN has no text.
TEST(JsonLenient, NumberOrTextAndTextOrNumber)
{
    struct Case {
        Json value;
        std::optional<double> number;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {Json(9.99), 9.99, "9.99"},
        {Json(10.0), 10.0, "10"},
        {Json(42), 42.0, "42"},
        {Json(" 4.5 "), 4.5, " 4.5 "},
        {Json("abc"), std::nullopt, "abc"},
        {Json(true), std::nullopt, std::nullopt},
        {Json(nullptr), std::nullopt, std::nullopt},
        {Json::array(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(numberOrText(c.value), c.number);
        EXPECT_EQ(textOrNumber(c.value), c.text);
    }
    EXPECT_EQ(textOrNumber(Json(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
}

// compactText keeps insertion order (b before a) and, unlike textOrNumber, writes 10.0 with its
// fraction. The time has six fraction digits because a microsecond is set. Invalid UTF-8 cannot be
// written and surfaces as a FormatException carrying the JSON library's own message.
TEST(JsonWrite, CompactTextAndTimes)
{
    Json value = Json::object();
    value["b"] = 10.0;
    value["a"] = timeToJson(DateTime::utc(2024, 1, 31, 10, 15, 0, 0, 5));
    value["c"] = timeToJson(std::optional<DateTime>());
    value["d"] = optionalToJson(std::optional<int>(3));
    EXPECT_EQ(compactText(value), R"({"b":10.0,"a":"2024-01-31T10:15:00.000005Z","c":null,"d":3})");
    EXPECT_EQ(thrownText([] { (void)compactText(Json("\xFF")); }),
              "FormatException: [json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF");
}

TEST(JsonParse, BadTextThrowsFormatError)
{
    EXPECT_EQ(parseJson(R"({"k": [1, 2.5]})"), Json({{"k", {1, 2.5}}}));
    EXPECT_EQ(thrownText([] { (void)parseJson("{\"k\": }"); }),
              "FormatException: [json.exception.parse_error.101] parse error at line 1, column 7: syntax error "
              "while parsing value - unexpected '}'; expected '[', '{', or a literal");
    EXPECT_EQ(thrownText([] { (void)parseJson(""); }),
              "FormatException: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error "
              "while parsing value - unexpected end of input; expected '[', '{', or a literal");
}

// depth 2 gives "[[]]".
std::string nestedArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// depth 2 gives {"k":{"k":1}}.
std::string nestedObjects(int depth)
{
    std::string text;
    for (int level = 0; level < depth; ++level) {
        text += R"({"k":)";
    }
    return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

// Depth counts arrays and objects alike from the root: 512 levels parse, 513 fail, and 600 levels
// under two outer levels fail too. The 75000-deep text, 150000 characters, gives the same message.
// Brackets inside strings do not count, and 1e400, beyond a double's range, is refused as an
// overflow.
TEST(JsonParse, HostileTextIsAFormatError)
{
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    const std::string tooDeep = "FormatException: JSON text nests deeper than 512 levels";
    const std::vector<Case> cases{
        {"arrays at the limit", nestedArrays(512), ""},
        {"objects at the limit", nestedObjects(512), ""},
        {"arrays one deeper", nestedArrays(513), tooDeep},
        {"objects one deeper", nestedObjects(513), tooDeep},
        {"deep inside a document", R"({"included": [)" + nestedArrays(600) + "]}", tooDeep},
        {"150 kB of arrays", nestedArrays(75000), tooDeep},
        {"brackets inside texts", R"(["\"[", ")" + std::string(600, '[') + R"("])", ""},
        {"huge number", R"({"rate": 1e400})", "FormatException: Invalid JSON text: number overflow parsing '1e400'"},
        {"huge negative number", "[-1e400]", "FormatException: Invalid JSON text: number overflow parsing '-1e400'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText([&] {
                      // Copy and write what parsed: both recurse through every level.
                      const Json parsed = parseJson(c.text);
                      const Json copy = parsed;
                      EXPECT_EQ(copy.dump(), parsed.dump());
                  }),
                  c.error);
    }
}

}  // namespace
}  // namespace ferrolin
