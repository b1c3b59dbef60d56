// The bulk pricing controller's preview: computing it, its rules, what can be reverted.
#include <algorithm>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/store_write_audit.h"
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
#include "state/bulk_pricing/bulk_controller_notices.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/product_prices/product_price_writer.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

using namespace bulk_notices;

namespace {

std::vector<std::string> territoriesOf(const std::vector<AppleUpcomingPriceChange>& changes)
{
    // A territory can hold several scheduled prices; it is named once.
    std::vector<std::string> codes;
    for (const AppleUpcomingPriceChange& change : changes) {
        if (std::ranges::find(codes, change.territoryCode) == codes.end()) {
            codes.push_back(change.territoryCode);
        }
    }
    return codes;
}

}  // namespace

// A fresh service per call, owned by the caller. The clock is captured by pointer, so the computer
// reads the local time each time it asks, not once when the service is made.
std::unique_ptr<BulkPricingUpdateService> BulkPricingScreenController::makeService() const
{
    const Clock* now = &scope_.clock();
    PppComputer computer([now] { return now->now().toLocal(); }, translate_);
    return std::make_unique<BulkPricingUpdateService>(
        scope_.assetRepositoryProvider(), scope_.exchangeRateRepositoryProvider(), std::move(computer),
        scope_.appleClientProvider(), scope_.googleClientProvider(), scope_.clock(), translate_);
}

// Nearest-rank rounding is on only when the strategy key is exactly "nearest"; every other key
// leaves it off.
BulkPricingRules BulkPricingScreenController::rules() const
{
    return {.preferredEnding = preferredEnding_,
            .minBasePrice = minimumBasePrice(),
            .useNearestRank = strategyKey_ == "nearest"};
}

// The suffix is milliseconds since the epoch (microseconds divided by 1000, so 5,000,123,456 µs
// gives "5000123"). Two ids with the same prefix taken in the same millisecond are equal.
std::string BulkPricingScreenController::operationId(const char* prefix) const
{
    return prefix + std::to_string(scope_.clock().now().microsecondsSinceEpoch() / 1000);
}

// Without a ui the notice is dropped.
void BulkPricingScreenController::notify(BulkNotice notice) const
{
    if (ui_ != nullptr) {
        ui_->notify(notice);
    }
}

// running is the flag of the task that ends, which callers pass as busy_. Resetting it before the
// check lets the store's US prices be read right after a run. A flag other than busy_ ending while
// busy_ is still set defers that read to the run that holds busy_.
void BulkPricingScreenController::finish(bool& running, bool failed, BulkNotice::Kind failureKind)
{
    if (failed) {
        notify(retryNotice(failureKind));
    }
    running = false;
    emit changed();
    // Prices written while it ran are read once it is over.
    if (!busy_) {
        readStoreUsPrices();
    }
}

// Items are summed in time slices so a large preview does not hold the event loop. The preview is
// moved into a shared const copy that the summary is built from and shown beside.
QCoro::Task<BulkPricingScreenController::SummedPreview> BulkPricingScreenController::summed(BulkPricingPreview preview)
{
    auto shared = std::make_shared<const BulkPricingPreview>(std::move(preview));
    BulkPreviewSummaryBuilder builder(kPreviewShownReady, kPreviewShownErrors);
    TimeSlice slice;
    for (std::size_t index = 0; index < shared->items.size(); ++index) {
        if (slice.spent()) {
            co_await slice.nextTurn();
        }
        builder.add(index, shared->items[index]);
    }
    // What shows the preview starts a turn of its own.
    co_await slice.nextTurn();
    co_return SummedPreview{.preview = std::move(shared),
                            .summary = std::make_shared<const BulkPreviewSummary>(builder.take())};
}

QCoro::Task<BulkPricingScreenController::SummedPreview>
BulkPricingScreenController::summedAfterApply(std::shared_ptr<const BulkPricingPreview> shown,
                                              std::vector<BulkPricingPreviewItem> applied)
{
    // Each shown item is looked up among the applied ones by key. The merged preview keeps the
    // shown preview's order and count, with applied and failed items in place of the ones they
    // came from.
    const BulkAppliedItems byKey = appliedByKey(applied);
    BulkPricingPreview merged;
    merged.items.reserve(shown->items.size());
    TimeSlice slice;
    for (const BulkPricingPreviewItem& item : shown->items) {
        if (slice.spent()) {
            co_await slice.nextTurn();
        }
        merged.items.push_back(appliedItem(item, byKey));
    }
    co_return co_await summed(std::move(merged));
}

