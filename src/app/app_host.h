#pragma once

#include <QString>

class QWidget;

namespace ferrolin {

// How the host program answered a method call.
enum class HostAnswer { success, error, notImplemented };

// What the host program offers the application. The application never sees the program's own
// types: the program implements this and hands it over at start.
class AppHost {
public:
    virtual ~AppHost() = default;

    // Sends one call with a text argument on a method channel of the program and returns its
    // answer; a channel without a handler answers notImplemented. Faults of the transport
    // itself throw.
    virtual HostAnswer invokeMethod(const QString& channel, const QString& method, const QString& argument) = 0;
    // Starts the in-app updater; a program without one does nothing.
    virtual void startUpdater() { }
    // Puts the application's view into the main window, which takes it over.
    virtual void showRootView(QWidget* view) = 0;
};

}  // namespace ferrolin
