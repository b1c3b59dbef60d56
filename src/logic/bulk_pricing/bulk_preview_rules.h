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

// The applied items by preview item key; a later applied item of one key wins.
using BulkAppliedItems = std::map<std::string, const BulkPricingPreviewItem*>;
[[nodiscard]] BulkAppliedItems appliedByKey(const std::vector<BulkPricingPreviewItem>& applied);
// The item as the apply left it: the applied item of its key, else the item itself.
[[nodiscard]] const BulkPricingPreviewItem& appliedItem(const BulkPricingPreviewItem& item,
                                                        const BulkAppliedItems& applied);

// The preview's items in their order, each replaced by the applied item of the same key when
// there is one (a later applied item of one key wins).
[[nodiscard]] BulkPricingPreview mergeAppliedItems(const BulkPricingPreview& preview,
                                                   const std::vector<BulkPricingPreviewItem>& applied);

// The change-history lines of one written product: the shared builder's lines without a store
// price fallback, each naming its upper-cased alpha-3 code as the country.
[[nodiscard]] std::vector<AuditLogChange> auditChangesFor(double basePrice, const PricingEntity& entity,
                                                          const std::string& indexName,
                                                          const std::vector<TerritoryPricing>& rows);

// The upper-cased codes of the scheduled App Store changes that this item's rows changed; a
// revert touches only these, never territories scheduled by someone else.
[[nodiscard]] std::set<std::string> appleRevertTerritories(const std::vector<std::string>& scheduledTerritories,
                                                           const BulkPricingPreviewItem& item);

// The item's rows inside `territories` (compared upper-cased).
[[nodiscard]] std::vector<TerritoryPricing> rowsIn(const std::vector<TerritoryPricing>& rows,
                                                   const std::set<std::string>& territories);

[[nodiscard]] bool isAppleItem(const BulkPricingPreviewItem& item);

// What the look-ups found that the items can revert, by preview item key: for an App Store
// product whether the store holds a scheduled change of its rows' territories, for a Google
// Play product whether the change history holds a write of it to put back.
using BulkRevertAvailability = std::map<std::string, bool>;

// An item whose look-up has not answered yet.
[[nodiscard]] bool isCheckingRevert(const BulkPricingPreviewItem& item, const BulkRevertAvailability& availability);
// The look-up's answer (false while it runs); false without an entity, for an App Store item
// without rows, and for an item the last apply wrote nothing of.
[[nodiscard]] bool canRevert(const BulkPricingPreviewItem& item, const BulkRevertAvailability& availability);

// A number and the plural message of a key that takes it as {count} ("3 products"); several are
// joined by " · ".
struct BulkCount {
    int count = 0;
    std::string key{};

    bool operator==(const BulkCount&) const = default;
};

[[nodiscard]] std::string countLabels(const std::vector<BulkCount>& counts, const MessageTranslator& translate);

// A toast the page shows: the title, ": " and the count labels, or whichever of the two is there,
// then each detail on a line of its own.
struct BulkNotice {
    enum class Kind { success, warning, error, info };
    Kind kind = Kind::info;
    std::optional<UserText> title{};
    std::vector<BulkCount> counts{};
    std::vector<UserText> details{};

    bool operator==(const BulkNotice&) const = default;
};

[[nodiscard]] std::string noticeText(const BulkNotice& notice, const MessageTranslator& translate);

// One row of the preview panel: its territory changes, those that go up, down, and those whose
// old price is unknown; beside them the territories the write keeps at their prices as fixed
// prices (fixedPriceCount), which are no change.
struct BulkRowStats {
    int territories = 0;
    int increases = 0;
    int decreases = 0;
    int unknown = 0;
    int fixed = 0;

    bool operator==(const BulkRowStats&) const = default;
};

[[nodiscard]] BulkRowStats rowStats(const BulkPricingPreviewItem& item);

// The sentence that says how many territories following the base price today the write keeps at
// their prices as fixed prices, as the editor's review says it; none when it keeps none.
[[nodiscard]] std::optional<UserText> fixedPriceText(const BulkPricingPreviewItem& item);

// The panel's metrics beyond the preview's own counts.
struct BulkPreviewStats {
    int resolved = 0;           // ready items whose matched US base price is known
    int revertUnavailable = 0;  // ready items that cannot be reverted now

    bool operator==(const BulkPreviewStats&) const = default;
};

[[nodiscard]] BulkPreviewStats previewStats(const BulkPricingPreview& preview,
                                            const BulkRevertAvailability& availability);

