#pragma once

#include <QString>

#include "ui/design_system/toast_kind.h"

class QWidget;

namespace ferrolin {

class Sleeper;

// Short floating messages (toasts) at the foot of the window that holds the given widget:
// errors stay 4 s, warnings, successes and notes 3 s. A window shows one toast at a time;
// later ones wait their turn. Every call returns at once and never fails; a null widget
// shows nothing.
class NotificationService {
public:
    // The sleeper times the toasts; it is not owned and must outlive every window shown on.
    explicit NotificationService(Sleeper& sleeper);

    void showError(QWidget* context, const QString& message) const;
    void showWarning(QWidget* context, const QString& message) const;
    void showSuccess(QWidget* context, const QString& message) const;
    void showInfo(QWidget* context, const QString& message) const;

private:
    void show(QWidget* context, ToastKind kind, const QString& message) const;

    Sleeper& sleeper_;
};

}  // namespace ferrolin
