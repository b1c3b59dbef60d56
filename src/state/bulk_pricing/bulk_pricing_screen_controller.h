#pragma once

#include <QMetaObject>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_google_revert.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/change_history/write_outcome.h"
#include "logic/message_translator.h"
#include "models/app_preferences.h"
#include "models/custom_strategy.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"
#include "state/strategy_coverage_provider.h"

namespace ferrolin {

class AppScope;
class BulkPricingUpdateService;
struct BulkPricingRules;
struct BulkPricingPreview;

// What an apply asks the user to confirm: the store it writes to (the one shown on the page), the
// count labels, and a line per account whose products lie outside the scope the user sees (a
// template's other rows).
struct BulkApplyConfirmation {
    StorePlatform store = StorePlatform::apple;
    std::vector<BulkCount> counts{};
    std::vector<UserText> outsideScope{};

    bool operator==(const BulkApplyConfirmation&) const = default;
};

// What a revert asks the user to confirm: the product it names and what reverting does in its
// store.
struct BulkRevertConfirmation {
    std::string product{};
    UserText body{};

    bool operator==(const BulkRevertConfirmation&) const = default;
};

// What the controller waits for or shows through its page: the confirmations, the toasts and
// the scrolls to the preview. The page implements it with in-window overlays; tests script it.
class BulkPreviewUi {
public:
    virtual ~BulkPreviewUi() = default;
    [[nodiscard]] virtual QCoro::Task<bool> confirmApply(BulkApplyConfirmation confirmation) = 0;
    [[nodiscard]] virtual QCoro::Task<bool> confirmRevert(BulkRevertConfirmation confirmation) = 0;
    virtual void notify(const BulkNotice& notice) = 0;
    // Brings the preview into view after the user asked for it with the preview button; nothing
    // else scrolls the page (an apply, an import or a revert that ends leaves it where it is).
    virtual void scrollToPreview() = 0;
};

// The bulk pricing workspace's state for the life of the home shell: the scope and its selections,
// the search, the US prices typed per row, the rules (strategy, minimum, ending), the busy flags,
// the warnings and the current preview. Everything the page shows is rebuilt from the catalogue,
// the accounts and the strategies whenever one of them changes; the controller says changed()
// after each rebuild and after each of its own changes.
class BulkPricingScreenController : public Observable {
    Q_OBJECT
public:
    // How long the search waits after the last edit before it narrows the rows.
    static constexpr std::chrono::milliseconds kSearchDebounce{200};

    // How long the preview's minimum waits after the last edit before it prices again.
    static constexpr std::chrono::milliseconds kPreviewMinimumDebounce{350};

    // The scope must outlive the controller. `translate` names the progress operations, the
    // change-history summaries and the products of other stores in a confirmation.
    explicit BulkPricingScreenController(AppScope& scope, MessageTranslator translate = &untranslatedMessage,
                                         QObject* parent = nullptr);
    ~BulkPricingScreenController() override;

    // The catalogue of the shown store as its provider holds it; the page shows its loading and
    // failure states, and everything below only while it has data.
    [[nodiscard]] const AsyncValue<std::vector<AppCatalogEntry>>& catalogue() const;
    // Reads the stored catalogue again after a failure to load it.
    void retryCatalogue();
    // Google Play is offered while its switch loads, fails or says so.
    [[nodiscard]] bool googleOffered() const { return googleOffered_; }
    [[nodiscard]] StorePlatform platform() const { return platform_; }
    // The apps with something to price, and the connected accounts sorted by label.
    [[nodiscard]] const std::vector<AppCatalogEntry>& apps() const { return apps_; }
    [[nodiscard]] const std::vector<AppConnection>& accounts() const { return accounts_; }

    [[nodiscard]] BulkExportScope exportScope() const { return exportScope_; }
    [[nodiscard]] const BulkSelections& selections() const { return selections_; }
    // A new scope discards the preview; a new app or account keeps it.
    void setExportScope(BulkExportScope scope);
    void selectApp(std::string appKey);
    void selectAccount(std::string connectionId);
    // Another store empties the typed prices, the search, the warnings and the preview, and
    // forgets the app and account; the shown store changes nothing. So does a store chosen
    // anywhere else (the apps list, a link): a preview belongs to the store it was built for.
    void selectPlatform(StorePlatform platform);

