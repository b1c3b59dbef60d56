// The bulk pricing controller's apply and revert, each product through the product price writer.
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/product_write_operation.h"
#include "logic/territory_names.h"
#include "models/bulk_pricing_preview.h"
#include "models/dashboard_snapshot.h"
#include "models/stored_user_text.h"
#include "services/apple/apple_client.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/google/google_client.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "services/support/sleeper.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/bulk_pricing/bulk_controller_notices.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/bulk_pricing/bulk_run_progress.h"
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

double basePriceOf(const BulkPricingPreviewItem& item)
{
    return item.usedUsBasePrice.value_or(item.requestedUsBasePrice.value_or(0.0));
}

// What a bulk write records beside its rows: the strategy, the US base price, the store's prices
// the rows were computed against (what a region left out keeps) and the regions it leaves out.
StoreWriteAuditInput bulkAudit(const BulkPricingPreviewItem& item, const std::vector<CustomStrategy>& strategies)
{
    return StoreWriteAuditInput{.strategyLabel
                                = storedStrategyLabel(item.draft.strategy, strategies, item.draft.platform),
                                .basePriceUsd = basePriceOf(item),
                                .storePrices = item.storePrices,
                                .success = true,
                                .leftOutTerritories = item.leftOutTerritories};
}

// Why the writer did not write a product wholly, in words to draw when shown; none when it did.
// What the write did is said in the one table's words.
std::optional<BulkPricingWriteFailure> writeFailureOf(const ProductPriceWriteResult& result, StorePlatform platform)
{
    switch (result.status) {
    case ProductPriceWriteStatus::nothingToSend:
        return std::nullopt;
    case ProductPriceWriteStatus::busy:
        return BulkPricingWriteFailure{.reason = UserText{"pricing.write_in_progress", {}}};
    case ProductPriceWriteStatus::ended:
        break;
    }
    if (result.written()) {
        return std::nullopt;
    }
    const WriteOutcome& outcome = result.outcome;
    BulkPricingWriteFailure failure{.reason = writeOutcomeReason(outcome).value_or(writeReasonText("unknown_error"))};
    // A product the store took part of, or may have: its prices may have changed.
    if (outcome.written > 0 || outcome.unknown > 0) {
        failure.partlyWritten = true;
        failure.someWritten = outcome.written > 0;
        const WriteOutcomeWords words = writeOutcomeWords(outcome, platform);
        failure.outcome.push_back(words.title);
        failure.outcome.insert(failure.outcome.end(), words.details.begin(), words.details.end());
    }
    return failure;
}

// What the write of one product of an apply needs; it must not reach the controller, which may
// be gone while the run still writes.
struct BulkWriteContext {
    ProductPriceWriter* writer;
    QPointer<ProgressService> progress;
    MessageTranslator translate;
    std::vector<CustomStrategy> strategies;
    // The run's card, which shows every product's write as a step of its own progress.
    std::string runOperationId;
};

