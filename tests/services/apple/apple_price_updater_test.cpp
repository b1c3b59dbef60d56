/*
 * Tests price writes made through updatePrices, using harnesses that pair a fake App Store Connect
 * server with fake in-app purchase and subscription price data and a recording usage-event
 * service. The tests check the usage events recorded around each write. They check that every
 * given row is posted and that rate-limit waits are charged to the product's own operation id. A
 * write that reaches no territory must throw ApplePriceUpdateException carrying notAttempted
 * outcomes, and a client without price writing must throw StateError. ExpiringTokenServer sits
 * between the client and the fake server. It refuses expired tokens with 401 and records each
 * token's remaining lifetime, so tests can check that long writes sign a new token before expiry
 * and that one 401 leads to a single re-sign and retry.
 */
#include "services/apple/apple_price_updater.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/apple_long_run_harness.h"
#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "logic/product_write_operation.h"
#include "models/pricing_models.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_token_source.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using Event = RecordingQuentraService::Call;

constexpr const char* kProductId = "6450000101";
constexpr const char* kConnectionId = "conn-1";

// Builds one territory row with old price point "old" at oldPrice and new price point newId at
// newPrice; "new" is used unless a test passes a point id taken from a fake.
TerritoryPricing row(const std::string& iso3, double oldPrice, double newPrice, const std::string& newId = "new")
{
    TerritoryPricing pricing;
    pricing.iso3Code = iso3;
    pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice};
    pricing.newPricePoint = ApplePricePoint{.id = newId, .customerPrice = newPrice};
    return pricing;
}

// The usage event expected for an Apple write of one entity type touching count territories.
Event event(QuentraEvent kind, EntityType type, int count)
{
    return Event{
        .event = kind, .storePlatform = StorePlatform::apple, .entityType = type, .affectedTerritoryCount = count};
}

TEST(ApplePriceUpdater, SendsUsageEventsAroundEveryWrite)
{
    // A 403 used to refuse the in-app purchase price schedule POST.
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "Forbidden", "No.");
    struct Case {
        std::string name;
        EntityType type;
        bool noRows;
        bool withCredentials;
        bool refusePost;
        std::vector<Event> events;
        std::string error;
    };
    const EntityType iap = EntityType::inAppPurchase;
    // No rows gives a skipped event with count 0. An app price is skipped with count 2 and sends
    // nothing. In-app purchase and subscription writes give started and succeeded events. Missing
    // credentials and a refused POST both give started and failed events with their own error
    // texts.
    const std::vector<Case> cases{
        {"no rows", iap, true, true, false, {event(QuentraEvent::priceUpdateSkipped, iap, 0)}, ""},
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
        // Static price points for FRA and USA are stored so both territories can be priced from
        // the same ladder.
        h.assets.put(
            AppleStaticPricePoints::kAssetKey,
            staticPricePointAsset({{"FRA", standardSubscriptionLadder()}, {"USA", standardSubscriptionLadder()}}));
        // For each territory: an in-app purchase point 10006 at 5.99, a current subscription price
        // of 4.99 since 2025-01-01, and the standard subscription ladder.
        for (const std::string territory : {"FRA", "USA"}) {
            purchase.addPricePoint(territory, "10006", 5.99);
            subscription.addPrice("current-" + territory, territory, "UPFRONT", 4.99, "2025-01-01");
            subscription.addPricePoints(territory, standardSubscriptionLadder());
        }
        subscription.addPlanAvailability("UPFRONT", {"FRA", "USA"});
        // USA also gets point 10005 at 4.99, added as a manual price with neither start nor end
        // date.
        purchase.addPricePoint("USA", "10005", 4.99);
        purchase.addManualPrice({.territory = "USA",
                                 .pricePointId = purchase.pricePointId("USA", "10005"),
                                 .startDate = std::nullopt,
                                 .endDate = std::nullopt});
        if (c.withCredentials) {
            h.storeConnectionCredentials(kConnectionId);
        }
        if (c.refusePost) {
            h.server.enqueue("POST", "/v1/inAppPurchasePriceSchedules", refused);
        }
        PricingEntity entity;
        // Entity ids take the form bundle|type|productId, with the type spelled by name().
        entity.id = std::string("com.example.app|") + std::string(name(c.type)) + "|" + kProductId;
        entity.type = c.type;
        entity.connectionId = kConnectionId;
        // The new point ids come from the fake in-app purchase, so those writes refer to points
        // the server knows.
        std::vector<TerritoryPricing> rows{row("FRA", 4.99, 5.99, purchase.pricePointId("FRA", "10006")),
                                           row("USA", 4.99, 5.99, purchase.pricePointId("USA", "10006"))};
        if (c.noRows) {
            rows.clear();
        }

        std::string error;
        try {
            waitFor(h.writingClient.updatePrices(entity, nullptr, false, rows, DateTime::utc(2026, 3, 2)));
        } catch (const std::exception& e) {
            error = e.what();
        }

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(h.quentra.calls(), c.events);
        // Requests are expected only with rows, a type other than app price, and saved
        // credentials; missing credentials fail before any request but after the started event.
        const bool sendsRequests = !c.noRows && c.type != EntityType::appPrice && c.withCredentials;
        EXPECT_EQ(!h.server.requests().empty(), sendsRequests);
        // Only the app-price case records a wait, a single 200 ms one; every other case records
        // none.
        EXPECT_EQ(h.clientSleeper.waits(),
                  c.type == EntityType::appPrice ? std::vector<std::chrono::milliseconds>{200ms}
                                                 : std::vector<std::chrono::milliseconds>{});
    }
}

