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

}  // namespace
}  // namespace ferrolin
