/*
 * Tests how pricing strategies and price endings are turned into choices, labels, stored labels
 * and string keys. The kKeys translator returns each message key wrapped in angle brackets, so an
 * expected label shows which key was picked. Custom strategy names skip translation: they are
 * shown with their own bidi controls removed and wrapped in U+2068 and U+2069 isolates. What gets
 * stored keeps the name exactly as it was typed.
 */
#include "logic/pricing_strategies/pricing_strategy_options.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/stored_user_text.h"

namespace ferrolin {
namespace {

// Ignores args on purpose, so a label equals its message key and a wrong key shows up directly.
std::string keyText(const std::string& key, const std::map<std::string, std::string>&)
{
    return "<" + key + ">";
}

const MessageTranslator kKeys = keyText;

// The five standard keys come in a fixed order, followed by the custom strategies in the order
// given. Here that is "b" before "a", so they are sorted neither by id nor by name. Each custom
// key is "custom:" plus the strategy's id.
TEST(PricePreviewRulesStrategyOptions, StandardKeysThenCustomStrategiesInTheirOrder)
{
    const std::vector<CustomStrategy> custom{{.id = "b", .name = "Beta"}, {.id = "a", .name = "Alpha"}};
    const std::vector<StrategyOption> expected{
        {"ppp", "<ppp_global>"},           {"bigmac", "<bigmac_index>"},  {"spotify", "<spotify_index>"},
        {"netflix", "<netflix_index>"},    {"nearest", "<nearest_tier>"}, {"custom:b", "\u2068Beta\u2069"},
        {"custom:a", "\u2068Alpha\u2069"},
    };
    EXPECT_EQ(strategyOptions(custom, kKeys), expected);
}

// A custom strategy's name is shown as every name is: its own bidi controls gone, set apart, so
// that an override it leaves open turns neither the label nor the line it stands in.
TEST(PricePreviewRulesStrategyOptions, ACustomNameIsShownWithoutItsControlsAndSetApart)
{
    // U+202E (right-to-left override) and U+2067 (right-to-left isolate) are removed, and the
    // spaces around them are kept.
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = "Pro \u202eMonthly"},
                                             {.id = "s2", .name = "Open \u2067isolate"}};
    EXPECT_EQ(strategyLabel("custom:s1", custom, kKeys), "\u2068Pro Monthly\u2069");
    EXPECT_EQ(strategyLabel("custom:s2", custom, kKeys), "\u2068Open isolate\u2069");
    const std::vector<StrategyOption> options = strategyOptions(custom, kKeys);
    // Indices 5 and 6 hold the custom strategies because the five standard options come first.
    EXPECT_EQ(options.at(5).label, "\u2068Pro Monthly\u2069");
    EXPECT_EQ(options.at(6).label, "\u2068Open isolate\u2069");
    // What a write records keeps the name as typed.
    EXPECT_EQ(storedStrategyLabel("custom:s1", custom), storedTypedText("Pro \u202eMonthly"));
}

// A key that names no strategy is never shown as it is ("custom:deleted").
TEST(PricePreviewRulesStrategyOptions, LabelOfAnUnknownKeySaysTheStrategyIsGone)
{
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = "Emerging markets"}};
    const std::string gone = "<strategies.unavailable_strategy>";
    // An empty id after "custom:" and a wrongly cased standard key both count as unknown, so they
    // get the unavailable-strategy label.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"bigmac", "<bigmac_index>"},
        {"nearest", "<nearest_tier>"},
        {"custom:s1", "\u2068Emerging markets\u2069"},
        {"custom:deleted", gone},
        {"custom:", gone},
        {"BIGMAC", gone},
    };
    for (const auto& [key, label] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(strategyLabel(key, custom, kKeys), label);
    }
}

// Google Play's prices have no tiers: its pages name the nearest-rank strategy in its own words,
// in the choices, the label and what a write records.
TEST(PricePreviewRulesStrategyOptions, EachStoreNamesTheNearestRankStrategyInItsWords)
{
    const std::vector<CustomStrategy> custom{{.id = "s1", .name = "Emerging markets"}};
    struct Case {
        StorePlatform platform;
        std::string key;
        std::string label;
    };
    // Only the "nearest" key changes its wording between stores. The other standard keys and the
    // custom names read the same on Google.
    for (const Case& c :
         {Case{StorePlatform::apple, "nearest", "<nearest_tier>"},
          Case{StorePlatform::google, "nearest", "<nearest_rank_price>"},
          Case{StorePlatform::google, "ppp", "<ppp_global>"}, Case{StorePlatform::google, "netflix", "<netflix_index>"},
          Case{StorePlatform::google, "custom:s1", "\u2068Emerging markets\u2069"},
          Case{StorePlatform::google, "other", "<strategies.unavailable_strategy>"}}) {
        SCOPED_TRACE(std::string(name(c.platform)) + " " + c.key);
        EXPECT_EQ(strategyLabel(c.key, custom, kKeys, c.platform), c.label);
        const std::vector<StrategyOption> options = strategyOptions(custom, kKeys, c.platform);
        const auto option = std::ranges::find(options, c.key, &StrategyOption::key);
        // "other" is not offered as a choice, so for that case only strategyLabel is checked.
        if (option != options.end()) {
            EXPECT_EQ(option->label, c.label);
        }
    }
    EXPECT_EQ(storedStrategyLabel("nearest", custom, StorePlatform::apple),
              storedUserText({.key = "nearest_tier", .args = {}}));
    EXPECT_EQ(storedStrategyLabel("nearest", custom, StorePlatform::google),
              storedUserText({.key = "nearest_rank_price", .args = {}}));
}

