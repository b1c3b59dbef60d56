#include "models/stored_user_text.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(StoredUserText, KeysAndArgumentsComeBackAsStored)
{
    for (const UserText& text : {UserText{.key = "ppp_global", .args = {}},
                                 UserText{.key = "pricing.failed", .args = {{"count", "2"}, {"error", "rate_limited"}}},
                                 UserText{.key = "a.b", .args = {{"name", "Quote \" and \\ and {braces} ü"}}}}) {
        SCOPED_TRACE(text.key);
        const std::string stored = storedUserText(text);
        EXPECT_EQ(userTextFromStored(stored), text);
    }
    EXPECT_EQ(storedUserText({.key = "k", .args = {{"count", "2"}}}), R"({"key":"k","args":{"count":"2"}})");
}

// What older entries and users wrote stays their own words, whatever it looks like.
TEST(StoredUserText, PlainWordsNamesAndOtherJsonAreNoStoredText)
{
    for (const std::string stored : {
             "",
             "PPP Global",
             "価格を手動で更新しました",
             "{Southern markets}",
             "{\"key\":",
             R"({"name":"x"})",
             R"({"key":""})",
             R"({"key":3})",
             R"({"key":"k","args":{"count":2}})",
             R"({"key":"k","args":["2"]})",
             R"({"key":"k","note":"x"})",
             R"({"key":"k","args":{},"extra":1})",
             R"(["key"])",
         }) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(userTextFromStored(stored), std::nullopt);
    }
}

// A typed name reads back as typed and never as a stored text, whatever it looks like; one that
// could not be taken for one is stored exactly as typed, as names always were.
TEST(StoredUserText, TypedNamesReadBackAsTypedAndNeverAsAKey)
{
    struct Case {
        std::string typed;
        bool keptAsTyped;
    };
    const std::vector<Case> cases{
        {"", true},
        {"Southern markets", true},
        {"{Southern markets}", true},
        {R"({"name":"x"})", true},
        {R"({"key":"app.start_failed_disk_full"})", false},
        {R"({"key":"ppp_global"})", false},
        {R"( {"key":"k","args":{"count":"2"}})", true},
        {R"({"key":"k","args":{"count":"2"}})", false},
        {R"({"typed":"PPP Global"})", false},
        {R"({"typed":"{\"key\":\"k\"}"})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string stored = storedTypedText(c.typed);
        EXPECT_EQ(stored == c.typed, c.keptAsTyped);
        EXPECT_EQ(userTextFromStored(stored), std::nullopt);
        EXPECT_EQ(typedTextFromStored(stored).value_or(stored), c.typed);
    }
    EXPECT_EQ(typedTextFromStored(storedUserText({.key = "typed", .args = {}})), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
