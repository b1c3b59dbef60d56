/*
 * Checks that each long-running App Store Connect operation on the client renews its access token
 * once it outlives the first one. LongRun builds a client on the long-run harness, whose waits
 * move the clock shared with the fake server. It seeds one subscription with a current price, an
 * upcoming price, plan availability and an introductory offer. Each case slows one request in the
 * middle of its operation by fifteen minutes and runs the operation to the end. It then requires
 * the expected result, at least fifteen minutes of clock time, and no request to the fake server
 * refused for its token.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/apple_long_run_harness.h"
#include "fakes/fake_asc_products.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/text.h"
#include "models/pricing_entity.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_introductory_offers.h"

namespace ferrolin {
namespace {

// The connection whose credentials the harness stores, and which the subscription entity names.
constexpr const char* kConnectionId = "conn-1";
constexpr const char* kAppId = "1500000001";
// Used both for the fake subscription's routes and for the entity's store resource id, so the
// slowed paths built from it are requests of this subscription.
constexpr const char* kSubscriptionId = "6450000001";

// A client whose waits move the clock that both it and the server read.
struct LongRun : AppleLongRunHarness {
    // Base-class members are constructed before this member, so every reference passed to the
    // client is already live.
    AppStoreConnectClient client{tokenStore, server, clientSleeper, errorLogger, clock, localAssets, assets, quentra};
    FakeAscProducts catalogue{server};
    // After the catalogue, so that its routes answer for this subscription.
    FakeSubscriptionPrices subscription{server, kSubscriptionId};

    // The cases expect one of each item: one current price from usa-now, and one upcoming change
    // from usa-next, which is also the single price the revert deletes.
    LongRun()
        : AppleLongRunHarness(kConnectionId)
    {
        test::putAppleTestLadders(assets);
        subscription.addPrice("usa-now", "USA", "UPFRONT", 9.99, "2025-01-01");
        subscription.addPrice("usa-next", "USA", "UPFRONT", 12.99, "2026-06-01");
        subscription.addPlanAvailability("UPFRONT", {"USA"});
        subscription.addIntroductoryOffer("usa-offer", "USA", "usa-offer-point", 0.0,
                                          Json{{"duration", "ONE_WEEK"},
                                               {"offerMode", "FREE_TRIAL"},
                                               {"numberOfPeriods", 1},
                                               {"targetSubscriptionPlanType", "UPFRONT"}});
    }

    // The request of the method and path is answered a quarter of an hour late: its operation
    // outlives its first token (ten minutes), as a write slowed by a busy store does.
    void slowDown(const std::string& method, const std::string& path)
    {
        server.enqueueSlowAnswer(method, path, std::chrono::minutes(15));
    }

    // Static, so the entity can be built once before any LongRun exists and captured by the case
    // lambdas.
    [[nodiscard]] static PricingEntity subscriptionEntity()
    {
        PricingEntity entity;
        entity.id = std::string("com.example.app|subscription|") + kSubscriptionId;
        entity.type = EntityType::subscription;
        entity.platform = StorePlatform::apple;
        entity.storeResourceId = kSubscriptionId;
        entity.connectionId = kConnectionId;
        return entity;
    }
};

TEST(AppleOperationTokens, EveryOperationRenewsItsTokenWhenItRunsLongerThanTenMinutes)
{
    struct Case {
        std::string name;
        std::string method;
        std::string slowPath;  // a request in the middle of the operation
        // Runs the operation and says what it gave, so that a failure shows.
        std::function<std::string(LongRun&)> run;
        std::string expected;
    };
    const PricingEntity entity = LongRun::subscriptionEntity();
    // The "current prices" and "upcoming changes" cases slow the same prices path; the "revert"
    // case slows the DELETE of usa-next itself.
    const std::vector<Case> cases{
        {"catalogue sync", "GET", "/v1/apps/" + std::string(kAppId) + "/subscriptionGroups",
         [](LongRun& r) {
             // The expected id comes from this app's bundle id and the product id "pro" of the
             // subscription in group g1.
             r.server.addApp(Json{{"type", "apps"},
                                  {"id", kAppId},
                                  {"attributes", Json{{"name", "Alpha"}, {"bundleId", "com.example.alpha"}}}});
             r.catalogue.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g1"}});
             r.catalogue.addSubscription("g1",
                                         Json{{"type", "subscriptions"},
                                              {"id", "6450000009"},
                                              {"attributes", Json{{"name", "Pro"}, {"productId", "pro"}}}});
             std::vector<std::string> ids;
             for (const PricingEntity& found : waitFor(r.client.fetchEntities(kConnectionId)).entities) {
                 ids.push_back(found.id);
             }
             return join(ids, ", ");
         },
         "com.example.alpha|subscription|pro"},
        {"current prices", "GET", "/v1/subscriptions/" + std::string(kSubscriptionId) + "/prices",
         [&entity](LongRun& r) {
             return std::to_string(waitFor(r.client.fetchCurrentPrices(entity)).size()) + " prices";
         },
         "1 prices"},
        {"upcoming changes", "GET", "/v1/subscriptions/" + std::string(kSubscriptionId) + "/prices",
         [&entity](LongRun& r) {
             return std::to_string(waitFor(r.client.fetchUpcomingPriceChanges(entity)).size()) + " changes";
         },
         "1 changes"},
        {"revert", "DELETE", "/v1/subscriptionPrices/usa-next",
         [&entity](LongRun& r) {
             return std::to_string(waitFor(r.client.revertUpcomingPriceChanges(entity, {})).deletedCount) + " deleted";
         },
         "1 deleted"},
        {"introductory offers", "GET", "/v1/subscriptions/" + std::string(kSubscriptionId) + "/introductoryOffers",
         [&entity](LongRun& r) {
             return std::to_string(waitFor(r.client.fetchIntroductoryOffers(entity)).size()) + " offers";
         },
         "1 offers"},
        {"introductory offer update", "POST", AppleIntroductoryOffers::kOffersPath,
         [&entity](LongRun& r) {
             const AppleIntroductoryOfferConfiguration configuration{.offerMode = "FREE_TRIAL",
                                                                     .duration = "TWO_WEEKS",
                                                                     .numberOfPeriods = 1,
                                                                     .targetSubscriptionPlanType = "UPFRONT",
                                                                     .startDate = std::nullopt,
                                                                     .endDate = std::nullopt};
             // Gives USA a 0.99 price point so the requested offer price exists in the ladder.
             r.subscription.addPricePoints("USA", {0.99});
             return std::to_string(
                        waitFor(r.client.updateIntroductoryOffers(configuration, entity, nullptr, {{"USA", 0.99}}))
                            .updatedCount)
                 + " updated";
         },
         "1 updated"},
    };
    // Each case gets a fresh LongRun, so slow answers, recorded requests and clock time do not
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongRun r;
        const DateTime started = r.clock.now();
        r.slowDown(c.method, c.slowPath);

        std::string outcome;
        // A failure becomes the outcome string, so the comparison shows the error text and the
        // loop goes on to the next case.
        try {
            outcome = c.run(r);
        } catch (const std::exception& e) {
            outcome = e.what();
        }

        EXPECT_EQ(outcome, c.expected);
        // 15 × 60 × 1,000,000 = 900,000,000 microseconds, the length of the slow answer, so the
        // wait ran on the shared clock.
        EXPECT_GE(r.clock.now().differenceMicroseconds(started), 15LL * 60 * 1'000'000);
        // Every request passes the token check, the ones after the slow answer with a new token.
        std::vector<std::string> refused;
        for (const FakeAscRequest& request : r.server.requests()) {
            // Requests whose origin differs from the fake server's are not checked for a token.
            if (!request.authorized && request.origin == urlOrigin(r.server.baseUrl())) {
                refused.push_back(request.raw.method + " " + request.path);
            }
        }
        // Compared to an empty list, so a failure prints each refused method and path.
        EXPECT_EQ(refused, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace ferrolin
