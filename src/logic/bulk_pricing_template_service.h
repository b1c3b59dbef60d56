#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "models/bulk_pricing_template.h"
#include "models/pricing_models.h"

namespace ferrolin {

// The reader's refusal of a whole file: the message in English for logs, the refusal for the
// screen to say in the user's language.
class BulkPricingTemplateError : public FormatError {
public:
    BulkPricingTemplateError(BulkPricingTemplateRefusal refusal, std::string message)
        : FormatError(std::move(message))
        , refusal_(std::move(refusal))
    { }

    [[nodiscard]] const BulkPricingTemplateRefusal& refusal() const { return refusal_; }

private:
    BulkPricingTemplateRefusal refusal_;
};

// The bulk pricing template: one CSV row per product, exported for the selected products, filled
// in a spreadsheet and imported again as drafts. Stateless; every instance behaves the same.
class BulkPricingTemplateService {
public:
    // The header, in the order every row is written.
    static constexpr std::array<std::string_view, 18> kColumns{
        "enabled",
        "platform",
        "account_label",
        "connection_id",
        "app_name",
        "app_id",
        "product_name",
        "product_id",
        "product_type",
        "base_plan_id",
        "purchase_option_id",
        "purchase_option_type",
        "purchase_option_state",
        "current_us_price",
        "new_us_base_price",
        "strategy",
        "effective_date",
        "preserve_existing_subscribers",
    };

    // Bounds far above any real catalogue, so that a wrong or hostile file is refused rather
    // than read into memory: its size in bytes and its rows after the header (blank ones too).
    static constexpr std::uint64_t kMaxFileBytes = 20ULL * 1024 * 1024;
    static constexpr std::size_t kMaxRows = 50'000;
    // The template has 18 columns; a spreadsheet may add empty ones, never this many.
    static constexpr std::size_t kMaxColumns = 100;

    // Refuses a file before it is read, from the size its picker reports: BulkPricingTemplateError
    // tooLarge ("Template is larger than 20 MB.") above kMaxFileBytes.
    void checkFileSize(std::uint64_t bytes) const;

    // The header and one row per product, every line ending with a line feed, no byte-order
    // mark; prices with two decimals. Free-text cells are neutralised against formulas.
    [[nodiscard]] std::string buildCsv(const std::vector<BulkPricingTemplateProduct>& products) const;

    // The drafts of a template and the problems of the rows that could not be read, the header
    // being row 1. Columns are found by name (trimmed, lower-cased, blanks as "_"); only the
    // purchase option columns may be missing. A row with a cell that holds a NUL character or is
    // not valid UTF-8 is not read (unreadableText). Throws BulkPricingTemplateError, with the
    // refusal and in English for logs, when the file as a whole is unusable: checkFileSize()'s
    // error, "Template has more than 50,000 rows.", "Row <n> has more than 100 columns." (read no
    // further), "Template contains an unterminated quote.", "Template is empty.", the unreadable
    // text error for row 1, "Missing required template column(s): <names>." or "No product rows
    // found in the template.".
    [[nodiscard]] BulkPricingTemplateParseResult parseCsv(std::string_view text) const;

    // The entity's trimmed store product id; else the entity id's third "|" part, trimmed, when
    // it is not blank; else the entity id.
    [[nodiscard]] std::string resolvedProductId(const PricingEntity& entity) const;
};

}  // namespace ferrolin