// One product of an apply, through the product price writer under the product's id family: a
// product the editor (or anything else) is writing is refused and counts as failed. Only a
// product the store took is recorded.
QCoro::Task<BulkPricingUpdateService::ProductWritten> writeBulkProduct(BulkWriteContext context,
                                                                       BulkPricingUpdateService::ProductWrite write)
{
    const BulkPricingPreviewItem& item = write.item;
    const PricingEntity entity = *item.entity;
    const std::string operationId = priceUpdateOperationId(entity) + "::bulk";
    ProductPriceWriteRequest request{.start = {.entity = entity,
                                               .operationId = operationId,
                                               .title = context.translate("bulk_pricing.titles.update", {}),
                                               .totalSteps = std::nullopt,
                                               .foreground = false},
                                     .rows = item.rows,
                                     .startDate = write.startDate,
                                     .preserveCurrentPrices = item.draft.preserveExistingSubscribers,
                                     .googleUsdRates = std::move(write.googleUsdRates),
                                     .audit = bulkAudit(item, context.strategies),
                                     .recordFailures = false,
                                     .alsoReport = std::move(write.onProgress)};
    // The product's operation holds its id family while it runs; its progress is the run's, in
    // the run's card, from its start.
    if (context.progress) {
        context.progress->setPartOf(operationId, context.runOperationId);
    }
    QCoro::Task<ProductPriceWriteResult> task = context.writer->writePrices(std::move(request));
    const ProductPriceWriteResult result = co_await std::move(task);
    // Its outcome is the run card's to tell: a finished product leaves no card of its own.
    if (context.progress && result.status != ProductPriceWriteStatus::busy) {
        context.progress->removeOperation(operationId);
    }
    std::optional<BulkPricingWriteFailure> failure = writeFailureOf(result, entity.platform);
    co_return BulkPricingUpdateService::ProductWritten{
        .written = !failure, .recorded = result.recorded, .failure = std::move(failure)};
}

}  // namespace

BulkApplyConfirmation BulkPricingScreenController::applyConfirmation(const BulkPricingPreview& preview) const
{
    BulkApplyConfirmation confirmation{.store = platform_,
                                       .counts
                                       = {{preview.changedProductCount(), "bulk_pricing.counts.products_to_update"},
                                          {preview.changedTerritoryCount(), territoryChangesCountKey(platform_)}}};
    const std::vector<AppConnection>* connections = scope_.connectionsProvider().state().dataOrNull();
    for (const BulkOutsideScope& group : outsideScope(preview, rows_)) {
        std::string account = group.connectionId;
        if (connections != nullptr) {
            for (const AppConnection& connection : *connections) {
                if (connection.id == group.connectionId && !connection.label.empty()) {
                    account = connection.label;
                }
            }
        }
        const char* store = group.platform == StorePlatform::google ? "play_store" : "app_store";
        confirmation.outsideScope.push_back(
            {.key = "bulk_pricing.dialogs.outside_scope_products",
             .args = {{"store", translated(store)}, {"account", account}, {"count", std::to_string(group.count)}}});
    }
    return confirmation;
}

