/*
 * Drives AppPreferencesController over a PreferencesService whose FailingKeyValueStore the fixture
 * seeds with non-default settings. Most tests run one event-loop turn so the controller's first
 * load finishes, then call a controller action and compare what it shows with what the service
 * reads back from the store. Together they check that each reset touches only its own group of
 * settings, that a rejected or failed write puts the earlier settings back, that a change made
 * while loading is dropped, and that a change started during another's write is applied to the
 * outcome of that write.
 */
#include "state/app_preferences_controller.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/failing_key_value_store.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "services/preferences_service.h"
#include "state_test_support.h"

namespace ferrolin {
namespace {

using test::runOneTurn;

class AppPreferencesControllerTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the controller already exists. Its state is
    // still loading at this point (AnUpdateWhileLoadingIsDropped asserts it), so the first turn of
    // a test loads these seeded values.
    AppPreferencesControllerTest()
    {
        AppPreferences stored;
        stored.themeMode = ThemeMode::dark;
        stored.defaultBaseCountry = "DE";
        stored.defaultStrategyKey = "bigmac";
        stored.defaultSmoothingExponent = 0.5;
        stored.tableDensity = TableDensity::compact;
        stored.showCountryFlags = false;
        service.persist(stored);
    }

    // The settings the controller currently shows; tests call it only once the state holds a
    // value.
    [[nodiscard]] const AppPreferences& shown() const { return controller.state().requireValue(); }

    // Declared in this order because the service refers to the store and the controller refers to
    // the service, so each must be built before the next.
    FailingKeyValueStore store;
    PreferencesService service{store};
    AppPreferencesController controller{service};
};

// The seeded settings differ from the defaults in both groups, so each reset has to restore its
// own group's defaults and leave the other group's seeded values alone.
TEST_F(AppPreferencesControllerTest, ResettingKeepsTheOtherGroupsSettings)
{
    runOneTurn();

    waitFor(controller.resetPricingDefaults());
    EXPECT_EQ(shown().defaultBaseCountry, "US");
    EXPECT_EQ(shown().defaultStrategyKey, "ppp");
    EXPECT_EQ(shown().defaultSmoothingExponent, 1.0);
    EXPECT_EQ(shown().tableDensity, TableDensity::compact);
    EXPECT_EQ(shown().themeMode, ThemeMode::dark);

    waitFor(controller.resetAppearance());
    EXPECT_EQ(shown().themeMode, ThemeMode::system);
    EXPECT_EQ(shown().tableDensity, TableDensity::standard);
    EXPECT_TRUE(shown().showCountryFlags);
    EXPECT_EQ(shown().defaultBaseCountry, "US");
    // The settings read back through the service match the shown ones, so both resets were written
    // to the store, not only published.
    EXPECT_EQ(service.load(), shown());
}

TEST_F(AppPreferencesControllerTest, AValueThatCannotBeStoredShowsAMomentThenGoesBack)
{
    runOneTurn();
    const AppPreferences before = shown();
    std::vector<double> seen;
    // Records the smoothing exponent at every change notification, so the test can see a value
    // that was shown only briefly.
    watch(controller, &controller, [&] { seen.push_back(shown().defaultSmoothingExponent); });

    try {
        waitFor(controller.updatePreferences([](AppPreferences settings) {
            settings.defaultSmoothingExponent = 3;
            return settings;
        }));
        ADD_FAILURE() << "the update should fail";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), "Invalid preferences payload");
    }

    // The controller first publishes 3, the service then rejects it with a FormatError, and the
    // controller publishes the seeded 0.5 again; exactly two notifications are seen.
    EXPECT_EQ(seen, (std::vector<double>{3, 0.5}));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(service.load(), before);
}

TEST_F(AppPreferencesControllerTest, AFailedWriteRestoresTheSettingsBefore)
{
    runOneTurn();
    const AppPreferences before = shown();
    // The store is told to fail a write, so storing the new theme fails after the controller has
    // already published it.
    store.failWrite(1);

    EXPECT_ANY_THROW(waitFor(controller.setThemeMode(ThemeMode::light)));

    EXPECT_EQ(shown(), before);
    EXPECT_EQ(service.load(), before);
}

// Before the first turn the controller has not loaded, so the density change finishes without
// throwing but changes nothing, and the seeded compact density is still shown and stored after the
// load.
TEST_F(AppPreferencesControllerTest, AnUpdateWhileLoadingIsDropped)
{
    ASSERT_TRUE(controller.state().isLoading());

    waitFor(controller.setTableDensity(TableDensity::comfortable));
    runOneTurn();

    EXPECT_EQ(shown().tableDensity, TableDensity::compact);
    EXPECT_EQ(service.load().tableDensity, TableDensity::compact);
}

// The watcher starts a second change on the first notification, while the first change's write is
// still pending. That first write fails, and the second change must then apply to the restored
// settings. The expected result is the seeded settings plus the new density, with the country
// flags still off rather than the true that was briefly shown.
TEST_F(AppPreferencesControllerTest, AChangeStartedWhileAnotherIsStoredWaitsForItsOutcome)
{
    runOneTurn();
    const AppPreferences before = shown();
    QCoro::Task<> second;
    bool started = false;
    watch(controller, &controller, [&] {
        if (!started) {
            started = true;
            second = controller.setTableDensity(TableDensity::comfortable);
        }
    });
    store.failWrite(1);

    EXPECT_ANY_THROW(waitFor(controller.setShowCountryFlags(true)));
    waitFor(std::move(second));

    AppPreferences expected = before;
    expected.tableDensity = TableDensity::comfortable;
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(service.load(), expected);
}

// After the store is emptied, a reload shows a default-constructed AppPreferences rather than
// keeping the settings shown before.
TEST_F(AppPreferencesControllerTest, ReloadingAfterTheStoreWasClearedShowsTheDefaults)
{
    runOneTurn();

    store.clear();
    waitFor(controller.reload());

    EXPECT_EQ(shown(), AppPreferences{});
}

}  // namespace
}  // namespace ferrolin
