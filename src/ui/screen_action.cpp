/*
 * Runs a user action's coroutine while the page shows a busy cursor, then turns how it ended into
 * a succeeded, failed or abandoned outcome. Overlapping actions share one count per page, stored
 * as a dynamic property on the widget. addRunning raises the count when an action starts and
 * lowers it when the action ends, and the cursor follows the count. isScreenBusy reads the same
 * property.
 */
#include "ui/screen_action.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

#include "services/support/safe_error_service.h"
#include "ui/notification_service.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Actions may overlap (a save while an export runs): the page is busy while any of them runs.
constexpr const char* kRunningActions = "ferrolinRunningActions";

void addRunning(QWidget& page, int delta)
{
    // A property that was never set reads as an invalid QVariant, whose toInt() is 0, so the first
    // action brings the count to 1.
    const int running = page.property(kRunningActions).toInt() + delta;
    page.setProperty(kRunningActions, running);
    if (running > 0) {
        page.setCursor(Qt::BusyCursor);
    } else {
        page.unsetCursor();
    }
}

bool ownerGone(const ScreenActionOptions& options)
{
    return options.owner && !options.owner->alive();
}

}  // namespace

QCoro::Task<ScreenActionOutcome> runScreenAction(QWidget* page, QCoro::Task<> task, ScreenActionOptions options)
{
    // The QPointer becomes null if the page is destroyed while the task is awaited, so no freed
    // widget is touched afterwards.
    const QPointer<QWidget> guarded(page);
    if (guarded) {
        // The count rises only for a live page. Each later decrement is guarded the same way, so a
        // page that goes mid-task is never decremented.
        addRunning(*guarded, 1);
    }
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // An abandoned outcome still lowers the count on a surviving page, so its busy cursor is
    // cleared.
    if (!guarded || ownerGone(options) || isOwnerDestroyed(failure)) {
        if (guarded) {
            addRunning(*guarded, -1);
        }
        co_return ScreenActionOutcome{.status = ScreenActionOutcome::Status::abandoned};
    }
    addRunning(*guarded, -1);
    if (!failure) {
        co_return ScreenActionOutcome{.status = ScreenActionOutcome::Status::succeeded};
    }
    // Only the sanitised error's code reaches the message text. A toast needs both notifications
    // and localization; without them the caller sees the failure only in the returned outcome.
    SafeError safe = SafeErrorService::sanitize(failure);
    if (options.notifications != nullptr && options.localization != nullptr) {
        options.notifications->showError(
            guarded,
            options.localization->tr(options.failureKey,
                                     {{QStringLiteral("error"), QString::fromStdString(safe.code)}}));
    }
    co_return ScreenActionOutcome{.status = ScreenActionOutcome::Status::failed, .failure = std::move(safe)};
}

bool isScreenBusy(const QWidget* page)
{
    return page != nullptr && page->property(kRunningActions).toInt() > 0;
}

}  // namespace ferrolin
