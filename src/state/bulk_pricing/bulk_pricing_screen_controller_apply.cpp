// The bulk pricing controller's apply and revert, each product through the product price writer.
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/text.h"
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

// What a bulk write records beside its rows: the strategy and the US base price.
StoreWriteAuditInput bulkAudit(const BulkPricingPreviewItem& item, const std::vector<CustomStrategy>& strategies)
{
    return StoreWriteAuditInput{.strategyLabel = storedStrategyLabel(item.draft.strategy, strategies),
                                .basePriceUsd = basePriceOf(item),
                                .success = true};
}

// What the write of one product of an apply needs; it must not reach the controller, which may
// be gone while the run still writes.
struct BulkWriteContext {
    ProductPriceWriter* writer;
    MessageTranslator translate;
    std::vector<CustomStrategy> strategies;
};

// One product of an apply, through the product price writer under the product's id family: a
// product the editor (or anything else) is writing is refused and counts as failed. Only a
// product the store took is recorded.
QCoro::Task<BulkPricingUpdateService::ProductWritten> writeBulkProduct(BulkWriteContext context,
                                                                       BulkPricingUpdateService::ProductWrite write)
{
    const BulkPricingPreviewItem& item = write.item;
    const PricingEntity entity = *item.entity;
    ProductPriceWriteRequest request{.start = {.entity = entity,
                                               .operationId = priceUpdateOperationId(entity) + "::bulk",
                                               .title = context.translate("bulk_pricing.titles.update", {}),
                                               .totalSteps = std::nullopt,
                                               .foreground = false},
                                     .rows = item.rows,
                                     .startDate = write.startDate,
                                     .preserveCurrentPrices = item.draft.preserveExistingSubscribers,
                                     .audit = bulkAudit(item, context.strategies),
                                     .recordFailures = false,
                                     .alsoReport = std::move(write.onProgress)};
    QCoro::Task<ProductPriceWriteResult> task = context.writer->writePrices(std::move(request));
    const ProductPriceWriteResult result = co_await std::move(task);
    co_return BulkPricingUpdateService::ProductWritten{.written = result.status == ProductPriceWriteStatus::written,
                                                       .recorded = result.recorded};
}

}  // namespace

