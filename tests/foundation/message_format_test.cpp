#include "foundation/message_format.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"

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

}  // namespace
}  // namespace ferrolin