    // The rows of the scope, and those the applied search leaves.
    [[nodiscard]] const std::vector<BulkProductRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<BulkProductRow>& visibleRows() const { return visibleRows_; }
    // The rows whose typed price is valid.
    [[nodiscard]] std::size_t pricedCount() const { return pricedCount_; }
    // The US prices read from the store (entity id → US dollars) of the scope's products, whose
    // catalogue holds no prices (neither store's sync reads them): read one product at a time once its row is in the
    // scope, and again after a write is recorded. A product not read yet, or whose prices cannot
    // be read, is not in it (its row shows the price stored with it; see currentUsPrice).
    [[nodiscard]] const std::map<std::string, double>& storeUsPrices() const { return storeUsPrices_; }
    // The page is on screen: the US prices are read from now on. A workspace never shown asks
    // the stores for nothing (the shell builds its tab at start).
    void pageShown();

    // The search field's text, and the query applied kSearchDebounce after the last edit.
    [[nodiscard]] const std::string& searchText() const { return searchText_; }
    [[nodiscard]] const std::string& searchQuery() const { return searchQuery_; }
    void setSearchText(std::string text);

    // A row's typed price (empty when none). Typing discards the preview; a key that is not a row
    // of the scope is ignored. Prices survive a search and are dropped when their row leaves the
    // scope.
    [[nodiscard]] std::string priceText(const std::string& rowKey) const;
    void setPriceText(const std::string& rowKey, std::string text);
    [[nodiscard]] const std::map<std::string, std::string>& priceTexts() const { return priceTexts_; }

    // The drafts of the typed prices with the warnings of the invalid ones.
    [[nodiscard]] BulkDrafts drafts() const;

    // The minimum of the rules and of the preview's rules, kept equal; editing either discards the
    // preview.
    [[nodiscard]] const std::string& minimumText() const { return minimumText_; }
    [[nodiscard]] const std::string& previewMinimumText() const { return previewMinimumText_; }
    void setMinimumText(std::string text);
    void setPreviewMinimumText(std::string text);
    // The minimum as a number; unreadable or negative text counts as 0.
    [[nodiscard]] double minimumBasePrice() const;
    // The typed numbers (the rows' prices and both minimums) are read in the format locale; after
    // a language switch this writes each again in the new locale's way, the same value ("4.99"
    // becomes "4,99" in German), so that what was typed keeps its meaning. The preview stays: no
    // value changed.
    void followFormatLocale();

    // "ppp" at first whatever the default strategy preference; choosing discards the preview and
    // says changed() even for the key already chosen.
    [[nodiscard]] const std::string& strategyKey() const { return strategyKey_; }
    void setStrategyKey(std::string key);
    [[nodiscard]] std::optional<double> preferredEnding() const { return preferredEnding_; }
    void setPreferredEnding(std::optional<double> ending);

    // The loaded custom strategies; empty while they load or when they failed.
    [[nodiscard]] const std::vector<CustomStrategy>& customStrategies() const { return customStrategies_; }
    // The ladder the rules use for the rows, and its strategies' coverage.
    [[nodiscard]] EntityType rulesEntityType() const { return rulesEntityType_; }
    [[nodiscard]] const AsyncValue<StrategyCoverageSnapshot>& coverage() const;
    // The table density; none while the preferences load (the table then uses the standard one).
    [[nodiscard]] std::optional<TableDensity> tableDensity() const;

    [[nodiscard]] bool isBusy() const { return busy_; }
    [[nodiscard]] bool isExporting() const { return exporting_; }
    void setBusy(bool busy);
    void setExporting(bool exporting);
    // Export needs an app to price; preview a valid typed price; neither while busy.
    [[nodiscard]] bool canExport() const { return !apps_.empty() && !busy_ && !exporting_; }
    [[nodiscard]] bool canPreview() const { return pricedCount_ > 0 && !busy_ && !exporting_; }

    [[nodiscard]] const std::vector<std::string>& warnings() const { return warnings_; }
    void setWarnings(std::vector<std::string> warnings);

    // The preview the page shows under the rows; none until a preview, apply or import sets one.
    // A preview never changes once set: a new one replaces it.
    [[nodiscard]] const BulkPricingPreview* preview() const { return preview_.get(); }
    [[nodiscard]] const std::shared_ptr<const BulkPricingPreview>& sharedPreview() const { return preview_; }
    // What the page shows of the preview: its counts and the items it lists, taken once per
    // preview; none without a preview.
    [[nodiscard]] const std::shared_ptr<const BulkPreviewSummary>& summary() const { return summary_; }
    void setPreview(std::shared_ptr<const BulkPricingPreview> preview);
    // The preview's ready items with a known US base price and those that cannot be reverted now,
    // counted when the preview or what its items can revert changes.
    [[nodiscard]] const BulkPreviewStats& previewStats() const { return stats_; }

