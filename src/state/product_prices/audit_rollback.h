#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/change_history/audit_rollback_selection.h"
#include "logic/change_history/write_outcome.h"
#include "models/audit_log_change.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"
#include "state/product_prices/product_price_writer.h"

// The Google Play rollback of recorded lines to their old prices, offered from the recorded
// history wherever it is shown (a product's price history, the change history) and written by
// the scope's one product price writer.

namespace ferrolin {

class AppScope;

// What a rollback says to the user: a message, the sentences after it, and its tone.
struct AuditRollbackMessage {
    UserText message{};
    std::vector<UserText> details{};
    WriteOutcomeTone tone = WriteOutcomeTone::info;

    bool operator==(const AuditRollbackMessage&) const = default;
};

struct AuditRollbackResult {
    bool written = false;  // the store took every region sent
    // The store's answer for each region sent, when the write reached the store.
    std::optional<StorePriceUpdateResult> storeResult{};
    // What to tell, in order (the write's outcome; a warning when its entry could not be stored).
    std::vector<AuditRollbackMessage> messages{};
};

// Sends the lines back to their old prices: nothing when a region is sold in another currency
// now (the message names them) or when the store already holds the old prices. The scope must
// outlive the task. Never throws but for a writer destroyed while it runs (OwnerDestroyedError).
[[nodiscard]] QCoro::Task<AuditRollbackResult> rollbackGooglePrices(AppScope* scope, PricingEntity product,
                                                                    std::vector<AuditLogChange> changes,
                                                                    std::vector<StorePrice> storePrices);

// What a rollback asks before it writes: how many regions go back and which.
struct PriceRollbackConfirmation {
    UserText title{};
    UserText message{};

    bool operator==(const PriceRollbackConfirmation&) const = default;
};

// The rollback of a sheet of one recorded write: the chosen lines, the product's store prices,
// the question before it writes, and each sent region's outcome once the store answered. It
// watches the store prices and the progress of the product's writes, and says changed() when
// either moves. Its messages go to `tell`, which may be called after the model has gone.
class AuditRollbackModel : public Observable {
    Q_OBJECT
public:
    using Tell = std::function<void(const AuditRollbackMessage&)>;

    // The scope is not owned and must outlive the model.
    AuditRollbackModel(AppScope& scope, PricingEntity product, AuditRollbackSelection selection, Tell tell,
                       QObject* parent = nullptr);
    ~AuditRollbackModel() override;

    [[nodiscard]] const PricingEntity& product() const { return product_; }
    [[nodiscard]] const AuditRollbackSelection& selection() const { return selection_; }
    void toggle(const AuditLogChange& change);
    void toggleAll();

    // The spinner of the rollback row.
    [[nodiscard]] bool storePricesLoading() const;
    // Whether a write of the product (editor, bulk apply, revert, rollback) runs now.
    [[nodiscard]] bool operationRunning() const;
    [[nodiscard]] PriceRollbackGate gate() const;
    // The button: a rollback is offered, something is selected and no write of the product runs.
    // Missing store prices leave it enabled: pressing it says why nothing starts.
    [[nodiscard]] bool canRollback() const;
    // The question a rollback of the selection asks first, naming the regions it would write;
    // none when it would write nothing (rollback() then says why).
    [[nodiscard]] std::optional<PriceRollbackConfirmation> confirmation() const;
    // How the change's region ended in the last rollback; none before one, and for a region the
    // rollback did not send.
    [[nodiscard]] std::optional<WriteLineOutcome> outcome(const AuditLogChange& change) const;
    [[nodiscard]] bool isClosed() const { return closed_; }

    // Rolls the selected regions back. True when the sheet has nothing more to show: the store
    // took every region, or nothing was sent (the message says why); otherwise each sent region
    // shows its outcome. Never throws.
    [[nodiscard]] QCoro::Task<bool> rollback();
    // The sheet went: later results change nothing here.
    void close();

private:
    [[nodiscard]] const std::vector<StorePrice>* storePrices() const;

    AppScope& scope_;
    PricingEntity product_;
    AuditRollbackSelection selection_;
    Tell tell_;
    Family<PricingEntity, Computed<std::vector<StorePrice>>>::Handle prices_;
    std::map<std::string, std::string> territoryNames_;  // ISO3 → English name
    std::map<std::string, WriteLineOutcome> outcomes_;   // upper-cased ISO3
    bool rollingBack_ = false;
    bool closed_ = false;
    Liveness liveness_{"AuditRollbackModel"};  // last, so that it dies first
};

}  // namespace ferrolin