BulkApplyConfirmation BulkPricingScreenController::applyConfirmation(const BulkPricingPreview& preview) const
{
    BulkApplyConfirmation confirmation{.counts
                                       = {{preview.changedProductCount(), "bulk_pricing.counts.products_to_update"},
                                          {preview.changedTerritoryCount(), "bulk_pricing.counts.territory_changes"}}};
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
    const std::shared_ptr<const BulkPricingPreview> shown = preview_;
    BulkApplyConfirmation confirmation = applyConfirmation(*shown);
    const bool confirmed = co_await ui_->confirmApply(std::move(confirmation));
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    busy_ = true;
    emit changed();

    bool failed = false;
    bool storeChanged = false;
    try {
        const std::unique_ptr<BulkPricingUpdateService> service = makeService();
        const BulkWriteContext context{
            .writer = &scope_.productPriceWriterProvider(), .translate = translate_, .strategies = customStrategies_};
        BulkPricingUpdateService::WriteProduct record = [context](BulkPricingUpdateService::ProductWrite write) {
            return writeBulkProduct(context, std::move(write));
        };
        // One card for the whole run; each product's own operation is the writer's.
        BulkApplyObserver runProgress
            = bulkRunProgress(scope_.progressServiceProvider(), translate_, operationId("bulk_price_update_"));
        QCoro::Task<BulkPricingRunResult> run
            = service->applyPreview(*shown, std::move(record), std::move(runProgress));
        const BulkPricingRunResult result = co_await std::move(run);
        if (!alive.alive()) {
            co_return;
        }
        showPreview(mergeAppliedItems(*shown, result.updatedItems), warnings_);
        storeChanged = result.storeChanged;
        if (storeChanged) {
            // The store's prices moved since the preview: what is left is not written, and the
            // user gets a new preview to review instead.
            notify(notice(BulkNotice::Kind::warning, "feature_ux.review.stale"));
        } else if (result.failedCount > 0) {
            notify({.kind = BulkNotice::Kind::warning,
                    .counts = {{result.updatedCount, kProducts}, {result.failedCount, "bulk_pricing.counts.errors"}}});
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
    if (storeChanged) {
        co_await preparePreview(true, true);
    }
}

QCoro::Task<> BulkPricingScreenController::revertPreviewItem(BulkPricingPreviewItem item)
{
    const std::string key = previewItemKey(item);
    if (!item.entity || busy_ || preparingRevert_.contains(key) || ui_ == nullptr) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    preparingRevert_.insert(key);
    emit changed();

    std::set<std::string> territories;
    if (isAppleItem(item)) {
        bool lookupFailed = false;
        try {
            territories = co_await appleRevertTerritoriesOf(item);
        } catch (...) {
            lookupFailed = true;
        }
        if (!alive.alive()) {
            co_return;
        }
        preparingRevert_.erase(key);
        if (lookupFailed) {
            notify(retryNotice());
        } else if (territories.empty()) {
            appleRevert_[key] = false;
            notify(notice(BulkNotice::Kind::info, "bulk_pricing.messages.no_app_store_changes"));
        }
        emit changed();
        if (lookupFailed || territories.empty()) {
            co_return;
        }
    } else {
        preparingRevert_.erase(key);
        emit changed();
    }

    const bool confirmed = co_await ui_->confirmRevert(item);
    if (!alive.alive() || !confirmed || busy_) {
        co_return;
    }
    co_await revertInStore(std::move(item), std::move(territories));
}

QCoro::Task<> BulkPricingScreenController::revertInStore(BulkPricingPreviewItem item, std::set<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    busy_ = true;
    emit changed();
    // Everything the revert needs is taken before the first wait: the page may be rebuilt (and
    // this controller gone) while the store answers.
    ProductPriceWriter& writer = scope_.productPriceWriterProvider();
    const PricingEntity entity = *item.entity;
    const bool apple = isAppleItem(item);
    const std::string completed = translated("bulk_pricing.messages.revert_completed");
    // The revert is a write of the product like any other: it runs in the product's id family.
    const ProductWriteStart start{.entity = entity,
                                  .operationId = priceUpdateOperationId(entity) + "::bulk_revert",
                                  .title = translated("bulk_pricing.titles.reverting_update"),
                                  .totalSteps = static_cast<int>(item.rows.size()),
                                  .foreground = false};
    // A revert changes store prices as much as an apply does, so the history shows it too.
    const StoreWriteAuditInput audit = bulkAudit(item, customStrategies_);
    bool failed = false;
    // What the failure notice says happened: the store's answer, or another write of the product.
    std::optional<std::string> failureSentence;
    // The store has the old prices by now: a history that cannot be saved is told, not reported
    // as a failed revert.
    bool recorded = true;
    try {
        if (apple) {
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
                                                .recordFailures = false,
                                                .completedText = completed});
            const ScheduledPriceRevertResult result = co_await std::move(task);
            failed = result.status != ProductPriceWriteStatus::written;
            recorded = result.recorded;
            if (result.status == ProductPriceWriteStatus::busy) {
                failureSentence = translated("pricing.write_in_progress");
            } else if (result.status == ProductPriceWriteStatus::failed) {
                failureSentence = writer.failureText("store_refused");
            } else if (result.status == ProductPriceWriteStatus::threw) {
                failureSentence = writer.failureText(result.failureCode.value_or("unknown_error"));
            }
        } else {
            ProductPriceWriteRequest request{
                .start = start,
                .rows = swappedPriceRows(item.rows),
                .audit = audit,
                .recordFailures = false,
                .outcomeText = [completed, products = &writer](const StorePriceUpdateResult& result) {
                    return result.allSucceeded() ? completed : products->failureText(firstFailedRowCode(result));
                }};
            QCoro::Task<ProductPriceWriteResult> task = writer.writePrices(std::move(request));
            const ProductPriceWriteResult result = co_await std::move(task);
            failed = result.status != ProductPriceWriteStatus::written;
            recorded = result.recorded;
            if (result.status == ProductPriceWriteStatus::busy) {
                failureSentence = translated("pricing.write_in_progress");
            } else if (result.status == ProductPriceWriteStatus::failed) {
                failureSentence = writer.failureText(firstFailedRowCode(result.result));
            } else if (result.status == ProductPriceWriteStatus::threw) {
                failureSentence = writer.failureText(result.failureCode.value_or("unknown_error"));
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    if (!failed) {
        if (apple) {
            appleRevert_[previewItemKey(item)] = false;
        }
        notify(notice(BulkNotice::Kind::success, "bulk_pricing.messages.revert_completed"));
        scope_.dashboardSnapshotProvider().invalidate();
    } else {
        // What happened and what to do, not only "Retry": the sentence of the store's answer ends
        // with the step to take.
        notify({.kind = BulkNotice::Kind::error,
                .title = UserText{"bulk_pricing.messages.revert_failed",
                                  {{"error", failureSentence.value_or(writer.failureText("unknown_error"))}}}});
    }
    if (!recorded) {
        notify({.kind = BulkNotice::Kind::warning,
                .title = UserText{"bulk_pricing.messages.unrecorded_products", {{"count", "1"}}}});
    }
    // The failure has its own notice above, which says what to do.
    finish(busy_, false);
}

}  // namespace ferrolin