// What the preview panel shows of a preview that does not change while it is shown: its counts
// and the positions of the items it lists, taken in one walk over the items when the preview
// is new, never on every change the page follows.
struct BulkPreviewSummary {
    int changedProducts = 0;
    int territoryChanges = 0;
    // Rows that could not be priced and ready items the last apply did not write wholly.
    int errors = 0;
    int resolved = 0;
    std::size_t readyCount = 0;
    // Upper-cased alpha-3 codes (see appleSubscriptionPriceDecreaseCountries).
    std::vector<std::string> decreaseCountries{};
    // Positions in the items: the first `shownReady` ready ones and the first `shownErrors` that
    // could not be priced.
    std::vector<std::size_t> shownReady{};
    std::vector<std::size_t> shownErrors{};
    // Items that could not be priced beyond those shown.
    bool moreErrors = false;

    bool operator==(const BulkPreviewSummary&) const = default;
};

// What the background card of a preview that was built says it found: the products it would
// update and the rows it blocked, or the invitation to review when it blocked none. A built
// preview is never a failure, whatever it blocked.
[[nodiscard]] std::string builtPreviewOutcome(const BulkPreviewSummary& summary, const MessageTranslator& translate);

// One figure of the preview panel: its label (a dotted key) and its value.
struct BulkPreviewMetric {
    std::string labelKey{};
    int value = 0;

    bool operator==(const BulkPreviewMetric&) const = default;
};

// The panel's figures in their order, in the words of the products' store: products, territory
// changes (Google Play: region changes), US base prices resolved (the App Store's to a price
// tier), errors, and the ready items that cannot be reverted when there are any or when that
// figure already shows (`revertShown`): a figure that drops to 0 mid-run keeps its tile, so the
// row of tiles never reflows under the reader.
[[nodiscard]] std::vector<BulkPreviewMetric> previewMetrics(const BulkPreviewSummary& summary, int revertUnavailable,
                                                            StorePlatform platform, bool revertShown = false);

// The plural message that counts a preview's territory changes (Google Play: region changes).
[[nodiscard]] std::string territoryChangesCountKey(StorePlatform platform);
// The label of the territory changes of a preview or of one of its products (Google Play: region
// changes).
[[nodiscard]] std::string territoryChangesLabelKey(StorePlatform platform);

// How many items of each kind the preview panel lists.
inline constexpr std::size_t kPreviewShownReady = 12;
inline constexpr std::size_t kPreviewShownErrors = 8;

// The summary of a preview, item by item in the preview's order, so that a large preview can be
// summed up in slices.
class BulkPreviewSummaryBuilder {
public:
    BulkPreviewSummaryBuilder(std::size_t shownReady, std::size_t shownErrors);

    // The item at position `index` of the preview; items come in order.
    void add(std::size_t index, const BulkPricingPreviewItem& item);
    [[nodiscard]] BulkPreviewSummary take();

private:
    std::size_t shownReady_;
    std::size_t shownErrors_;
    BulkPreviewSummary summary_;
    std::set<std::string> decreases_;
};

[[nodiscard]] BulkPreviewSummary previewSummary(const BulkPricingPreview& preview,
                                                std::size_t shownReady = kPreviewShownReady,
                                                std::size_t shownErrors = kPreviewShownErrors);

// The line of a product the apply did not write wholly, put in words in the language of
// `translate`: its name and the reason, or, for one the store took part of, what the write did;
// none for an item without a write failure.
[[nodiscard]] std::optional<UserText> writeFailureText(const BulkPricingPreviewItem& item,
                                                       const MessageTranslator& translate);
// The items of an apply's failed ones that the store took part of: they are not counted as failed.
[[nodiscard]] int partlyWrittenCount(const std::vector<BulkPricingPreviewItem>& failed);
// How many products the notice and the card of an apply name; the others are counted.
inline constexpr std::size_t kNamedWriteFailures = 3;
// The lines naming the items an apply did not write wholly: the first `named` of them, then how
// many more there are.
[[nodiscard]] std::vector<UserText> writeFailureLines(const std::vector<BulkPricingPreviewItem>& failed,
                                                      std::size_t named, const MessageTranslator& translate);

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

// The typed texts a template gives the rows: per row key, the price with two decimals of each
// draft that has one and whose trimmed six-part key names a row. Later drafts win.
[[nodiscard]] std::map<std::string, std::string> pricesFromDrafts(const std::vector<BulkPricingTemplateDraft>& drafts,
                                                                  const std::vector<BulkProductRow>& rows);

// Every row of the scope as a template product: its current US price (currentUsPrice over
// `storeUsPrices`) as the current one and the typed price, when valid, as the new one.
[[nodiscard]] std::vector<BulkPricingTemplateProduct>
exportProducts(const std::vector<BulkProductRow>& rows, const std::map<std::string, std::string>& typedPrices,
               const std::string& strategyKey, const std::map<std::string, double>& storeUsPrices);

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
