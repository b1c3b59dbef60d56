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

TEST(AppUpdateSnapshot, CopyKeepsFieldsButNeverTheErrorMessage)
{
    const DateTime checked = DateTime::local(2026, 12, 14, 10, 0);
    const AppUpdateSnapshot failed{.phase = AppUpdatePhase::error,
                                   .isSupported = true,
                                   .isConfigured = true,
                                   .currentVersion = "2.3.0",
                                   .currentBuildNumber = "41",
                                   .availableVersion = "2.4.0",
                                   .feedUrl = "https://example.test/appcast.xml",
                                   .lastCheckedAt = checked,
                                   .errorMessage = "boom"};

    AppUpdateSnapshot expected = failed;
    expected.phase = AppUpdatePhase::checking;
    expected.errorMessage = std::nullopt;
    EXPECT_EQ(copyWith(failed, AppUpdatePhase::checking), expected);

    expected.availableVersion = "2.5.0";
    expected.errorMessage = "again";
    EXPECT_EQ(copyWith(failed, AppUpdatePhase::checking, {.availableVersion = "2.5.0", .errorMessage = "again"}),
              expected);

    expected.availableVersion = std::nullopt;
    expected.errorMessage = std::nullopt;
    EXPECT_EQ(copyWith(failed, AppUpdatePhase::checking,
                       {.availableVersion = "2.5.0",
                        .errorMessage = "again",
                        .clearAvailableVersion = true,
                        .clearErrorMessage = true}),
              expected)
        << "the switches win over new values";
}

}  // namespace
}  // namespace ferrolin