QCoro::Task<> BulkPricingScreenController::applyPreview()
{
    if (!preview_ || busy_ || ui_ == nullptr) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    const std::uint64_t storeSwitch = storeSwitches_;
    const std::shared_ptr<const BulkPricingPreview> shown = preview_;
    BulkApplyConfirmation confirmation = applyConfirmation(*shown);
    const bool confirmed = co_await ui_->confirmApply(std::move(confirmation));
    // A store chosen while the question was open is not the one the user said yes to.
    if (!alive.alive() || !confirmed || busy_ || storeSwitch != storeSwitches_) {
        co_return;
    }
    busy_ = true;
    emit changed();

    bool failed = false;
    bool storeChanged = false;
    try {
        const std::unique_ptr<BulkPricingUpdateService> service = makeService();
        const std::string runId = operationId("bulk_price_update_");
        const BulkWriteContext context{.writer = &scope_.productPriceWriterProvider(),
                                       .progress = &scope_.progressServiceProvider(),
                                       .translate = translate_,
                                       .strategies = customStrategies_,
                                       .runOperationId = runId};
        BulkPricingUpdateService::WriteProduct record = [context](BulkPricingUpdateService::ProductWrite write) {
            return writeBulkProduct(context, std::move(write));
        };
        // One card for the whole run; each product's own operation is a step of it.
        BulkApplyObserver runProgress = bulkRunProgress(scope_.progressServiceProvider(), translate_, runId,
                                                        englishTerritoryNames(scope_.assets()));
        QCoro::Task<BulkPricingRunResult> run = service->applyPreview(shown, std::move(record), std::move(runProgress));
        const BulkPricingRunResult result = co_await std::move(run);
        if (!alive.alive()) {
            co_return;
        }
        std::vector<BulkPricingPreviewItem> applied = result.updatedItems;
        applied.insert(applied.end(), result.failedItems.begin(), result.failedItems.end());
        SummedPreview merged = co_await summedAfterApply(shown, std::move(applied));
        if (!alive.alive()) {
            co_return;
        }
        showPreview(std::move(merged), warnings_, storeSwitch);
        storeChanged = result.storeChanged;
        if (storeChanged) {
            // The store's prices moved since the preview: what is left is not written, and the
            // user gets a new preview to review instead.
            notify(notice(BulkNotice::Kind::warning, "feature_ux.review.stale"));
        } else if (result.failedCount > 0) {
            // Each product the store did not take is named, with the store's reason; one it took
            // part of, with what the write did.
            std::vector<BulkCount> counts{{result.updatedCount, kProducts}};
            if (const int notWritten = result.failedCount - partlyWrittenCount(result.failedItems); notWritten > 0) {
                counts.push_back({notWritten, "bulk_pricing.counts.errors"});
            }
            notify({.kind = BulkNotice::Kind::warning,
                    .counts = std::move(counts),
                    .details = writeFailureLines(result.failedItems, kNamedWriteFailures, translate_)});
        } else {
            notify(notice(BulkNotice::Kind::success, "bulk_pricing.titles.update", {{result.updatedCount, kProducts}}));
        }
        if (!result.unrecordedItems.empty()) {
            notify({.kind = BulkNotice::Kind::warning,
                    .title = UserText{"bulk_pricing.messages.unrecorded_products",
                                      {{"count", std::to_string(result.unrecordedItems.size())}}}});
        }
    } catch (...) {
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(busy_, failed);
    if (storeChanged && storeSwitch == storeSwitches_) {
        co_await preparePreview(true, true);
    }
}

QCoro::Task<> BulkPricingScreenController::revertPreviewItem(BulkPricingPreviewItem item)
{
    const std::string key = previewItemKey(item);
    if (!item.entity || busy_ || preparingRevert_.contains(key) || ui_ == nullptr) {
        co_return;
    }
    if (isAppleItem(item)) {
        co_await revertAppleItem(std::move(item));
    } else {
        co_await revertGoogleItem(std::move(item));
    }
}

QCoro::Task<> BulkPricingScreenController::revertAppleItem(BulkPricingPreviewItem item)
{
    const std::string key = previewItemKey(item);
    const Liveness::Token alive = liveness_.token();
    preparingRevert_.insert(key);
    emit changed();

    std::set<std::string> territories;
    bool lookupFailed = false;
    try {
        territories = co_await appleRevertTerritoriesOf(item);
    } catch (...) {
        lookupFailed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    if (!revertLookedUp(key, lookupFailed, territories.empty(), "bulk_pricing.messages.no_app_store_changes")) {
        co_return;
    }

    BulkRevertConfirmation confirmation{.product = item.displayName(),
                                        .body = {.key = "bulk_pricing.dialogs.revert_body", .args = {}}};
    const bool confirmed = co_await ui_->confirmRevert(std::move(confirmation));
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    co_await revertAppleInStore(std::move(item), std::move(territories));
}

QCoro::Task<> BulkPricingScreenController::revertGoogleItem(BulkPricingPreviewItem item)
{
    const std::string key = previewItemKey(item);
    const Liveness::Token alive = liveness_.token();
    preparingRevert_.insert(key);
    emit changed();

    // What the change history holds now, and what the store holds now: the revert writes the
    // newest recorded write's old prices back over the store's current ones.
    std::optional<BulkGoogleRevert> recorded;
    std::vector<StorePrice> current;
    bool lookupFailed = false;
    try {
        std::set<std::string> product;
        product.insert(item.entity->id);
        std::map<std::string, BulkGoogleRevert> reverts = co_await recordedGoogleReverts(std::move(product));
        if (const auto found = reverts.find(item.entity->id); found != reverts.end()) {
            recorded = std::move(found->second);
            current = co_await scope_.googleClientProvider().fetchCurrentPrices(*item.entity);
        }
    } catch (...) {
        lookupFailed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    std::vector<TerritoryPricing> rows
        = recorded ? googleRevertRows(*recorded, current) : std::vector<TerritoryPricing>{};
    // Nothing recorded to put back, or the store has those prices already.
    if (!revertLookedUp(key, lookupFailed, rows.empty(), "bulk_pricing.messages.no_google_changes")) {
        co_return;
    }

    BulkRevertConfirmation confirmation{.product = item.displayName(),
                                        .body = {.key = "bulk_pricing.dialogs.revert_body_google_recorded",
                                                 .args = {{"date", formatLocalDateTime(recorded->writtenAt)}}}};
    const bool confirmed = co_await ui_->confirmRevert(std::move(confirmation));
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    co_await revertGoogleInStore(std::move(item), std::move(rows), std::move(current));
}

QCoro::Task<> BulkPricingScreenController::revertAppleInStore(BulkPricingPreviewItem item,
                                                              std::set<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    busy_ = true;
    emit changed();
    // Everything the revert needs is taken before the first wait: the page may be rebuilt (and
    // this controller gone) while the store answers.
    ProductPriceWriter& writer = scope_.productPriceWriterProvider();
    const PricingEntity entity = *item.entity;
    // The revert is a write of the product like any other: it runs in the product's id family.
    const ProductWriteStart start{.entity = entity,
                                  .operationId = priceUpdateOperationId(entity) + "::bulk_revert",
                                  .title = translated("bulk_pricing.titles.reverting_update"),
                                  .totalSteps = static_cast<int>(item.rows.size()),
                                  .foreground = false};
    // A revert changes store prices as much as an apply does, so the history shows it too.
    const StoreWriteAuditInput audit = bulkAudit(item, customStrategies_);
    // What the revert did, in the one table's words; none when another write of the product ran.
    std::optional<WriteOutcomeWords> words;
    // The store has the old prices by now: a history that cannot be saved is told, not reported
    // as a failed revert.
    bool recorded = true;
    try {
        // The preview's old prices are the store's current ones it was built against.
        std::map<std::string, double> current;
        for (const TerritoryPricing& row : item.rows) {
            if (row.oldPricePoint) {
                current.try_emplace(toUpperAscii(row.iso3Code), row.oldPricePoint->customerPrice);
            }
        }
        // The writer deletes the scheduled prices and records per territory what the store
        // still has scheduled: a refusal is never reported as reverted.
        QCoro::Task<ScheduledPriceRevertResult> task
            = writer.revertScheduledPrices({.start = start,
                                            .territories = territories,
                                            .currentPrices = std::move(current),
                                            .audit = audit,
                                            .recordFailures = false});
        const ScheduledPriceRevertResult result = co_await std::move(task);
        recorded = result.recorded;
        if (result.status == ProductPriceWriteStatus::ended) {
            words = writeOutcomeWords(result.outcome, StorePlatform::apple, std::nullopt, WriteAction::revert);
        }
    } catch (const std::exception&) {
        words = writeOutcomeWords(writeOutcomeOfFailure("unknown_error", 0), StorePlatform::apple);
    }
    if (!alive.alive()) {
        co_return;
    }
    if (words && words->tone == WriteOutcomeTone::success) {
        revert_[previewItemKey(item)] = false;
        recount();
    }
    revertEnded(words, recorded);
}

QCoro::Task<> BulkPricingScreenController::revertGoogleInStore(BulkPricingPreviewItem item,
                                                               std::vector<TerritoryPricing> rows,
                                                               std::vector<StorePrice> storePrices)
{
    const Liveness::Token alive = liveness_.token();
    busy_ = true;
    emit changed();
    // Everything the revert needs is taken before the first wait: the page may be rebuilt (and
    // this controller gone) while the store answers.
    ProductPriceWriter& writer = scope_.productPriceWriterProvider();
    ExchangeRateRepository& rates = scope_.exchangeRateRepositoryProvider();
    const PricingEntity entity = *item.entity;
    const int steps = static_cast<int>(rows.size());
    ProductPriceWriteRequest request{
        .start = {.entity = entity,
                  .operationId = priceUpdateOperationId(entity) + "::bulk_revert",
                  .title = translated("bulk_pricing.titles.reverting_update"),
                  .totalSteps = steps,
                  .foreground = false},
        .rows = std::move(rows),
        // The entry names itself a revert, so that it is never offered to be reverted; its lines
        // name no strategy, since none made the prices they put back.
        .audit = StoreWriteAuditInput{.storePrices = std::move(storePrices),
                                      .summary = storedUserText({.key = std::string(kRevertSummaryKey), .args = {}})},
        .recordFailures = false,
        .action = WriteAction::rollback};
    std::optional<WriteOutcomeWords> words;
    bool recorded = true;
    try {
        // Today's rates bound the revert as they bound the apply: the smallest amount always, the
        // top only where a rate is known. Rates that cannot be loaded never stop putting back
        // prices the store already held.
        try {
            request.googleUsdRates = co_await rates.loadRates("USD");
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (const std::exception& error) {
            logWarning("BulkRevert", "No US dollar rates for Google Play's price range: " + errorText(error));
        }
        QCoro::Task<ProductPriceWriteResult> task = writer.writePrices(std::move(request));
        const ProductPriceWriteResult result = co_await std::move(task);
        recorded = result.recorded;
        if (result.status == ProductPriceWriteStatus::ended) {
            words = writeOutcomeWords(result.outcome, StorePlatform::google, std::nullopt, WriteAction::rollback);
        }
    } catch (const std::exception&) {
        words = writeOutcomeWords(writeOutcomeOfFailure("unknown_error", 0), StorePlatform::google);
    }
    if (!alive.alive()) {
        co_return;
    }
    revertEnded(words, recorded);
    // The revert is now the product's newest recorded write, or the write it could not undo
    // still is: the history says which.
    refreshGoogleRevertAvailability();
}

bool BulkPricingScreenController::revertLookedUp(const std::string& key, bool failed, bool nothingToRevert,
                                                 const char* nothingKey)
{
    preparingRevert_.erase(key);
    if (failed) {
        notify(retryNotice());
    } else if (nothingToRevert) {
        revert_[key] = false;
        recount();
        notify(notice(BulkNotice::Kind::info, nothingKey));
    }
    emit changed();
    return !failed && !nothingToRevert;
}

void BulkPricingScreenController::revertEnded(const std::optional<WriteOutcomeWords>& words, bool recorded)
{
    if (!words) {
        notify({.kind = BulkNotice::Kind::error, .title = UserText{"pricing.write_in_progress", {}}});
    } else {
        // What the revert did, as its card says it.
        BulkNotice::Kind kind = BulkNotice::Kind::info;
        switch (words->tone) {
        case WriteOutcomeTone::success:
            kind = BulkNotice::Kind::success;
            scope_.dashboardSnapshotProvider().invalidate();
            break;
        case WriteOutcomeTone::warning:
            kind = BulkNotice::Kind::warning;
            break;
        case WriteOutcomeTone::error:
            kind = BulkNotice::Kind::error;
            break;
        case WriteOutcomeTone::info:
            break;
        }
        notify({.kind = kind, .title = words->title, .details = words->details});
    }
    if (!recorded) {
        notify({.kind = BulkNotice::Kind::warning,
                .title = UserText{"bulk_pricing.messages.unrecorded_products", {{"count", "1"}}}});
    }
    // The failure has its own notice above, which says what to do.
    finish(busy_, false);
}

}  // namespace ferrolin
