/*
 * Tests OnboardingController over an AppScope built with a fixed clock, offline remote config and
 * a recording logger. Its completion callbacks write a flag into the fixture's own store and count
 * how often home is shown. Completion stores the flag, then reports to the logger and stores the
 * user id, then shows home. A failed flag write stops it there, while a failed report only leaves
 * one line in the platform log. Other tests cover paging and the store-connection step.
 */
#include "state/onboarding/onboarding_controller.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/failing_key_value_store.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/user_id.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"

namespace ferrolin::onboarding_test {
namespace {

using Controller = ::ferrolin::OnboardingController;

// The key that storeFlag writes in the fixture's flags store, which is separate from the
// preferences store.
constexpr const char* kFlagKey = "has_completed_onboarding";

// A logger whose information reports fail.
class FailingInfoLogger : public RecordingErrorLogger {
public:
    QCoro::Task<> logInfo(std::string, ErrorDetails, std::string, bool) override
    {
        // The co_return makes this a coroutine, so the exception goes with the returned task and
        // is raised where the task is awaited, not at the call.
        throw StateError("report channel down");
        co_return;
    }
};

// The flow over a scope whose flag lives in a store that can be made to fail; "/home" is counted.
class OnboardingController : public test::PricingScopeTest {
protected:
    // Each call builds a fresh scope in place of the last. The logger is the given one, or the
    // fixture's recorder if none is given.
    std::unique_ptr<Controller> build(std::shared_ptr<ErrorLogger> logger = nullptr, KeyValueStore* store = nullptr)
    {
        AppScope::Overrides given = overrides();
        given.clock = fixedClock;
        given.remoteConfigService = test::offlineRemoteConfig();
        given.errorLogger = logger != nullptr ? logger : recorder;
        if (store != nullptr) {
            // Built with the aliasing constructor and an empty owner, so the scope does not own
            // the store. The store must outlive the scope's use of it.
            given.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), store);
        }
        scope = std::make_unique<AppScope>(std::move(given));
        // Writes into the fixture's flags, so the tests can read the flag and make its writes
        // fail.
        OnboardingCompletion completion{.storeFlag = [this]() -> QCoro::Task<> { return storeFlag(&flags); },
                                        .showHome = [this] { ++homeShown; }};
        return std::make_unique<Controller>(*scope, std::move(completion));
    }

    static QCoro::Task<> storeFlag(FailingKeyValueStore* store)
    {
        // When the flags store is set to fail, this throws, and the exception goes with the
        // returned task.
        store->setBool(kFlagKey, true);
        co_return;
    }

    // Fixed at the same instant as epochMillis in the completion test, so the user id made from
    // the clock can be predicted.
    std::shared_ptr<FixedClock> fixedClock = std::make_shared<FixedClock>(DateTime::utc(2026, 3, 4, 5, 6, 7));
    std::shared_ptr<RecordingErrorLogger> recorder = std::make_shared<RecordingErrorLogger>();
    FailingKeyValueStore flags;
    std::unique_ptr<AppScope> scope;
    int homeShown = 0;
};

TEST_F(OnboardingController, CompletionStoresTheFlagReportsOnceThenShowsHome)
{
    struct Case {
        const char* name;
        std::optional<std::string> storedUserId;
        std::string expectedUserId;
    };
    // When no user id is stored, the expected id is the fixed clock's time in milliseconds since
    // the epoch, written as a decimal string.
    const std::string epochMillis = std::to_string(DateTime::utc(2026, 3, 4, 5, 6, 7).millisecondsSinceEpoch());
    const std::vector<Case> cases{
        {"stored id is sent unchanged", "user-42", "user-42"},
        {"without one the clock's epoch milliseconds are stored and sent", std::nullopt, epochMillis},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Every case reuses the fixture, so the stores, the recorder and the home count are reset.
        // The new recorder is in place before build() takes it.
        preferenceStore.clear();
        flags.clear();
        recorder = std::make_shared<RecordingErrorLogger>();
        homeShown = 0;
        if (entry.storedUserId) {
            preferenceStore.setString(kUserIdKey, *entry.storedUserId);
        }
        auto controller = build();

        waitFor(controller->completeOnboarding());

        EXPECT_EQ(flags.getBool(kFlagKey), true);
        // The report's timestamp is the clock's time in local time, written as ISO 8601.
        const std::string timestamp = fixedClock->now().toLocal().toIso8601String();
        const std::vector<RecordingErrorLogger::InfoCall> expected{
            {.message = "User completed onboarding",
             .additionalInfo = {{"user_id", entry.expectedUserId}, {"timestamp", timestamp}},
             .context = "Onboarding Completion",
             .includeLocation = false}};
        EXPECT_EQ(recorder->infos(), expected);
        // The id that was sent is also kept in the preferences store, whether it was already
        // stored or newly made.
        EXPECT_EQ(preferenceStore.getString(kUserIdKey), entry.expectedUserId);
        EXPECT_EQ(homeShown, 1);
    }
}

TEST_F(OnboardingController, AFailingFlagWriteEndsTheCompletionWithoutReportOrHome)
{
    auto controller = build();
    // Only the first write fails, so a second try can succeed.
    flags.failWrite(1);

    // With the flag not written, nothing is reported and home is not shown.
    EXPECT_THROW(waitFor(controller->completeOnboarding()), Exception);

    EXPECT_EQ(flags.getBool(kFlagKey), std::nullopt);
    EXPECT_TRUE(recorder->infos().empty());
    EXPECT_EQ(homeShown, 0);
    // The user can press again.
    waitFor(controller->completeOnboarding());
    EXPECT_EQ(homeShown, 1);
    EXPECT_EQ(recorder->infos().size(), 1U);
}

