/*
 * Tests startAppUpdates against hosts with and without an updater of their own. Each test builds a
 * host and starts the service through the fixture's start(), which passes the fixture's error
 * handler, fixed clock and virtual sleeper. It then checks the service's snapshot, what the fake
 * updater was asked, that nothing waited on the sleeper and that no error was logged.
 */
#include "app/app_updates.h"

#include <QWidget>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_host.h"
#include "fakes/fake_software_updater.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "services/global_error_handler.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

constexpr const char* kFeed = "https://ferrolin.app/downloads/appcast.xml";

// A macOS build with a fixed feed, version and build number; only the distribution channel differs
// between the tests.
AppUpdateEnvironment macBuild(AppDistribution distribution)
{
    return AppUpdateEnvironment{
        .distribution = distribution, .isMacOS = true, .feedUrl = kFeed, .version = "2.3.0", .buildNumber = "41"};
}

// A host program without an updater of its own.
class PlainHost : public AppHost {
public:
    HostAnswer invokeMethod(const QString&, const QString&, const QString&) override
    {
        return HostAnswer::notImplemented;
    }
    // Deletes the view at once, because the host takes the root view handed to it and this one
    // shows nothing.
    void showRootView(QWidget* view) override { delete view; }
};

// A host program whose updater is a fake the test can watch.
class UpdaterHost : public PlainHost {
public:
    // Counts each updater made and keeps a raw pointer to it; the pointer is valid only while
    // whoever received the returned unique_ptr keeps it alive.
    std::unique_ptr<SoftwareUpdater> createSoftwareUpdater() override
    {
        ++updatersMade;
        auto made = std::make_unique<FakeSoftwareUpdater>();
        updater = made.get();
        return made;
    }

    int updatersMade = 0;
    FakeSoftwareUpdater* updater = nullptr;
};

class AppUpdatesTest : public ::testing::Test {
protected:
    std::shared_ptr<AppUpdateService> start(AppHost& host, AppUpdateEnvironment environment)
    {
        return startAppUpdates(host, handler, clock, sleeper, std::move(environment));
    }

    RecordingErrorLogger logger;
    GlobalErrorHandler handler{logger};
    FixedClock clock{DateTime::utc(2026, 12, 14, 9, 30)};
    VirtualSleeper sleeper;
    ScopedLogCapture logs;
};

TEST_F(AppUpdatesTest, StartUpConfiguresTheHostsUpdaterOnceAndListensToIt)
{
    UpdaterHost host;
    const std::shared_ptr<AppUpdateService> service = start(host, macBuild(AppDistribution::direct));

    ASSERT_EQ(host.updatersMade, 1);
    EXPECT_EQ(service->snapshot().phase, AppUpdatePhase::ready);
    EXPECT_EQ(host.updater->listenerCount(), 1U);
    EXPECT_EQ(host.updater->feedUrls(), std::vector<std::string>{kFeed});
    EXPECT_EQ(host.updater->checkIntervals(), std::vector<std::chrono::seconds>{std::chrono::seconds(0)});
    // Only the user starts a check, and nothing waits on a timer.
    EXPECT_EQ(host.updater->checkCount(), 0);
    EXPECT_TRUE(sleeper.waits().empty());

    // A later initialize() must not configure the updater again: there is still one feed URL and
    // one listener.
    service->initialize();
    EXPECT_EQ(host.updater->feedUrls().size(), 1U);
    EXPECT_EQ(host.updater->listenerCount(), 1U);

    // The found update reaches the snapshot through the single listener, and the snapshot shows
    // its display version, not its build version.
    host.updater->sendUpdateAvailable({.displayVersion = "2.4.0", .version = "240"});
    EXPECT_EQ(service->snapshot().phase, AppUpdatePhase::updateAvailable);
    EXPECT_EQ(service->snapshot().availableVersion, "2.4.0");
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(AppUpdatesTest, AStoreBuildNeverTouchesTheUpdater)
{
    UpdaterHost host;
    const std::shared_ptr<AppUpdateService> service = start(host, macBuild(AppDistribution::store));

    // The host still makes an updater (it is read below), but a store build never calls it, and
    // its check resolves to false.
    EXPECT_FALSE(waitFor(service->checkForUpdates()));
    EXPECT_EQ(service->snapshot().phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(service->snapshot().isSupported);
    EXPECT_FALSE(host.updater->wasCalled());
    EXPECT_TRUE(sleeper.waits().empty());
    EXPECT_TRUE(logger.errors().empty());
}

TEST_F(AppUpdatesTest, AHostWithoutAnUpdaterGivesAnUnsupportedService)
{
    PlainHost host;
    // PlainHost leaves createSoftwareUpdater to AppHost; the service it gets must report itself
    // unsupported and fail each check without waiting or logging.
    const std::shared_ptr<AppUpdateService> service = start(host, macBuild(AppDistribution::direct));

    EXPECT_FALSE(service->snapshot().isSupported);
    EXPECT_EQ(service->snapshot().phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(waitFor(service->checkForUpdates()));
    EXPECT_TRUE(sleeper.waits().empty());
    EXPECT_TRUE(logger.errors().empty());
}

}  // namespace
}  // namespace ferrolin
