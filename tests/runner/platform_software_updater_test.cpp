/*
 * On builds without Apple platforms, checks that the platform factory gives the unavailable
 * updater, which reports itself unavailable and throws StateError when asked to check. It also
 * checks that an AppUpdateService over that updater settles quietly in the unavailable phase.
 */
#include "runner/platform_software_updater.h"

#include <memory>

#include <gtest/gtest.h>

#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "services/app_update_service.h"
#include "services/global_error_handler.h"
#include "services/software_updater.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

#if !defined(__APPLE__)
TEST(PlatformSoftwareUpdater, ThisBuildHasNoInAppUpdates)
{
    const std::unique_ptr<SoftwareUpdater> updater = createPlatformSoftwareUpdater();
    // The portable twin is linked, not the update framework's.
    ASSERT_NE(dynamic_cast<UnavailableSoftwareUpdater*>(updater.get()), nullptr);
    EXPECT_FALSE(updater->isAvailable());
    EXPECT_THROW(updater->checkForUpdates(), StateError);

    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    FixedClock clock(DateTime::utc(2026, 12, 14));
    VirtualSleeper sleeper;
    AppUpdateService service(*updater, handler, clock, sleeper, AppUpdateEnvironment::current());

    // The check resolves to false without waiting, without logging an error and without setting an
    // error message. The service reports neither support nor configuration.
    EXPECT_FALSE(waitFor(service.checkForUpdates()));
    EXPECT_EQ(service.snapshot().phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(service.snapshot().isSupported);
    EXPECT_FALSE(service.snapshot().isConfigured);
    EXPECT_FALSE(service.snapshot().errorMessage);
    EXPECT_TRUE(sleeper.waits().empty());
    EXPECT_TRUE(logger.errors().empty());
}
#endif

}  // namespace
}  // namespace ferrolin
