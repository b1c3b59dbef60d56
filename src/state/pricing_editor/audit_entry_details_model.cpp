/*
 * Backs the sheet of one price history entry: details_ tracks which changes are selected, and a
 * child AuditRollbackModel mirrors every toggle and performs the rollback, reporting through the
 * editor sink. download() builds a CSV of the entry's changes and hands it to the save dialog;
 * rollback() runs the child's rollback and closes the sheet when it reports success. Once closed,
 * the sheet refuses downloads and rollbacks and its own messages stop; close() also closes the
 * child. Every change of the child is emitted again as this model's changed().
 */
#include "state/pricing_editor/audit_entry_details_model.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/audit_log_export_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "services/platform/save_file_dialog.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/pricing_editor/editor_store_writer.h"

namespace ferrolin {

AuditEntryDetailsModel::AuditEntryDetailsModel(AppScope& scope, PricingEntity product, PriceHistoryItem item,
                                               QPointer<EditorMessageSink> sink, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , product_(std::move(product))
    , details_(item, product_.platform)
    , sink_(std::move(sink))
{
    // The rollback selection covers the shown changes plus the entry's left-out lines.
    std::vector<AuditLogChange> lines = details_.changes();
    lines.insert(lines.end(), item.leftOut.begin(), item.leftOut.end());
    // The rollback tells the page, which outlives the sheet.
    rollback_ = new AuditRollbackModel(
        scope, product_, AuditRollbackSelection(lines, item.entry.status, product_.platform),
        [sink = sink_](const AuditRollbackMessage& message) {
            // The sink is a QPointer, so a message that arrives after the page is gone is dropped.
            if (sink) {
                sink->showEditorOutcome(message.message, message.details, editorTone(message.tone));
            }
        },
        this);
    // The CSV's previous change dates come from the loaded pages: start reading them now.
    (void)scope.auditLogProvider();
    // The child is parented to this model, so it is destroyed with the sheet.
    connect(rollback_, &Observable::changed, this, [this] { emit changed(); });
}

AuditEntryDetailsModel::~AuditEntryDetailsModel() = default;

void AuditEntryDetailsModel::toggle(const AuditLogChange& change)
{
    // Both are toggled together so the shown ticks and the rollback selection stay the same.
    details_.toggle(change);
    rollback_->toggle(change);
}

void AuditEntryDetailsModel::toggleAll()
{
    details_.toggleAll();
    rollback_->toggleAll();
}

bool AuditEntryDetailsModel::storePricesLoading() const
{
    return rollback_->storePricesLoading();
}

bool AuditEntryDetailsModel::operationRunning() const
{
    return rollback_->operationRunning();
}

PriceRollbackGate AuditEntryDetailsModel::rollbackGate() const
{
    return rollback_->gate();
}

bool AuditEntryDetailsModel::canRollback() const
{
    // A closed sheet never offers a rollback, whatever the child reports.
    return !closed_ && rollback_->canRollback();
}

std::optional<PriceRollbackConfirmation> AuditEntryDetailsModel::rollbackConfirmation() const
{
    return rollback_->confirmation();
}

std::optional<WriteLineOutcome> AuditEntryDetailsModel::rollbackOutcome(const AuditLogChange& change) const
{
    return rollback_->outcome(change);
}

void AuditEntryDetailsModel::show(const UserText& message, EditorMessageTone tone) const
{
    if (!closed_ && sink_) {
        sink_->showEditorMessage(message, tone);
    }
}

QCoro::Task<> AuditEntryDetailsModel::download()
{
    // Ignored while a download runs, after close, or when the entry has no changes to export.
    if (downloading_ || closed_ || details_.changes().empty()) {
        co_return;
    }
    // Taken before the first wait, so if the sheet is destroyed while the dialog is open nothing
    // after it touches members.
    const Liveness::Token alive = liveness_.token();
    downloading_ = true;
    emit changed();
    std::optional<std::string> path;
    std::optional<std::string> failureCode;
    try {
        // Previous change dates come from whichever audit pages have loaded; with none loaded the
        // list is empty.
        const std::vector<AuditLogEntry>* loaded = scope_.auditLogProvider().state().valueOrNull();
        const MessageTranslator translate = scope_.messageTranslatorProvider();
        AuditLookupSources sources = auditAssetSources(scope_, translate);
        // Only this product is offered to the lookups as an entity.
        sources.entities = {product_};
        const std::vector<AuditLogExportRow> rows
            = withStoredTextsInWords(priceHistoryExportRows(details_, auditLookupOf(scope_, std::move(sources)),
                                                            loaded != nullptr ? *loaded : std::vector<AuditLogEntry>{}),
                                     translate);
        // Named before the wait: GCC 12 destroys a braced temporary in a co_await expression twice.
        SaveFileRequest request{.title
                                = scope_.messageTranslatorProvider()("feature_ux.audit.titles.download_changes", {}),
                                .suggestedName = priceHistoryFileName(product_),
                                .extension = "csv",
                                .bytes = AuditLogExportService().buildCsv(rows)};
        path = co_await scope_.saveFileDialogProvider().save(std::move(request));
    } catch (const std::exception& error) {
        // Only the sanitized error code reaches the message, not the raw error text.
        failureCode = SafeErrorService::sanitize(error).code;
    }
    // After destruction neither the flag nor a message is touched.
    if (!alive.alive()) {
        co_return;
    }
    // Cleared on failure as well as success, so a new download can start.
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
    // canRollback() covers both the sheet being open and the child's own check.
    if (!canRollback()) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    QCoro::Task<bool> task = rollback_->rollback();
    const bool done = co_await std::move(task);
    // The sheet closes only after a successful rollback and only if it still exists.
    if (alive.alive() && done) {
        close();
    }
}

void AuditEntryDetailsModel::close()
{
    // Repeated calls do nothing, so closeRequested() is emitted once.
    if (closed_) {
        return;
    }
    // Set before the child closes and the signals go out, so listeners already see canRollback()
    // false and no messages shown.
    closed_ = true;
    rollback_->close();
    emit changed();
    emit closeRequested();
}

}  // namespace ferrolin
