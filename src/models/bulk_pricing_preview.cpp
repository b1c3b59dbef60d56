#include "models/bulk_pricing_preview.h"

#include <algorithm>
#include <set>

#include "foundation/text.h"

namespace ferrolin {

std::string BulkPricingPreviewItem::displayName() const
{
    if (entity) {
        if (std::string name = trim(entity->name); !name.empty()) {
            return name;
        }
    }
    if (std::string name = trim(draft.productName); !name.empty()) {
        return name;
    }
    return draft.productId;
}

std::vector<BulkPricingPreviewItem> BulkPricingPreview::readyItems() const
{
    std::vector<BulkPricingPreviewItem> ready;
    std::copy_if(items.begin(), items.end(), std::back_inserter(ready),
                 [](const BulkPricingPreviewItem& item) { return item.status == BulkPricingPreviewStatus::ready; });
    return ready;
}

int BulkPricingPreview::errorCount() const
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const BulkPricingPreviewItem& item) {
        return item.status == BulkPricingPreviewStatus::error;
    }));
}

int BulkPricingPreview::changedProductCount() const
{
    const std::vector<BulkPricingPreviewItem> ready = readyItems();
    return static_cast<int>(std::count_if(ready.begin(), ready.end(),
                                          [](const BulkPricingPreviewItem& item) { return !item.rows.empty(); }));
}

int BulkPricingPreview::changedTerritoryCount() const
{
    int count = 0;
    for (const BulkPricingPreviewItem& item : readyItems()) {
        count += static_cast<int>(item.rows.size());
    }
    return count;
}

std::vector<std::string> BulkPricingPreview::appleSubscriptionPriceDecreaseCountries() const
{
    std::set<std::string> codes;
    for (const BulkPricingPreviewItem& item : readyItems()) {
        if (!item.entity || item.entity->platform != StorePlatform::apple
            || item.entity->type != EntityType::subscription) {
            continue;
        }
        for (const TerritoryPricing& row : item.rows) {
            if (row.oldPricePoint && row.newPricePoint
                && row.newPricePoint->customerPrice < row.oldPricePoint->customerPrice) {
                codes.insert(toUpperAscii(row.iso3Code));
            }
        }
    }
    return {codes.begin(), codes.end()};
}

}  // namespace ferrolin
