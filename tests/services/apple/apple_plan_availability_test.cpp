/*
 * Tests how ApplePlanAvailability builds a snapshot of the territories each subscription plan type
 * is offered in, and the client's fetchSubscriptionPlanAvailabilities built on it. The fixture
 * wires a reader to the harness transport over a fake catalogue holding one subscription. Tests
 * add plan availabilities, some listing territories inline and some only behind a separate
 * territories request. Tolerant reads turn a failed load into an empty snapshot while strict reads
 * throw, and both log the failure. The client reads only App Store subscriptions, resolves them
 * through the catalogue and needs stored credentials.
 */
#include "services/apple/apple_plan_availability.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_asc_products.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

constexpr const char* kSubscriptionId = "6450000001";

struct AvailabilityFixture {
    AppleClientHarness h;
    FakeAscProducts products{h.server};
    // Declared after the harness, so the transport it is given already exists.
    ApplePlanAvailability reader{h.transport()};

    AvailabilityFixture()
    {
        products.addSubscription("g1", FakeAscProducts::subscription(kSubscriptionId, "com.example.pro"));
    }

    // The first argument chooses tolerant reading; the other two name whose plans to read.
    SubscriptionPlanAvailabilitySnapshot snapshot(bool tolerant)
    {
        return waitFor(reader.fetchSubscriptionPlanAvailabilitySnapshot(tolerant, h.token(), kSubscriptionId));
    }
};

TEST(ApplePlanAvailability, ReadsListedTerritoriesAndAsksForTheOthersOnce)
{
    AvailabilityFixture f;
    // upfront-1 lists its territories inline, including an unknown code "QQ"; monthly-1 lists none
    // inline and has DE and FRA only behind its territories request.
    f.products.addPlanAvailability(kSubscriptionId,
                                   FakeAscProducts::planAvailability("upfront-1", "UPFRONT", {"US", "GB", "QQ"}));
    f.products.addPlanAvailability(kSubscriptionId, FakeAscProducts::planAvailability("monthly-1", "MONTHLY", {}),
                                   {"DE", "FRA"});

    const SubscriptionPlanAvailabilitySnapshot snapshot = f.snapshot(false);

    // Plans come out ordered by type (MONTHLY before UPFRONT, though added last) and codes sorted.
    // US, GB and DE become USA, GBR and DEU, while FRA and the unknown QQ are kept as given.
    EXPECT_EQ(snapshot.plans,
              (std::vector<AppleSubscriptionPlanAvailability>{
                  {.planType = "MONTHLY", .territories = {"DEU", "FRA"}},
                  {.planType = "UPFRONT", .territories = {"GBR", "QQ", "USA"}},
              }));
    // Only the plan without inline territories costs a request, and only one.
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionPlanAvailabilities/monthly-1/availableTerritories"), 1);
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionPlanAvailabilities/upfront-1/availableTerritories"), 0);
    // The territories request asks for pages of 200.
    EXPECT_EQ(f.h.server.requests().back().queryValue("limit"), "200");
}

TEST(ApplePlanAvailability, TerritoriesForPricingFollowTheSnapshot)
{
    const std::set<std::string> currentlyPriced{"USA", "JPN"};
    {
        AvailabilityFixture f;
        f.products.addPlanAvailability(kSubscriptionId,
                                       FakeAscProducts::planAvailability("monthly-1", "MONTHLY", {"DEU"}));
        const SubscriptionPlanAvailabilitySnapshot snapshot = f.snapshot(true);
        // A plan type absent from a snapshot that has plans gets no territories, whatever is
        // priced now; a present one gets its own list, not the priced set.
        EXPECT_EQ(snapshot.territoriesForPricing("UPFRONT", currentlyPriced), std::set<std::string>{});
        EXPECT_EQ(snapshot.territoriesForPricing("MONTHLY", currentlyPriced), std::set<std::string>{"DEU"});
    }
    {
        AvailabilityFixture f;
        const SubscriptionPlanAvailabilitySnapshot snapshot = f.snapshot(true);
        EXPECT_FALSE(snapshot.hasPlans());
        // With no plans at all, the territories to price fall back to the ones priced now.
        EXPECT_EQ(snapshot.territoriesForPricing("UPFRONT", currentlyPriced), currentlyPriced);
    }
}