// Index 0 is the "none" choice, with no value. The twelve values after it follow the order the
// select shows, not numeric order.
TEST(PricePreviewRulesStrategyOptions, ThirteenEndingsNoneFirst)
{
    ASSERT_EQ(kPriceEndings.size(), 13U);
    EXPECT_FALSE(kPriceEndings.front().has_value());
    std::vector<std::string> labels;
    for (std::size_t index = 1; index < kPriceEndings.size(); ++index) {
        labels.push_back(endingLabel(*kPriceEndings[index]));
    }
    EXPECT_EQ(
        labels,
        (std::vector<std::string>{".00", ".99", ".49", ".09", ".19", ".29", ".39", ".59", ".69", ".79", ".89", ".95"}));
}

TEST(PricePreviewRulesStrategyOptions, EndingTextRoundsHalfAwayFromZero)
{
    struct Case {
        double ending;
        const char* text;
        const char* label;
    };
    for (const Case& c :
         {Case{0.99, "0.99", ".99"}, Case{0.0, "0.00", ".00"}, Case{0.985, "0.99", ".99"}, Case{0.125, "0.13", ".13"},
          Case{0.994, "0.99", ".99"}, Case{0.995, "1.00", "1.00"}, Case{1.5, "1.50", "1.50"},
          Case{-0.125, "-0.13", "-0.13"}, Case{std::numeric_limits<double>::quiet_NaN(), "", ""},
          Case{std::numeric_limits<double>::infinity(), "", ""}}) {
        SCOPED_TRACE(c.ending);
        EXPECT_EQ(endingText(c.ending), c.text);
        EXPECT_EQ(endingLabel(c.ending), c.label);
    }
}

// The index is the value's row in kPriceEndings. nullopt maps to 0, and so does a value the list
// does not offer.
TEST(PricePreviewRulesStrategyOptions, EndingSelectShowsTheRowOfTheEnding)
{
    EXPECT_EQ(endingOptionIndex(0.5), 0U) << "an ending the select does not offer shows its first row";
    EXPECT_EQ(endingOptionIndex(0.0), 1U);
    EXPECT_EQ(endingOptionIndex(0.99), 2U);
    EXPECT_EQ(endingOptionIndex(std::nullopt), 0U);
}

// nullopt and "any" map to each other, and values use two-decimal text. A key that does not parse
// to a finite ending, such as "nan" or "junk", gives nullopt.
TEST(PricePreviewRulesEndings, KeysAndValuesBothWays)
{
    EXPECT_EQ(endingKeyFor(std::nullopt), "any");
    EXPECT_EQ(endingKeyFor(0.99), "0.99");
    EXPECT_EQ(endingKeyFor(0.0), "0.00");
    EXPECT_EQ(endingValueForKey("any"), std::nullopt);
    EXPECT_EQ(endingValueForKey("0.99"), 0.99);
    EXPECT_EQ(endingValueForKey("0.00"), 0.0);
    EXPECT_EQ(endingValueForKey("nan"), std::nullopt);
    EXPECT_EQ(endingValueForKey("junk"), std::nullopt);
}

// Only the exact lower-case standard keys map to a message key. Custom, wrongly cased and empty
// keys give nullopt.
TEST(PricePreviewRulesStrategyOptions, StandardLabelKeysOnlyForStandardKeys)
{
    EXPECT_EQ(standardStrategyLabelKey("ppp"), "ppp_global");
    EXPECT_EQ(standardStrategyLabelKey("bigmac"), "bigmac_index");
    EXPECT_EQ(standardStrategyLabelKey("nearest"), "nearest_tier");
    EXPECT_EQ(standardStrategyLabelKey("custom:7"), std::nullopt);
    EXPECT_EQ(standardStrategyLabelKey("BIGMAC"), std::nullopt) << "keys are exact";
    EXPECT_EQ(standardStrategyLabelKey(""), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
