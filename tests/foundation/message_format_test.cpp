#include "foundation/message_format.h"

#include <gtest/gtest.h>

#include "foundation/bidi_text.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"

namespace ferrolin {
namespace {

TEST(LocalizationMessageFormat, OnlyTypedArgumentsNeedIcu)
{
    struct Case {
        const char* text;
        bool typed;
    };
    for (const Case& c : {Case{"Save", false}, Case{"{count} apps", false}, Case{"Save {count} {not a name} {}", false},
                          Case{"Hello, {name}", false}, Case{"{count, plural, other {# apps}}", true},
                          Case{"{ kind ,select, app {App} other {Item}}", true}, Case{"{a}, {b}", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hasTypedArgument(c.text), c.typed);
    }
}

TEST(LocalizationMessageFormat, ReadsTheArgumentsAndFormsAtEveryDepth)
{
    const MessageShape shape = readMessage("{total, plural, one {{healthy} of # account} other "
                                           "{{kind, select, app {{healthy} of # apps} other {{n, selectordinal, "
                                           "one {#st} =2 {2nd} other {#th}}}}}}");
    EXPECT_EQ(shape.arguments, (std::set<std::string>{"healthy", "kind", "n", "total"}));
    EXPECT_EQ(shape.plurals,
              (std::vector<MessagePlural>{
                  {.argument = "total", .ordinal = false, .selectors = {"one", "other"}},
                  {.argument = "n", .ordinal = true, .selectors = {"one", "=2", "other"}},
              }));
    EXPECT_THROW((void)readMessage("{count, plural, one {# app}}"), FormatError);
    EXPECT_THROW((void)readMessage("{count, plural, one {# app} other {# apps}"), FormatError);
}

TEST(LocalizationMessageFormat, KnowsTheFormsEachLanguageNeeds)
{
    EXPECT_EQ(pluralCategories("en-US"), (std::set<std::string>{"one", "other"}));
    EXPECT_EQ(pluralCategories("pl-PL"), (std::set<std::string>{"one", "few", "many", "other"}));
    EXPECT_EQ(pluralCategories("ja-JP"), (std::set<std::string>{"other"}));
    EXPECT_EQ(pluralCategories("en-US", true), (std::set<std::string>{"one", "two", "few", "other"}));
}

TEST(LocalizationMessageFormat, FormatsUnderTheLocalesRules)
{
    const std::string apps
        = "{count, plural, one {# aplikacja} few {# aplikacje} many {# aplikacji} other {# aplikacji}}";
    EXPECT_EQ(formatMessage("pl-PL", apps, {{"count", "22"}}), "22 aplikacje");
    EXPECT_EQ(formatMessage("pl-PL", apps, {{"count", "1.5"}}), "1,5 aplikacji");
    EXPECT_EQ(formatMessage("en-US", "{n, selectordinal, one {#st} two {#nd} few {#rd} other {#th}} of {what}",
                            {{"n", "23"}, {"what", "May"}}),
              "23rd of May");
    EXPECT_EQ(formatMessage("en-US", "{count, plural, one {# app} other {# apps}} in {store}", {{"count", "1"}}),
              "1 app in {store}");
    EXPECT_THROW((void)formatMessage("en-US", apps, {{"count", "many"}}), FormatError);
}

TEST(LocalizationMessageFormat, WritesCountsInWesternDigitsInEveryLocale)
{
    // Arabic's own default is Arabic-Indic digits; the application writes one digit system.
    const std::string products
        = "{count, plural, zero {\u0644\u0627 \u0634\u064a\u0621} one {\u0648\u0627\u062d\u062f} "
          "two {\u0627\u062b\u0646\u0627\u0646} few {# \u0645\u0646\u062a\u062c\u0627\u062a} "
          "many {# \u0645\u0646\u062a\u062c\u064b\u0627} other {# \u0645\u0646\u062a\u062c}}";
    EXPECT_EQ(formatMessage("ar-SA", products, {{"count", "1200"}}), "1,200 \u0645\u0646\u062a\u062c");
    EXPECT_EQ(formatMessage("ar-SA", "{n, number} / {m}", {{"n", "12"}, {"m", "3"}}), "12 / 3");
    EXPECT_EQ(
        formatMessage("th-TH", "{count, plural, other {# \u0e23\u0e32\u0e22\u0e01\u0e32\u0e23}}", {{"count", "5"}}),
        "5 \u0e23\u0e32\u0e22\u0e01\u0e32\u0e23");
}

// Names listed in a sentence are joined as the language joins them; in a right-to-left language
// each name keeps its own direction.
TEST(LocalizationMessageFormat, ListsNamesAsTheLanguageJoinsThem)
{
    const std::vector<std::string> three{"France", "Japan", "Brazil"};
    const std::string fsi = "\u2068";
    const std::string pdi = "\u2069";
    struct Case {
        const char* locale;
        std::vector<std::string> items;
        std::string joined;
    };
    const Case cases[] = {
        {"en-US", three, "France, Japan, and Brazil"},
        {"en-GB", three, "France, Japan and Brazil"},
        {"en-US", {"France", "Japan"}, "France and Japan"},
        {"en-US", {"France"}, "France"},
        {"en-US", {}, ""},
        {"de-DE", three, "France, Japan und Brazil"},
        {"ja-JP",
         {"\u30d5\u30e9\u30f3\u30b9", "\u65e5\u672c", "\u30d6\u30e9\u30b8\u30eb"},
         "\u30d5\u30e9\u30f3\u30b9\u3001\u65e5\u672c\u3001\u30d6\u30e9\u30b8\u30eb"},
        {"ar-SA", {"Pro", "100 Coach Tokens"}, fsi + "Pro" + pdi + " \u0648" + fsi + "100 Coach Tokens" + pdi},
        {"he-IL", {"A", "B"}, fsi + "A" + pdi + " \u05d5-" + fsi + "B" + pdi},
        // Names in the sentence's own script need no isolate.
        {"ar-SA",
         {"\u0641\u0631\u0646\u0633\u0627", "\u0627\u0644\u064a\u0627\u0628\u0627\u0646"},
         "\u0641\u0631\u0646\u0633\u0627 \u0648\u0627\u0644\u064a\u0627\u0628\u0627\u0646"},
        {"not a locale", {"A", "B"}, "A and B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(formatList(c.items, c.locale), c.joined);
    }
    // The first names of a longer list, before a text that says how many more: joined as the
    // middle of a list, with no "and" of its own.
    EXPECT_EQ(formatListStart(three, "en-US"), "France, Japan, Brazil");
    EXPECT_EQ(formatListStart({"A", "B"}, "ja-JP"), "A\u3001B");
    EXPECT_EQ(formatListStart({"A", "B"}, "ar-SA"), fsi + "A" + pdi + " \u0648" + fsi + "B" + pdi);
    EXPECT_EQ(formatListStart({}, "en-US"), "");
    // A name put beside other words outside the translations: set apart in either direction.
    const std::string previous = formatLocale();
    setFormatLocale("ar-SA");
    EXPECT_EQ(isolatedValue("100 Coach Tokens"), fsi + "100 Coach Tokens" + pdi);
    setFormatLocale("de-DE");
    EXPECT_EQ(isolatedValue("100 Coach Tokens"), fsi + "100 Coach Tokens" + pdi);
    setFormatLocale(previous);
    EXPECT_TRUE(isRightToLeftLocale("ar-SA"));
    EXPECT_TRUE(isRightToLeftLocale("he-IL"));
    EXPECT_FALSE(isRightToLeftLocale("ja-JP"));
}

}  // namespace
}  // namespace ferrolin
