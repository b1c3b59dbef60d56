#pragma once

#include <QMetaObject>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/strategy_coverage.h"
#include "models/app_preferences.h"
#include "models/custom_strategy.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;
struct BulkPricingPreview;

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

    // The scope must outlive the controller.
    explicit BulkPricingScreenController(AppScope& scope, QObject* parent = nullptr);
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
    // forgets the app and account; the shown store changes nothing.
    void selectPlatform(StorePlatform platform);

    // The rows of the scope, and those the applied search leaves.
    [[nodiscard]] const std::vector<BulkProductRow>& rows() const { return rows_; }
    [[nodiscard]] const std::vector<BulkProductRow>& visibleRows() const { return visibleRows_; }
    // The rows whose typed price is valid.
    [[nodiscard]] std::size_t pricedCount() const { return pricedCount_; }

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
    [[nodiscard]] const BulkPricingPreview* preview() const { return preview_.get(); }
    void setPreview(std::shared_ptr<const BulkPricingPreview> preview);

private:
    void rebuild();
    void clearPreview();
    void refreshRows();
    void followCoverage();
    QCoro::Task<> applySearchLater(std::uint64_t edit);

    AppScope& scope_;
    bool googleOffered_ = true;
    StorePlatform platform_ = StorePlatform::apple;
    std::vector<AppCatalogEntry> apps_;
    std::vector<AppConnection> accounts_;
    BulkExportScope exportScope_ = BulkExportScope::app;
    BulkSelections selections_;
    std::vector<BulkProductRow> rows_;
    std::vector<BulkProductRow> visibleRows_;
    std::size_t pricedCount_ = 0;
    std::string searchText_;
    std::string searchQuery_;
    std::uint64_t searchEdits_ = 0;
    std::map<std::string, std::string> priceTexts_;
    std::string minimumText_;
    std::string previewMinimumText_;
    std::string strategyKey_{"ppp"};
    std::optional<double> preferredEnding_;
    std::vector<CustomStrategy> customStrategies_;
    EntityType rulesEntityType_ = EntityType::subscription;
    bool busy_ = false;
    bool exporting_ = false;
    std::vector<std::string> warnings_;
    std::shared_ptr<const BulkPricingPreview> preview_;
    Family<EntityType, Computed<StrategyCoverageSnapshot>>::Handle coverage_;
    QMetaObject::Connection coverageWatch_;
    Liveness liveness_{"BulkPricingScreenController"};
};

}  // namespace ferrolin
