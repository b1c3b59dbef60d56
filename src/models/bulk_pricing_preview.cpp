/*
 * Provides derived views of a bulk repricing preview: per-item names and row counts, and
 * preview-wide counts over the items. Every count walks `items` afresh on each call and copies
 * none. Error items are counted only by errorCount and add to no other total.
 */
#include "models/bulk_pricing_preview.h"

#include <algorithm>
#include <set>

#include "foundation/text.h"
#include "models/held_price_row.h"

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
    // The id is returned untrimmed and may itself be empty.
    return draft.productId;
}

namespace {

bool isReady(const BulkPricingPreviewItem& item)
{
    return item.status == BulkPricingPreviewStatus::ready;
}

}  // namespace

int BulkPricingPreviewItem::fixedPriceCount() const
{
    return static_cast<int>(std::ranges::count_if(rows, holdsItsPrice));
}

int BulkPricingPreviewItem::changedRowCount() const
{
    // For example, 5 rows with 2 holding their price gives 3.
    return static_cast<int>(rows.size()) - fixedPriceCount();
}

BulkPricingPreviewItemRefs BulkPricingPreview::readyItems() const
{
    BulkPricingPreviewItemRefs ready;
    for (const BulkPricingPreviewItem& item : items) {
        if (isReady(item)) {
            ready.emplace_back(item);
        }
    }
    return ready;
}

int BulkPricingPreview::errorCount() const
{
    return static_cast<int>(std::ranges::count_if(
        items, [](const BulkPricingPreviewItem& item) { return item.status == BulkPricingPreviewStatus::error; }));
}

int BulkPricingPreview::writeFailureCount() const
{
    return static_cast<int>(std::ranges::count_if(
        items, [](const BulkPricingPreviewItem& item) { return isReady(item) && item.writeFailure.has_value(); }));
}

int BulkPricingPreview::changedProductCount() const
{
    // An item whose rows are all fixed-price rows still counts here, though it adds 0 to
    // changedTerritoryCount.
    return static_cast<int>(std::ranges::count_if(
        items, [](const BulkPricingPreviewItem& item) { return isReady(item) && !item.rows.empty(); }));
}

int BulkPricingPreview::changedTerritoryCount() const
{
    int count = 0;
    for (const BulkPricingPreviewItem& item : items) {
        count += isReady(item) ? item.changedRowCount() : 0;
    }
    return count;
}

void BulkPricingPreviewItem::addAppleSubscriptionPriceDecreases(std::set<std::string>& codes) const
{
    // Error items, items without a matched entity, other platforms and other entity types add
    // nothing.
    if (!isReady(*this) || !entity || entity->platform != StorePlatform::apple
        || entity->type != EntityType::subscription) {
        return;
    }
    // A row needs both price points to count; an equal or higher new price adds nothing.
    for (const TerritoryPricing& row : rows) {
        // Codes are upper case as a rule: only a code not seen yet is upper-cased.
        if (row.oldPricePoint && row.newPricePoint
            && row.newPricePoint->customerPrice < row.oldPricePoint->customerPrice && !codes.contains(row.iso3Code)) {
            codes.insert(toUpperAscii(row.iso3Code));
        }
    }
}

std::vector<std::string> BulkPricingPreview::appleSubscriptionPriceDecreaseCountries() const
{
    std::set<std::string> codes;
    for (const BulkPricingPreviewItem& item : items) {
        item.addAppleSubscriptionPriceDecreases(codes);
    }
    // The set already holds each code once, in ascending order, so the vector keeps that order.
    return {codes.begin(), codes.end()};
}

}  // namespace ferrolin
