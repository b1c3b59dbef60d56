#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "models/strategy_template.h"

namespace ferrolin {

// A factor as the template and the editor write it: rounded to four decimals, in its shortest
// form (1 → "1.0", 0.123456 → "0.1235", 0.00004 → "0.0").
[[nodiscard]] std::string formatFactor(double factor);

// The reader's refusal of a file: the message in English for logs, the refusal for the screen to
// say in the user's language.
class StrategyTemplateError : public FormatError {
public:
    StrategyTemplateError(StrategyTemplateRefusal refusal, std::string message)
        : FormatError(std::move(message))
        , refusal_(refusal)
    { }

    [[nodiscard]] const StrategyTemplateRefusal& refusal() const { return refusal_; }

private:
    StrategyTemplateRefusal refusal_;
};

// The factor table of one custom strategy as CSV: a header "strategy_name,iso3,country_name,factor"
// and one line per territory. Stateless; every instance behaves the same.
class StrategyTemplateService {
public:
    // Bounds far above the world's territories, so that a wrong or hostile file is refused rather
    // than read into memory: its size in bytes and its lines after the header (blank ones too).
    static constexpr std::uint64_t kMaxFileBytes = 20ULL * 1024 * 1024;
    static constexpr std::size_t kMaxRows = 50'000;
    // The template has four columns; a spreadsheet may add empty ones, never this many.
    static constexpr std::size_t kMaxColumns = 100;

    // Refuses a file before it is read, from the size its picker reports: StrategyTemplateError
    // tooLarge ("Template file is larger than 20 MB.") above kMaxFileBytes.
    void checkFileSize(std::uint64_t bytes) const;

    // One line per territory in the given order, with the trimmed strategy name and the
    // territory's factor rounded to four decimals in its shortest form ("1.0", "0.85"), or an
    // empty factor when the map has none for the code.
    [[nodiscard]] std::string buildCsv(const std::map<std::string, double>& factors, std::string_view strategyName,
                                       const std::vector<StrategyTemplateTerritory>& territories) const;

    // The factors of the lines whose upper-cased ISO3 code is in `knownIso3Codes` and whose
    // factor reads as a decimal number with a point, above 0 and at most kHighestStrategyFactor
    // (store_price_range.h); a line without a factor is ignored, every other line is skipped. Columns are found by their trimmed, lower-cased names; a cell cannot
    // span lines. Throws StrategyTemplateError with the refusal and in English: checkFileSize()'s error, "Template file has more than 50,000
    // rows.", "Template file is empty.", "Row <n> of the template file has a NUL character or
    // text that is not valid UTF-8.", "Row <n> of the template file has more than 100 columns.",
    // "Row <n> of the template file has a strategy name longer than 100 characters." (for the
    // name it would take; n counting every line, the header being 1),
    // "Invalid template format. Expected columns: strategy_name, iso3, country_name, factor." or
    // "No valid factor rows found in the template file.".
    [[nodiscard]] StrategyTemplateImportResult parseCsv(std::string_view text,
                                                        const std::set<std::string>& knownIso3Codes) const;
};

}  // namespace ferrolin