void BulkPricingScreenController::showPreview(SummedPreview preview, std::vector<std::string> warnings,
                                              std::uint64_t storeSwitch)
{
    // A result computed for the store shown before a switch is dropped, not shown over the new
    // store.
    if (storeSwitch != storeSwitches_) {
        return;
    }
    preview_ = std::move(preview.preview);
    summary_ = std::move(preview.summary);
    warnings_ = std::move(warnings);
    // Revert flags belong to the preview they were read for. They are cleared here, then read
    // again for the new preview by the two availability refreshes below.
    revert_.clear();
    recount();
    emit changed();
    refreshGoogleRevertAvailability();
    // The Apple refresh gets the preview it is for, not the controller's current pointer.
    spawn(this, refreshAppleRevertAvailability(preview_), "BulkPricingScreenController.revertAvailability");
}

QCoro::Task<> BulkPricingScreenController::preparePreview(bool preserveCurrent, bool scrollTo)
{
    // A run already in progress (apply, revert or another preview) blocks a second one. The
    // caller's request is dropped, not queued.
    if (busy_) {
        co_return;
    }
    BulkDrafts built = drafts();
    if (built.drafts.empty()) {
        notify(notice(BulkNotice::Kind::warning, "bulk_pricing.errors.missing_us_base_price"));
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    const std::uint64_t storeSwitch = storeSwitches_;
    busy_ = true;
    // With preserveCurrent the old preview stays on screen until showPreview replaces it, so a
    // strategy or ending change does not blank the table.
    if (!preserveCurrent) {
        clearPreview();
    }
    warnings_ = built.warnings;
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_inline_preview_");
    bool failed = false;
    try {
        SummedPreview preview = co_await previewUnder(id, built.drafts);
        if (!alive.alive()) {
            co_return;
        }
        showPreview(std::move(preview), std::move(built.warnings), storeSwitch);
        // Scroll only if showPreview actually took the result, which it does only for the same
        // store.
        if (scrollTo && ui_ != nullptr && storeSwitch == storeSwitches_) {
            ui_->scrollToPreview();
        }
    } catch (...) {
        // As a finished preview's card, by what it is about, in words: no code reaches the card.
        progress.completeOperation(id, ProgressOutcome::failed, std::nullopt,
                                   translate_("bulk_pricing.buttons.preview", {}));
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    // Resets busy_ and, on failure, shows the retry notice; the failed card was already completed
    // in the catch.
    finish(busy_, failed);
}

QCoro::Task<BulkPricingScreenController::SummedPreview>
BulkPricingScreenController::previewUnder(std::string id, std::vector<BulkPricingTemplateDraft> drafts)
{
    // Everything of the controller is read before the wait: it may be gone after it.
    ProgressService& progress = scope_.progressServiceProvider();
    const MessageTranslator translate = translate_;
    const std::vector<PricingEntity>* known = scope_.pricingEntitiesProvider().state().dataOrNull();
    // The entity list is copied so the build does not read controller state after its first wait.
    // With no loaded entities it gets an empty list.
    std::vector<PricingEntity> entities = known ? *known : std::vector<PricingEntity>{};
    std::vector<CustomStrategy> strategies = customStrategies_;
    const BulkPricingRules previewRules = rules();
    const std::unique_ptr<BulkPricingUpdateService> service = makeService();
    const int count = static_cast<int>(drafts.size());
    progress.startOperation(
        id, translate("bulk_pricing.titles.building_preview", {}),
        {.description = countLabels({{count, kProducts}}, translate), .totalSteps = count, .isForeground = false});
    // The progress service is a scope provider held by reference, and the id is copied into the
    // callback. The middle argument (a total) is ignored, since the card's total was set at start.
    BulkPricingUpdateService::PreviewProgress onProgress = [&progress, id](int step, int, const std::string& label) {
        progress.updateProgress(id, step, {.description = label});
    };
    BulkPricingPreview preview = co_await service->buildPreview(std::move(strategies), std::move(drafts),
                                                                std::move(entities), onProgress, previewRules);
    SummedPreview shown = co_await summed(std::move(preview));
    // Finished, the card goes by what it made: "Building preview" is no longer true. A preview
    // that was built succeeded even where it blocked rows; only a build that threw has failed.
    progress.completeOperation(id, ProgressOutcome::succeeded, builtPreviewOutcome(*shown.summary, translate),
                               translate("bulk_pricing.buttons.preview", {}));
    co_return shown;
}

void BulkPricingScreenController::changePreviewStrategy(std::string key)
{
    strategyKey_ = std::move(key);
    emit changed();
    // Each change rebuilds the preview, keeping the current one shown while it builds.
    spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
}

void BulkPricingScreenController::changePreviewEnding(std::optional<double> ending)
{
    preferredEnding_ = ending;
    emit changed();
    spawn(this, preparePreview(true, false), "BulkPricingScreenController.preview");
}

void BulkPricingScreenController::changePreviewMinimum(std::string text)
{
    setPreviewMinimumText(std::move(text));
    // Each edit gets a new number. Only the task whose number is still the latest after the
    // debounce builds a preview.
    spawn(this, previewAfterMinimum(++minimumEdits_), "BulkPricingScreenController.previewMinimum");
}

QCoro::Task<> BulkPricingScreenController::previewAfterMinimum(std::uint64_t edit)
{
    const Liveness::Token alive = liveness_.token();
    co_await scope_.sleeper().sleep(kPreviewMinimumDebounce);
    // For three edits within the debounce, tasks 1 and 2 wake to minimumEdits_ == 3 and return, so
    // only task 3 previews.
    if (!alive.alive() || edit != minimumEdits_) {
        co_return;
    }
    co_await preparePreview(true, false);
}

QCoro::Task<>
BulkPricingScreenController::refreshAppleRevertAvailability(std::shared_ptr<const BulkPricingPreview> preview)
{
    const Liveness::Token alive = liveness_.token();
    BulkRevertAvailability found;
    // Answers from the local cache come back without a wait: a large preview takes turns, the
    // first after the one that shows it. A product the preview lists several times is asked
    // about once.
    TimeSlice slice;
    // The first turn is yielded before any lookup, so the preview is drawn before its revert
    // checks start.
    co_await slice.nextTurn();
    if (!alive.alive()) {
        co_return;
    }
    for (const BulkPricingPreviewItem& item : preview->items) {
        if (slice.spent()) {
            co_await slice.nextTurn();
            if (!alive.alive()) {
                co_return;
            }
        }
        // found is keyed by the item key, which for a product with an entity is its id. This check
        // therefore asks about each product once however often the preview lists it.
        if (item.status != BulkPricingPreviewStatus::ready || !isAppleItem(item) || found.contains(item.entity->id)) {
            continue;
        }
        bool revertible = false;
        try {
            revertible = !(co_await appleRevertTerritoriesOf(item)).empty();
        } catch (...) {
            // A failed lookup offers no revert rather than an error.
            revertible = false;
        }
        if (!alive.alive()) {
            co_return;
        }
        found[previewItemKey(item)] = revertible;
    }
    if (found.empty()) {
        co_return;
    }
    // Results are applied together at the end, and an empty result leaves the flags as they were.
    for (const auto& [key, revertible] : found) {
        revert_[key] = revertible;
    }
    recount();
    emit changed();
}

void BulkPricingScreenController::refreshGoogleRevertAvailability()
{
    // Only one reader runs at a time. A request during a read marks the result stale, so the
    // running reader loops again instead of a second reader racing it.
    if (readingGoogleReverts_) {
        googleRevertsStale_ = true;
        return;
    }
    spawn(this, readGoogleRevertAvailability(), "BulkPricingScreenController.googleRevertAvailability");
}

QCoro::Task<> BulkPricingScreenController::readGoogleRevertAvailability()
{
    const Liveness::Token alive = liveness_.token();
    readingGoogleReverts_ = true;
    do {
        googleRevertsStale_ = false;
        const std::shared_ptr<const BulkPricingPreview> shown = preview_;
        std::set<std::string> products;
        if (shown) {
            for (const BulkPricingPreviewItem& item : shown->items) {
                if (item.status == BulkPricingPreviewStatus::ready && item.entity && !isAppleItem(item)) {
                    products.insert(item.entity->id);
                }
            }
        }
        // No Google products in the preview means nothing to read; breaking here also clears the
        // reading flag.
        if (products.empty()) {
            break;
        }
        std::map<std::string, BulkGoogleRevert> reverts;
        try {
            reverts = co_await recordedGoogleReverts(products);
        } catch (const OwnerDestroyedError&) {
            co_return;
        } catch (...) {
            // A history that cannot be read offers nothing to revert.
        }
        if (!alive.alive()) {
            co_return;
        }
        // A refresh asked for during the wait, or a preview replaced, makes this result out of
        // date, and it is not applied. continue goes to the loop's test, so it reads again only
        // when the stale flag is set. showPreview sets that flag when a new preview arrives during
        // a read.
        if (googleRevertsStale_ || preview_ != shown) {
            continue;
        }
        // The item key of a product with an entity is the entity's id.
        for (const std::string& product : products) {
            // Every product asked about gets a flag, false when the history holds no revertible
            // newest entry for it.
            revert_[product] = reverts.contains(product);
        }
        recount();
        emit changed();
    } while (googleRevertsStale_);
    readingGoogleReverts_ = false;
}

QCoro::Task<std::map<std::string, BulkGoogleRevert>>
BulkPricingScreenController::recordedGoogleReverts(std::set<std::string> products)
{
    const Liveness::Token alive = liveness_.token();
    // Pages of the history screen's size, newest first, until every product has its newest
    // entry or the history ends: an entry may hold a line per region, and a page is read in one
    // go.
    constexpr int kPage = AuditLogController::kPageSize;
    LocalDatabaseApi& database = scope_.databaseProvider();
    NewestProductEntries newest(std::move(products));
    TimeSlice slice;
    // The history is read page by page from newest to oldest. If a page held 50 entries and the
    // history 120, offsets 0, 50 and 100 are read, and the third page's 20 entries end the loop.
    // Otherwise it stops as soon as every product has its newest entry.
    for (int offset = 0; !newest.complete(); offset += kPage) {
        if (slice.spent()) {
            co_await slice.nextTurn();
            // After a wait the token is checked, so a read whose controller is gone does not go
            // on.
            alive.check();
        }
        const std::vector<AuditLogEntry> page = database.loadAuditLogs(kPage, offset);
        newest.take(page);
        if (page.size() < static_cast<std::size_t>(kPage)) {
            break;
        }
    }
    std::map<std::string, BulkGoogleRevert> reverts;
    for (const auto& [product, entry] : newest.found()) {
        // Only the newest entry counts. If it cannot be reverted, the product is left out even
        // when an older entry could be.
        if (std::optional<BulkGoogleRevert> revert = googleRevertOf(entry, product)) {
            reverts.emplace(product, std::move(*revert));
        }
    }
    co_return reverts;
}

QCoro::Task<std::set<std::string>> BulkPricingScreenController::appleRevertTerritoriesOf(BulkPricingPreviewItem item)
{
    UpcomingChangesRepository repository(scope_.appleClientProvider(), scope_.databaseProvider(), scope_.clock());
    // Scheduled changes are fetched and cached. Their territories, each named once, are then
    // narrowed to this item by appleRevertTerritories.
    const std::vector<AppleUpcomingPriceChange> scheduled = co_await repository.fetchAndCache(*item.entity);
    co_return appleRevertTerritories(territoriesOf(scheduled), item);
}

bool BulkPricingScreenController::canRevertItem(const BulkPricingPreviewItem& item) const
{
    // The answer comes from revert_, which holds the availability read for the shown preview.
    return canRevert(item, revert_);
}

bool BulkPricingScreenController::isCheckingRevertItem(const BulkPricingPreviewItem& item) const
{
    return isCheckingRevert(item, revert_);
}

bool BulkPricingScreenController::isPreparingRevertItem(const BulkPricingPreviewItem& item) const
{
    // The key is in preparingRevert_ only while a revert's lookup runs; revertLookedUp removes it.
    return preparingRevert_.contains(previewItemKey(item));
}

}  // namespace ferrolin
