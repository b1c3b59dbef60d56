/*
 * Tests the rule that names the single store among the user's connected accounts, or none when no
 * store or both stores are connected.
 */
#include "logic/connected_stores.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// The label and date are fixed, so a case can differ only in platform and connected flag.
AppConnection account(std::string id, StorePlatform platform, bool connected = true)
{
    return AppConnection{.id = std::move(id),
                         .platform = platform,
                         .label = "Label",
                         .createdAt = DateTime::local(2025, 1, 1),
                         .connected = connected,
                         .accountIdentifier = std::nullopt,
                         .isPrimary = false};
}

// Pages that offer both stores open on the one a user of a single store has connected; a
// disconnected account connects no store.
TEST(ConnectedStores, TheOnlyConnectedStoreIsTheOneWithConnectedAccounts)
{
    const AppConnection apple = account("a", StorePlatform::apple);
    const AppConnection google = account("g", StorePlatform::google);
    const AppConnection secondGoogle = account("g2", StorePlatform::google);
    const AppConnection appleGone = account("x", StorePlatform::apple, false);
    struct Case {
        const char* name;
        std::vector<AppConnection> accounts;
        std::optional<StorePlatform> only;
    };
    // Several accounts on one platform still count as one store. A disconnected account counts for
    // nothing, whether it stands alone or beside a connected one.
    const std::vector<Case> cases{
        {"none", {}, std::nullopt},
        {"one google", {google}, StorePlatform::google},
        {"two google", {google, secondGoogle}, StorePlatform::google},
        {"one apple", {apple}, StorePlatform::apple},
        {"both", {google, apple}, std::nullopt},
        {"google and a disconnected apple", {appleGone, google}, StorePlatform::google},
        {"a disconnected apple alone", {appleGone}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onlyConnectedStore(c.accounts), c.only);
    }
}

}  // namespace
}  // namespace ferrolin
