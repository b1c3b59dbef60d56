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

// The drafts and the row error messages of one template, each in file order.
struct BulkPricingTemplateParseResult {
    std::vector<BulkPricingTemplateDraft> drafts{};
    std::vector<std::string> errors{};

    bool operator==(const BulkPricingTemplateParseResult&) const = default;
};

[[nodiscard]] std::string describe(const BulkPricingTemplateDraft& value);

}  // namespace ferrolin
