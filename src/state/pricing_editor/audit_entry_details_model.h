#pragma once

#include <QPointer>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/price_history_model.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"
#include "state/product_prices/audit_rollback.h"

namespace ferrolin {

class AppScope;
class EditorMessageSink;
enum class EditorMessageTone;

// The state of the detail sheet of one price-history entry: the CSV download of the entry's
// changes and the rollback of the selected Google Play regions (AuditRollbackModel). Messages go
// to the page's sink, but only while the sheet is open; the rollback's own messages are told
// after the sheet has gone too. It says changed() when the rollback's state moves.
class AuditEntryDetailsModel : public Observable {
    Q_OBJECT
public:
    // The scope is not owned and must outlive the model.
    AuditEntryDetailsModel(AppScope& scope, PricingEntity product, PriceHistoryItem item,
                           QPointer<EditorMessageSink> sink, QObject* parent = nullptr);
    ~AuditEntryDetailsModel() override;

    [[nodiscard]] const PricingEntity& product() const { return product_; }
    [[nodiscard]] const AuditEntryDetails& details() const { return details_; }
    // The rollback's selection, gate and outcomes.
    [[nodiscard]] const AuditRollbackModel& rollbackModel() const { return *rollback_; }

    void toggle(const AuditLogChange& change);
    void toggleAll();

    // The spinner of the rollback row.
    [[nodiscard]] bool storePricesLoading() const;
    // Whether a write of the product (editor, bulk apply, revert, rollback) runs now.
    [[nodiscard]] bool operationRunning() const;
    [[nodiscard]] PriceRollbackGate rollbackGate() const;
    // The rollback button: a rollback is offered, something is selected and no write of the
    // product runs. Missing store prices leave it enabled: pressing it says why nothing starts.
    [[nodiscard]] bool canRollback() const;
    [[nodiscard]] bool downloading() const { return downloading_; }
    [[nodiscard]] bool isClosed() const { return closed_; }

    // The question a rollback of the selection asks first, naming the regions it would write;
    // none when it would write nothing (rollback() then says why).
    [[nodiscard]] std::optional<PriceRollbackConfirmation> rollbackConfirmation() const;
    // What the store answered for the change's region in the last rollback; none before one,
    // and for a region the rollback did not send.
    [[nodiscard]] std::optional<WriteLineOutcome> rollbackOutcome(const AuditLogChange& change) const;

    // Saves every change of the entry, whatever is selected, as CSV through the platform's save
    // dialog. Tells the sink where the file went, or why it could not be written; a cancelled
    // dialog, or a sheet closed meanwhile, shows nothing. Never throws.
    [[nodiscard]] QCoro::Task<> download();
    // Rolls the selected regions back to their old prices through the editor's writer, then
    // closes when the store took every region; otherwise it stays open and each sent region
    // shows its outcome. Without the current store prices it only says so. Never throws.
    [[nodiscard]] QCoro::Task<> rollback();
    // The sheet went (closed by the user or after a rollback); later results show nothing.
    void close();

signals:
    // The model asks its sheet to close.
    void closeRequested();

private:
    void show(const UserText& message, EditorMessageTone tone) const;

    AppScope& scope_;
    PricingEntity product_;
    AuditEntryDetails details_;
    QPointer<EditorMessageSink> sink_;
    AuditRollbackModel* rollback_;
    bool downloading_ = false;
    bool closed_ = false;
    Liveness liveness_{"AuditEntryDetailsModel"};  // last, so that it dies first
};

}  // namespace ferrolin
