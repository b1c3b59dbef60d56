/*
 * Writes and reads the bulk pricing CSV template. buildCsv writes a header from kColumns and one
 * record per product, with text cells defused against spreadsheet formulas; parseCsv does the
 * reverse under size, row and column limits. Whole-file faults throw BulkPricingTemplateError,
 * while each data record goes through TemplateRow, which looks up cells by the header's column
 * positions and yields either a draft or a row problem, so one bad row never stops the others.
 * resolvedProductId is shared with the workspace so both name products alike.
 */
#include "logic/bulk_pricing_template_service.h"

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "foundation/bidi_text.h"
#include "foundation/csv.h"
#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/store_price_range.h"

namespace ferrolin {
namespace {

using Reason = BulkPricingTemplateRefusal::Reason;

// These columns may be absent from a template's header without it being refused.
constexpr std::array<std::string_view, 3> kOptionalColumns{"purchase_option_id", "purchase_option_type",
                                                           "purchase_option_state"};
// Number cells are exempt from formula neutralizing so prices stay plain numbers in a spreadsheet.
constexpr std::array<std::string_view, 2> kNumberColumns{"current_us_price", "new_us_base_price"};

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<std::string_view, N>& names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string priceText(const std::optional<double>& price)
{
    // Two decimals for a price, an empty cell for none.
    return price ? fixedNumberText(*price, 2) : std::string();
}

std::string normalizedHeaderName(std::string_view cell)
{
    // Makes headers forgiving: " New US Base Price " trims to "New US Base Price", lower-cases to
    // "new us base price" and becomes "new_us_base_price".
    std::string name = toLowerAscii(trim(cell));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return name;
}

// Used for the header's refusal; data records report unreadableText as a row problem instead.
constexpr std::string_view kInvalidTextProblem = "has a NUL character or text that is not valid UTF-8.";

// A product name must never keep a NUL character or bytes that some decoder would replace.
bool isValidRecordText(const CsvRecord& record)
{
    return std::all_of(record.begin(), record.end(), [](const std::string& cell) { return isValidCellText(cell); });
}

std::string rowPrefix(int rowNumber)
{
    return "Row " + std::to_string(rowNumber);
}

// Reads one data record through the header's column positions.
class TemplateRow {
public:
    // Holds references only, so a TemplateRow must not outlive the record and column map it reads;
    // parseCsv uses each one within a single expression.
    TemplateRow(const CsvRecord& record, const std::map<std::string, std::size_t>& columns, int rowNumber)
        : record_(record)
        , columns_(columns)
        , rowNumber_(rowNumber)
    { }

    // Trimmed and without bidi controls, which would turn what is shown beside a name (a price);
    // empty when the column is missing or the record is shorter. An apostrophe that the writer
    // put before a formula character is dropped.
    [[nodiscard]] std::string cell(std::string_view column) const
    {
        const auto position = columns_.find(std::string(column));
        if (position == columns_.end() || position->second >= record_.size()) {
            return {};
        }
        return trim(restoreFormula(trim(withoutBidiControls(record_[position->second]))));
    }

    [[nodiscard]] bool flag(std::string_view column, bool fallback) const
    {
        // "TRUE", "Yes", "y" and "1" read as true, any other non-blank text such as "no" as false,
        // and a blank cell gives the fallback.
        const std::string text = toLowerAscii(cell(column));
        if (text.empty()) {
            return fallback;
        }
        return text == "true" || text == "1" || text == "yes" || text == "y";
    }

    [[nodiscard]] std::optional<double> price(std::string_view column) const
    {
        std::string text = cell(column);
        if (text.empty()) {
            return std::nullopt;
        }
        // Commas become dots before parsing, so "9,99" reads as 9.99 whatever the locale.
        std::replace(text.begin(), text.end(), ',', '.');
        return parseDouble(text);
    }

    [[nodiscard]] BulkPricingTemplateRowProblem problem(BulkPricingTemplateRowProblem::Kind kind,
                                                        std::string_view column = {},
                                                        std::string_view otherColumn = {}) const
    {
        return {.kind = kind,
                .rowNumber = rowNumber_,
                .column = std::string(column),
                .otherColumn = std::string(otherColumn)};
    }