// The subscription kProductId of the saved connection, sold at `current` in FRA and USA since 2025
// and offered in `offeredIn`.
PricingEntity subscriptionSoldAt(ApplePriceWritingHarness& h, FakeSubscriptionPrices& subscription, double current,
                                 const std::vector<std::string>& offeredIn)
{
    // The static price points and current prices cover FRA and USA whatever offeredIn says; only
    // the plan's availability follows offeredIn.
    h.assets.put(AppleStaticPricePoints::kAssetKey,
                 staticPricePointAsset({{"FRA", standardSubscriptionLadder()}, {"USA", standardSubscriptionLadder()}}));
    for (const std::string territory : {"FRA", "USA"}) {
        subscription.addPrice("current-" + territory, territory, "UPFRONT", current, "2025-01-01");
        subscription.addPricePoints(territory, standardSubscriptionLadder());
    }
    subscription.addPlanAvailability("UPFRONT", offeredIn);
    // Saved credentials let the write reach the fake server.
    h.storeConnectionCredentials(kConnectionId);
    PricingEntity entity;
    entity.id = std::string("com.example.app|subscription|") + kProductId;
    entity.type = EntityType::subscription;
    entity.connectionId = kConnectionId;
    return entity;
}

// What is sent was decided by the caller: a row is written even when its new price is its old
// one, since the store may hold another price by now.
TEST(ApplePriceUpdater, SendsEveryRowItIsGiven)
{
    ApplePriceWritingHarness h;
    FakeSubscriptionPrices subscription{h.server, kProductId};
    const PricingEntity entity = subscriptionSoldAt(h, subscription, 5.99, {"FRA", "USA"});
    // FRA's new price equals its old one and is still posted, giving two POSTs and two written
    // outcomes.
    const std::vector<TerritoryPricing> rows{row("FRA", 4.99, 4.99), row("USA", 5.99, 6.99)};

    const std::vector<TerritoryWriteOutcome> outcomes
        = waitFor(h.writingClient.updatePrices(entity, nullptr, false, rows, DateTime::utc(2026, 3, 2)));

    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].state, WriteLineState::written);
    EXPECT_EQ(outcomes[1].state, WriteLineState::written);
    EXPECT_EQ(h.server.requestCount("POST", "/v1/subscriptionPrices"), 2);
    EXPECT_EQ(h.quentra.calls(),
              (std::vector<Event>{event(QuentraEvent::priceUpdateStarted, entity.type, 2),
                                  event(QuentraEvent::priceUpdateSucceeded, entity.type, 2)}));
}

// A rate limit met by a product's write is waited on that product's behalf, so that its card alone
// says so.
TEST(ApplePriceUpdater, TheWaitsOfAWriteAreThatProductsOwn)
{
    ApplePriceWritingHarness h;
    FakeSubscriptionPrices subscription{h.server, kProductId};
    const PricingEntity entity = subscriptionSoldAt(h, subscription, 5.99, {"USA"});
    // The first POST is rate-limited with "3"; the single recorded wait is 3 s, and its owner is
    // the product's priceUpdateOperationId.
    h.server.enqueue("POST", "/v1/subscriptionPrices", FakeAppStoreConnect::rateLimitedResponse("3"));

    const std::vector<TerritoryWriteOutcome> outcomes = waitFor(
        h.writingClient.updatePrices(entity, nullptr, false, {row("USA", 5.99, 6.99)}, DateTime::utc(2026, 3, 2)));

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].state, WriteLineState::written);
    EXPECT_EQ(h.clientSleeper.waits(), std::vector<std::chrono::milliseconds>{3s});
    EXPECT_EQ(h.clientSleeper.owners(), std::vector<std::string>{priceUpdateOperationId(entity)});
}

