#include "services/app_update_snapshot.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(AppUpdateSnapshot, StartsUnavailableUnsupportedAndEmpty)
{
    const AppUpdateSnapshot initial;
    EXPECT_EQ(initial.phase, AppUpdatePhase::unavailable);
    EXPECT_FALSE(initial.isSupported);
    EXPECT_FALSE(initial.isConfigured);
    EXPECT_FALSE(initial.availableVersion || initial.feedUrl || initial.lastCheckedAt || initial.errorMessage);
    EXPECT_FALSE(initial.currentVersionLabel());
    EXPECT_EQ(name(AppUpdatePhase::upToDate), "upToDate");
    EXPECT_EQ(name(AppUpdatePhase::updateAvailable), "updateAvailable");
}

TEST(AppUpdateSnapshot, CurrentVersionLabelTrimsAndAddsANonBlankBuildNumber)
{
    const struct {
        std::optional<std::string> version;
        std::optional<std::string> build;
        std::optional<std::string> expected;
    } cases[] = {
        {"2.3.0", "41", "2.3.0 (41)"},    {" 2.3.0 ", " 41 ", "2.3.0 (41)"}, {"2.3.0", "  ", "2.3.0"},
        {"2.3.0", std::nullopt, "2.3.0"}, {"  ", "41", std::nullopt},        {std::nullopt, "41", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("<none>") + " / " + c.build.value_or("<none>"));
        const AppUpdateSnapshot snapshot{.currentVersion = c.version, .currentBuildNumber = c.build};
        EXPECT_EQ(snapshot.currentVersionLabel(), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