    // The draft of the row, or why it cannot be read.
    [[nodiscard]] std::variant<BulkPricingTemplateDraft, BulkPricingTemplateRowProblem> draft() const
    {
        using Kind = BulkPricingTemplateRowProblem::Kind;
        // Checks run in a fixed order and the first failure is the one reported, so a row with
        // both a bad platform and missing ids reports the platform.
        if (!isValidRecordText(record_)) {
            return problem(Kind::unreadableText);
        }
        // The platform name is lower-cased before lookup, while the product type must match its
        // name exactly as buildCsv writes it.
        const auto platform = enumFromNameOrNone(kStorePlatformNames, toLowerAscii(cell("platform")));
        if (!platform) {
            return problem(Kind::invalidValue, "platform");
        }
        const auto productType = enumFromNameOrNone(kEntityTypeNames, cell("product_type"));
        if (!productType) {
            return problem(Kind::invalidValue, "product_type");
        }
        // A row whose price cell is blank is one the user left as it is (the exported template
        // lists every product, each enabled): it changes nothing and is no fault.
        const bool enabled = flag("enabled", true) && !cell("new_us_base_price").empty();
        const auto newPrice = price("new_us_base_price");
        // A non-blank price cell that does not parse, such as "abc", is reported as a missing
        // price.
        if (enabled && !newPrice) {
            return problem(Kind::missingPrice, "new_us_base_price");
        }
        // A slip of the spreadsheet (a 20-digit price) is refused here, with the bound, rather than
        // carried into a preview whose every region the store would refuse.
        if (const double highest = highestPrice(*platform, "USD"); newPrice && *newPrice > highest) {
            BulkPricingTemplateRowProblem tooHigh = problem(Kind::priceTooHigh, "new_us_base_price");
            tooHigh.highest = highest;
            return tooHigh;
        }
        // A price above 0 that rounds to nothing, or lies below the store's lowest point, is no
        // price to send (0 and less are the preview's "must be greater than zero").
        if (const double lowest = lowestUsPrice(*platform); newPrice && *newPrice > 0.0 && *newPrice < lowest) {
            BulkPricingTemplateRowProblem tooLow = problem(Kind::priceTooLow, "new_us_base_price");
            tooLow.lowest = lowest;
            return tooLow;
        }
        const std::string appId = cell("app_id");
        const std::string productId = cell("product_id");
        // Both ids are reported together under one problem whichever of them is empty.
        if (appId.empty() || productId.empty()) {
            return problem(Kind::missingIds, "app_id", "product_id");
        }
        const std::string strategy = cell("strategy");
        const std::string effectiveDateText = cell("effective_date");
        std::optional<DateTime> effectiveDate;
        if (!effectiveDateText.empty()) {
            // A date that does not read is refused rather than dropped: no date would let an
            // App Store write start at once instead of at the date the user chose.
            effectiveDate = DateTime::parse(effectiveDateText);
            if (!effectiveDate) {
                return problem(Kind::invalidValue, "effective_date");
            }
        }
        // An empty connection id is kept as empty, and a blank strategy falls back to "ppp".
        return BulkPricingTemplateDraft{
            .rowNumber = rowNumber_,
            .enabled = enabled,
            .platform = *platform,
            .connectionId = cell("connection_id"),
            .appId = appId,
            .productName = cell("product_name"),
            .productId = productId,
            .productType = *productType,
            .basePlanId = cell("base_plan_id"),
            .purchaseOptionId = cell("purchase_option_id"),
            .newUsBasePrice = newPrice,
            .strategy = strategy.empty() ? "ppp" : strategy,
            .effectiveDate = effectiveDate,
            .preserveExistingSubscribers = flag("preserve_existing_subscribers", false),
        };
    }

private:
    const CsvRecord& record_;
    const std::map<std::string, std::size_t>& columns_;
    int rowNumber_;
};

std::map<std::string, std::size_t> headerColumns(const CsvRecord& header)
{
    if (!isValidRecordText(header)) {
        // Refused as a whole file, with row 1, since no record can be read without column names.
        throw BulkPricingTemplateError({.reason = Reason::unreadableHeader, .row = 1},
                                       rowPrefix(1) + " " + std::string(kInvalidTextProblem));
    }
    std::map<std::string, std::size_t> columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        columns[normalizedHeaderName(header[i])] = i;  // a later duplicate wins
    }
    // Missing columns are gathered in kColumns order and reported together rather than one at a
    // time.
    std::vector<std::string> missing;
    for (const std::string_view column : BulkPricingTemplateService::kColumns) {
        if (!isOneOf(column, kOptionalColumns) && !columns.contains(std::string(column))) {
            missing.emplace_back(column);
        }
    }
    if (!missing.empty()) {
        std::string message = "Missing required template column(s): " + join(missing, ", ") + ".";
        throw BulkPricingTemplateError({.reason = Reason::missingColumns, .columns = std::move(missing)},
                                       std::move(message));
    }
    return columns;
}

bool isBlankRecord(const CsvRecord& record)
{
    // A record with no cells at all also counts as blank.
    return std::all_of(record.begin(), record.end(), [](const std::string& cell) { return isBlank(cell); });
}

}  // namespace

