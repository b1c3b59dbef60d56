/*
 * Tests the text formats of the asset files. Each shipped ladder file is parsed and written back
 * and must match the original text exactly. A territory list keeps a missing currency as an empty
 * optional, and a territory that has only a code fails to parse.
 */
#include "data/local_assets/asset_formats.h"

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "foundation/asset_bundle.h"

namespace ferrolin {
namespace {

TEST(AssetFormats, LadderWriterGivesBackTheShippedFileByteForByte)
{
    // Exported ladders must read like the shipped ones, by people diffing them too.
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    // Each literal is copied into a string so the same key can go to SCOPED_TRACE and loadString.
    for (const std::string key :
         {"assets/data/apple_subscription_price_points.json", "assets/data/apple_non_renewing_price_points.json"}) {
        SCOPED_TRACE(key);
        const std::string text = shipped.loadString(key);
        // Parsing and then writing must reproduce the file, down to key order and number spelling.
        EXPECT_EQ(appleTerritoriesToAssetText(appleTerritoriesFromAssetText(text)), text);
    }
}

TEST(AssetFormats, TerritoryListKeepsAMissingCurrencyAbsent)
{
    const std::vector<AppStoreTerritory> territories = appStoreTerritoriesFromAssetText(
        R"({"territories":[{"code":"DEU","name":"Germany","currency":"EUR"},{"code":"XKS","name":"Kosovo"}]})");
    EXPECT_EQ(territories,
              (std::vector<AppStoreTerritory>{{"DEU", "Germany", "EUR"}, {"XKS", "Kosovo", std::nullopt}}));
    // Any non-empty thrown text passes, so the wording of the message is left free.
    EXPECT_EQ(
        test::thrownText([] { (void)appStoreTerritoriesFromAssetText(R"({"territories":[{"code":"DEU"}]})"); }).empty(),
        false);
}

}  // namespace
}  // namespace ferrolin