TEST(ApplePriceUpdater, AWriteThatReachedNoTerritoryFails)
{
    ApplePriceWritingHarness h;
    FakeSubscriptionPrices subscription{h.server, kProductId};
    // Neither plan is offered where the rows ask for a price.
    const PricingEntity entity = subscriptionSoldAt(h, subscription, 4.99, {"JPN"});

    // The exception carries the per-row outcomes: both rows are notAttempted, and no POST is sent
    // at all.
    std::string error;
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        waitFor(h.writingClient.updatePrices(entity, nullptr, false, {row("FRA", 4.99, 5.99), row("USA", 4.99, 5.99)},
                                             DateTime::utc(2026, 3, 2)));
    } catch (const ApplePriceUpdateException& e) {
        error = e.what();
        outcomes = e.outcomes();
    }

    EXPECT_EQ(error, "App Store update failed for 2 territories. Failed territories: FRA, USA.");
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    EXPECT_EQ(outcomes[1].state, WriteLineState::notAttempted);
    EXPECT_EQ(h.quentra.calls(),
              (std::vector<Event>{event(QuentraEvent::priceUpdateStarted, entity.type, 2),
                                  event(QuentraEvent::priceUpdateFailed, entity.type, 2)}));
    EXPECT_EQ(h.server.requestCount("POST", "/v1/subscriptionPrices"), 0);
}

TEST(ApplePriceUpdater, AClientWithoutPriceWritingRefusesToWrite)
{
    // A plain AppleClientHarness client has no price writing, so updatePrices throws StateError.
    AppleClientHarness h;
    PricingEntity entity;
    entity.type = EntityType::inAppPurchase;
    EXPECT_THROW(
        waitFor(h.client.updatePrices(entity, nullptr, false, {row("FRA", 1.0, 2.0)}, DateTime::utc(2026, 3, 2))),
        StateError);
}

// App Store Connect that, like the real one, refuses a token past its "exp" with 401, and
// notes how long each accepted token had left.
class ExpiringTokenServer : public HttpClient {
public:
    ExpiringTokenServer(FakeAppStoreConnect& server, const FixedClock& clock)
        : server_(server)
        , clock_(clock)
    { }
    // Strips "Bearer " from the Authorization header and records the token along with its seconds
    // left (its expiry minus the clock's now). A token whose expiry can't be read counts as 0, so
    // it always reads as expired. With 0 or fewer seconds left the server answers 401; otherwise
    // the request goes on to the fake server. For example, an expiry 1200 s after the start with
    // the clock moved on 1100 s leaves 100.
    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        std::string token;
        for (const auto& [name, value] : request.headers) {
            if (name == "Authorization") {
                token = value.substr(std::string("Bearer ").size());
            }
        }
        // Microseconds are cut down to whole seconds so they can be compared with the token's
        // expiry time.
        const std::int64_t now = clock_.now().microsecondsSinceEpoch() / 1'000'000;
        const std::int64_t left = AppleTokenSource::expiresAt(token).value_or(0) - now;
        tokens_.push_back(token);
        secondsLeft_.push_back(left);
        if (left <= 0) {
            co_return FakeAppStoreConnect::errorResponse(401, "NOT_AUTHORIZED",
                                                         "Authentication credentials are "
                                                         "missing or invalid.",
                                                         "The token has expired.");
        }
        co_return co_await server_.send(std::move(request));
    }
    [[nodiscard]] const std::vector<std::string>& tokens() const { return tokens_; }
    [[nodiscard]] const std::vector<std::int64_t>& secondsLeft() const { return secondsLeft_; }

private:
    // References only: the fake server and clock must outlive this wrapper.
    FakeAppStoreConnect& server_;
    const FixedClock& clock_;
    std::vector<std::string> tokens_;
    std::vector<std::int64_t> secondsLeft_;
};

// A subscription write in FRA and USA against the fake server through ExpiringTokenServer.
struct LongWrite : AppleLongRunHarness {
    // Members are built in declaration order after the base, so http wraps the base's server and
    // clock before client is constructed on top of it.
    ExpiringTokenServer http{server, clock};
    AppStoreConnectClient client{tokenStore, http, clientSleeper, errorLogger, clock, localAssets, assets, quentra};
    FakeSubscriptionPrices subscription{server, kProductId};

