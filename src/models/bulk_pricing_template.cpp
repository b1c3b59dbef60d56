#include "models/bulk_pricing_template.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const BulkPricingTemplateDraft& value)
{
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

}  // namespace ferrolin
