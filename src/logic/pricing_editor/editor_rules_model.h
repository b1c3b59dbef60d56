#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "models/custom_strategy.h"
#include "models/ladder_values.h"
#include "models/user_text.h"

// The editor's rules card and base-price section without widgets: the minimum and ending choices, the summary chips, what a strategy choice does to
// nearest-rank matching, the start-date picker's bounds and the base price's texts.

namespace ferrolin {

struct StrategyCoverageSnapshot;

// A value the rules show: a text to translate, an amount the widget formats in the base currency,
// or a plain label (an ending such as ".99"). Exactly one is set.
struct RulesValue {
    std::optional<UserText> text{};
    std::optional<double> amount{};
    std::optional<std::string> plain{};

    bool operator==(const RulesValue&) const = default;
};

// What choosing a strategy does to nearest-rank matching: on for "nearest", off for a built-in
// index, unchanged (none) for a custom strategy or anything else.
[[nodiscard]] std::optional<bool> nearestRankAfterChoice(std::string_view strategyKey);

// One choice of a select: the value it sets and how it reads.
template <typename T>
struct RulesOption {
    T value{};
    RulesValue shown{};

    bool operator==(const RulesOption&) const = default;
};

// The minimum's choices: no minimum (0), then every price of the base ladder in its order.
[[nodiscard]] std::vector<RulesOption<double>> minimumPriceOptions(const std::vector<ApplePricePoint>& baseLadder);
// How a minimum reads: the amount above 0, else no minimum. A minimum that is not a ladder price
// still reads as its amount.
[[nodiscard]] RulesValue minimumPriceValue(double minimumPrice);

// The 13 endings (none first) with their labels; endingOptionIndex finds an ending among them.
[[nodiscard]] std::vector<RulesOption<std::optional<double>>> endingOptions();
// How an ending reads: ".99" for 0.99, "none" without one.
[[nodiscard]] RulesValue endingValue(std::optional<double> ending);

// The three chips over the rules: strategy, minimum and ending.
struct RulesChips {
    std::string strategyLabel{};
    RulesValue minimum{};
    RulesValue ending{};

    bool operator==(const RulesChips&) const = default;
};

[[nodiscard]] RulesChips rulesChips(std::string strategyLabel, double minimumPrice,
                                    std::optional<double> preferredEnding);

// The start-date picker: calendar days in local time (midnight), the first being the next US
// Pacific day, the first day App Store Connect accepts (minimumFutureStartDateForBase), in every zone.
struct StartDateBounds {
    DateTime first{};
    DateTime last{};     // 1 January two years after the first day's year
    DateTime initial{};  // the current start date's day, or the first day when it lies before it

    bool operator==(const StartDateBounds&) const = default;
};

[[nodiscard]] StartDateBounds startDateBounds(const DateTime& now, const DateTime& currentStartDate);

// The start instant stored for a picked local calendar day (clamped into the bounds): the day's
// local midnight, or the start of the next UTC day when that is later and still within the picked
// day, so that the day is not taken for too early by a rule counting UTC days, while its local
// calendar day, which the writers send, stays the one picked.
[[nodiscard]] DateTime storedStartDate(int year, int month, int day, const DateTime& now);

// The start date a new editor proposes: the first day the picker offers, stored as above.
[[nodiscard]] DateTime defaultStartDate(const DateTime& now);

// The base-price section.
enum class BasePriceControl { spinner, select, nothing };

// A spinner while the base territory loads, then the select when the ladder has points.
[[nodiscard]] BasePriceControl basePriceControl(bool baseTerritoryLoading,
                                                const std::vector<ApplePricePoint>& baseLadder);
// The base territory's name in `locale` (territoryDisplayName over the ladder's English name), or
// its alpha-3 code when nothing names it.
[[nodiscard]] std::string baseTerritoryTitle(const std::optional<AppleTerritory>& territory, std::string_view baseIso3,
                                             std::string_view locale);
// The effective point's price, or "select" when no ladder point has the id.
[[nodiscard]] RulesValue basePriceValue(const std::vector<ApplePricePoint>& baseLadder,
                                        const std::optional<std::string>& effectivePointId);

// One point of the base select: its id and price, and the plain two-decimal price the search also
// matches after the formatted amount.
struct BasePriceOption {
    std::string id{};
    double price = 0.0;
    std::string plainPrice{};

    bool operator==(const BasePriceOption&) const = default;
};

[[nodiscard]] std::vector<BasePriceOption> basePriceOptions(const std::vector<ApplePricePoint>& baseLadder);

}  // namespace ferrolin
