/*
 * Renders bulk pricing template drafts and row problems as English text. A draft becomes every
 * field by name. A row problem becomes one sentence built from its kind, its row number and the
 * columns it names.
 */
#include "models/bulk_pricing_template.h"

#include "foundation/number_text.h"
#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const BulkPricingTemplateDraft& value)
{
    // Fields follow the struct's declaration order.
    return TextForm("BulkPricingTemplateDraft")
        .field("rowNumber", value.rowNumber)
        .field("enabled", value.enabled)
        .field("platform", value.platform)
        .field("connectionId", value.connectionId)
        .field("appId", value.appId)
        .field("productName", value.productName)
        .field("productId", value.productId)
        .field("productType", value.productType)
        .field("basePlanId", value.basePlanId)
        .field("purchaseOptionId", value.purchaseOptionId)
        .field("newUsBasePrice", value.newUsBasePrice)
        .field("strategy", value.strategy)
        .field("effectiveDate", value.effectiveDate)
        .field("preserveExistingSubscribers", value.preserveExistingSubscribers)
        .str();
}

std::string describe(const BulkPricingTemplateRowProblem& value)
{
    // Every sentence starts with this prefix, for example "Row 7" for rowNumber 7.
    const std::string row = "Row " + std::to_string(value.rowNumber);
    switch (value.kind) {
    case BulkPricingTemplateRowProblem::Kind::unreadableText:
        return row + " has a NUL character or text that is not valid UTF-8.";
    case BulkPricingTemplateRowProblem::Kind::invalidValue:
        return row + " has an invalid " + value.column + ".";
    case BulkPricingTemplateRowProblem::Kind::missingPrice:
        return row + " is enabled but " + value.column + " is empty or invalid.";
    case BulkPricingTemplateRowProblem::Kind::missingIds:
        // Only missingIds uses otherColumn, just as only priceTooHigh and priceTooLow use highest
        // and lowest.
        return row + " must include " + value.column + " and " + value.otherColumn + ".";
    case BulkPricingTemplateRowProblem::Kind::priceTooHigh:
        // The bound is written with two fractional digits, so a highest of 1000 reads "1000.00
        // USD."
        return row + " has a price in " + value.column + " above the store's highest, "
            + fixedNumberText(value.highest, 2) + " USD.";
    case BulkPricingTemplateRowProblem::Kind::priceTooLow:
        return row + " has a price in " + value.column + " below the store's lowest, "
            + fixedNumberText(value.lowest, 2) + " USD.";
    }
    // Reached only when kind holds a value outside the enumerators.
    return row + " could not be read.";
}

}  // namespace ferrolin
