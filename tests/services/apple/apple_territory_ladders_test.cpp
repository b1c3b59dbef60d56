/*
 * Tests AppleTerritoryLadders, which loads territory price ladders for each entity type from a
 * LocalAssetRepository built over an in-memory asset bundle and keeps each result per type. The
 * first test checks that concurrent first calls share one load and one map. The second checks that
 * a failed load keeps failing without reading the asset again. The third checks that a ladder
 * reload in the repository is picked up on the next call while previously returned ladders and
 * territory lists stay unchanged.
 */
#include "services/apple/apple_territory_ladders.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "services/support/task_helpers.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using Ladders = std::shared_ptr<const TerritoryLadderMap>;

// One territory with points of tiers 10002 and 10001 (ids in the URL-safe form, unpadded).
std::string ladderAsset(const std::string& iso3, const std::string& currency)
{
    // Builds the asset text for one territory with two points, listing 0.39 before 0.29. The first
    // test reads 0.29 at the front, so loading does not keep the listed order.
    return R"({"territories":[{"countryCode":")" + iso3 + R"(","countryName":"X","currencyCode":")" + currency
        + R"(","points":[{"id":"eyJzIjoiMCIsInQiOiJVU0EiLCJwIjoiMTAwMDIifQ","customerPrice":0.39},)"
        + R"({"id":"eyJzIjoiMCIsInQiOiJVU0EiLCJwIjoiMTAwMDEifQ","customerPrice":0.29}]}]})";
}

TEST(AppleTerritoryLadders, ConcurrentFirstCallsShareOneLoadPerType)
{
    MemoryAssetBundle bundle;
    // The lower-case "usa" is read back as "USA", so the country code is upper-cased on load.
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, ladderAsset("usa", "USD"));
    bundle.put(LocalAssetRepository::kNonRenewingLadderAsset, ladderAsset("GBR", "GBP"));
    LocalAssetRepository assets(bundle);
    AppleTerritoryLadders ladders(assets);

    // Both tasks start before either is awaited, so the second must join the load already under
    // way rather than start its own.
    std::vector<QCoro::Task<Ladders>> first;
    first.push_back(ladders.loadTerritoryLadders(EntityType::subscription));
    first.push_back(ladders.loadTerritoryLadders(EntityType::subscription));
    const std::vector<Ladders> shared = waitFor(whenAll(std::move(first)));
    // A call after the load has finished is served from the cache.
    const Ladders later = waitFor(ladders.loadTerritoryLadders(EntityType::subscription));
    const Ladders nonRenewing = waitFor(ladders.loadTerritoryLadders(EntityType::nonRenewingSubscription));

    // Pointer equality: the joined call and the later call get the very same map object.
    EXPECT_EQ(shared[0], shared[1]);
    EXPECT_EQ(shared[0], later);
    ASSERT_EQ(shared[0]->size(), 1u);
    // The map is keyed by a two-letter code ("US"), while the ladder keeps the three-letter
    // territoryCode.
    const TerritoryPriceLadder& us = shared[0]->at("US");
    EXPECT_EQ(us.territoryCode, "USA");
    EXPECT_EQ(us.points.front().customerPrice, 0.29);
    EXPECT_EQ(nonRenewing->at("GB").currencyCode, "GBP");
    // Two bundle reads in all: one per type, though the subscription ladders were asked for three
    // times.
    EXPECT_EQ(bundle.loads(), 2);
}

TEST(AppleTerritoryLadders, FailedLoadStaysFailed)
{
    MemoryAssetBundle bundle;
    // A lone "{" is unfinished JSON, so parsing throws FormatError.
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, "{");
    LocalAssetRepository assets(bundle);
    AppleTerritoryLadders ladders(assets);

    EXPECT_THROW(waitFor(ladders.loadTerritoryLadders(EntityType::inAppPurchase)), FormatError);
    // Putting a valid asset in place does not help: the failure is cached for this type.
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, ladderAsset("USA", "USD"));
    EXPECT_THROW(waitFor(ladders.loadTerritoryLadders(EntityType::inAppPurchase)), FormatError);
    // Still one bundle read: the second call reused the cached failure.
    EXPECT_EQ(bundle.loads(), 1);
    // Another type has a cache entry of its own.
    EXPECT_EQ(waitFor(ladders.loadTerritoryLadders(EntityType::subscription))->size(), 1u);
}

TEST(AppleTerritoryLadders, ALadderReloadIsReadOnTheNextCallAndOldLaddersStayValid)
{
    const test::TemporaryDirectory folder;
    MemoryAssetBundle bundle;
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, ladderAsset("USA", "USD"));
    // Points the repository at a folder that reloadLadders reads ladder files from.
    LocalAssetRepository assets(bundle, std::nullopt, folder.path());
    AppleTerritoryLadders ladders(assets);
    // A reference to the territory list as it is before the reload, checked again at the end.
    const std::vector<AppleTerritory>& before = assets.loadAppleTerritories();
    const Ladders shipped = waitFor(ladders.loadTerritoryLadders(EntityType::subscription));

    // What a read of the user's account leaves in the folder.
    std::ofstream(folder.path() / "apple_subscription_price_points.json") << ladderAsset("DEU", "EUR");
    // Writing the file alone changes nothing; the cached map is returned until reloadLadders runs.
    EXPECT_EQ(waitFor(ladders.loadTerritoryLadders(EntityType::subscription)), shipped);
    assets.reloadLadders();
    // After the reload, the next call reads the folder's ladder and returns a new map.
    const Ladders read = waitFor(ladders.loadTerritoryLadders(EntityType::subscription));

    EXPECT_TRUE(read->contains("DE"));
    EXPECT_FALSE(read->contains("US"));
    EXPECT_EQ(assets.loadAppleTerritories().front().countryCode, "DEU");
    // Prepared data is keyed by the list's address: the earlier list is still there, unchanged.
    EXPECT_EQ(before.front().countryCode, "USA");
    // One reload so far, so the generation count is 1.
    EXPECT_EQ(assets.ladderGeneration(), 1);
}

}  // namespace
}  // namespace ferrolin
