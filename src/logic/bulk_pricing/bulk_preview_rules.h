#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/message_translator.h"
#include "models/audit_log_entry.h"
#include "models/bulk_pricing_preview.h"
#include "models/user_text.h"

// The bulk preview's decisions that need no widget: how items are keyed and merged after an
// apply, the change-history lines of a write or a revert, which items can be reverted, what the
// preview panel counts and shows, and how a template meets the rows of the workspace.

namespace ferrolin {

// The entity id when the item has one; otherwise the draft's platform name, connection id, app
// id, product id, base plan id and purchase option id joined by "::" as they are (untrimmed).
[[nodiscard]] std::string previewItemKey(const BulkPricingPreviewItem& item);

// The preview's items in their order, each replaced by the applied item of the same key when
// there is one (a later applied item of one key wins).
[[nodiscard]] BulkPricingPreview mergeAppliedItems(const BulkPricingPreview& preview,
                                                   const std::vector<BulkPricingPreviewItem>& applied);

// The change-history lines of one written product: the shared builder's lines without a store
// price fallback, each naming its upper-cased alpha-3 code as the country.
[[nodiscard]] std::vector<AuditLogChange> auditChangesFor(double basePrice, const PricingEntity& entity,
                                                          const std::string& indexName,
                                                          const std::vector<TerritoryPricing>& rows);

// The rows a revert writes back: those with both an old and a new price point, the two exchanged.
[[nodiscard]] std::vector<TerritoryPricing> swappedPriceRows(const std::vector<TerritoryPricing>& rows);

// The upper-cased codes of the scheduled App Store changes that this item's rows changed; a
// revert touches only these, never territories scheduled by someone else.
[[nodiscard]] std::set<std::string> appleRevertTerritories(const std::vector<std::string>& scheduledTerritories,
                                                           const BulkPricingPreviewItem& item);

// The item's rows inside `territories` (compared upper-cased).
[[nodiscard]] std::vector<TerritoryPricing> rowsIn(const std::vector<TerritoryPricing>& rows,
                                                   const std::set<std::string>& territories);

[[nodiscard]] bool isAppleItem(const BulkPricingPreviewItem& item);
// The dialog text of a revert: an App Store product's scheduled change is cancelled, a Google Play
// product's earlier prices are written back at once.
[[nodiscard]] std::string_view revertBodyKey(const BulkPricingPreviewItem& item);

// The App Store look-ups of scheduled changes by preview item key.
using AppleRevertAvailability = std::map<std::string, bool>;

// An App Store item whose look-up has not answered yet.
[[nodiscard]] bool isCheckingRevert(const BulkPricingPreviewItem& item, const AppleRevertAvailability& availability);
// False without entity or rows; Google Play when a row has both prices; the App Store look-up's
// answer (false while it runs).
[[nodiscard]] bool canRevert(const BulkPricingPreviewItem& item, const AppleRevertAvailability& availability);

// A number and the plural message of a key that takes it as {count} ("3 products"); several are
// joined by " · ".
struct BulkCount {
    int count = 0;
    std::string key{};

    bool operator==(const BulkCount&) const = default;
};

[[nodiscard]] std::string countLabels(const std::vector<BulkCount>& counts, const MessageTranslator& translate);

// A toast the page shows: the title, ": " and the count labels, or whichever of the two is there.
struct BulkNotice {
    enum class Kind { success, warning, error, info };
    Kind kind = Kind::info;
    std::optional<UserText> title{};
    std::vector<BulkCount> counts{};

    bool operator==(const BulkNotice&) const = default;
};

[[nodiscard]] std::string noticeText(const BulkNotice& notice, const MessageTranslator& translate);

// One row of the preview panel: its territory changes, those that go up, down, and those whose
// old price is unknown.
struct BulkRowStats {
    int territories = 0;
    int increases = 0;
    int decreases = 0;
    int unknown = 0;

    bool operator==(const BulkRowStats&) const = default;
};

[[nodiscard]] BulkRowStats rowStats(const BulkPricingPreviewItem& item);

// The panel's metrics beyond the preview's own counts.
struct BulkPreviewStats {
    int resolved = 0;           // ready items whose matched US base price is known
    int revertUnavailable = 0;  // ready items that cannot be reverted now

    bool operator==(const BulkPreviewStats&) const = default;
};

[[nodiscard]] BulkPreviewStats previewStats(const BulkPricingPreview& preview,
                                            const AppleRevertAvailability& availability);

// The typed US base price for Google Play, the typed one and the App Store price point it matched
// otherwise, both as dollars in the format locale's way; none unless both prices are known.
[[nodiscard]] std::optional<UserText> tierText(const BulkPricingPreviewItem& item);

// The line of a row the preview could not price: its row number, product id and why.
[[nodiscard]] UserText previewRowErrorText(const BulkPricingPreviewItem& item);

// The line of a template row that could not be read: its row number and why, naming the
// template columns as the file writes them.
[[nodiscard]] UserText templateProblemText(const BulkPricingTemplateRowProblem& problem);

// Why a whole template file was refused and what to do about it; numbers in the format locale's
// way, the missing columns named as the template writes them.
[[nodiscard]] UserText templateRefusalText(const BulkPricingTemplateRefusal& refusal);

// A price in its currency in the format locale's way, "—" when unknown.
[[nodiscard]] std::string previewPriceText(std::optional<double> price, std::string_view currencyCode);

enum class PriceDirection { unknown, up, same, down };
[[nodiscard]] PriceDirection priceDirection(std::optional<double> oldPrice, std::optional<double> newPrice);

// The item's rows sorted by alpha-3 code.
[[nodiscard]] std::vector<TerritoryPricing> sortedRows(const BulkPricingPreviewItem& item);

// The typed texts a template gives the rows: per row key, the price with two decimals of each
// draft that has one and whose trimmed six-part key names a row. Later drafts win.
[[nodiscard]] std::map<std::string, std::string> pricesFromDrafts(const std::vector<BulkPricingTemplateDraft>& drafts,
                                                                  const std::vector<BulkProductRow>& rows);

// Every row of the scope as a template product: the cached US price as the current one and the
// typed price, when valid, as the new one.
[[nodiscard]] std::vector<BulkPricingTemplateProduct>
exportProducts(const std::vector<BulkProductRow>& rows, const std::map<std::string, std::string>& typedPrices,
               const std::string& strategyKey);

// Products of the ready items with rows that the scope's rows do not hold, by store and account.
struct BulkOutsideScope {
    StorePlatform platform = StorePlatform::apple;
    std::string connectionId{};
    int count = 0;

    bool operator==(const BulkOutsideScope&) const = default;
};

[[nodiscard]] std::vector<BulkOutsideScope> outsideScope(const BulkPricingPreview& preview,
                                                         const std::vector<BulkProductRow>& rows);

}  // namespace ferrolin
