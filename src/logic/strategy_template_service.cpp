#include "logic/strategy_template_service.h"

#include <algorithm>
#include <optional>

#include "foundation/bidi_text.h"
#include "foundation/csv.h"
#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/store_price_range.h"
#include "models/text_limits.h"

namespace ferrolin {

std::string formatFactor(double factor)
{
    const std::string fixed = fixedNumberText(factor, 4);
    const std::optional<double> rounded = parseDouble(fixed);
    // Non-finite factors keep their fixed text ("NaN"), which reads back as skipped.
    return rounded ? numberText(*rounded) : fixed;
}

namespace {

struct NumberedLine {
    std::size_t number;  // counting every line, the header being 1
    std::string text;
};

// The lines that are not blank; a line that is not valid text is refused with its number.
std::vector<NumberedLine> nonBlankLines(std::string_view text)
{
    std::vector<NumberedLine> lines;
    std::size_t number = 0;
    for (std::string line : split(text, "\n")) {
        ++number;
        if (!isValidCellText(line)) {
            throw StrategyTemplateError(
                {.reason = StrategyTemplateRefusal::Reason::invalidRow, .row = static_cast<int>(number)},
                "Row " + std::to_string(number)
                    + " of the template file has a NUL character or text that is not valid "
                      "UTF-8.");
        }
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (!isBlank(line)) {
            lines.push_back({number, std::move(line)});
        }
    }
    return lines;
}

// Every line after the first counts, blank or not; a final line break ends the last line.
std::size_t rowsAfterHeader(std::string_view text)
{
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    const std::size_t lines = breaks + (text.empty() || text.ends_with('\n') ? 0 : 1);
    return lines == 0 ? 0 : lines - 1;
}

// The cells of a line; a line of more cells than any template has is refused with its number
// before its cells are held.
CsvRecord cellsOf(const NumberedLine& line)
{
    try {
        return splitCsvLine(line.text, StrategyTemplateService::kMaxColumns);
    } catch (const CsvFieldLimitError&) {
        throw StrategyTemplateError(
            {.reason = StrategyTemplateRefusal::Reason::tooManyColumns, .row = static_cast<int>(line.number)},
            "Row " + std::to_string(line.number) + " of the template file has more than "
                + std::to_string(StrategyTemplateService::kMaxColumns) + " columns.");
    }
}

class StrategyTemplateLine {
public:
    StrategyTemplateLine(CsvRecord cells, const std::map<std::string, std::size_t>& columns)
        : cells_(std::move(cells))
        , columns_(columns)
    { }

    // None when the column is missing, the line is shorter or the cell is blank.
    [[nodiscard]] std::optional<std::string> cell(const std::string& column) const
    {
        const auto position = columns_.find(column);
        if (position == columns_.end() || position->second >= cells_.size()) {
            return std::nullopt;
        }
        // A name's bidi controls would turn what is shown beside it; a spreadsheet adds none.
        std::string value = trim(restoreFormula(trim(withoutBidiControls(cells_[position->second]))));
        return value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
    }

private:
    CsvRecord cells_;
    const std::map<std::string, std::size_t>& columns_;
};

}  // namespace

std::string StrategyTemplateService::buildCsv(const std::map<std::string, double>& factors,
                                              std::string_view strategyName,
                                              const std::vector<StrategyTemplateTerritory>& territories) const
{
    std::string text = csvLine({"strategy_name", "iso3", "country_name", "factor"});
    const std::string name = neutralizeFormula(trim(strategyName));
    for (const StrategyTemplateTerritory& territory : territories) {
        const auto factor = factors.find(territory.iso3Code);
        text += csvLine({name, neutralizeFormula(territory.iso3Code), neutralizeFormula(territory.countryName),
                         factor == factors.end() ? "" : formatFactor(factor->second)});
    }
    return text;
}

void StrategyTemplateService::checkFileSize(std::uint64_t bytes) const
{
    if (bytes > kMaxFileBytes) {
        throw StrategyTemplateError({.reason = StrategyTemplateRefusal::Reason::tooLarge},
                                    "Template file is larger than 20 MB.");
    }
}

StrategyTemplateImportResult StrategyTemplateService::parseCsv(std::string_view text,
                                                               const std::set<std::string>& knownIso3Codes) const
{
    checkFileSize(text.size());
    if (rowsAfterHeader(text) > kMaxRows) {
        throw StrategyTemplateError({.reason = StrategyTemplateRefusal::Reason::tooManyRows},
                                    "Template file has more than 50,000 rows.");
    }
    const std::vector<NumberedLine> lines = nonBlankLines(text);
    if (lines.empty()) {
        throw StrategyTemplateError({.reason = StrategyTemplateRefusal::Reason::empty}, "Template file is empty.");
    }
    std::map<std::string, std::size_t> columns;
    const CsvRecord header = cellsOf(lines.front());
    for (std::size_t i = 0; i < header.size(); ++i) {
        columns[toLowerAscii(trim(header[i]))] = i;  // a later duplicate wins
    }
    if (!columns.contains("iso3") || !columns.contains("factor")) {
        throw StrategyTemplateError(
            {.reason = StrategyTemplateRefusal::Reason::missingColumns},
            "Invalid template format. Expected columns: strategy_name, iso3, country_name, factor.");
    }
    StrategyTemplateImportResult result;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const StrategyTemplateLine line(cellsOf(lines[i]), columns);
        if (!result.strategyName) {
            result.strategyName = line.cell("strategy_name");
            if (result.strategyName && !fitsLength(*result.strategyName, kMaxLabelLength)) {
                throw StrategyTemplateError(
                    {.reason = StrategyTemplateRefusal::Reason::nameTooLong, .row = static_cast<int>(lines[i].number)},
                    "Row " + std::to_string(lines[i].number) + " of the template file has a strategy name longer than "
                        + std::to_string(kMaxLabelLength) + " characters.");
            }
        }
        const std::optional<std::string> code = line.cell("iso3");
        const std::optional<std::string> factorCell = line.cell("factor");
        const std::string iso3 = code ? toUpperAscii(*code) : std::string();
        if (code && knownIso3Codes.contains(iso3)) {
            if (!factorCell) {
                continue;
            }
            // A factor of 0 or less, or above the bound, is skipped as one that does not read: no
            // store takes the prices it would give.
            if (const std::optional<double> factor = parseDouble(*factorCell);
                factor && *factor > 0.0 && *factor <= kHighestStrategyFactor) {
                result.factors[iso3] = *factor;
                ++result.importedRows;
                continue;
            }
        }
        ++result.skippedRows;
    }
    if (result.factors.empty()) {
        throw StrategyTemplateError({.reason = StrategyTemplateRefusal::Reason::noValidRows},
                                    "No valid factor rows found in the template file.");
    }
    return result;
}

}  // namespace ferrolin
