/*
 * Keeps the bulk pricing page's state in step with the app-wide providers. The constructor watches
 * the catalogue, the platform choice, the Google switch, the connections and the strategies, and
 * any of these triggers rebuild(). rebuild() chooses the store, then refreshRows() derives the
 * selections, the rows, the pruned typed prices, the search result, the priced count, the rules'
 * entity type and the coverage handle, in that order. Each setter updates its field, usually drops
 * the preview, and emits changed(). Slower work (reading US prices, debounced search, counting
 * preview stats) runs as spawned coroutines; each checks a liveness token and a counter such as
 * searchEdits_ or recounts_ after every await and drops results that are out of date.
 */
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/number_entry.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/product_write_operation.h"
#include "models/bulk_pricing_preview.h"
#include "models/dashboard_snapshot.h"
#include "services/apple/apple_client.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/google/google_client.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "services/support/sleeper.h"
#include "services/support/time_slice.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/product_prices/product_price_writer.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

BulkPricingScreenController::BulkPricingScreenController(AppScope& scope, MessageTranslator translate, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , translate_(std::move(translate))
    , numbersLocale_(formatLocale())
{
    // Each of these sources can change the rows, so the state is rebuilt before observers are
    // told.
    const auto rebuildAndNotify = [this] {
        rebuild();
        emit changed();
    };
    watch(scope_.shouldShowGooglePlayProvider(), this, rebuildAndNotify);
    watch(scope_.selectedPlatformProvider(), this, rebuildAndNotify);
    watch(scope_.appCatalogProvider(), this, rebuildAndNotify);
    watch(scope_.connectionsProvider(), this, rebuildAndNotify);
    watch(scope_.customStrategiesProvider(), this, rebuildAndNotify);
    // Preferences only feed getters such as tableDensity(), which read them when called, so a
    // notification is enough.
    watch(scope_.appPreferencesProvider(), this, [this] { emit changed(); });
    // New price points change every computed price: a preview on screen is computed again.
    watch(scope_.ladderRevisionProvider(), this, [this] {
        // Only a preview already on screen is priced again: it stays visible until the new one
        // replaces it (preserveCurrent), and the page does not scroll to it.
        if (preview_) {
            spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
        }
        emit changed();
    });
    // A write recorded anywhere (the editor, a rollback, this page) may be the newest of a Google
    // Play product on show: what it can revert is read again. An apply reads it once it ends.
    watch(scope_.auditLogProvider(), this, [this] {
        // The write may have changed a US price on show: every one is read again, once no
        // operation of this page runs any more.
        storeUsPricesRead_.clear();
        // While busy the reads wait. Because the read set is already cleared, the next
        // readStoreUsPrices call reads every row again.
        if (!busy_) {
            refreshGoogleRevertAvailability();
            readStoreUsPrices();
        }
    });
    // Builds the first state directly from the providers' current values.
    rebuild();
}

BulkPricingScreenController::~BulkPricingScreenController() = default;

const AsyncValue<std::vector<AppCatalogEntry>>& BulkPricingScreenController::catalogue() const
{
    return scope_.appCatalogProvider().value();
}

void BulkPricingScreenController::retryCatalogue()
{
    scope_.pricingEntitiesProvider().invalidate();
}

void BulkPricingScreenController::rebuild()
{
    const bool* showGoogle = scope_.shouldShowGooglePlayProvider().value().dataOrNull();
    // A null pointer means the switch is still loading or has failed; Google then stays offered,
    // and only a loaded false hides it.
    googleOffered_ = showGoogle == nullptr || *showGoogle;
    const StorePlatform selected = scope_.selectedPlatformProvider().get();
    // platform_ takes the selection, forced to Apple when Google is hidden; `shown` keeps the old
    // value so a switch can be detected.
    const StorePlatform shown = std::exchange(platform_, googleOffered_ ? selected : StorePlatform::apple);
    if (platform_ != shown) {
        // Everything typed or previewed for the old store is dropped, for example when moving from
        // Apple to Google.
        forgetStoreWork();
    }
    if (!googleOffered_ && selected == StorePlatform::google) {
        // The shared selection still says Google while the page shows Apple. It is corrected after
        // the frame rather than here, because selectPlatform itself calls rebuild().
        afterFrame(this, [this] { selectPlatform(StorePlatform::apple); });
    }

    const std::vector<CustomStrategy>* strategies = scope_.customStrategiesProvider().state().dataOrNull();
    customStrategies_ = strategies ? *strategies : std::vector<CustomStrategy>{};

    // While the catalogue loads or has failed the page shows only that; rows and typed prices
    // wait for its data rather than being emptied by a reload.
    const std::vector<AppCatalogEntry>* entries = catalogue().dataOrNull();
    // Returns without touching apps_, rows_ or priceTexts_, but still follows coverage so the
    // coverage key follows a platform change.
    if (entries == nullptr) {
        followCoverage();
        return;
    }
    const std::vector<AppConnection>* connections = scope_.connectionsProvider().state().dataOrNull();
    apps_ = bulkApps(*entries, platform_);
    // Without loaded connections the account list is empty, and the selections are then normalized
    // against no accounts.
    accounts_ = connections ? bulkAccounts(*connections, platform_) : std::vector<AppConnection>{};
    refreshRows();
}

void BulkPricingScreenController::refreshRows()
{
    // The selections are normalized first so that rows come only from valid app and account
    // choices.
    selections_ = normalizeSelections(selections_, apps_, accounts_);
    rows_ = rowsForScope(apps_, exportScope_, selections_);
    // Typed prices whose row left the scope are dropped, so drafts and the rules' entity type only
    // see current rows.
    std::erase_if(priceTexts_, [this](const auto& typed) {
        return std::none_of(rows_.begin(), rows_.end(),
                            [&](const BulkProductRow& row) { return row.key == typed.first; });
    });
    visibleRows_ = filterRows(rows_, searchQuery_);
    // Only valid drafts are counted; invalid texts stay in priceTexts_ but not in pricedCount_.
    pricedCount_ = drafts().drafts.size();
    followRulesKind();
    readStoreUsPrices();
}

void BulkPricingScreenController::followRulesKind()
{
    // The rules speak of the ladder of the products being priced: those given a price, else every
    // product listed.
    std::vector<BulkProductRow> priced;
    std::ranges::copy_if(rows_, std::back_inserter(priced),
                         [this](const BulkProductRow& row) { return priceTexts_.contains(row.key); });
    // For example, with three rows and a price typed for one, that row alone decides the entity
    // type; with none typed, all three decide it.
    rulesEntityType_ = rulesEntityTypeFor(priced.empty() ? rows_ : priced);
    // The entity type may have changed, and the coverage key depends on it.
    followCoverage();
}

bool BulkPricingScreenController::storeUsPriceUnread() const
{
    return std::ranges::any_of(
        rows_, [this](const BulkProductRow& row) { return !storeUsPricesRead_.contains(row.entity.id); });
}

void BulkPricingScreenController::pageShown()
{
    pageShown_ = true;
    readStoreUsPrices();
}

void BulkPricingScreenController::readStoreUsPrices()
{
    // Nothing is read before the page is shown, and only one reader runs at a time; the running
    // loop also picks up rows added later.
    if (pageShown_ && !readingStoreUsPrices_ && storeUsPriceUnread()) {
        spawn(this, readStoreUsPricesInTurn(), "BulkPricingScreenController.storeUsPrices");
    }
}

QCoro::Task<> BulkPricingScreenController::readStoreUsPricesInTurn()
{
    // The token tells whether the controller still exists after each await.
    const Liveness::Token alive = liveness_.token();
    readingStoreUsPrices_ = true;
    // One product at a time, each the next of the scope as it is now: a scope changed meanwhile
    // is followed, and a product that left it is not read.
    while (true) {
        const auto next = std::ranges::find_if(
            rows_, [this](const BulkProductRow& row) { return !storeUsPricesRead_.contains(row.entity.id); });
        if (next == rows_.end()) {
            break;
        }
        const PricingEntity entity = next->entity;
        // Marked as read before the await, so a product whose read fails is not retried until the
        // set is cleared.
        storeUsPricesRead_.insert(entity.id);
        std::optional<double> price;
        try {
            // Each product's own store client is asked, whichever platform the page shows.
            QCoro::Task<std::vector<StorePrice>> read = entity.platform == StorePlatform::google
                ? scope_.googleClientProvider().fetchCurrentPrices(entity)
                : scope_.appleClientProvider().fetchCurrentPrices(entity);
            price = usDollarPrice(co_await std::move(read));
        } catch (const OwnerDestroyedError&) {
            // The controller is gone, so none of its state is touched.
            co_return;
        } catch (...) {
            // A product whose prices cannot be read shows the price stored with it.
        }
        if (!alive.alive()) {
            co_return;
        }
        // A missing or failed price erases any earlier one, so the row falls back to the price
        // stored with it.
        if (price) {
            storeUsPrices_[entity.id] = *price;
        } else {
            storeUsPrices_.erase(entity.id);
        }
        emit changed();
    }
    // The flag drops only once no unread row remains in the scope as it is now.
    readingStoreUsPrices_ = false;
}

void BulkPricingScreenController::followCoverage()
{
    // Google Play products are priced in Google's regions, not on an App Store ladder.
    const StrategyCoverageKey key(rulesEntityType_, platform_);
    // The same entity type and platform keep the current handle. Otherwise the old connection is
    // cut before the new key is watched, so only one coverage source triggers changed().
    if (coverage_ && coverage_.key() == key) {
        return;
    }
    QObject::disconnect(coverageWatch_);
    coverage_ = scope_.strategyCoverageProvider().watch(key);
    coverageWatch_ = watch(*coverage_, this, [this] { emit changed(); });
}

const AsyncValue<StrategyCoverageSnapshot>& BulkPricingScreenController::coverage() const
{
    // Every rebuild path ends in followCoverage, and the constructor rebuilds, so coverage_ is set
    // by the time this is called.
    return coverage_->value();
}

std::optional<TableDensity> BulkPricingScreenController::tableDensity() const
{
    const AppPreferences* preferences = scope_.appPreferencesProvider().state().dataOrNull();
    return preferences ? std::optional<TableDensity>(preferences->tableDensity) : std::nullopt;
}

void BulkPricingScreenController::setExportScope(BulkExportScope scope)
{
    exportScope_ = scope;
    // A new scope drops the preview, while choosing an app or an account does not.
    clearPreview();
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectApp(std::string appKey)
{
    selections_.appKey = std::move(appKey);
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectAccount(std::string connectionId)
{
    selections_.connectionId = std::move(connectionId);
    refreshRows();
    emit changed();
}

void BulkPricingScreenController::selectPlatform(StorePlatform platform)
{
    StateCell<StorePlatform>& selected = scope_.selectedPlatformProvider();
    // Choosing the store already selected changes nothing and emits nothing.
    if (selected.get() == platform) {
        return;
    }
    // The choice is shared with the apps list; its change rebuilds the rows.
    selected.set(platform);
    // Rebuilds at once. A later rebuild from the provider's watch finds platform_ already equal,
    // so it forgets nothing again.
    rebuild();
    emit changed();
}

void BulkPricingScreenController::forgetStoreWork()
{
    // showPreview compares this counter with the value taken when the work began and drops
    // previews built for the old store.
    ++storeSwitches_;
    selections_ = {};
    clearPreview();
    warnings_.clear();
    searchText_.clear();
    searchQuery_.clear();
    ++searchEdits_;  // a search still waiting must not come back
    priceTexts_.clear();
}

void BulkPricingScreenController::setSearchText(std::string text)
{
    searchText_ = std::move(text);
    // Each edit takes a new number. For example, typing "ab" spawns edits 1 and 2; edit 1 wakes to
    // find searchEdits_ at 2 and returns, so only edit 2 applies the query.
    spawn(this, applySearchLater(++searchEdits_), "BulkPricingScreenController.search");
    emit changed();
}

QCoro::Task<> BulkPricingScreenController::applySearchLater(std::uint64_t edit)
{
    const Liveness::Token alive = liveness_.token();
    co_await scope_.sleeper().sleep(kSearchDebounce);
    // The search text is copied only if the controller is alive and no later edit came in.
    if (!alive.alive() || edit != searchEdits_) {
        co_return;
    }
    searchQuery_ = searchText_;
    // Only the existing rows are filtered again; no rebuild is needed.
    visibleRows_ = filterRows(rows_, searchQuery_);
    emit changed();
}

std::string BulkPricingScreenController::priceText(const std::string& rowKey) const
{
    const auto found = priceTexts_.find(rowKey);
    return found == priceTexts_.end() ? std::string{} : found->second;
}

void BulkPricingScreenController::setPriceText(const std::string& rowKey, std::string text)
{
    // Keys that are not rows of the scope are ignored without a notification.
    if (std::none_of(rows_.begin(), rows_.end(), [&](const BulkProductRow& row) { return row.key == rowKey; })) {
        return;
    }
    if (text.empty()) {
        // Empty text removes the entry, so the row no longer counts as priced for the rules'
        // entity type.
        priceTexts_.erase(rowKey);
    } else {
        priceTexts_[rowKey] = std::move(text);
    }
    clearPreview();
    pricedCount_ = drafts().drafts.size();
    followRulesKind();
    emit changed();
}

BulkDrafts BulkPricingScreenController::drafts() const
{
    return draftsFromRows(rows_, priceTexts_, strategyKey_);
}

void BulkPricingScreenController::setMinimumText(std::string text)
{
    clearPreview();
    // Keeps both minimum texts equal.
    previewMinimumText_ = text;
    minimumText_ = std::move(text);
    emit changed();
}

void BulkPricingScreenController::setPreviewMinimumText(std::string text)
{
    // Copies the text into both fields and announces it; preview_ is left as it is.
    minimumText_ = text;
    previewMinimumText_ = std::move(text);
    emit changed();
}

double BulkPricingScreenController::minimumBasePrice() const
{
    // The platform is passed along with the text.
    return ferrolin::minimumBasePrice(minimumText_, platform_);
}

void BulkPricingScreenController::followFormatLocale()
{
    const std::string locale = formatLocale();
    // An unchanged locale returns early, so repeated calls emit nothing.
    if (locale == numbersLocale_) {
        return;
    }
    const std::string from = std::exchange(numbersLocale_, locale);
    for (auto& [rowKey, text] : priceTexts_) {
        // Each text is rewritten from the old locale's notation into the new one's with the same
        // value.
        text = numberEntryInLocale(text, from, locale);
    }
    minimumText_ = numberEntryInLocale(minimumText_, from, locale);
    previewMinimumText_ = numberEntryInLocale(previewMinimumText_, from, locale);
    emit changed();
}

void BulkPricingScreenController::setStrategyKey(std::string key)
{
    strategyKey_ = std::move(key);
    clearPreview();
    emit changed();
}

void BulkPricingScreenController::setPreferredEnding(std::optional<double> ending)
{
    preferredEnding_ = ending;
    clearPreview();
    emit changed();
}

void BulkPricingScreenController::setBusy(bool busy)
{
    busy_ = busy;
    emit changed();
}

void BulkPricingScreenController::setExporting(bool exporting)
{
    exporting_ = exporting;
    emit changed();
}

void BulkPricingScreenController::setWarnings(std::vector<std::string> warnings)
{
    warnings_ = std::move(warnings);
    emit changed();
}

void BulkPricingScreenController::setPreview(std::shared_ptr<const BulkPricingPreview> preview)
{
    preview_ = std::move(preview);
    // The summary is derived once per preview and is null when there is none.
    summary_ = preview_ ? std::make_shared<const BulkPreviewSummary>(previewSummary(*preview_)) : nullptr;
    recount();
    emit changed();
    // Revert availability is refreshed only after observers have seen the new preview.
    refreshGoogleRevertAvailability();
}

void BulkPricingScreenController::clearPreview()
{
    preview_.reset();
    summary_.reset();
    recount();
}

void BulkPricingScreenController::recount()
{
    // Each call takes a new number, even when clearing, so a count still running for an older
    // preview stops at its next check.
    const std::uint64_t request = ++recounts_;
    if (!preview_) {
        // With no preview the stats are zeroed at once and nothing is emitted; the callers emit.
        stats_ = {};
        return;
    }
    spawn(this, recountInSlices(request), "BulkPricingScreenController.recount");
}

QCoro::Task<> BulkPricingScreenController::recountInSlices(std::uint64_t request)
{
    const Liveness::Token alive = liveness_.token();
    // Keeps its own reference, so iteration is still valid if preview_ is replaced meanwhile.
    const std::shared_ptr<const BulkPricingPreview> counted = preview_;
    BulkPreviewStats stats;
    TimeSlice slice;
    // Never within the change that asked: that one has its own work to do.
    co_await slice.nextTurn();
    for (const BulkPricingPreviewItem& item : counted->items) {
        if (slice.spent()) {
            co_await slice.nextTurn();
        }
        // Re-checked after each possible yield: a newer request or a destroyed controller ends the
        // count without writing stats_.
        if (!alive.alive() || request != recounts_) {
            co_return;
        }
        if (item.status == BulkPricingPreviewStatus::ready) {
            // For example, two ready items, one using a US base price and one that cannot be
            // reverted, give resolved 1 and revertUnavailable 1; items that are not ready count in
            // neither.
            stats.resolved += item.usedUsBasePrice ? 1 : 0;
            stats.revertUnavailable += canRevert(item, revert_) ? 0 : 1;
        }
    }
    if (!alive.alive() || request != recounts_) {
        co_return;
    }
    // changed() is emitted only when the counts differ from those shown.
    if (stats != stats_) {
        stats_ = stats;
        emit changed();
    }
}

}  // namespace ferrolin
