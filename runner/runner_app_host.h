#pragma once

#include "app/app_host.h"

namespace ferrolin {

class BinaryMessenger;
class MainWindow;

// What the program hands the application: its channels, its updater and its window.
class RunnerAppHost : public AppHost {
public:
    // Both must outlive the host.
    RunnerAppHost(MainWindow& window, BinaryMessenger& messenger);

    HostAnswer invokeMethod(const QString& channel, const QString& method, const QString& argument) override;
    // The platform's update framework (see createPlatformSoftwareUpdater).
    [[nodiscard]] std::unique_ptr<SoftwareUpdater> createSoftwareUpdater() override;
    void showRootView(QWidget* view) override;

private:
    MainWindow& window_;
    BinaryMessenger& messenger_;
};

}  // namespace ferrolin
