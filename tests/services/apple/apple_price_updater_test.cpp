#include "services/apple/apple_price_updater.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "models/pricing_models.h"
#include "services/apple/apple_static_price_points.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using Event = RecordingQuentraService::Call;

constexpr const char* kProductId = "6450000101";
constexpr const char* kConnectionId = "conn-1";

TerritoryPricing row(const std::string& iso3, double oldPrice, double newPrice, const std::string& newId = "new")
{
    TerritoryPricing pricing;
    pricing.iso3Code = iso3;
    pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice};
    pricing.newPricePoint = ApplePricePoint{.id = newId, .customerPrice = newPrice};
    return pricing;
}

Event event(QuentraEvent kind, EntityType type, int count)
{
    return Event{
        .event = kind, .storePlatform = StorePlatform::apple, .entityType = type, .affectedTerritoryCount = count};
}

TEST(ApplePriceUpdater, SendsUsageEventsAroundEveryWrite)
{
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "Forbidden", "No.");
    struct Case {
        std::string name;
        EntityType type;
        bool unchanged;
        bool withCredentials;
        bool refusePost;
        std::vector<Event> events;
        std::string error;
    };
    const EntityType iap = EntityType::inAppPurchase;
    const std::vector<Case> cases{
        {"nothing changes", iap, true, true, false, {event(QuentraEvent::priceUpdateSkipped, iap, 0)}, ""},
        {"an app price is skipped",
         EntityType::appPrice,
         false,
         true,
         false,
         {event(QuentraEvent::priceUpdateSkipped, EntityType::appPrice, 2)},
         ""},
        {"an in-app purchase write",
         iap,
         false,
         true,
         false,
         {event(QuentraEvent::priceUpdateStarted, iap, 2), event(QuentraEvent::priceUpdateSucceeded, iap, 2)},
         ""},
        {"a subscription write",
         EntityType::subscription,
         false,
         true,
         false,
         {event(QuentraEvent::priceUpdateStarted, EntityType::subscription, 2),
          event(QuentraEvent::priceUpdateSucceeded, EntityType::subscription, 2)},
         ""},
        {"missing credentials",
         iap,
         false,
         false,
         false,
         {event(QuentraEvent::priceUpdateStarted, iap, 2), event(QuentraEvent::priceUpdateFailed, iap, 2)},
         "Exception: Apple credentials not found. Please open Connections and save your API Key ID, Issuer ID, "
         "and Private Key."},
        {"a refused in-app purchase write",
         iap,
         false,
         true,
         true,
         {event(QuentraEvent::priceUpdateStarted, iap, 2), event(QuentraEvent::priceUpdateFailed, iap, 2)},
         "App Store update failed for 2 territories. Failed territories: FRA, USA."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplePriceWritingHarness h;
        FakeInAppPurchasePrices purchase{h.server, kProductId};
        FakeSubscriptionPrices subscription{h.server, kProductId};
        h.assets.put(
            AppleStaticPricePoints::kAssetKey,
            staticPricePointAsset({{"FRA", standardSubscriptionLadder()}, {"USA", standardSubscriptionLadder()}}));
        for (const std::string territory : {"FRA", "USA"}) {
            purchase.addPricePoint(territory, "10006", 5.99);
            subscription.addPrice("current-" + territory, territory, "UPFRONT", 4.99, "2025-01-01");
        }
        subscription.addPlanAvailability("UPFRONT", {"FRA", "USA"});
        if (c.withCredentials) {
            h.storeConnectionCredentials(kConnectionId);
        }
        if (c.refusePost) {
            h.server.enqueue("POST", "/v1/inAppPurchasePriceSchedules", refused);
        }
        PricingEntity entity;
        entity.id = std::string("com.example.app|") + std::string(name(c.type)) + "|" + kProductId;
        entity.type = c.type;
        entity.connectionId = kConnectionId;
        const double newPrice = c.unchanged ? 4.99 : 5.99;
        const std::vector<TerritoryPricing> rows{row("FRA", 4.99, newPrice, purchase.pricePointId("FRA", "10006")),
                                                 row("DEU", 4.99, 4.99),
                                                 row("USA", 4.99, newPrice, purchase.pricePointId("USA", "10006"))};

        std::string error;
        try {
            waitFor(h.writingClient.updatePrices(entity, nullptr, false, rows, DateTime::utc(2026, 3, 2)));
        } catch (const std::exception& e) {
            error = e.what();
        }

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(h.quentra.calls(), c.events);
        const bool sendsRequests = !c.unchanged && c.type != EntityType::appPrice && c.withCredentials;
        EXPECT_EQ(!h.server.requests().empty(), sendsRequests);
        EXPECT_EQ(h.clientSleeper.waits(),
                  c.type == EntityType::appPrice ? std::vector<std::chrono::milliseconds>{200ms}
                                                 : std::vector<std::chrono::milliseconds>{});
    }
}

TEST(ApplePriceUpdater, AClientWithoutPriceWritingRefusesToWrite)
{
    AppleClientHarness h;
    PricingEntity entity;
    entity.type = EntityType::inAppPurchase;
    EXPECT_THROW(
        waitFor(h.client.updatePrices(entity, nullptr, false, {row("FRA", 1.0, 2.0)}, DateTime::utc(2026, 3, 2))),
        StateError);
}

}  // namespace
}  // namespace ferrolin
