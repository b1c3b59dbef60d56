/*
 * Checks that AppMetadataNotifier replaces only the entries of the platform named in a call, keeps
 * the other platform's entries, and emits changed once per replacement.
 */
#include "state/app_metadata_notifier.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

AppMetadata app(const std::string& appId, StorePlatform platform)
{
    return {.appId = appId, .displayName = appId, .bundleId = appId, .platform = platform};
}

// Keys in the map's iteration order, which the test uses to check placement.
std::vector<std::string> keys(const AppMetadataMap& map)
{
    std::vector<std::string> result;
    for (const auto& [key, value] : map) {
        result.push_back(key);
    }
    return result;
}

TEST(AppMetadataNotifier, ReplacesOneStoreAndKeepsTheOtherInPlace)
{
    AppMetadataNotifier notifier;
    notifier.replaceForPlatform({{"c1::a1", app("a1", StorePlatform::apple)}}, StorePlatform::apple);
    notifier.replaceForPlatform({{"g1::g", app("g", StorePlatform::google)}}, StorePlatform::google);
    notifier.replaceForPlatform(
        {{"c1::a2", app("a2", StorePlatform::apple)}, {"c1::a1", app("a1", StorePlatform::apple)}},
        StorePlatform::apple);
    // Replacing Apple leaves Google's entry first, and the new Apple entries follow in the order
    // given.
    EXPECT_EQ(keys(notifier.get()), (std::vector<std::string>{"g1::g", "c1::a2", "c1::a1"}));

    int changes = 0;
    QObject watcher;
    QObject::connect(&notifier, &Observable::changed, &watcher, [&] { ++changes; });
    // An empty map for Google removes all of Google's entries and leaves Apple's in order, with a
    // single change signal.
    notifier.replaceForPlatform({}, StorePlatform::google);

    EXPECT_EQ(keys(notifier.get()), (std::vector<std::string>{"c1::a2", "c1::a1"}));
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace ferrolin
