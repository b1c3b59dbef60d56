/*
 * Tests the lifecycle state names, the mapping from Qt application states and the rule that
 * AppLifecycle emits stateChanged only when setState receives a different value.
 */
#include "services/app_lifecycle.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/core_test_support.h"

namespace ferrolin {
namespace {

TEST(AppLifecycleState, NamesRoundTrip)
{
    test::expectNamesRoundTrip(kAppLifecycleStateNames, appLifecycleStateFromName);
}

TEST(AppLifecycleState, FromTheApplicationState)
{
    struct Case {
        Qt::ApplicationState platform;
        AppLifecycleState state;
    };
    // Each Qt state maps to exactly one lifecycle state, and suspended maps to paused rather than
    // to a state of the same name.
    for (const Case c : {Case{Qt::ApplicationActive, AppLifecycleState::resumed},
                         Case{Qt::ApplicationInactive, AppLifecycleState::inactive},
                         Case{Qt::ApplicationHidden, AppLifecycleState::hidden},
                         Case{Qt::ApplicationSuspended, AppLifecycleState::paused}}) {
        SCOPED_TRACE(name(c.state));
        EXPECT_EQ(appLifecycleStateFromQt(c.platform), c.state);
    }
}

TEST(AppLifecycle, ReportsOnlyChanges)
{
    AppLifecycle lifecycle;
    std::vector<AppLifecycleState> reported;
    QObject::connect(&lifecycle, &AppLifecycle::stateChanged,
                     [&reported](AppLifecycleState state) { reported.push_back(state); });

    // This first call emits nothing, which shows that a new AppLifecycle already holds resumed.
    // The repeated inactive is dropped as well, so only two signals arrive.
    lifecycle.setState(AppLifecycleState::resumed);
    lifecycle.setState(AppLifecycleState::inactive);
    lifecycle.setState(AppLifecycleState::inactive);
    lifecycle.setState(AppLifecycleState::hidden);

    EXPECT_EQ(lifecycle.state(), AppLifecycleState::hidden);
    EXPECT_EQ(reported, (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::hidden}));
}

}  // namespace
}  // namespace ferrolin
