#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/bulk_pricing_template.h"
#include "models/pricing_models.h"
#include "models/user_text.h"

namespace ferrolin {

enum class BulkPricingPreviewStatus { ready, error };

// Why an apply did not write a ready item as previewed.
struct BulkPricingWriteFailure {
    // The reason in words to draw when shown: the sentence of the store's sanitised code, or of
    // another write of the product that was running.
    UserText reason{};
    // The store took some of the item's rows, or may have: those prices changed, or may have.
    bool partlyWritten = false;
    // Some of the item's rows are known taken.
    bool someWritten = false;
    // Partly written: what the write did, in the words of the one table of write outcomes (the
    // title, then the counts and the reason).
    std::vector<UserText> outcome{};

    bool operator==(const BulkPricingWriteFailure&) const = default;
};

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
    // Set on a ready item the last apply did not write wholly.
    std::optional<BulkPricingWriteFailure> writeFailure{};
    // Google Play regions priced but left out of the write (upper-case alpha-3), which its
    // change-history entry names.
    std::set<std::string> leftOutTerritories{};

    // The entity's name, else the draft's product name (both trimmed, when not blank), else the
    // draft's product id.
    [[nodiscard]] std::string displayName() const;
    // Rows sent only to keep a territory at the price it holds, as a fixed price (holdsItsPrice).
    // They change no price, so the counts of changes leave them out.
    [[nodiscard]] int fixedPriceCount() const;
    // The rows that change a price: every row but those of fixedPriceCount.
    [[nodiscard]] int changedRowCount() const;
    // Adds to `codes` the upper-cased ISO3 codes of the rows of a ready App Store auto-renewable
    // subscription whose known new price is below the known old one.
    void addAppleSubscriptionPriceDecreases(std::set<std::string>& codes) const;

    bool operator==(const BulkPricingPreviewItem&) const = default;
};

// The ready items of a preview, in order, as references into it: no item is copied. Valid while
// the preview lives unchanged.
using BulkPricingPreviewItemRefs = std::vector<std::reference_wrapper<const BulkPricingPreviewItem>>;

// The items of one preview, in draft order. The counts below walk the items without copying
// any; a screen that shows them on every change takes them once per preview (see
// logic/bulk_pricing's previewSummary).
struct BulkPricingPreview {
    std::vector<BulkPricingPreviewItem> items{};

    [[nodiscard]] BulkPricingPreviewItemRefs readyItems() const;
    [[nodiscard]] int errorCount() const;
    // Ready items the last apply did not write wholly.
    [[nodiscard]] int writeFailureCount() const;
    // Ready items with at least one row.
    [[nodiscard]] int changedProductCount() const;
    // Rows of the ready items that change a price (changedRowCount).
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
    // The items not written wholly (counted in failedCount), each with its writeFailure.
    std::vector<BulkPricingPreviewItem> failedItems{};
    // Written items whose per-item callback failed: their prices are in the store, the record of
    // the change is not.
    std::vector<BulkPricingPreviewItem> unrecordedItems{};
    // A product's store prices changed since the preview: the run stopped before writing it.
    bool storeChanged = false;

    bool operator==(const BulkPricingRunResult&) const = default;
};

}  // namespace ferrolin
