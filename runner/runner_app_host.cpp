/*
 * Adapts the main window and the messenger to the application's AppHost interface. Method calls go
 * out through a temporary MethodChannel with the standard codec, and root views become the
 * window's central widget.
 */
#include "runner/runner_app_host.h"

#include "runner/main_window.h"
#include "runner/method_channel.h"
#include "runner/platform_software_updater.h"

namespace ferrolin {

RunnerAppHost::RunnerAppHost(MainWindow& window, BinaryMessenger& messenger)
    : window_(window)
    , messenger_(messenger)
{ }

HostAnswer RunnerAppHost::invokeMethod(const QString& channel, const QString& method, const QString& argument)
{
    // The argument travels as a CBOR string; any success value or error details are dropped, so
    // only the kind of answer reaches the application.
    const MethodAnswer answer = MethodChannel(channel, messenger_).invokeMethod(method, QCborValue(argument));
    switch (answer.kind) {
    case MethodAnswer::Kind::success:
        return HostAnswer::success;
    case MethodAnswer::Kind::error:
        return HostAnswer::error;
    case MethodAnswer::Kind::notImplemented:
        break;
    }
    return HostAnswer::notImplemented;
}

std::unique_ptr<SoftwareUpdater> RunnerAppHost::createSoftwareUpdater()
{
    return createPlatformSoftwareUpdater();
}

void RunnerAppHost::showRootView(QWidget* view)
{
    window_.setCentralWidget(view);
}

}  // namespace ferrolin
