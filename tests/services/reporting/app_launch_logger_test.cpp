/*
 * Tests AppLaunchLogger::logAppLaunch and getUserId over an in-memory or write-failing key-value
 * store, a recording error logger and a fixed clock. The first launch must set the launch flag, a
 * local timestamp and a user id, and report one info entry. Later launches report nothing. A
 * failed user-id write is only logged locally, while a failed first write fails the call.
 */
#include "services/app_launch_logger.h"

#include <gtest/gtest.h>

#include "../../support/scoped_time_zone.h"
#include "fakes/failing_key_value_store.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/user_id.h"

namespace ferrolin {
namespace {

using Info = RecordingErrorLogger::InfoCall;

TEST(AppLaunchLogger, TheFirstLaunchIsMarkedAndReportedOnce)
{
    // The Tokyo zone shows that the stored timestamp is local wall time without a zone suffix. It
    // is nine hours ahead of the UTC clock, so 05:07 becomes 14:07.
    const test::ScopedTimeZone zone("Asia/Tokyo");
    InMemoryKeyValueStore store;
    RecordingErrorLogger logger;
    FixedClock clock(DateTime::utc(2024, 3, 5, 5, 7, 9, 250));

    waitFor(AppLaunchLogger::logAppLaunch(store, logger, clock));
    clock.advanceSeconds(86400);
    // The second launch, a day later, changes none of the stored values and adds no report.
    waitFor(AppLaunchLogger::logAppLaunch(store, logger, clock));

    EXPECT_EQ(store.getBool("has_launched_before"), true);
    EXPECT_EQ(store.getString("first_launch_timestamp"), "2024-03-05T14:07:09.250");
    // A new user id is the clock time in milliseconds since the epoch, written as text and not
    // shifted by the time zone.
    EXPECT_EQ(store.getString("user_id"), "1709615229250");
    EXPECT_EQ(logger.infos(),
              (std::vector<Info>{
                  {.message = "New user launched the app for the first time",
                   .additionalInfo
                   = {{"user_id", "1709615229250"}, {"timestamp", "2024-03-05T14:07:09.250"}, {"platform", "mobile"}},
                   .context = "App First Launch",
                   .includeLocation = true}}));
}

TEST(AppLaunchLogger, AnExistingUserIdIsKept)
{
    InMemoryKeyValueStore store;
    store.setString("user_id", "1600000000000");
    FixedClock clock(DateTime::utc(2024, 3, 5));
    EXPECT_EQ(getUserId(store, clock), "1600000000000");
}

TEST(AppLaunchLogger, AFailingUserIdIsLoggedLocallyAndTheLaunchGoesOn)
{
    ScopedLogCapture capture;
    FailingKeyValueStore store;
    store.failWrite(3);  // has_launched_before, first_launch_timestamp, then user_id
    RecordingErrorLogger logger;
    FixedClock clock(DateTime::utc(2024, 3, 5));

    waitFor(AppLaunchLogger::logAppLaunch(store, logger, clock));

    // The error is logged under the Main tag with the exception's own text, and no report is sent.
    EXPECT_EQ(capture.sink().messages("Main"),
              (std::vector<std::string>{"Failed to log app first launch: Exception: Preference write 3 failed"}));
    EXPECT_TRUE(logger.infos().empty());
    EXPECT_EQ(store.getBool("has_launched_before"), true) << "not tried again on the next launch";
}

TEST(AppLaunchLogger, AStoreThatCannotBeWrittenFailsTheCall)
{
    FailingKeyValueStore store;
    store.failWrite(1);
    RecordingErrorLogger logger;
    FixedClock clock(DateTime::utc(2024, 3, 5));
    // A failure on the first write, the launch flag, is not caught and reaches the caller.
    EXPECT_THROW(waitFor(AppLaunchLogger::logAppLaunch(store, logger, clock)), Exception);
    EXPECT_TRUE(logger.infos().empty());
}

}  // namespace
}  // namespace ferrolin
