#include "app/startup.h"

#include <gtest/gtest.h>

#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/global_error_handler.h"
#include "state/state_test_support.h"

namespace ferrolin {
namespace {

// Start-up steps that record their order; the ones named in `failing` throw.
class RecordedStartup {
public:
    explicit RecordedStartup(std::set<std::string> failing = {})
        : failing_(std::move(failing))
        , handler_(logger_)
    {
        handler_.initialize(std::nullopt, std::nullopt);
    }

    StartupSteps steps()
    {
        auto step = [this](std::string name) { return [this, name] { run(name); }; };
        auto awaited = [this](std::string name) {
            return [this, name]() -> QCoro::Task<> {
                run(name);
                co_return;
            };
        };
        return {.initializeErrorReporting = step("errorReporting"),
                .logAppLaunch = awaited("appLaunch"),
                .initializePlatform = step("preferences"),
                .initializeUsageEvents = step("usageEvents"),
                .recordAppOpened = awaited("appOpened"),
                .loadRemoteConfig = awaited("remoteConfig"),
                .startUpdates = step("updates"),
                .startLocalization = step("localization"),
                .showInterface = step("interface"),
                .reportRootError = [this](std::string error) -> QCoro::Task<> {
                    co_await handler_.logError(std::move(error), std::nullopt, std::string(kRootZoneErrorContext));
                },
                .showStartFailure = step("failureLine")};
    }

    [[nodiscard]] const std::vector<std::string>& order() const { return order_; }
    [[nodiscard]] const RecordingErrorLogger& logger() const { return logger_; }

private:
    void run(const std::string& name)
    {
        order_.push_back(name);
        if (failing_.contains(name)) {
            throw StateError(name + " failed");
        }
    }

    std::set<std::string> failing_;
    std::vector<std::string> order_;
    RecordingErrorLogger logger_;
    GlobalErrorHandler handler_;
};

TEST(Startup, RunsItsStepsInOrderAndOnlyTheUsageAndConfigStepsWriteMainLines)
{
    ScopedLogCapture capture;
    RecordedStartup startup;
    waitFor(runStartup(startup.steps()));
    test::runOneTurn();  // the app-open event is not awaited

    // The app-open event starts right after the usage events and is not waited for.
    EXPECT_EQ(startup.order(),
              (std::vector<std::string>{"errorReporting", "appLaunch", "preferences", "usageEvents", "appOpened",
                                        "remoteConfig", "updates", "localization", "interface"}));
    EXPECT_EQ(
        capture.sink().messages("Main"),
        (std::vector<std::string>{"Initializing Quentra...", "Quentra initialization completed",
                                  "Fetching remote config at app startup...", "Remote config loaded successfully"}));
    EXPECT_TRUE(startup.logger().errors().empty());
}

TEST(Startup, AFailingRemoteConfigurationIsLoggedAndTheInterfaceStillOpens)
{
    ScopedLogCapture capture;
    RecordedStartup startup({"remoteConfig"});
    waitFor(runStartup(startup.steps()));

    const std::vector<std::string> main = capture.sink().messages("Main");
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(main.back(), "Failed to load remote config: Bad state: remoteConfig failed");
    EXPECT_NE(std::find(startup.order().begin(), startup.order().end(), "interface"), startup.order().end());
    EXPECT_TRUE(startup.logger().errors().empty());
}

TEST(Startup, AFailingAwaitedStepEndsStartUpWithOneRootZoneReportAndTheFailureLine)
{
    for (const std::string failing : {"preferences", "appLaunch", "usageEvents"}) {
        SCOPED_TRACE(failing);
        RecordedStartup startup({failing});
        waitFor(runStartup(startup.steps()));
        test::runOneTurn();

        const auto& order = startup.order();
        EXPECT_EQ(std::find(order.begin(), order.end(), "interface"), order.end());
        EXPECT_EQ(order.back(), "failureLine");
        ASSERT_EQ(startup.logger().errors().size(), 1U);
        EXPECT_EQ(startup.logger().errors()[0].context, "Root Zone Error");
        EXPECT_EQ(startup.logger().errors()[0].error, "Bad state: " + failing + " failed");
    }
}

TEST(Startup, AFailingAppOpenEventIsReportedWithoutStoppingStartUp)
{
    RecordedStartup startup({"appOpened"});
    waitFor(runStartup(startup.steps()));
    test::runOneTurn();

    const auto& order = startup.order();
    EXPECT_NE(std::find(order.begin(), order.end(), "interface"), order.end());
    EXPECT_EQ(std::find(order.begin(), order.end(), "failureLine"), order.end());
    ASSERT_EQ(startup.logger().errors().size(), 1U);
    EXPECT_EQ(startup.logger().errors()[0].context, "Root Zone Error");
}

}  // namespace
}  // namespace ferrolin
