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

}  // namespace
}  // namespace ferrolin
