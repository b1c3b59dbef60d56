#include "ui/widgets/app_toast_host.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_toast.h"

namespace ferrolin {
namespace {

// Distance of a floating toast from the window's sides and foot.
constexpr int kSideMargin = 15;
constexpr int kBottomMargin = 10;

}  // namespace

AppToastHost::AppToastHost(QWidget* window, Sleeper& sleeper)
    : QObject(window)
    , window_(window)
    , sleeper_(sleeper)
{
    setObjectName(QStringLiteral("appToastHost"));
    window_->installEventFilter(this);
}

AppToastHost* AppToastHost::of(QWidget* window, Sleeper& sleeper)
{
    if (auto* host = window->findChild<AppToastHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return host;
    }
    return new AppToastHost(window, sleeper);
}

void AppToastHost::enqueue(ToastKind kind, const QString& message)
{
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
    place();
    current_->show();
    current_->raise();
    spawn(this, closeWhenDue(QPointer<AppToastHost>(this), &sleeper_, current_, toastDuration(next.kind)),
          "AppToastHost.showNext");
}

// A toast floats over the window's content rather than taking part in its layout, so it is
// placed by hand and again on every resize.
void AppToastHost::place()
{
    if (!current_) {
        return;
    }
    const int width = std::max(0, window_->width() - 2 * kSideMargin);
    const int height = current_->hasHeightForWidth() ? current_->heightForWidth(width) : current_->sizeHint().height();
    current_->setGeometry(kSideMargin, window_->height() - kBottomMargin - height, width, height);
}

bool AppToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

void AppToastHost::close(AppToast* toast)
{
    if (!toast || toast != current_) {
        return;
    }
    delete toast;
    showNext();
}

QCoro::Task<> AppToastHost::closeWhenDue(QPointer<AppToastHost> host, Sleeper* sleeper, QPointer<AppToast> toast,
                                         std::chrono::milliseconds duration)
{
    co_await sleeper->sleep(duration);
    if (host) {
        host->close(toast);
    }
}

}  // namespace ferrolin