TEST(ApplePlanAvailability, FailedLoadIsLoggedAndEitherEmptyOrRaised)
{
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "No", "Not allowed.");
    // The expected text is the path, the HTTP status and the raw error body of the refused answer.
    const std::string error
        = "Failed to fetch /v1/subscriptions/6450000001/planAvailabilities (HTTP 403). " + refused.body;
    for (const bool tolerant : {true, false}) {
        SCOPED_TRACE(tolerant);
        ScopedLogCapture capture;
        AvailabilityFixture f;
        f.products.addPlanAvailability(kSubscriptionId,
                                       FakeAscProducts::planAvailability("monthly-1", "MONTHLY", {"DEU"}));
        // This queued answer takes the place of the catalogue's reply for the plan availability
        // list.
        f.h.server.enqueue("GET", "/v1/subscriptions/6450000001/planAvailabilities", refused);

        if (tolerant) {
            // The tolerant read gives a default-constructed, empty snapshot instead of throwing.
            EXPECT_EQ(f.snapshot(true), SubscriptionPlanAvailabilitySnapshot{});
        } else {
            try {
                (void)f.snapshot(false);
                ADD_FAILURE() << "expected a failure";
            } catch (const std::exception& e) {
                EXPECT_EQ(errorText(e), error);
            }
        }
        // Both modes log the same message, naming the subscription and carrying the full error
        // text.
        EXPECT_EQ(capture.sink().messages("AppleClient").back(),
                  "Failed to load subscription plan availability for 6450000001: " + error);
    }
}

TEST(AppleClientPlanAvailabilities, OnlyAppStoreSubscriptionsAreRead)
{
    struct Case {
        std::string name;
        StorePlatform platform;
        EntityType type;
    };
    // One case per way of not being an App Store subscription: the wrong platform, or the wrong
    // entity type.
    const std::vector<Case> cases{{"Google Play subscription", StorePlatform::google, EntityType::subscription},
                                  {"App Store in-app purchase", StorePlatform::apple, EntityType::inAppPurchase}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness h;
        const PricingEntity entity{.id = "com.example.app|subscription|com.example.pro",
                                   .type = c.type,
                                   .platform = c.platform,
                                   .connectionId = "conn-1"};
        // The result is empty, no keys are read from the token store and no request is sent, so
        // such entities are turned away before any credentials are needed.
        EXPECT_EQ(waitFor(h.client.fetchSubscriptionPlanAvailabilities(entity)),
                  std::vector<AppleSubscriptionPlanAvailability>{});
        EXPECT_TRUE(h.tokenStore.readKeys().empty());
        EXPECT_TRUE(h.server.requests().empty());
    }
}

TEST(AppleClientPlanAvailabilities, ResolvesTheSubscriptionAndReadsItsPlans)
{
    AvailabilityFixture f;
    // Credentials must be stored for the client to read anything here.
    f.h.storeConnectionCredentials("conn-1");
    // The app's bundle id matches the first part of the entity ids, and group g1 holds the
    // fixture's subscription with product id com.example.pro.
    f.h.server.addApp(Json{{"type", "apps"}, {"id", "app-1"}, {"attributes", {{"bundleId", "com.example.app"}}}});
    f.products.addSubscriptionGroup("app-1", Json{{"type", "subscriptionGroups"}, {"id", "g1"}});
    f.products.addPlanAvailability(kSubscriptionId, FakeAscProducts::planAvailability("upfront-1", "UPFRONT", {"US"}));
    const PricingEntity pro{.id = "com.example.app|subscription|com.example.pro",
                            .type = EntityType::subscription,
                            .platform = StorePlatform::apple,
                            .connectionId = "conn-1"};
    const PricingEntity unknown{.id = "com.example.app|subscription|com.example.gone",
                                .type = EntityType::subscription,
                                .platform = StorePlatform::apple,
                                .connectionId = "conn-1"};

    EXPECT_EQ(waitFor(f.h.client.fetchSubscriptionPlanAvailabilities(pro)),
              (std::vector<AppleSubscriptionPlanAvailability>{{.planType = "UPFRONT", .territories = {"USA"}}}));
    // A product id absent from the catalogue gives an empty list, not an error.
    EXPECT_EQ(waitFor(f.h.client.fetchSubscriptionPlanAvailabilities(unknown)),
              std::vector<AppleSubscriptionPlanAvailability>{});
}

TEST(AppleClientPlanAvailabilities, MissingCredentialsPropagate)
{
    AppleClientHarness h;
    const PricingEntity entity{.id = "com.example.app|subscription|com.example.pro",
                               .type = EntityType::subscription,
                               .platform = StorePlatform::apple,
                               .connectionId = "conn-1"};
    // No credentials were stored for conn-1, so the call fails before any request is sent.
    try {
        (void)waitFor(h.client.fetchSubscriptionPlanAvailabilities(entity));
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(errorText(e),
                  "Exception: Apple credentials not found. Please open Connections and save your API "
                  "Key ID, Issuer ID, and Private Key.");
    }
    EXPECT_TRUE(h.server.requests().empty());
}

}  // namespace
}  // namespace ferrolin
