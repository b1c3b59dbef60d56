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

// What reading a strategy template gave.
struct StrategyTemplateImportResult {
    std::optional<std::string> strategyName{};  // the first one found
    std::map<std::string, double> factors{};    // by upper-case ISO3 code
    int importedRows = 0;
    int skippedRows = 0;

    bool operator==(const StrategyTemplateImportResult&) const = default;
};

}  // namespace ferrolin
