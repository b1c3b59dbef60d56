/*
 * Tests the strategy picker: each choice's coverage text and count badge, the full list of
 * choices, the line for the standard section, and the wording used for each store. Choices come
 * from the custom strategies, an optional coverage snapshot, a loading flag and a translator.
 * keyOnly returns the bare message key, so labels can be compared to keys directly. A count wins
 * over the loading flag. On Google, the same sentences talk about regions instead of territories,
 * tiers or a ladder.
 */
#include "logic/pricing_strategies/strategy_picker_choices.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "logic/strategy_coverage.h"
#include "models/custom_strategy.h"

namespace ferrolin {
namespace {

// Ignores args and returns the key as the label.
std::string keyOnly(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

// Builds the expected UserText with its count passed as decimal text under "count".
UserText countText(std::string key, int count)
{
    return UserText{std::move(key), {{"count", std::to_string(count)}}};
}

// Whenever a count exists it sets both text and badge, even while loading and even when it is 0.
// Without a count, loading shows calculating_coverage with no badge, and a failure shows neither.
TEST(StrategyPickerChoices, TextAndBadgeFollowTheCount)
{
    struct Case {
        std::optional<int> count;
        bool loading;
        StorePlatform platform;
        std::optional<UserText> text;
        std::optional<UserText> badge;
    };
    const std::vector<Case> cases{
        {1, false, StorePlatform::apple, countText("feature_ux.pricing_editor.coverage_supported", 1),
         countText("strategies.countries_count", 1)},
        {12, true, StorePlatform::apple, countText("feature_ux.pricing_editor.coverage_supported", 12),
         countText("strategies.countries_count", 12)},
        {0, false, StorePlatform::apple, countText("feature_ux.pricing_editor.coverage_supported", 0),
         countText("strategies.countries_count", 0)},
        // Google Play prices regions.
        {171, false, StorePlatform::google, countText("feature_ux.pricing_editor.coverage_supported_regions", 171),
         countText("strategies.countries_count", 171)},
        {std::nullopt, true, StorePlatform::google, UserText{"feature_ux.pricing_editor.calculating_coverage", {}},
         std::nullopt},
        // A failed count is not loading: nothing to say.
        {std::nullopt, false, StorePlatform::apple, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.value_or(-1));
        EXPECT_EQ(strategySupportedText(c.count, c.loading, c.platform), c.text);
        EXPECT_EQ(strategyCoverageBadge(c.count), c.badge);
    }
}

TEST(StrategyPickerChoices, ChoicesListStandardThenCustomAndCountOnlyKnownStrategies)
{
    StrategyCoverageSnapshot snapshot;
    snapshot.territoryCount = 3;
    snapshot.countsByKey = {{"ppp", 3}, {"bigmac", 1}};
    snapshot.ladderTerritories = {"DE", "FR", "JP"};
    // Of the factors "de" and "us", only "de" matches one of the snapshot's ladder territories, so
    // the custom choice covers 1.
    const std::vector<CustomStrategy> customs{{.id = "c1", .name = "Mine", .factors = {{"de", 1.0}, {"us", 1.0}}}};

    const auto choices = strategyPickerChoices(customs, &snapshot, false, keyOnly, StorePlatform::apple);

    std::vector<std::string> keys;
    std::ranges::transform(choices, std::back_inserter(keys), &StrategyPickerChoice::key);
    EXPECT_EQ(keys, (std::vector<std::string>{"ppp", "bigmac", "spotify", "netflix", "nearest", "custom:c1"}));
    EXPECT_EQ(choices.at(1).label, "bigmac_index");
    EXPECT_EQ(choices.at(1).badge, countText("strategies.countries_count", 1));
    EXPECT_EQ(choices.at(2).coverage, std::nullopt);  // the snapshot does not count it
    // A custom strategy goes by its name as every name is shown.
    EXPECT_EQ(choices.at(5).label, "\u2068Mine\u2069");
    EXPECT_TRUE(choices.at(5).isCustom);
    EXPECT_EQ(choices.at(5).coverage, countText("feature_ux.pricing_editor.coverage_supported", 1));

    // With no snapshot yet and loading set, the first choice still shows the calculating text.
    EXPECT_EQ(strategyPickerChoices(customs, nullptr, true, keyOnly, StorePlatform::apple).at(0).coverage,
              (UserText{"feature_ux.pricing_editor.calculating_coverage", {}}));
    EXPECT_EQ(standardSectionCoverage(nullptr, true, StorePlatform::apple),
              (UserText{"bulk_pricing.descriptions.coverage_calculating", {}}));
    EXPECT_EQ(standardSectionCoverage(nullptr, false, StorePlatform::apple), std::nullopt);
}

// The picker of a Google Play product counts regions and names no ladder, territory or tier.
TEST(StrategyPickerChoices, EachStoreCountsInItsOwnWords)
{
    // The section line counts the snapshot's territoryCount of 3. Index 4 is "nearest", the last
    // of the five standard choices.
    StrategyCoverageSnapshot snapshot;
    snapshot.territoryCount = 3;
    snapshot.countsByKey = {{"nearest", 3}};
    struct Case {
        StorePlatform platform;
        UserText section;
        std::string nearest;
        UserText bulkLine;
        StrategyPickerWords words;
    };
    const std::vector<Case> cases{
        {StorePlatform::apple,
         countText("bulk_pricing.descriptions.ladder_territories", 3),
         "nearest_tier",
         countText("feature_ux.pricing_editor.coverage_count", 3),
         {{"bulk_pricing.descriptions.coverage_counts", {}}, {"bulk_pricing.descriptions.strategy_coverage", {}}}},
        {StorePlatform::google,
         countText("bulk_pricing.descriptions.regions_total", 3),
         "nearest_rank_price",
         countText("feature_ux.pricing_editor.coverage_count_regions", 3),
         {{"bulk_pricing.descriptions.coverage_counts_google", {}},
          {"bulk_pricing.descriptions.strategy_coverage_google", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.platform)));
        EXPECT_EQ(standardSectionCoverage(&snapshot, false, c.platform), c.section);
        EXPECT_EQ(strategyPickerChoices({}, &snapshot, false, keyOnly, c.platform).at(4).label, c.nearest);
        EXPECT_EQ(strategyCoverageText(3, false, c.platform), c.bulkLine);
        EXPECT_EQ(strategyPickerWords(c.platform), c.words);
    }
}

}  // namespace
}  // namespace ferrolin
