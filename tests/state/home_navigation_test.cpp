/*
 * Tests how HomeNavigationController intents set the home tab and the selected audit entry. A
 * watcher on the tab reads the entry the moment the tab changes. Sending the same intent again
 * notifies nothing, and leaving the Changes tab, by an intent or by setting the tab, clears the
 * entry.
 */
#include "state/home_navigation.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/app_scope.h"
#include "state/watch.h"

namespace ferrolin {
namespace {

TEST(HomeNavigationScope, TheChangesTabSeesItsEntryWhenItBecomesCurrent)
{
    AppScope scope;
    HomeNavigationController& navigation = scope.homeNavigationProvider();
    // The provider hands back the same controller on every call.
    EXPECT_EQ(&navigation, &scope.homeNavigationProvider());
    EXPECT_EQ(scope.homeTabProvider().get(), HomeTab::home);

    std::vector<std::optional<std::string>> seenByTheTab;
    QObject context;
    watch(scope.homeTabProvider(), &context, [&] { seenByTheTab.push_back(scope.selectedAuditIdProvider().get()); });

    navigation.handle(OpenChanges{"a1"});
    // No turn is run, so the watcher fires at once, and the entry is already set when the tab
    // changes.
    EXPECT_EQ(seenByTheTab, (std::vector<std::optional<std::string>>{"a1"}));

    // Sending the current tab's intent again shows nothing new.
    navigation.handle(OpenChanges{"a1"});
    EXPECT_EQ(seenByTheTab.size(), 1U);

    // Leaving the tab lets the entry go: coming back shows the whole list.
    navigation.handle(OpenApps{});
    EXPECT_EQ(scope.selectedAuditIdProvider().get(), std::nullopt);
    navigation.handle(OpenChanges{"a1"});
    // Setting the tab directly clears the entry just as an intent does.
    scope.homeTabProvider().set(HomeTab::workflows);
    EXPECT_EQ(scope.selectedAuditIdProvider().get(), std::nullopt);
    // An OpenChanges with no id opens the tab with no entry selected.
    navigation.handle(OpenChanges{});
    EXPECT_EQ(scope.homeTabProvider().get(), HomeTab::changes);
    EXPECT_EQ(scope.selectedAuditIdProvider().get(), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
