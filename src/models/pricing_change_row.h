#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// ready: the row carries a price change to write; unchanged: old and new price are equal within
// 1e-6; blocked: the computed territory row failed, so the territory cannot be written.
enum class PricingChangeRowStatus { ready, unchanged, blocked };
inline constexpr EnumTable<PricingChangeRowStatus, 3> kPricingChangeRowStatusNames{{
    {PricingChangeRowStatus::ready, "ready"},
    {PricingChangeRowStatus::unchanged, "unchanged"},
    {PricingChangeRowStatus::blocked, "blocked"},
}};
[[nodiscard]] std::string_view name(PricingChangeRowStatus value);
[[nodiscard]] PricingChangeRowStatus pricingChangeRowStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(PricingChangeRowStatus value);

// One territory of a change set. Prices are in the territory's currency, major units.
struct PricingChangeRow {
    std::string iso3Code{};            // upper-case alpha-3
    std::string countryCode{};         // the computed row's code (alpha-2, or alpha-3 when unmapped)
    std::string currencyCode{};        // upper-case ISO 4217; empty when the row has none
    std::optional<double> oldPrice{};  // the current store price
    std::optional<double> newPrice{};  // the price to write
    double minimumAllowedPrice = 0.0;  // 0.0: no minimum
    std::optional<std::string> oldPricePointId{};
    std::optional<std::string> newPricePointId{};
    std::optional<double> delta{};         // newPrice − oldPrice
    std::optional<double> deltaPercent{};  // delta ÷ oldPrice × 100
    bool isManualOverride = false;
    PricingChangeRowStatus status = PricingChangeRowStatus::ready;
    std::optional<std::string> sourceMessageCode{};  // the computed row's message, unchanged

    bool operator==(const PricingChangeRow&) const = default;
};

[[nodiscard]] std::string describe(const PricingChangeRow& value);

}  // namespace ferrolin
