#include "foundation/text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(Trim, StripsAsciiAndUnicodeSpace)
{
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const std::vector<Case> cases{
        {"  abc \t\r\n", "abc"},
        {"\xC2\xA0"
         "9.99"
         "\xC2\xA0",
         "9.99"},  // no-break space
        {"\xEF\xBB\xBF"
         "id",
         "id"},                                          // byte order mark
        {"\xE2\x80\x83\xE3\x80\x80x\xE2\x80\xAF", "x"},  // em space, ideographic space, narrow nbsp
        {"\xE2\x80\xA8"
         "a b"
         "\xC2\x85",
         "a b"},  // line separator, next line
        {"a\xC2\xA0"
         "b",
         "a\xC2\xA0"
         "b"},  // inner space stays
        {"\xE2\x80\x8B"
         "z",
         "\xE2\x80\x8B"
         "z"},  // zero-width space is not white space
        {"caf\xC3\xA9 ", "caf\xC3\xA9"},
        {" \xC2\xA0\xEF\xBB\xBF ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
        EXPECT_EQ(isBlank(c.text), c.trimmed.empty());
    }
}

TEST(Split, EveryOccurrenceAndJoinBack)
{
    struct Case {
        std::string text;
        std::string separator;
        std::vector<std::string> parts;
    };
    const std::vector<Case> cases{
        {"a,b,c", ",", {"a", "b", "c"}}, {"", ",", {""}},      {",a,", ",", {"", "a", ""}},
        {"a::b", "::", {"a", "b"}},      {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.separator);
        EXPECT_EQ(split(c.text, c.separator), c.parts);
        if (!c.separator.empty()) {
            EXPECT_EQ(join(c.parts, c.separator), c.text);
        }
    }
}

TEST(AsciiCase, LeavesOtherBytesAlone)
{
    EXPECT_EQ(toUpperAscii("usa-\xC3\xA9z"), "USA-\xC3\xA9Z");
    EXPECT_EQ(toLowerAscii("DEU-\xC3\x89Z"), "deu-\xC3\x89z");
}

TEST(TextPredicates, PrefixSuffixAndPart)
{
    EXPECT_TRUE(startsWith("com.example.app", "com."));
    EXPECT_FALSE(startsWith("co", "com"));
    EXPECT_TRUE(endsWith("price.json", ".json"));
    EXPECT_FALSE(endsWith("json", ".json"));
    EXPECT_TRUE(contains("monthly_plan", "_pl"));
    EXPECT_FALSE(contains("monthly", "yearly"));
}

TEST(FirstCharacters, CutsWholeCharacters)
{
    struct Case {
        std::string text;
        std::size_t count;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
        {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(firstCharacters(c.text, c.count), c.expected);
    }
}

TEST(RemoveWhitespace, DropsEverySpaceTrimKnows)
{
    EXPECT_EQ(removeWhitespace(" MIGH\r\nAgE\tBMB\xC2\xA0Mx \n"), "MIGHAgEBMBMx");
    EXPECT_EQ(removeWhitespace("\xC3\xA9 t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(removeWhitespace(""), "");
}

}  // namespace
}  // namespace ferrolin
