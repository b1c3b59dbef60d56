#pragma once

class QGuiApplication;

namespace ferrolin {

class AppLifecycle;

// Makes `lifecycle` follow the application: its current state now, every state change the
// platform reports, and detached when the event loop is about to end. The connections end with
// either object.
void feedAppLifecycle(QGuiApplication& application, AppLifecycle& lifecycle);

}  // namespace ferrolin
