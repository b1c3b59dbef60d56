#pragma once

#include <map>
#include <optional>
#include <string>

namespace ferrolin {

// One territory row of a strategy template.
struct StrategyTemplateTerritory {
    std::string iso3Code{};
    std::string countryName{};

    bool operator==(const StrategyTemplateTerritory&) const = default;
};

// Why a strategy template file was refused; `row` (the header being 1) for a row that is not
// valid text, has too many columns or too long a name.
struct StrategyTemplateRefusal {
    enum class Reason {
        tooLarge,
        tooManyRows,
        empty,
        invalidRow,
        missingColumns,
        noValidRows,
        tooManyColumns,
        nameTooLong,
    };
    Reason reason = Reason::empty;
    int row = 0;

    bool operator==(const StrategyTemplateRefusal&) const = default;
};

// What reading a strategy template gave.
struct StrategyTemplateImportResult {
    std::optional<std::string> strategyName{};  // the first one found
    std::map<std::string, double> factors{};    // by upper-case ISO3 code
    int importedRows = 0;  // rows read into a factor; a later row of a territory replaces an earlier one
    int skippedRows = 0;

    // The factors kept: one per territory, however many rows named it.
    [[nodiscard]] int importedFactors() const { return static_cast<int>(factors.size()); }

    bool operator==(const StrategyTemplateImportResult&) const = default;
};

}  // namespace ferrolin