std::string BulkPricingTemplateService::buildCsv(const std::vector<BulkPricingTemplateProduct>& products) const
{
    // The header is always written, so an empty product list gives a header-only template, which
    // parseCsv refuses as having no product rows.
    std::string text = csvLine(std::vector<std::string>(kColumns.begin(), kColumns.end()));
    for (const BulkPricingTemplateProduct& product : products) {
        const PricingEntity& entity = product.entity;
        const AppCatalogEntry& entry = product.catalogEntry;
        // Values must keep the order and count of kColumns, since the loop below finds each
        // value's column by its index.
        std::vector<std::string> values{
            "true",
            std::string(name(entity.platform)),
            entry.connectionLabel.value_or(""),
            entity.connectionId.value_or(entry.connectionId.value_or("")),
            entry.metadata.displayName,
            entry.metadata.appId,
            entity.name,
            resolvedProductId(entity),
            std::string(name(entity.type)),
            entity.basePlanId.value_or(""),
            entity.purchaseOptionId.value_or(""),
            entity.purchaseOptionType.value_or(""),
            entity.purchaseOptionState.value_or(""),
            priceText(product.currentUsPrice ? std::optional<double>(product.currentUsPrice->amount) : std::nullopt),
            priceText(product.newUsBasePrice),
            product.strategyKey,
            "",
            entity.platform == StorePlatform::apple ? "false" : "",
        };
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Text cells go through neutralizeFormula; TemplateRow::cell undoes the added
            // apostrophe on reading.
            if (!isOneOf(kColumns[i], kNumberColumns)) {
                values[i] = neutralizeFormula(values[i]);
            }
        }
        text += csvLine(values);
    }
    return text;
}

void BulkPricingTemplateService::checkFileSize(std::uint64_t bytes) const
{
    if (bytes > kMaxFileBytes) {
        // The limit is reported in whole megabytes of 1024 × 1024 bytes, rounded down by integer
        // division.
        throw BulkPricingTemplateError(
            {.reason = Reason::tooLarge, .limit = static_cast<long long>(kMaxFileBytes / (1024 * 1024))},
            "Template is larger than 20 MB.");
    }
}

BulkPricingTemplateParseResult BulkPricingTemplateService::parseCsv(std::string_view text) const
{
    checkFileSize(text.size());
    // The header and one record more than allowed are enough to tell an oversized file.
    std::optional<std::vector<CsvRecord>> records;
    try {
        // An absent result here stands for an unterminated quote, as the check below reads it.
        records = splitCsvRecords(text, kMaxRows + 2, kMaxColumns);
    } catch (const CsvFieldLimitError& error) {
        // The column limit's record number becomes the row named in the message.
        const int row = static_cast<int>(error.recordNumber());
        throw BulkPricingTemplateError(
            {.reason = Reason::tooManyColumns, .row = row, .limit = static_cast<long long>(kMaxColumns)},
            rowPrefix(row) + " has more than " + std::to_string(kMaxColumns) + " columns.");
    }
    // Blank records count toward this limit even though they are later skipped.
    if (records && records->size() > kMaxRows + 1) {
        throw BulkPricingTemplateError({.reason = Reason::tooManyRows, .limit = static_cast<long long>(kMaxRows)},
                                       "Template has more than 50,000 rows.");
    }
    if (!records) {
        throw BulkPricingTemplateError({.reason = Reason::unterminatedQuote},
                                       "Template contains an unterminated quote.");
    }
    if (records->empty()) {
        throw BulkPricingTemplateError({.reason = Reason::empty}, "Template is empty.");
    }
    const std::map<std::string, std::size_t> columns = headerColumns(records->front());
    BulkPricingTemplateParseResult result;
    // Row numbers follow the file, header being row 1, so skipped blank records still advance the
    // numbering.
    for (std::size_t i = 1; i < records->size(); ++i) {
        const CsvRecord& record = (*records)[i];
        if (isBlankRecord(record)) {
            continue;
        }
        auto read = TemplateRow(record, columns, static_cast<int>(i) + 1).draft();
        if (auto* draft = std::get_if<BulkPricingTemplateDraft>(&read)) {
            result.drafts.push_back(std::move(*draft));
        } else {
            result.problems.push_back(std::get<BulkPricingTemplateRowProblem>(std::move(read)));
        }
    }
    // Thrown when the file holds only a header or only blank records; rows that all have problems
    // are returned, not thrown.
    if (result.drafts.empty() && result.problems.empty()) {
        throw BulkPricingTemplateError({.reason = Reason::noProductRows}, "No product rows found in the template.");
    }
    return result;
}

std::string BulkPricingTemplateService::resolvedProductId(const PricingEntity& entity) const
{
    // A store product id that is only blanks is ignored in favour of the id's parts.
    if (entity.storeProductId && !isBlank(*entity.storeProductId)) {
        return trim(*entity.storeProductId);
    }
    const std::vector<std::string> parts = split(entity.id, "|");
    // The third "|" part of the id, trimmed: "a|b|pro" gives "pro", while "a|b" falls through and
    // is returned whole and untrimmed.
    if (parts.size() >= 3 && !isBlank(parts[2])) {
        return trim(parts[2]);
    }
    return entity.id;
}

}  // namespace ferrolin
