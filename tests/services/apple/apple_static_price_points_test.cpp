/*
 * Tests AppleStaticPricePoints, which loads a per-territory table of static price points from an
 * asset bundle, from files under a directory, or through a LocalAssetRepository that also reads
 * the user's exported ladders. The tests check the fallback to files when the bundle lacks the
 * asset, that a failed load is logged once and never retried, and that exported ladders take
 * precedence and reach existing instances after reloadLadders.
 */
#include "services/apple/apple_static_price_points.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/memory_asset_bundle.h"
#include "foundation/log.h"

namespace ferrolin {
namespace {

TEST(AppleStaticPricePoints, ReadsTheShippedAssetFromFilesWhenTheBundleLacksIt)
{
    // Captures log messages, so the single AppleClient message can be compared.
    ScopedLogCapture log;
    const MemoryAssetBundle bundle;
    // The bundle is empty, so the table can only come from the file found under the parent of
    // FERROLIN_ASSETS_DIR.
    AppleStaticPricePoints points(bundle, FERROLIN_ASSETS_DIR "/..");

    EXPECT_EQ(points.table().territoryCount(), 1U);
    EXPECT_EQ(points.table().findStaticPricePointEntry("USA", 0.99),
              (StaticPricePointEntry{.customerPrice = 0.99, .tier = "10010"}));
    EXPECT_EQ(log.sink().messages("AppleClient"),
              std::vector<std::string>{"Loaded static price points data with 1 territories"});
}

TEST(AppleStaticPricePoints, AFailedLoadLeavesTheTableEmptyForGood)
{
    struct Case {
        std::string name;
        std::string text;  // empty: the asset is missing everywhere
        std::string log;
    };
    // Each case fails the first load and logs exactly this one message under AppleClient.
    const std::vector<Case> cases{
        {"missing", "",
         "Failed to load static price points data: Unable to load asset: "
         "\"assets/data/apple_subscription_price_points.json\"."},
        {"wrong type", R"({"territories": {}})",
         "Failed to load static price points data: Expected array for \"territories\" but found object"},
        {"not an object", "[]",
         "Failed to load static price points data: FormatException: Expected a JSON object for the static price "
         "points but found array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture log;
        MemoryAssetBundle bundle;
        if (!c.text.empty()) {
            bundle.put(AppleStaticPricePoints::kAssetKey, c.text);
        }
        // The directory does not exist, so the file fallback fails too.
        AppleStaticPricePoints points(bundle, "/nonexistent");
        points.ensureStaticPricePointsLoaded();
        // A valid asset is supplied after the failure, yet the second call loads nothing. The
        // bundle was asked once in total, and the table stays empty.
        bundle.put(AppleStaticPricePoints::kAssetKey, R"({"territories": []})");
        points.ensureStaticPricePointsLoaded();

        EXPECT_EQ(points.table().territoryCount(), 0U);
        EXPECT_EQ(bundle.loads(), 1);
        EXPECT_EQ(log.sink().messages("AppleClient"), std::vector<std::string>{c.log});
    }
}

// The editor offers the points of the user's exported ladders; a write must find the same ones,
// not only the shipped United States ladder.
TEST(AppleStaticPricePoints, TheUsersExportedLadderComesBeforeTheShippedOne)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path ladders(folder.path().toStdString());
    MemoryAssetBundle bundle;
    bundle.put(AppleStaticPricePoints::kAssetKey,
               R"({"territories": [{"countryCode": "USA", "points": [{"id": "u1", "customerPrice": 0.99}]}]})");
    // No fixed path is given as the second argument, and ladders names the folder where exported
    // ladders are looked for.
    LocalAssetRepository repository(bundle, std::nullopt, ladders);

    AppleStaticPricePoints shippedOnly(bundle, repository);
    // With no exported file yet, only the bundle's USA territory is loaded.
    EXPECT_EQ(shippedOnly.table().territoryCount(), 1U);

    // An id of the store's form: base64 of {"s":"0","t":"FRA","p":"10034"}.
    std::ofstream(ladders / "apple_subscription_price_points.json")
        << R"({"territories": [{"countryCode": "USA", "currencyCode": "USD", "points": [{"id": "u1", )"
           R"("customerPrice": 0.99}]}, {"countryCode": "FRA", "currencyCode": "EUR", "points": [{"id": )"
           R"("eyJzIjoiMCIsInQiOiJGUkEiLCJwIjoiMTAwMzQifQ", "customerPrice": 3.49}]}]})";
    AppleStaticPricePoints exported(bundle, repository);
    // The exported file supplies both territories. The FRA tier comes from the point's id, since
    // the entry has no tier field.
    EXPECT_EQ(exported.table().territoryCount(), 2U);
    EXPECT_EQ(exported.table().findStaticPricePointEntry("FRA", 3.49),
              (StaticPricePointEntry{.customerPrice = 3.49, .tier = "10034"}));

    // A client made before the ladders were read finds them once the repository reloads.
    EXPECT_EQ(shippedOnly.table().territoryCount(), 1U);
    repository.reloadLadders();
    EXPECT_EQ(shippedOnly.table().territoryCount(), 2U);
}

}  // namespace
}  // namespace ferrolin
