/*
 * Sends every kind of message through one private show, which ignores a null widget and otherwise
 * queues the kind and text on the toast host of the widget's top-level window, passing it the
 * shared sleeper.
 */
#include "ui/notification_service.h"

#include <QWidget>

#include "ui/widgets/app_toast_host.h"

namespace ferrolin {

NotificationService::NotificationService(Sleeper& sleeper)
    : sleeper_(sleeper)
{ }

void NotificationService::showError(QWidget* context, const QString& message) const
{
    show(context, ToastKind::error, message);
}

void NotificationService::showWarning(QWidget* context, const QString& message) const
{
    show(context, ToastKind::warning, message);
}

void NotificationService::showSuccess(QWidget* context, const QString& message) const
{
    show(context, ToastKind::success, message);
}

void NotificationService::showInfo(QWidget* context, const QString& message) const
{
    show(context, ToastKind::info, message);
}

void NotificationService::show(QWidget* context, ToastKind kind, const QString& message) const
{
    if (!context) {
        return;
    }
    // The host is looked up from the top-level window, not the widget itself, so any widget in one
    // window reaches the same host.
    AppToastHost::of(context->window(), sleeper_)->enqueue(kind, message);
}

}  // namespace ferrolin