    // The page's side of the operations below; without one nothing is confirmed or shown. Not
    // owned; the page clears it before it goes.
    void setUi(BulkPreviewUi* ui) { ui_ = ui; }

    // Prices the typed prices of every row of the scope (also those the search hides). Dropped
    // while busy; with no valid price only a warning. With `preserveCurrent` the shown preview
    // stays until the new one replaces it.
    [[nodiscard]] QCoro::Task<> preparePreview(bool preserveCurrent = false, bool scrollTo = true);
    // The preview's own rules: each prices again at once, keeping the shown preview and the
    // scroll position; the minimum waits kPreviewMinimumDebounce after the last edit.
    void changePreviewStrategy(std::string key);
    void changePreviewEnding(std::optional<double> ending);
    void changePreviewMinimum(std::string text);
    // Writes the preview after a confirmation naming the shown store, with one change-history
    // entry per product; nothing when the store changed while the confirmation was open (the
    // preview was dropped with it). The preview shown afterwards marks each product the store did
    // not take, with its reason.
    [[nodiscard]] QCoro::Task<> applyPreview();
    // Undoes one product's store change after a confirmation, recorded in the change history: an
    // App Store product loses the scheduled prices this item made; a Google Play product gets back
    // the prices its newest recorded write replaced, as long as no newer write of it is recorded
    // (a revert is such a write: it is not offered again).
    [[nodiscard]] QCoro::Task<> revertPreviewItem(BulkPricingPreviewItem item);
    [[nodiscard]] bool canRevertItem(const BulkPricingPreviewItem& item) const;
    [[nodiscard]] bool isCheckingRevertItem(const BulkPricingPreviewItem& item) const;
    [[nodiscard]] bool isPreparingRevertItem(const BulkPricingPreviewItem& item) const;
    [[nodiscard]] const BulkRevertAvailability& revertAvailability() const { return revert_; }

    // Reads a picked template into the rows' prices and prices all of its rows.
    [[nodiscard]] QCoro::Task<> importTemplate();
    // Writes every row of the scope into a template the user saves.
    [[nodiscard]] QCoro::Task<> exportTemplate();

private:
    [[nodiscard]] std::unique_ptr<BulkPricingUpdateService> makeService() const;
    [[nodiscard]] BulkPricingRules rules() const;
    [[nodiscard]] std::string translated(const char* key) const { return translate_(key, {}); }
    [[nodiscard]] std::string operationId(const char* prefix) const;
    void notify(BulkNotice notice) const;
    // Ends an operation while the page is still there: a retry toast after a failure, then the
    // running flag down.
    void finish(bool& running, bool failed, BulkNotice::Kind failureKind = BulkNotice::Kind::error);
    [[nodiscard]] BulkApplyConfirmation applyConfirmation(const BulkPricingPreview& preview) const;
    // A preview and its summary, taken in slices before it is shown.
    struct SummedPreview {
        std::shared_ptr<const BulkPricingPreview> preview;
        std::shared_ptr<const BulkPreviewSummary> summary;
    };
    // Sums the preview up, taking turns: it may hold tens of thousands of items.
    static QCoro::Task<SummedPreview> summed(BulkPricingPreview preview);
    // The shown preview as an apply left it (see mergeAppliedItems), summed up, taking turns.
    static QCoro::Task<SummedPreview> summedAfterApply(std::shared_ptr<const BulkPricingPreview> shown,
                                                       std::vector<BulkPricingPreviewItem> applied);
    // Stores a built preview and starts the look-ups of what its items can revert; one built
    // before the store changed (`storeSwitch` is storeSwitches_ when it began) is dropped.
    void showPreview(SummedPreview preview, std::vector<std::string> warnings, std::uint64_t storeSwitch);
    // What belongs to the store the page showed: typed prices, search, warnings, preview, choices.
    void forgetStoreWork();
    // Counts the preview's stats again after the preview or the revert availability changed: in
    // slices, as a preview may hold tens of thousands of items; says changed() once they differ.
    void recount();
    QCoro::Task<> recountInSlices(std::uint64_t request);
    // Prices the drafts under the background operation `id`, which reports each product and
    // completes with the preview's outcome.
    QCoro::Task<SummedPreview> previewUnder(std::string id, std::vector<BulkPricingTemplateDraft> drafts);
    QCoro::Task<> previewAfterMinimum(std::uint64_t edit);
    QCoro::Task<> refreshAppleRevertAvailability(std::shared_ptr<const BulkPricingPreview> preview);
    // Reads again what the change history lets the preview's Google Play items revert; a request
    // while a reading runs makes it read once more when it ends.
    void refreshGoogleRevertAvailability();
    QCoro::Task<> readGoogleRevertAvailability();
    // The newest recorded writes of the products (entity ids) that a revert can put back, read
    // from the database in pages, taking turns between them.
    QCoro::Task<std::map<std::string, BulkGoogleRevert>> recordedGoogleReverts(std::set<std::string> products);
    // The scheduled App Store territories this item changed; throws what the look-up throws.
    QCoro::Task<std::set<std::string>> appleRevertTerritoriesOf(BulkPricingPreviewItem item);
    QCoro::Task<> revertAppleItem(BulkPricingPreviewItem item);
    QCoro::Task<> revertGoogleItem(BulkPricingPreviewItem item);
    QCoro::Task<> revertAppleInStore(BulkPricingPreviewItem item, std::set<std::string> territories);
    QCoro::Task<> revertGoogleInStore(BulkPricingPreviewItem item, std::vector<TerritoryPricing> rows,
                                      std::vector<StorePrice> storePrices);
    // Ends the look-up before a revert's dialog: a failed look-up, or one that found nothing to
    // revert (the item is then marked so), is told. True when the revert goes on.
    bool revertLookedUp(const std::string& key, bool failed, bool nothingToRevert, const char* nothingKey);
    // Tells how a revert ended: what it did, in the one table's words; none when another write of the product ran.
    void revertEnded(const std::optional<WriteOutcomeWords>& words, bool recorded);

