#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "services/support/safe_error.h"
#include "services/support/task_helpers.h"
#include "utils/localization_keys.h"

class QWidget;

namespace ferrolin {

class Localization;
class NotificationService;

struct ScreenActionOptions {
    // The failure text; it takes the safe error's code as its "error" argument.
    LocalizationKeys failureKey;
    const Localization* localization = nullptr;
    // Where a failure is shown as an error toast; null when the caller shows it inline from the
    // outcome.
    const NotificationService* notifications = nullptr;
    // The controller whose operation the task is: once it is gone, the outcome is abandoned.
    std::optional<Liveness::Token> owner{};
};

struct ScreenActionOutcome {
    enum class Status { succeeded, failed, abandoned };
    Status status;
    // Set when the action failed: the sanitised failure, for callers that show it inline.
    std::optional<SafeError> failure{};

    [[nodiscard]] bool succeeded() const { return status == Status::succeeded; }
    bool operator==(const ScreenActionOutcome&) const = default;
};

// The one path of a user's action on a screen. While `task` runs the page is busy (see
// isScreenBusy; it shows the busy cursor). When the task fails the failure is sanitised and,
// with notifications, shown as an error toast; the raw error never reaches a widget. When the
// page or the owning controller goes while the task runs, nothing is touched and the outcome is
// abandoned. Never throws: start it with spawn() or await it. `page` is not owned.
[[nodiscard]] QCoro::Task<ScreenActionOutcome> runScreenAction(QWidget* page, QCoro::Task<> task,
                                                               ScreenActionOptions options);

// Whether an action started through runScreenAction on `page` is still running.
[[nodiscard]] bool isScreenBusy(const QWidget* page);

}  // namespace ferrolin
