/*
 * Tests the string keys that select a strategy. A custom key is "custom:" followed by an id.
 * Exactly four other keys name built-in indices.
 */
#include "logic/strategy_selection_key.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(StrategySelectionKeyTest, CustomKeysRoundTripTheirIdAndOthersHaveNone)
{
    struct Case {
        std::string key;
        bool custom;
        std::optional<std::string> id;
    };
    // The prefix must match case-sensitively, and everything after it is the id. So "custom:a:b"
    // yields "a:b", and "custom:" yields an empty id rather than none.
    const Case cases[] = {
        {"custom:s9", true, "s9"},        {"custom:", true, ""},
        {"custom:a:b", true, "a:b"},      {"ppp", false, std::nullopt},
        {"nearest", false, std::nullopt}, {"Custom:s9", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(StrategySelectionKey::isCustom(c.key), c.custom);
        EXPECT_EQ(StrategySelectionKey::customIdOf(c.key), c.id);
    }
    EXPECT_EQ(StrategySelectionKey::custom("s9"), "custom:s9");
    EXPECT_EQ(StrategySelectionKey::customIdOf(StrategySelectionKey::custom("7f3c")), "7f3c");
}

TEST(StrategySelectionKeyTest, OnlyTheFourIndexKeysAreBuiltInIndices)
{
    // "nearest" is a valid key but not an index. "custom:ppp" counts as custom rather than as an
    // index. "PPP" fails because the match is case-sensitive.
    const std::pair<std::string, bool> cases[] = {
        {"ppp", true},       {"bigmac", true},      {"spotify", true}, {"netflix", true}, {"nearest", false},
        {"custom:x", false}, {"custom:ppp", false}, {"PPP", false},    {"", false},
    };
    for (const auto& [key, builtIn] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(StrategySelectionKey::isBuiltInIndex(key), builtIn);
    }
}

}  // namespace
}  // namespace ferrolin
