/*
 * Checks the settings controller against an in-memory application scope. It covers stored
 * preferences surviving until the user picks, rollback after a failed persist, and clearing local
 * data step by step, including a failure midway. It also covers the update subtitle for each
 * update phase, an update check on a build without in-app updates, and progress reports while
 * price points are read. The scope and the controller are both built on first use, so each test
 * seeds stores and fakes before its first call to `controller()`.
 */
#include "state/settings/settings_controller.h"

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "models/app_connection.h"
#include "state/app_preferences_controller.h"
#include "state/connections_controller.h"
#include "state/settings/settings_scope_fixture.h"
#include "state/state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

class SettingsControllerTest : public test::SettingsScopeFixture {
protected:
    // The base SetUp initializes the preferences service, so it must run before anything reads
    // preferences.
    void SetUp() override
    {
        SettingsScopeFixture::SetUp();
        // The application's own assets, which this program is built without: the shipped ladders
        // price the United States alone.
        assets = std::make_shared<DirectoryAssetBundle>(FERROLIN_ASSETS_DIR "/..");
    }

    // Builds the controller on the first call only, after the test has seeded its stores. Later
    // calls return the same instance.
    SettingsController& controller()
    {
        if (!controller_) {
            controller_ = std::make_unique<SettingsController>(scope());
            // One turn lets the controller's first load settle, so `preferences()` already has a
            // value when the test reads it.
            runOneTurn();
        }
        return *controller_;
    }

    // Derived members are destroyed before the base destructor resets the scope, so the controller
    // never outlives the scope it was built over.
    std::unique_ptr<SettingsController> controller_;
};

TEST_F(SettingsControllerTest, StoredValuesOutsideTheChoicesStayStoredUntilTheUserPicks)
{
    // The three values are written before the controller exists, so its first load reads them as
    // they are.
    AppPreferences stored = preferencesService->load();
    stored.defaultBaseCountry = "CA";
    stored.defaultSmoothingExponent = 0.8;
    stored.defaultStrategyKey = "custom:x";
    preferencesService->persist(stored);
    SettingsController& settings = controller();
    // Asserted rather than expected, because the next line dereferences the pointer.
    ASSERT_NE(settings.preferences().valueOrNull(), nullptr);
    EXPECT_EQ(*settings.preferences().valueOrNull(), stored);

    waitFor(settings.setDefaultBaseCountry("DE"));
    // Built from `stored`, so only the country differs: the exponent 0.8 and the strategy
    // `custom:x` must survive the write both on disk and in the controller's view.
    AppPreferences expected = stored;
    expected.defaultBaseCountry = "DE";
    EXPECT_EQ(preferencesService->load(), expected);
    EXPECT_EQ(*settings.preferences().valueOrNull(), expected);
}

TEST_F(SettingsControllerTest, APersistFailingShowsThePreviousValueAgain)
{
    SettingsController& settings = controller();
    const AppPreferences before = *settings.preferences().valueOrNull();
    // Makes the store fail a write, so the persist behind the setter throws.
    store.failWrite(1);
    EXPECT_ANY_THROW(waitFor(settings.setDefaultSmoothingExponent(1.25)));
    EXPECT_EQ(*settings.preferences().valueOrNull(), before);
    // Neither the controller's view nor the store keeps 1.25; both show `before` again.
    EXPECT_EQ(preferencesService->load(), before);
}

TEST_F(SettingsControllerTest, ClearingEmptiesEveryStoreInOrder)
{
    seedLocalData(1);
    SettingsController& settings = controller();
    // One seeded connection counted here shows the controller has read the database before
    // clearing.
    EXPECT_EQ(settings.connectionsCount(), 1u);
    waitFor(settings.clearLocalData());
    // Preferences keys, the credential and the connections are all gone.
    EXPECT_TRUE(store.keys().empty());
    EXPECT_TRUE(secureStore->values().empty());
    EXPECT_TRUE(database->loadConnections().empty());
}

TEST_F(SettingsControllerTest, AFailingWipeStopsBeforeTheDatabase)
{
    seedLocalData(1);
    // Makes `wipeAll` throw a StateError before the in-memory wipe runs.
    secureStore->failWipe = true;
    EXPECT_THROW(waitFor(controller().clearLocalData()), StateError);
    // The step before ran; the ones after did not.
    EXPECT_TRUE(store.keys().empty());
    // One credential and one connection remain from the seeding, so the steps after the wipe never
    // ran.
    EXPECT_EQ(secureStore->values().size(), 1u);
    EXPECT_EQ(database->loadConnections().size(), 1u);
}

