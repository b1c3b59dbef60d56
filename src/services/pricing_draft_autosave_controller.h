#pragma once

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "models/pricing_draft.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_models.h"
#include "services/app_lifecycle.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class ErrorLogger;
class LocalDatabaseApi;
class Sleeper;

// Keeps the pricing editor's unsaved work on one product as its stored draft ("draft::" and
// the entity key): 800 ms after the last change, at once when the application leaves the
// foreground (any lifecycle state but resumed), and when the editor closes (dispose). A state
// whose content equals the one the editor started from (the baseline) cancels the pending
// save and leaves an earlier draft alone.
//
// Failures of the database reach the caller of flush(), deleteAfterSuccessfulApply() and
// dispose(); those of saves started by the timer or the lifecycle go to the error logger
// (category general, severity error). A save that fails keeps its snapshot pending, unless a
// newer one has come, so that the next flush tries it again.
//
// Runs on the event thread. The database, lifecycle, sleeper, clock and logger are not owned
// and must outlive the controller.
class PricingDraftAutosaveController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounceDelay{800};
    // The context of the reports of failed background saves.
    static constexpr std::string_view kErrorContext = "Draft autosave";

    // Starts observing `lifecycle` at once.
    PricingDraftAutosaveController(LocalDatabaseApi& database, PricingEntity entity, std::string entityKey,
                                   AppLifecycle& lifecycle, Sleeper& sleeper, const Clock& clock,
                                   ErrorLogger& errorLogger, QObject* parent = nullptr);

    // Records the state the editor starts from, unless a baseline is already set.
    void setInitial(const PricingEditSnapshot& snapshot);
    // Reports a new editor state. Ignored after dispose and for another entity key. Without a
    // baseline the state becomes it.
    void schedule(const PricingEditSnapshot& snapshot);
    // Writes the pending state now, if there is one and the controller is not disposed. The
    // first write of this controller fixes the draft's creation time.
    [[nodiscard]] QCoro::Task<> flush();
    // Drops any pending save, deletes the product's draft and forgets the baseline, so the
    // next reported state is the new starting point.
    [[nodiscard]] QCoro::Task<> deleteAfterSuccessfulApply();
    // Any state but resumed starts a flush that is not awaited.
    void didChangeAppLifecycleState(AppLifecycleState state);
    // Writes what is pending, then stops for good: no more lifecycle reports, timer or writes.
    // It stops even when that last write fails (the failure still reaches the caller). A
    // second call does nothing.
    [[nodiscard]] QCoro::Task<> dispose();

private:
    [[nodiscard]] PricingDraft draftOf(const PricingEditSnapshot& snapshot, const DateTime& createdAt,
                                       const DateTime& updatedAt) const;
    void restartTimer();
    void cancelTimer() { activeTimer_.reset(); }
    // A flush whose failure is reported instead of thrown.
    QCoro::Task<> flushReportingFailure();
    // Waits out the delay, then flushes if the timer has been neither restarted nor cancelled.
    [[nodiscard]] QCoro::Task<> flushWhenDue(std::uint64_t timer);

    LocalDatabaseApi& database_;
    const PricingEntity entity_;
    const std::string entityKey_;
    Sleeper& sleeper_;
    const Clock& clock_;
    ErrorLogger& errorLogger_;
    QMetaObject::Connection lifecycleConnection_;
    std::optional<std::uint64_t> activeTimer_;
    std::uint64_t lastTimer_ = 0;
    std::optional<PricingEditSnapshot> pending_;
    std::optional<std::string> baseline_;  // content fingerprint of the starting state
    std::optional<DateTime> draftCreatedAt_;
    bool disposed_ = false;
    Liveness liveness_{"PricingDraftAutosaveController"};  // last, so that it dies first
};

}  // namespace ferrolin
