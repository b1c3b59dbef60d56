#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/custom_strategy.h"
#include "models/pricing_enums.h"

// The strategy choices and price endings every pricing screen offers (the editor's rules, the bulk
// workspace, the price preview), kept in one list so that they cannot drift apart.

namespace ferrolin {

// One choice of a strategy select: its key and the label shown for it.
struct StrategyOption {
    std::string key{};
    std::string label{};

    bool operator==(const StrategyOption&) const = default;
};

// A standard strategy key with the localization keys of its label: the App Store's, and Google
// Play's where its words differ (its prices have no tiers).
struct StandardStrategy {
    std::string_view key;
    std::string_view labelKey;
    std::string_view googleLabelKey;

    [[nodiscard]] constexpr std::string_view labelKeyOn(StorePlatform platform) const
    {
        return platform == StorePlatform::google ? googleLabelKey : labelKey;
    }
};

// "ppp", "bigmac", "spotify", "netflix" and "nearest", in the order the selects offer them.
inline constexpr std::array<StandardStrategy, 5> kStandardStrategies{{
    {"ppp", "ppp_global", "ppp_global"},
    {"bigmac", "bigmac_index", "bigmac_index"},
    {"spotify", "spotify_index", "spotify_index"},
    {"netflix", "netflix_index", "netflix_index"},
    {"nearest", "nearest_tier", "nearest_rank_price"},
}};

// The label of a key that names no strategy any more (a custom strategy deleted while selected).
inline constexpr std::string_view kUnavailableStrategyKey = "strategies.unavailable_strategy";

// The localization key of a standard strategy's label on the store ("bigmac" gives
// "bigmac_index"); none for any other key. Pages of no one store use the App Store's.
[[nodiscard]] std::optional<std::string_view> standardStrategyLabelKey(std::string_view strategyKey,
                                                                       StorePlatform platform = StorePlatform::apple);

// The five standard strategies with their translated labels on the store (pages of no one store
// use the App Store's), then one option per custom strategy ("custom:<id>" with its name as every
// page shows a name: isolatedValue) in the given order.
[[nodiscard]] std::vector<StrategyOption> strategyOptions(const std::vector<CustomStrategy>& customStrategies,
                                                          const MessageTranslator& translate,
                                                          StorePlatform platform = StorePlatform::apple);

// The label of a key on the store: a standard strategy's translated label, a custom strategy's
// name as shown (isolatedValue), or, when it names neither (a custom strategy deleted while selected), a text saying the
// strategy is gone.
[[nodiscard]] std::string strategyLabel(std::string_view strategyKey,
                                        const std::vector<CustomStrategy>& customStrategies,
                                        const MessageTranslator& translate,
                                        StorePlatform platform = StorePlatform::apple);

// The strategy of a key as a store write records it: a standard strategy's or a missing
// strategy's label as a stored text (see models/stored_user_text.h), drawn in the language of the
// moment it is shown; a custom strategy's name as the user typed it (see storedTypedText), which
// is never read as a key.
[[nodiscard]] std::string storedStrategyLabel(std::string_view strategyKey,
                                              const std::vector<CustomStrategy>& customStrategies,
                                              StorePlatform platform = StorePlatform::apple);

// The preferred endings in the order the selects offer them: none first, then the 12 fractional
// parts.
inline constexpr std::array<std::optional<double>, 13> kPriceEndings{
    std::nullopt, 0.00, 0.99, 0.49, 0.09, 0.19, 0.29, 0.39, 0.59, 0.69, 0.79, 0.89, 0.95,
};

// The index in kPriceEndings that an ending select shows: the matching row, else 0 (no
// preference) for an ending the table does not hold.
[[nodiscard]] std::size_t endingOptionIndex(std::optional<double> ending);

// An ending with exactly two decimals, rounded half away from zero (0.985 → "0.99"); NaN and
// infinities have no such text and give "".
[[nodiscard]] std::string endingText(double ending);

// The label of an ending: its two-decimal text in the format locale's way without the leading zero
// (0.99 → en-US ".99", de-DE ",99"). An ending of 1 or more keeps its whole text.
[[nodiscard]] std::string endingLabel(double ending);

// The keys of the endings a select offers: "any" for none, else the ending's two-decimal text ("0.99").
inline constexpr std::string_view kAnyEndingKey = "any";
[[nodiscard]] std::string endingKeyFor(const std::optional<double>& ending);
// None for "any" and for a text that is not a finite number.
[[nodiscard]] std::optional<double> endingValueForKey(std::string_view key);

}  // namespace ferrolin
