#pragma once

#include <QString>
#include <memory>

#include "services/software_updater.h"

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
    // The program's in-app updater, asked for once at start-up; a program without one gives an
    // updater that reports itself unavailable and never contacts anything.
    [[nodiscard]] virtual std::unique_ptr<SoftwareUpdater> createSoftwareUpdater()
    {
        return std::make_unique<UnavailableSoftwareUpdater>();
    }
    // Puts the application's view into the main window, which takes it over.
    virtual void showRootView(QWidget* view) = 0;
};

}  // namespace ferrolin
