/*
 * Checks that loading a resource that does not exist throws an AssetError naming the key, with a
 * message that quotes it.
 */
#include "services/support/qt_resource_asset_bundle.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

TEST(QtResourceAssetBundle, MissingResourceIsAnAssetError)
{
    const QtResourceAssetBundle bundle;
    try {
        (void)bundle.loadString("assets/data/none.json");
        ADD_FAILURE() << "a missing resource should fail";
    } catch (const AssetError& error) {
        EXPECT_EQ(error.key(), "assets/data/none.json");
        EXPECT_STREQ(error.what(), "Unable to load asset: \"assets/data/none.json\".");
    }
}

}  // namespace
}  // namespace ferrolin
