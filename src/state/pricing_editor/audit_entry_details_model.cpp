#include "state/pricing_editor/audit_entry_details_model.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "logic/audit_log_export_service.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "services/platform/save_file_dialog.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/watch.h"

namespace ferrolin {

AuditEntryDetailsModel::AuditEntryDetailsModel(AppScope& scope, PricingEntity product, PriceHistoryItem item,
                                               QPointer<EditorMessageSink> sink, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , product_(std::move(product))
    , details_(std::move(item), product_.platform)
    , sink_(std::move(sink))
    , prices_(scope.productStorePricesProvider().watch(product_))
{
    // The CSV's previous change dates come from the loaded pages: start reading them now.
    (void)scope.auditLogProvider();
    watch(*prices_, this, [this] { emit changed(); });
    connect(&scope.progressServiceProvider(), &ProgressService::changed, this, [this] { emit changed(); });
}

AuditEntryDetailsModel::~AuditEntryDetailsModel() = default;

void AuditEntryDetailsModel::toggle(const AuditLogChange& change)
{
    details_.toggle(change);
    emit changed();
}

void AuditEntryDetailsModel::toggleAll()
{
    details_.toggleAll();
    emit changed();
}

const std::vector<StorePrice>* AuditEntryDetailsModel::storePrices() const
{
    return prices_->value().dataOrNull();
}

bool AuditEntryDetailsModel::storePricesLoading() const
{
    return prices_->value().isLoading();
}

bool AuditEntryDetailsModel::operationRunning() const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(product_)).has_value();
}

PriceRollbackGate AuditEntryDetailsModel::rollbackGate() const
{
    return details_.rollbackGate(storePrices() != nullptr, rollingBack_ || operationRunning());
}

bool AuditEntryDetailsModel::canRollback() const
{
    const PriceRollbackGate gate = rollbackGate();
    return !closed_ && (gate == PriceRollbackGate::ready || gate == PriceRollbackGate::storePricesMissing);
}

void AuditEntryDetailsModel::show(const UserText& message, EditorMessageTone tone) const
{
    if (!closed_ && sink_) {
        sink_->showEditorMessage(message, tone);
    }
}

QCoro::Task<> AuditEntryDetailsModel::download()
{
    if (downloading_ || closed_ || details_.changes().empty()) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    downloading_ = true;
    emit changed();
    std::optional<std::string> path;
    std::optional<std::string> failureCode;
    try {
        const std::vector<AuditLogEntry>* loaded = scope_.auditLogProvider().state().valueOrNull();
        const std::vector<AuditLogExportRow> rows
            = priceHistoryExportRows(details_, product_, loaded != nullptr ? *loaded : std::vector<AuditLogEntry>{});
        // Named before the wait: GCC 12 destroys a braced temporary in a co_await expression twice.
        SaveFileRequest request{.title
                                = scope_.messageTranslatorProvider()("feature_ux.audit.titles.download_changes", {}),
                                .suggestedName = priceHistoryFileName(product_),
                                .extension = "csv",
                                .bytes = AuditLogExportService().buildCsv(rows)};
        path = co_await scope_.saveFileDialogProvider().save(std::move(request));
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return;
    }
    downloading_ = false;
    emit changed();
    if (failureCode) {
        show(UserText{"feature_ux.audit.errors.download_failed", {{"error", *failureCode}}}, EditorMessageTone::error);
    } else if (path) {
        show(path->empty() ? UserText{"feature_ux.audit.messages.downloaded", {}}
                           : UserText{"feature_ux.audit.messages.downloaded_to", {{"path", *path}}},
             EditorMessageTone::success);
    }
}

QCoro::Task<> AuditEntryDetailsModel::rollback()
{
    if (!canRollback()) {
        co_return;
    }
    const std::vector<StorePrice>* prices = storePrices();
    if (prices == nullptr) {
        if (const std::optional<UserText> message = priceRollbackGateMessage(PriceRollbackGate::storePricesMissing)) {
            show(*message, EditorMessageTone::info);
        }
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    rollingBack_ = true;
    emit changed();
    GoogleRollbackRequest request{.entity = product_, .changes = details_.selectedChanges(), .storePrices = *prices};
    // The writer reports progress, success and failure itself, to the page that outlives the sheet.
    EditorStoreWriter writer(scope_);
    QCoro::Task<bool> task = writer.rollbackGooglePricesFromAudit(std::move(request), sink_);
    co_await std::move(task);
    if (!alive.alive()) {
        co_return;
    }
    rollingBack_ = false;
    close();
}

void AuditEntryDetailsModel::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    emit changed();
    emit closeRequested();
}

}  // namespace ferrolin