    // Reads the US prices of the scope's products not read yet, unless a reading runs
    // (it takes every such product, also those added while it runs).
    void readStoreUsPrices();
    QCoro::Task<> readStoreUsPricesInTurn();
    [[nodiscard]] bool storeUsPriceUnread() const;

    void rebuild();
    void clearPreview();
    void refreshRows();
    void followRulesKind();
    void followCoverage();
    QCoro::Task<> applySearchLater(std::uint64_t edit);

    AppScope& scope_;
    MessageTranslator translate_;
    BulkPreviewUi* ui_ = nullptr;
    bool googleOffered_ = true;
    StorePlatform platform_ = StorePlatform::apple;
    // Raised each time the shown store changes: work begun for another store is not shown.
    std::uint64_t storeSwitches_ = 0;
    std::vector<AppCatalogEntry> apps_;
    std::vector<AppConnection> accounts_;
    BulkExportScope exportScope_ = BulkExportScope::app;
    BulkSelections selections_;
    std::vector<BulkProductRow> rows_;
    std::vector<BulkProductRow> visibleRows_;
    std::size_t pricedCount_ = 0;
    std::map<std::string, double> storeUsPrices_;
    std::set<std::string> storeUsPricesRead_;
    bool readingStoreUsPrices_ = false;
    bool pageShown_ = false;
    std::string searchText_;
    std::string searchQuery_;
    std::uint64_t searchEdits_ = 0;
    std::map<std::string, std::string> priceTexts_;
    std::string minimumText_;
    std::string previewMinimumText_;
    // The locale the typed numbers are written in.
    std::string numbersLocale_;
    std::string strategyKey_{"ppp"};
    std::optional<double> preferredEnding_;
    std::vector<CustomStrategy> customStrategies_;
    EntityType rulesEntityType_ = EntityType::subscription;
    bool busy_ = false;
    bool exporting_ = false;
    std::vector<std::string> warnings_;
    std::shared_ptr<const BulkPricingPreview> preview_;
    std::shared_ptr<const BulkPreviewSummary> summary_;
    BulkPreviewStats stats_;
    std::uint64_t recounts_ = 0;
    BulkRevertAvailability revert_;
    std::set<std::string> preparingRevert_;
    bool readingGoogleReverts_ = false;
    bool googleRevertsStale_ = false;
    std::uint64_t minimumEdits_ = 0;
    Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>::Handle coverage_;
    QMetaObject::Connection coverageWatch_;
    Liveness liveness_{"BulkPricingScreenController"};
};

}  // namespace ferrolin