TEST_F(SettingsControllerTest, UpdateSubtitleForEveryPhase)
{
    // Builds expected text that has a key and no arguments.
    const auto key = [](std::string dotted) { return UserText{.key = std::move(dotted), .args = {}}; };
    // The version text joins version and build number, here "2.3.0" and "41" into "2.3.0 (41)".
    const UserText version{.key = "feature_ux.settings_updates.current_version", .args = {{"version", "2.3.0 (41)"}}};
    // The base snapshot sets only version and build number; each case sets the phase and at most
    // one change.
    const AppUpdateSnapshot base{.currentVersion = "2.3.0", .currentBuildNumber = "41"};
    // Copies the base, sets the phase, then applies the case's change.
    const auto with = [&base](AppUpdatePhase phase, auto change) {
        AppUpdateSnapshot snapshot = base;
        snapshot.phase = phase;
        change(snapshot);
        return snapshot;
    };
    const auto same = [](AppUpdateSnapshot&) {};
    struct Case {
        const char* name;
        AppUpdateSnapshot snapshot;
        UserText expected;
    };
    // A supported build that is unavailable says so, while an unsupported one shows the version. A
    // missing build number drops the parenthesis, and a missing available version shows "?". The
    // two known error messages map to their own keys. Any other error text is replaced by a code,
    // and an empty or absent error falls back to the version.
    const std::vector<Case> cases{
        {"unavailable on an unsupported build", with(AppUpdatePhase::unavailable, same), version},
        {"unavailable on a supported build",
         with(AppUpdatePhase::unavailable, [](AppUpdateSnapshot& s) { s.isSupported = true; }),
         key("feature_ux.settings_updates.unavailable")},
        {"ready", with(AppUpdatePhase::ready, same), version},
        {"ready without a build number",
         with(AppUpdatePhase::ready, [](AppUpdateSnapshot& s) { s.currentBuildNumber = std::nullopt; }),
         {.key = "feature_ux.settings_updates.current_version", .args = {{"version", "2.3.0"}}}},
        {"ready without a version",
         with(AppUpdatePhase::ready, [](AppUpdateSnapshot& s) { s.currentVersion = std::nullopt; }),
         key("feature_ux.settings_updates.unknown_version")},
        {"checking", with(AppUpdatePhase::checking, same), key("feature_ux.settings_updates.checking")},
        {"update available",
         with(AppUpdatePhase::updateAvailable, [](AppUpdateSnapshot& s) { s.availableVersion = "2.4.0"; }),
         {.key = "feature_ux.settings_updates.available", .args = {{"version", "2.4.0"}}}},
        {"update available without a version",
         with(AppUpdatePhase::updateAvailable, same),
         {.key = "feature_ux.settings_updates.available", .args = {{"version", "?"}}}},
        {"up to date", with(AppUpdatePhase::upToDate, same), key("feature_ux.settings_updates.up_to_date")},
        {"downloaded", with(AppUpdatePhase::downloaded, same), key("feature_ux.settings_updates.downloaded")},
        {"restarting", with(AppUpdatePhase::restarting, same), key("feature_ux.settings_updates.restarting")},
        {"timed out",
         with(AppUpdatePhase::error,
              [](AppUpdateSnapshot& s) { s.errorMessage = std::string(AppUpdateService::kTimeoutMessage); }),
         key("feature_ux.settings_updates.timeout")},
        {"not configured",
         with(AppUpdatePhase::error,
              [](AppUpdateSnapshot& s) { s.errorMessage = std::string(AppUpdateService::kFeedNotConfiguredMessage); }),
         key("feature_ux.settings_updates.unavailable")},
        {"an updater's own error shows its code, not its text",
         with(AppUpdatePhase::error,
              [](AppUpdateSnapshot& s) { s.errorMessage = "SUUpdater failed at /Users/me/secret/path"; }),
         {.key = "feature_ux.settings_updates.failed", .args = {{"error", "store_sync_failed"}}}},
        {"an empty error", with(AppUpdatePhase::error, [](AppUpdateSnapshot& s) { s.errorMessage = ""; }), version},
        {"no error", with(AppUpdatePhase::error, same), version},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsController::updateSubtitle(c.snapshot), c.expected);
    }
}

