#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/app_catalog_entry.h"
#include "models/pricing_models.h"

namespace ferrolin {

// One product to write into the bulk pricing template.
struct BulkPricingTemplateProduct {
    AppCatalogEntry catalogEntry{};
    PricingEntity entity{};
    std::optional<StorePrice> currentUsPrice{};  // territory "USA", currency "USD"
    std::optional<double> newUsBasePrice{};
    std::string strategyKey{};

    bool operator==(const BulkPricingTemplateProduct&) const = default;
};

// One product row read from a bulk pricing template.
struct BulkPricingTemplateDraft {
    int rowNumber = 0;  // the header is row 1
    bool enabled = true;
    StorePlatform platform = StorePlatform::apple;
    std::string connectionId{};  // empty: any connection
    std::string appId{};
    std::string productName{};
    std::string productId{};
    EntityType productType = EntityType::appPrice;
    std::string basePlanId{};        // empty: no filter
    std::string purchaseOptionId{};  // empty: no filter
    std::optional<double> newUsBasePrice{};
    std::string strategy{};
    std::optional<DateTime> effectiveDate{};
    bool preserveExistingSubscribers = false;

    bool operator==(const BulkPricingTemplateDraft&) const = default;
};

// Why one row of a template was not read: the kind, the row (the header is row 1) and the
// template columns it names, as the file writes them.
struct BulkPricingTemplateRowProblem {
    enum class Kind {
        unreadableText,  // a NUL character or text that is not valid UTF-8
        invalidValue,    // `column` holds a value the template does not allow
        missingPrice,    // the row is enabled but `column` holds no price it can read
        missingIds,      // `column` or `otherColumn` is blank
        priceTooHigh,    // `column` holds a price above the store's highest, `highest` US dollars
        priceTooLow,     // `column` holds a price below the store's lowest, `lowest` US dollars
    };
    Kind kind = Kind::unreadableText;
    int rowNumber = 0;
    std::string column{};
    std::string otherColumn{};
    double highest = 0.0;
    double lowest = 0.0;

    bool operator==(const BulkPricingTemplateRowProblem&) const = default;
};

// Why a whole template file was refused, with what the user needs to fix it: `row` (the header
// being 1) for a row of too many columns, `limit` for a bound the file passed, `columns` for the
// required columns it lacks, in template order, `count` for the products of a file that names
// none of the catalogue's.
struct BulkPricingTemplateRefusal {
    enum class Reason {
        tooLarge,           // more than `limit` MB
        tooManyRows,        // more than `limit` rows after the header
        tooManyColumns,     // row `row` has more than `limit` cells
        unterminatedQuote,  // a quoted cell runs to the end of the file
        empty,
        unreadableHeader,  // the header has a NUL character or text that is not valid UTF-8
        missingColumns,    // the header lacks `columns`
        noProductRows,     // nothing but the header and blank rows
        noKnownProducts,   // none of its `count` enabled rows names a product of the catalogue
    };
    Reason reason = Reason::empty;
    int row = 0;
    long long limit = 0;
    std::vector<std::string> columns{};
    long long count = 0;

    bool operator==(const BulkPricingTemplateRefusal&) const = default;
};

// The drafts and the problems of the rows that could not be read, each in file order.
struct BulkPricingTemplateParseResult {
    std::vector<BulkPricingTemplateDraft> drafts{};
    std::vector<BulkPricingTemplateRowProblem> problems{};

    bool operator==(const BulkPricingTemplateParseResult&) const = default;
};

[[nodiscard]] std::string describe(const BulkPricingTemplateDraft& value);
// The problem in English for logs ("Row 3 has an invalid platform."); the screen says it in the
// user's language.
[[nodiscard]] std::string describe(const BulkPricingTemplateRowProblem& value);

}  // namespace ferrolin
