#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/bulk_pricing_template.h"
#include "models/pricing_models.h"

namespace ferrolin {

enum class BulkPricingPreviewStatus { ready, error };

// One product of a bulk repricing: the draft it came from, the matched product and the rows that
// would change.
struct BulkPricingPreviewItem {
    BulkPricingTemplateDraft draft{};
    BulkPricingPreviewStatus status = BulkPricingPreviewStatus::ready;
    std::optional<PricingEntity> entity{};
    // The current store prices the rows were computed against; empty until an apply fetched them.
    std::vector<StorePrice> storePrices{};
    std::vector<TerritoryPricing> rows{};
    std::optional<std::string> message{};  // present on errors
    std::optional<double> requestedUsBasePrice{};
    std::optional<double> usedUsBasePrice{};

    // The entity's name, else the draft's product name (both trimmed, when not blank), else the
    // draft's product id.
    [[nodiscard]] std::string displayName() const;

    bool operator==(const BulkPricingPreviewItem&) const = default;
};

// The items of one preview, in draft order.
struct BulkPricingPreview {
    std::vector<BulkPricingPreviewItem> items{};

    [[nodiscard]] std::vector<BulkPricingPreviewItem> readyItems() const;
    [[nodiscard]] int errorCount() const;
    // Ready items with at least one row.
    [[nodiscard]] int changedProductCount() const;
    // Rows of the ready items.
    [[nodiscard]] int changedTerritoryCount() const;
    // Upper-cased ISO3 codes, ascending and each once, of the rows of ready App Store
    // auto-renewable subscriptions whose known new price is below the known old one: such
    // decreases reach existing subscribers.
    [[nodiscard]] std::vector<std::string> appleSubscriptionPriceDecreaseCountries() const;

    bool operator==(const BulkPricingPreview&) const = default;
};

// What one apply did.
struct BulkPricingRunResult {
    int updatedCount = 0;
    int failedCount = 0;
    // The items as written: with the store prices they were computed against and their rows.
    std::vector<BulkPricingPreviewItem> updatedItems{};
    // Written items whose per-item callback failed: their prices are in the store, the record of
    // the change is not.
    std::vector<BulkPricingPreviewItem> unrecordedItems{};
    // A product's store prices changed since the preview: the run stopped before writing it.
    bool storeChanged = false;

    bool operator==(const BulkPricingRunResult&) const = default;
};

}  // namespace ferrolin
