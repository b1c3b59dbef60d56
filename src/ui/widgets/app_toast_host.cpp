/*
 * Keeps one window's toasts in a first-in, first-out queue and shows them one at a time. enqueue
 * appends and starts showing when nothing is current. showNext puts the front entry into the
 * bottom tray and spawns a timer coroutine. close, reached when that timer ends, deletes the toast
 * and moves on to the next. Only the current toast can be closed, so a stale timer changes
 * nothing.
 */
#include "ui/widgets/app_toast_host.h"

#include <QWidget>

#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_toast.h"

namespace ferrolin {

AppToastHost::AppToastHost(QWidget* window, Sleeper& sleeper)
    : QObject(window)
    , window_(window)
    , sleeper_(sleeper)
    , tray_(AppBottomTray::of(window))
{
    setObjectName(QStringLiteral("appToastHost"));
}

AppToastHost* AppToastHost::of(QWidget* window, Sleeper& sleeper)
{
    // Only direct children are searched, so the host found is the one made for this very window.
    if (auto* host = window->findChild<AppToastHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return host;
    }
    return new AppToastHost(window, sleeper);
}

void AppToastHost::enqueue(ToastKind kind, const QString& message)
{
    // The notice showing now is not queued again: a button pressed again and again that answers
    // with it would keep it on screen, one turn after another, for as long as it was pressed.
    if (current_ && current_->kind() == kind && current_->message() == message) {
        return;
    }
    waiting_.push_back({kind, message});
    if (!current_) {
        showNext();
    }
}

AppToast* AppToastHost::current() const
{
    return current_;
}

void AppToastHost::showNext()
{
    if (waiting_.empty()) {
        return;
    }
    const Waiting next = waiting_.front();
    waiting_.pop_front();
    current_ = new AppToast(next.kind, next.message, window_);
    tray_->setToast(current_);
    current_->show();
    current_->raise();
    spawn(this, closeWhenDue(QPointer<AppToastHost>(this), &sleeper_, current_, toastDuration(next.kind)),
          "AppToastHost.showNext");
}

void AppToastHost::close(AppToast* toast)
{
    // Ends a timer whose toast is no longer current, or whose toast was already destroyed and so
    // arrives as null through the QPointer.
    if (!toast || toast != current_) {
        return;
    }
    delete toast;
    tray_->setToast(nullptr);
    showNext();
}

QCoro::Task<> AppToastHost::closeWhenDue(QPointer<AppToastHost> host, Sleeper* sleeper, QPointer<AppToast> toast,
                                         std::chrono::milliseconds duration)
{
    co_await sleeper->sleep(duration);
    // The host may be destroyed while the coroutine sleeps; the guarded pointer keeps the call
    // from reaching it.
    if (host) {
        host->close(toast);
    }
}

}  // namespace ferrolin