    LongWrite()
        : AppleLongRunHarness(kConnectionId)
    {
        assets.put(
            AppleStaticPricePoints::kAssetKey,
            staticPricePointAsset({{"FRA", standardSubscriptionLadder()}, {"USA", standardSubscriptionLadder()}}));
        for (const std::string territory : {"FRA", "USA"}) {
            subscription.addPrice("current-" + territory, territory, "UPFRONT", 4.99, "2025-01-01");
            subscription.addPricePoints(territory, standardSubscriptionLadder());
        }
        subscription.addPlanAvailability("UPFRONT", {"FRA", "USA"});
    }

    // Writes FRA and USA from 4.99 to 5.99 and returns one outcome per row; if a row fails,
    // ApplePriceUpdateException is thrown instead.
    std::vector<TerritoryWriteOutcome> write()
    {
        PricingEntity entity;
        entity.id = std::string("com.example.app|subscription|") + kProductId;
        entity.type = EntityType::subscription;
        entity.connectionId = kConnectionId;
        const std::vector<TerritoryPricing> rows{row("FRA", 4.99, 5.99), row("USA", 4.99, 5.99)};
        return waitFor(client.updatePrices(entity, nullptr, false, rows, DateTime::utc(2026, 3, 2)));
    }
};

TEST(ApplePriceUpdater, AWriteSlowedByTheStoreSignsAnewBeforeItsTokenExpires)
{
    LongWrite w;
    const DateTime started = w.clock.now();
    // 19 minutes of slow answers to the two territories' POSTs (rate-limit waits alone end an
    // operation after five minutes of waiting).
    w.server.enqueueSlowAnswer("POST", "/v1/subscriptionPrices", std::chrono::minutes(10));
    w.server.enqueueSlowAnswer("POST", "/v1/subscriptionPrices", std::chrono::minutes(9));

    const std::vector<TerritoryWriteOutcome> outcomes = w.write();

    EXPECT_EQ(w.clock.now().microsecondsSinceEpoch() - started.microsecondsSinceEpoch(), 19LL * 60 * 1'000'000);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].state, WriteLineState::written);
    EXPECT_EQ(outcomes[1].state, WriteLineState::written);
    // Every accepted request still had at least kRenewBefore seconds left, so the token was
    // replaced before it could be refused.
    for (const std::int64_t left : w.http.secondsLeft()) {
        EXPECT_GE(left, AppleTokenSource::kRenewBefore.count());
    }
    const std::set<std::string> distinct(w.http.tokens().begin(), w.http.tokens().end());
    // Exactly two distinct tokens were used: the first one signed and one signed again during the
    // slow write.
    EXPECT_EQ(distinct.size(), 2u);
}

TEST(ApplePriceUpdater, A401InTheMiddleSignsAnewOnceAndRetriesOnce)
{
    const HttpResponse refused
        = FakeAppStoreConnect::errorResponse(401, "NOT_AUTHORIZED", "Unauthorized", "The token was refused.");
    struct Case {
        std::string name;
        int refusals;
        bool written;
        int posts;
        std::size_t tokens;
    };
    // With one 401, FRA's POST is signed again and retried, giving three POSTs with two tokens.
    // With two 401s, the retried POST is refused as well and FRA fails without another signature,
    // while USA is still written.
    const std::vector<Case> cases{
        {"one 401: one new signature, one retry", 1, true, 3, 2},
        {"a second 401 is an answer", 2, false, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LongWrite w;
        for (int i = 0; i < c.refusals; ++i) {
            w.server.enqueue("POST", "/v1/subscriptionPrices", refused);
        }

        std::vector<TerritoryWriteOutcome> outcomes;
        try {
            outcomes = w.write();
        } catch (const ApplePriceUpdateException& e) {
            // When a row fails, the outcomes are taken from the exception, so both cases can check
            // both rows.
            outcomes = e.outcomes();
        }

        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0].state == WriteLineState::written, c.written);
        EXPECT_EQ(outcomes[1].state, WriteLineState::written);
        EXPECT_EQ(w.server.requestCount("POST", "/v1/subscriptionPrices"), c.posts);
        const std::set<std::string> distinct(w.http.tokens().begin(), w.http.tokens().end());
        EXPECT_EQ(distinct.size(), c.tokens);
    }
}

}  // namespace
}  // namespace ferrolin
