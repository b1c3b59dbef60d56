/*
 * Checks HTML entity decoding and the cleanup of app names taken from store page titles.
 * decodeHtmlEntities replaces named and numeric references and leaves any it cannot read as
 * written. normalizeGooglePlayAppName decodes, trims and removes a trailing store suffix without
 * regard to case. The last test feeds very long runs of digits and blanks to the decoder and to
 * removeGooglePlayTitleSuffix.
 */
#include "logic/google_play_app_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(GooglePlayAppName, DecodesEntities)
{
    struct Case {
        std::string text;
        std::string decoded;
    };
    // An escaped ampersand before an entity name ends as that entity's character. References stay
    // as written when they lack a semicolon or digits, use an upper-case X or non-decimal digits
    // after a plain #, or name zero, a surrogate or a value beyond the Unicode range. A run of
    // nine hex digits also stays, even with leading zeros.
    for (const Case& c : std::vector<Case>{
             {"Tom &amp; Jerry", "Tom & Jerry"},
             {"&quot;Quoted&quot; &#39;single&#39;", "\"Quoted\" 'single'"},
             {"&lt;b&gt;", "<b>"},
             {"&amp;lt;", "<"},
             {"&#x41;&#65;", "AA"},
             {"&#4A;", "&#4A;"},
             {"&#X41;", "&#X41;"},
             {"caf&#xe9; &#8212;", "café —"},
             {"&#x110000; &#xD800;", "&#x110000; &#xD800;"},
             {"a&#0;b&#x0;", "a&#0;b&#x0;"},
             {"&#99999999999999999999999;&#x000000041;", "&#99999999999999999999999;&#x000000041;"},
             {"&#;&amp", "&#;&amp"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeHtmlEntities(c.text), c.decoded);
    }
}

TEST(GooglePlayAppName, NormalisesCatalogueNames)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    // The suffix goes only after a dash or a decoded em dash, and only if text is left before it.
    // A name that would end up empty, like one of blanks only, comes back untouched.
    for (const Case& c : std::vector<Case>{
             {"Foo &amp; Bar - Apps on Google Play", "Foo & Bar"},
             {"- Apps on Google Play", "- Apps on Google Play"},
             {"  Foo &#x2014; Apps ON google play ", "Foo"},
             {"Apps on Google Play Helper", "Apps on Google Play Helper"},
             {"&amp;lt;", "<"},
             {"   ", "   "},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeGooglePlayAppName(c.name), c.shown);
    }
}

// Store pages are outside text: a long run of digits or blanks once overflowed the stack.
TEST(GooglePlayAppNameFault, LongRunsAreReadWithoutRunningOutOfStack)
{
    const std::string digits(100'000, '7');
    const std::string blanks(1'000'000, ' ');
    struct Case {
        std::string name;
        std::string text;
        std::string decoded;
    };
    // Each long run stays as written, yet the short reference right after it still decodes, so
    // reading resumes where the run ends.
    const std::vector<Case> cases{
        {"100,000 decimal digits", "a&#" + digits + ";b&#65;", "a&#" + digits + ";bA"},
        {"100,000 hexadecimal digits", "&#x" + digits + ";&#x42;", "&#x" + digits + ";B"},
        {"digits without a semicolon", "&#" + digits + "&#67;", "&#" + digits + "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeHtmlEntities(c.text), c.decoded);
    }
    // Blanks around the dash and after the suffix are skipped. Without a dash the suffix is kept,
    // so the second call returns its input unchanged.
    EXPECT_EQ(removeGooglePlayTitleSuffix("Foo" + blanks + "-" + blanks + "Apps on Google Play" + blanks), "Foo");
    EXPECT_EQ(removeGooglePlayTitleSuffix("Foo" + blanks + "Apps on Google Play"),
              "Foo" + blanks + "Apps on Google Play");
}

}  // namespace
}  // namespace ferrolin