TEST_F(SettingsControllerTest, ACheckOnABuildWithoutUpdatesSaysTheVersion)
{
    SettingsController& settings = controller();
    // The check answers with the current version at once. The phase stays unavailable, nothing is
    // left checking, and the updater is never asked.
    const std::optional<UserText> message = waitFor(settings.checkForUpdates());
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(*message,
              (UserText{.key = "feature_ux.settings_updates.current_version", .args = {{"version", "2.3.0 (41)"}}}));
    EXPECT_EQ(settings.updateSnapshot().phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(settings.isCheckingForUpdates());
    EXPECT_EQ(updater.checkCount(), 0);
}

TEST_F(SettingsControllerTest, PricePointsFollowARunningReadStartedHereWithoutRebuildingTheOtherSettings)
{
    // The ladder folder is read when the scope is built, so it must be set before the first
    // `controller()` call.
    const test::TemporaryDirectory folder;
    ladderFolder = folder.path();
    // Makes a territory with one price point whose id is derived from its code, e.g. "USA-1".
    const auto territory = [](const char* code, const char* currency) {
        return AppleTerritory{.countryCode = code,
                              .countryName = code,
                              .currencyCode = currency,
                              .points = {ApplePricePoint{.id = std::string(code) + "-1", .customerPrice = 0.99}}};
    };
    apple->pricePointLadders = {territory("USA", "USD"), territory("DEU", "EUR")};
    SettingsController& settings = controller();
    // With no account yet, only the shipped, United States-only ladders are in use.
    EXPECT_EQ(settings.pricePointsStatus().origin, PricePointOrigin::shipped);
    EXPECT_TRUE(settings.pricePointsStatus().onlyUnitedStates);
    EXPECT_FALSE(settings.pricePointsStatus().canRead()) << "no App Store account yet";
    settings.readPricePointsNow();
    // Without an account, a read asks no connection.
    EXPECT_TRUE(apple->ladderReadConnections.empty());

    // A connected primary App Store connection lets reads start; the turn after it lets the
    // controller see it.
    waitFor(scope().connectionsProvider().upsert({.id = "a1",
                                                  .platform = StorePlatform::apple,
                                                  .label = "Acme",
                                                  .createdAt = DateTime::utc(2025, 1, 1),
                                                  .connected = true,
                                                  .accountIdentifier = std::nullopt,
                                                  .isPrimary = true}));
    runOneTurn();
    ASSERT_TRUE(settings.pricePointsStatus().canRead());

    int changes = 0;
    // Counts general change notifications, which must stay at zero while price points update.
    QObject::connect(&settings, &Observable::changed, [&changes] { ++changes; });
    std::vector<PricePointLaddersStatus> seen;
    QObject::connect(&settings, &SettingsController::pricePointsChanged,
                     [&] { seen.push_back(settings.pricePointsStatus()); });
    // The turn that follows runs the read through the fake client to its end.
    settings.readPricePointsNow();
    runOneTurn();

    EXPECT_EQ(apple->ladderReadConnections, std::vector<std::string>{"a1"});
    // At least a start, a progress report and an end are expected.
    ASSERT_GE(seen.size(), 3U);
    EXPECT_TRUE(seen.front().reading);
    EXPECT_EQ(seen.front().done, 0);
    // The total counts every territory of the shipped list, not just the two the fake answers
    // with.
    EXPECT_GT(seen.front().total, 100) << "every territory of the shipped list";
    // A running read blocks another one.
    EXPECT_FALSE(seen.front().canRead());
    const PricePointLaddersStatus& last = settings.pricePointsStatus();
    EXPECT_FALSE(last.reading);
    EXPECT_EQ(last.origin, PricePointOrigin::account);
    EXPECT_EQ(last.accountLabel, "Acme");
    EXPECT_EQ(last.territoryCount, 2);
    EXPECT_FALSE(last.onlyUnitedStates);
    // The last notification carries the final status.
    EXPECT_EQ(seen.back(), last);
    // The other settings stay as they were: their rows are not built again at every territory.
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace ferrolin
