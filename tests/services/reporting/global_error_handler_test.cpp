#include "services/global_error_handler.h"

#include <QObject>
#include <chrono>

#include <gtest/gtest.h>

#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

using Call = RecordingErrorLogger::ErrorCall;

TEST(GlobalErrorHandler, InitializesTheLoggerOnceAndInstallsTheHooks)
{
    RecordingErrorLogger logger;
    {
        GlobalErrorHandler handler(logger);
        EXPECT_FALSE(reportPlatformError("before", std::nullopt)) << "no hook before initialize";
        handler.initialize("token", "chat");
        handler.initialize("other", std::nullopt);
        EXPECT_TRUE(handler.isInitialized());
        EXPECT_EQ(logger.initializations(),
                  (std::vector<RecordingErrorLogger::InitializeCall>{{.botToken = "token", .chatId = "chat"}}));
        EXPECT_TRUE(reportPlatformError("Bad state: lost", "#0 main"));
    }
    EXPECT_FALSE(reportPlatformError("after", std::nullopt)) << "the hooks leave with the handler";
    EXPECT_EQ(logger.errors(),
              (std::vector<Call>{{.error = "Bad state: lost",
                                  .stackTrace = "#0 main",
                                  .context = "Platform Error",
                                  .additionalInfo = {},
                                  .category = ErrorCategory::general,
                                  .severity = ErrorSeverity::critical}}));
}

TEST(GlobalErrorHandler, FrameworkErrorsAreReportedAsUiUnlessKnownToolkitFalseAlarms)
{
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    handler.initialize(std::nullopt, std::nullopt);
    const std::vector<std::string> falseAlarms{
        "A KeyDownEvent is dispatched, but the state shows that the physical key is already pressed.",
        "KeyUpEvent is dispatched, but the state shows that the physical key is not pressed"};
    for (const std::string& text : falseAlarms) {
        EXPECT_TRUE(reportFrameworkError({.exception = text,
                                          .stackTrace = std::nullopt,
                                          .library = "QtWidgets",
                                          .context = "while delivering KeyPress"}));
    }
    EXPECT_TRUE(reportFrameworkError({.exception = "Exception: boom",
                                      .stackTrace = std::nullopt,
                                      .library = "QtWidgets",
                                      .context = "while delivering MouseButtonPress"}));
    EXPECT_EQ(logger.errors(),
              (std::vector<Call>{
                  {.error = "Exception: boom",
                   .stackTrace = std::nullopt,
                   .context = "Qt Framework Error",
                   .additionalInfo = {{"library", "QtWidgets"}, {"context", "while delivering MouseButtonPress"}},
                   .category = ErrorCategory::ui,
                   .severity = ErrorSeverity::error}}));
}

TEST(GlobalErrorHandler, LogErrorReportsWithSeverityError)
{
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    waitFor(handler.logError("Exception: start-up failed", std::nullopt, "Root Zone Error"));
    EXPECT_EQ(logger.errors(),
              (std::vector<Call>{{.error = "Exception: start-up failed",
                                  .stackTrace = std::nullopt,
                                  .context = "Root Zone Error",
                                  .additionalInfo = {},
                                  .category = ErrorCategory::general,
                                  .severity = ErrorSeverity::error}}));
}

QCoro::Task<> failLater(Sleeper& sleeper)
{
    co_await sleeper.sleep(std::chrono::milliseconds(0));
    throw StateError("sync lost its connection");
}

TEST(GlobalErrorHandler, ErrorsEscapingSpawnedWorkAreCriticalPlatformErrors)
{
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    handler.initialize(std::nullopt, std::nullopt);
    VirtualSleeper sleeper;
    spawn(nullptr, failLater(sleeper), "syncing the catalogue");
    waitFor(sleeper.sleep(std::chrono::milliseconds(0)));
    waitFor(sleeper.sleep(std::chrono::milliseconds(0)));
    ASSERT_EQ(logger.errors().size(), 1u);
    EXPECT_EQ(logger.errors()[0].error, "Bad state: sync lost its connection");
    EXPECT_EQ(logger.errors()[0].context, "Platform Error");
    EXPECT_EQ(logger.errors()[0].severity, ErrorSeverity::critical);
}

}  // namespace
}  // namespace ferrolin