TEST_F(OnboardingController, AFailingReportOnlyReachesThePlatformLogAndHomeStillShows)
{
    struct Case {
        const char* name;
        bool loggerFails;
        bool userIdWriteFails;
    };
    // One failure at a time: either the logger's report fails, or the write of the new user id
    // fails.
    for (const Case& entry : {Case{"logger", true, false}, Case{"user id write", false, true}}) {
        SCOPED_TRACE(entry.name);
        homeShown = 0;
        preferenceStore.clear();
        ScopedLogCapture capture;
        // The user id is created in the scope's preferences store, whose first write fails here.
        FailingKeyValueStore failingStore;
        if (entry.userIdWriteFails) {
            failingStore.failWrite(1);
        }
        auto controller = build(entry.loggerFails ? std::make_shared<FailingInfoLogger>() : nullptr, &failingStore);

        waitFor(controller->completeOnboarding());

        const std::vector<std::string> lines = capture.sink().messages(Controller::kLogComponent);
        ASSERT_EQ(lines.size(), 1U);
        // rfind with position 0 only matches at the start, so this checks that the line begins
        // with the prefix.
        EXPECT_EQ(lines[0].rfind("Failed to log onboarding completion: ", 0), 0U) << lines[0];
        // A failed report does not undo the flag that was already stored.
        EXPECT_EQ(flags.getBool(kFlagKey), true);
        EXPECT_EQ(homeShown, 1);
    }
}

TEST_F(OnboardingController, PagesOnlyMoveForwardAndReadNOfFour)
{
    auto controller = build();
    std::vector<std::string> badges;
    // The badge of the first page is taken before the first nextPage(). The loop stops when
    // nextPage() returns false on the last page, after four badges.
    do {
        badges.push_back(controller->stepBadge(controller->page()));
    } while (controller->nextPage());
    EXPECT_EQ(badges, (std::vector<std::string>{"1 / 4", "2 / 4", "3 / 4", "4 / 4"}));
    EXPECT_TRUE(controller->isLastPage());
    EXPECT_FALSE(controller->nextPage());
    // Pages are counted from zero, so the fourth page is 3.
    EXPECT_EQ(controller->page(), 3);
    // A page the pager cannot show is ignored.
    controller->setPage(7);
    EXPECT_EQ(controller->page(), 3);
}

TEST_F(OnboardingController, TheConnectionStepFollowsTheConnectedAccounts)
{
    struct Account {
        StorePlatform platform;
        bool connected;
    };
    struct Case {
        const char* name;
        std::vector<Account> accounts;
        OnboardingConnectionStep expected;
    };
    const std::vector<Case> cases{
        {"no accounts", {}, {.googleShown = true, .appleConnected = false, .googleConnected = false}},
        {"a saved Apple account that is not connected",
         {{StorePlatform::apple, false}},
         {.googleShown = true, .appleConnected = false, .googleConnected = false}},
        {"both connected",
         {{StorePlatform::apple, true}, {StorePlatform::google, true}},
         {.googleShown = true, .appleConnected = true, .googleConnected = true}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A fresh database for each case, so accounts from an earlier case do not carry over.
        database = std::make_shared<FlakyLocalDatabase>();
        int index = 0;
        for (const Account& account : entry.accounts) {
            database->upsertConnection({.id = "account-" + std::to_string(++index),
                                        .platform = account.platform,
                                        .label = "Account",
                                        .createdAt = DateTime::utc(2026),
                                        .connected = account.connected,
                                        .accountIdentifier = std::nullopt,
                                        .isPrimary = false});
        }
        ScopedLogCapture capture;
        auto controller = build();
        // While the accounts load, none counts.
        EXPECT_FALSE(controller->isStoreConnected());
        controller->logStoreConnected();
        for (int turn = 0; turn < 4; ++turn) {
            test::runOneTurn();
        }
        // After a few turns, the test waits until the Google Play setting has resolved before
        // reading the step.
        waitFor(scope->shouldShowGooglePlayProvider().future());
        EXPECT_EQ(controller->connectionStep(), entry.expected);
        controller->logStoreConnected();
        // The second log line says true if either platform is connected.
        const bool connected = entry.expected.appleConnected || entry.expected.googleConnected;
        EXPECT_EQ(capture.sink().messages(Controller::kLogComponent),
                  (std::vector<std::string>{"OnboardingScreen: isStoreConnected = false",
                                            std::string("OnboardingScreen: isStoreConnected = ")
                                                + (connected ? "true" : "false")}));
    }
}

TEST_F(OnboardingController, GooglePlayHiddenLeavesOnlyTheAppleCard)
{
    struct Case {
        const char* name;
        std::optional<bool> showGooglePlay;
        bool expected;
    };
    for (const Case& entry : {Case{"loading or failed", std::nullopt, true}, Case{"offered", true, true},
                              Case{"not offered", false, false}}) {
        SCOPED_TRACE(entry.name);
        // Called with no accounts: the Google card is hidden only when showGooglePlay is
        // explicitly false. Still loading or failed (nullopt) shows it.
        EXPECT_EQ(onboardingConnectionStep(nullptr, entry.showGooglePlay).googleShown, entry.expected);
    }
}

}  // namespace
}  // namespace ferrolin::onboarding_test
