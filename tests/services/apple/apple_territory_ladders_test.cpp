#include "services/apple/apple_territory_ladders.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

using Ladders = std::shared_ptr<const TerritoryLadderMap>;

// One territory with points of tiers 10002 and 10001 (ids in the URL-safe form, unpadded).
std::string ladderAsset(const std::string& iso3, const std::string& currency)
{
    return R"({"territories":[{"countryCode":")" + iso3 + R"(","countryName":"X","currencyCode":")" + currency
        + R"(","points":[{"id":"eyJzIjoiMCIsInQiOiJVU0EiLCJwIjoiMTAwMDIifQ","customerPrice":0.39},)"
        + R"({"id":"eyJzIjoiMCIsInQiOiJVU0EiLCJwIjoiMTAwMDEifQ","customerPrice":0.29}]}]})";
}

TEST(AppleTerritoryLadders, ConcurrentFirstCallsShareOneLoadPerType)
{
    MemoryAssetBundle bundle;
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, ladderAsset("usa", "USD"));
    bundle.put(LocalAssetRepository::kNonRenewingLadderAsset, ladderAsset("GBR", "GBP"));
    LocalAssetRepository assets(bundle);
    AppleTerritoryLadders ladders(assets);

    std::vector<QCoro::Task<Ladders>> first;
    first.push_back(ladders.loadTerritoryLadders(EntityType::subscription));
    first.push_back(ladders.loadTerritoryLadders(EntityType::subscription));
    const std::vector<Ladders> shared = waitFor(whenAll(std::move(first)));
    const Ladders later = waitFor(ladders.loadTerritoryLadders(EntityType::subscription));
    const Ladders nonRenewing = waitFor(ladders.loadTerritoryLadders(EntityType::nonRenewingSubscription));

    EXPECT_EQ(shared[0], shared[1]);
    EXPECT_EQ(shared[0], later);
    ASSERT_EQ(shared[0]->size(), 1u);
    const TerritoryPriceLadder& us = shared[0]->at("US");
    EXPECT_EQ(us.territoryCode, "USA");
    EXPECT_EQ(us.points.front().customerPrice, 0.29);
    EXPECT_EQ(nonRenewing->at("GB").currencyCode, "GBP");
    EXPECT_EQ(bundle.loads(), 2);
}

TEST(AppleTerritoryLadders, FailedLoadStaysFailed)
{
    MemoryAssetBundle bundle;
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, "{");
    LocalAssetRepository assets(bundle);
    AppleTerritoryLadders ladders(assets);

    EXPECT_THROW(waitFor(ladders.loadTerritoryLadders(EntityType::inAppPurchase)), FormatError);
    bundle.put(LocalAssetRepository::kSubscriptionLadderAsset, ladderAsset("USA", "USD"));
    EXPECT_THROW(waitFor(ladders.loadTerritoryLadders(EntityType::inAppPurchase)), FormatError);
    EXPECT_EQ(bundle.loads(), 1);
    // Another type has a cache entry of its own.
    EXPECT_EQ(waitFor(ladders.loadTerritoryLadders(EntityType::subscription))->size(), 1u);
}

}  // namespace
}  // namespace ferrolin
