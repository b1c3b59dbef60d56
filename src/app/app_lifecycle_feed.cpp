/*
 * Wires the Qt application's state reports into an AppLifecycle, with each Qt state translated
 * through appLifecycleStateFromQt.
 */
#include "app/app_lifecycle_feed.h"

#include <QGuiApplication>

#include "services/app_lifecycle.h"

namespace ferrolin {

void feedAppLifecycle(QGuiApplication& application, AppLifecycle& lifecycle)
{
    lifecycle.setState(appLifecycleStateFromQt(QGuiApplication::applicationState()));
    // Passing lifecycle as the context object drops the connection when it is destroyed, so the
    // captured reference is never used after that.
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &lifecycle,
                     [&lifecycle](Qt::ApplicationState state) { lifecycle.setState(appLifecycleStateFromQt(state)); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &lifecycle,
                     [&lifecycle] { lifecycle.setState(AppLifecycleState::detached); });
}

}  // namespace ferrolin
