#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/enum_table.h"

// Why one territory got its price. Built on demand for one computed row and shown in the
// explanation sheet; never stored or sent, so it has no JSON form.

namespace ferrolin {

// complete: no notes; partial: notes, but a price point was chosen; limited: notes and no point.
enum class DataCompleteness { complete, partial, limited };
inline constexpr EnumTable<DataCompleteness, 3> kDataCompletenessNames{{
    {DataCompleteness::complete, "complete"},
    {DataCompleteness::partial, "partial"},
    {DataCompleteness::limited, "limited"},
}};
[[nodiscard]] std::string_view name(DataCompleteness value);
[[nodiscard]] DataCompleteness dataCompletenessFromName(std::string_view text);
[[nodiscard]] std::string describe(DataCompleteness value);

// One remark about missing or unusual data: "missing_raw_index_factor" and "missing_index_year"
// carry no arguments, "source_status" carries {"code": the row's message}.
struct PricingExplanationNote {
    std::string code{};
    std::map<std::string, std::string> args{};

    bool operator==(const PricingExplanationNote&) const = default;
};

// "Base" amounts are in the base currency, the others in the territory's currency.
struct PricingExplanation {
    std::string indexKey{};  // the strategy key ("ppp", "bigmac", "custom:<id>", …)
    std::string baseCountryCode{};
    std::string baseCurrencyCode{};
    double basePrice = 0.0;
    std::optional<double> rawFactor{};  // before smoothing
    double smoothingExponent = 1.0;
    double smoothedFactor = 1.0;
    double targetRawPrice = 0.0;
    std::optional<std::string> selectedPricePointId{};
    std::optional<double> selectedPrice{};
    std::optional<double> nearestTierDistance{};  // |selected price − raw target|
    std::optional<double> preferredEnding{};
    bool preferredEndingApplied = false;
    bool minimumPriceApplied = false;
    double minimumAllowedPrice = 0.0;  // 0: none
    bool manualOverrideApplied = false;
    std::optional<std::string> customStrategyId{};
    std::optional<int> dataYear{};
    DataCompleteness dataCompleteness = DataCompleteness::complete;
    std::vector<PricingExplanationNote> notes{};  // in the order the builder adds them

    bool operator==(const PricingExplanation&) const = default;
};

[[nodiscard]] std::string describe(const PricingExplanationNote& value);
[[nodiscard]] std::string describe(const PricingExplanation& value);

}  // namespace ferrolin
