#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>

#include <qcoro/qcorotask.h>

#include "ui/design_system/toast_kind.h"

class QWidget;

namespace ferrolin {

class AppBottomTray;
class AppToast;
class Sleeper;

// The toast queue of one window: shows one toast at a time in the window's bottom tray (see
// AppBottomTray) and closes it when its time is up. The notice showing is not queued again while
// it shows.
class AppToastHost : public QObject {
    Q_OBJECT
public:
    // The host of the window, created on first use as the window's child.
    [[nodiscard]] static AppToastHost* of(QWidget* window, Sleeper& sleeper);

    void enqueue(ToastKind kind, const QString& message);
    [[nodiscard]] AppToast* current() const;

private:
    struct Waiting {
        ToastKind kind;
        QString message;
    };

    AppToastHost(QWidget* window, Sleeper& sleeper);
    void showNext();
    void close(AppToast* toast);
    static QCoro::Task<> closeWhenDue(QPointer<AppToastHost> host, Sleeper* sleeper, QPointer<AppToast> toast,
                                      std::chrono::milliseconds duration);

    QWidget* window_;
    Sleeper& sleeper_;
    AppBottomTray* tray_;
    QPointer<AppToast> current_;
    std::deque<Waiting> waiting_;
};

}  // namespace ferrolin
