/*
 * Tests AppleResourceResolver against a fake server that holds one app, its bundle id and the
 * product data added through FakeAscProducts. The tests cover finding the app id by bundle id and
 * finding a subscription by product id. The subscription search goes through groups in order,
 * stops at the first match, trims ids and skips blank ones, and falls back to the resource id.
 * Fetching a subscription by id must surface the transport's error. Ids must be percent-encoded
 * into one path segment. In-app purchase lookup continues past failed or empty answers and logs
 * them, and it gives nullopt instead of throwing.
 */
#include "services/apple/apple_resource_resolver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/apple_client_harness.h"
#include "fakes/fake_asc_products.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

constexpr const char* kBundleId = "com.example.app";
constexpr const char* kAppId = "1500000001";

// The harness with one app and its product data on the fake server.
struct ResolverFixture {
    AppleClientHarness h;
    FakeAscProducts products{h.server};
    AppleResourceResolver resolver{h.transport()};

    ResolverFixture()
    {
        // The one app maps kBundleId to kAppId, which every lookup by bundle id relies on.
        h.server.addApp(Json{{"type", "apps"}, {"id", kAppId}, {"attributes", {{"bundleId", kBundleId}}}});
    }

    // bundleId can be overridden so a test can show what happens when it is empty.
    std::optional<ResolvedResource> subscription(EntityReference reference, std::string bundleId = kBundleId)
    {
        return waitFor(resolver.resolveSubscriptionResource(bundleId, h.token(), reference));
    }
    std::optional<ResolvedResource> inAppPurchase(EntityReference reference)
    {
        return waitFor(resolver.resolveInAppPurchaseResource(kBundleId, h.token(), reference));
    }
};

// The "id" of the resolved data, or nullopt when nothing was resolved.
std::optional<std::string> idOf(const std::optional<ResolvedResource>& resolved)
{
    return resolved ? std::optional<std::string>(resolved->data.at("id").get<std::string>()) : std::nullopt;
}

TEST(AppleResourceResolver, FindsTheAppIdByBundleId)
{
    ResolverFixture f;
    EXPECT_EQ(waitFor(f.resolver.resolveAppIdByBundleId(kBundleId, f.h.token())), kAppId);
    // An unknown bundle id gives nullopt, and the last request asks only for apps matching that
    // bundle id, with limit 1.
    EXPECT_EQ(waitFor(f.resolver.resolveAppIdByBundleId("com.unknown", f.h.token())), std::nullopt);
    const FakeAscRequest& request = f.h.server.requests().back();
    EXPECT_EQ(request.query,
              (std::vector<std::pair<std::string, std::string>>{{"filter[bundleId]", "com.unknown"}, {"limit", "1"}}));
}

TEST(AppleResourceResolver, SubscriptionByProductIdReadsGroupsInOrderAndStopsAtTheFirstMatch)
{
    ResolverFixture f;
    // The blank-id group is skipped. g2 holds a blank-id subscription and s2, whose product id is
    // padded with spaces. s2 matches once trimmed, so g3 is never read, and the resource id s1 is
    // never fetched.
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", " "}});
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g1"}});
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g2"}});
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g3"}});
    f.products.addSubscription("g1", FakeAscProducts::subscription("s1", "com.example.basic"));
    f.products.addSubscription("g2", FakeAscProducts::subscription(" ", "com.example.pro"));
    f.products.addSubscription("g2", FakeAscProducts::subscription("s2", " com.example.pro "));
    f.products.addSubscription("g3", FakeAscProducts::subscription("s3", "com.example.pro"));

    const std::optional<ResolvedResource> resolved
        = f.subscription(EntityReference{.productId = "com.example.pro", .resourceId = "s1"});

    EXPECT_EQ(idOf(resolved), "s2");
    // A subscription found through the group search comes back with no included resources.
    EXPECT_TRUE(resolved->included.empty());
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionGroups/g2/subscriptions"), 1);
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptionGroups/g3/subscriptions"), 0);
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/subscriptions/s1"), 0);
}

TEST(AppleResourceResolver, SubscriptionFallsBackToTheResourceId)
{
    ResolverFixture f;
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g1"}});
    f.products.addSubscription("g1", FakeAscProducts::subscription("s1", "com.example.basic"));

    // An unknown product id falls back to the resource id s1, and with no resource id the result
    // is nullopt. An empty bundle id gives nullopt even for a matching product id, because the
    // group search is skipped.
    EXPECT_EQ(idOf(f.subscription(EntityReference{.productId = "com.example.pro", .resourceId = "s1"})), "s1");
    EXPECT_EQ(idOf(f.subscription(EntityReference{.productId = "com.example.pro", .resourceId = std::nullopt})),
              std::nullopt);
    // Without a bundle id the group search is skipped.
    EXPECT_EQ(idOf(f.subscription(EntityReference{.productId = "com.example.basic", .resourceId = std::nullopt}, "")),
              std::nullopt);
}

TEST(AppleResourceResolver, DeletedSubscriptionSurfacesTheTransportError)
{
    ResolverFixture f;
    const std::string body
        = FakeAppStoreConnect::errorResponse(404, "NOT_FOUND", "The specified resource does not exist",
                                             "There is no resource with this id.")
              .body;
    try {
        f.subscription(EntityReference{.productId = std::nullopt, .resourceId = "gone"});
        FAIL() << "expected a failure";
    } catch (const std::exception& e) {
        // The error text is "Failed to fetch <path> (HTTP 404). " followed by the server's body.
        EXPECT_EQ(errorText(e), "Failed to fetch /v1/subscriptions/gone (HTTP 404). " + body);
    }
}

// An id from stored data or a pasted reference is one path segment, whatever it holds: it can
// never reach another resource or add a query.
TEST(AppleResourceResolver, IdsInPathsArePercentEncoded)
{
    struct Case {
        std::string name;
        std::function<void(ResolverFixture&)> resolve;
        std::string path;
    };
    // The subscription case is wrapped in thrownText because fetching the encoded path fails; the
    // in-app purchase cases do not throw.
    const std::vector<Case> cases{
        {"subscription walking up to the app",
         [](ResolverFixture& f) {
             (void)test::thrownText([&] {
                 (void)f.subscription(
                     EntityReference{.productId = std::nullopt, .resourceId = "s1/../../apps/" + std::string(kAppId)});
             });
         },
         "/v1/subscriptions/s1%2F..%2F..%2Fapps%2F1500000001"},
        {"in-app purchase with a query",
         [](ResolverFixture& f) {
             (void)f.inAppPurchase(EntityReference{.productId = std::nullopt, .resourceId = "i1?include=apps#x"});
         },
         "/v2/inAppPurchases/i1%3Finclude%3Dapps%23x"},
        {"in-app purchase of only dots",
         [](ResolverFixture& f) {
             (void)f.inAppPurchase(EntityReference{.productId = std::nullopt, .resourceId = ".."});
         },
         "/v2/inAppPurchases/%2E%2E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResolverFixture f;
        c.resolve(f);
        ASSERT_FALSE(f.h.server.requests().empty());
        // The first request sent shows how the id was put into the path.
        const std::string url = f.h.server.requests().front().raw.url;
        // Only the part before the first '?' after the expected path is compared, so a query the
        // resolver adds is ignored, while a raw '?' from the id would shorten the result and fail
        // the check.
        EXPECT_EQ(url.substr(0, url.find('?', f.h.server.baseUrl().size() + c.path.size())),
                  f.h.server.baseUrl() + c.path);
    }
}

TEST(AppleResourceResolver, SubscriptionIdIsTheResolvedTrimmedId)
{
    ResolverFixture f;
    f.products.addSubscriptionGroup(kAppId, Json{{"type", "subscriptionGroups"}, {"id", "g1"}});
    f.products.addSubscription("g1", FakeAscProducts::subscription("s1", "com.example.pro"));
    // The entity id has the bundle|subscription|productId form, from which parseEntityReference
    // takes the product id.
    const PricingEntity entity{.id = std::string(kBundleId) + "|subscription|com.example.pro"};

    EXPECT_EQ(waitFor(f.resolver.resolveSubscriptionId(entity, f.h.token(), parseEntityReference(entity))), "s1");
}

TEST(AppleResourceResolver, InAppPurchaseByResourceIdWithIncludedPricePoints)
{
    ResolverFixture f;
    // i1 lists price point p1, and the included p1 resource must come back alongside it.
    f.products.addInAppPurchase(kAppId, FakeAscProducts::inAppPurchase("i1", "com.example.coins", {"p1"}));
    f.products.addIncludable(
        Json{{"type", "inAppPurchasePricePoints"}, {"id", "p1"}, {"attributes", {{"customerPrice", "0.99"}}}});

    const std::optional<ResolvedResource> resolved
        = f.inAppPurchase(EntityReference{.productId = std::nullopt, .resourceId = "i1"});

    EXPECT_EQ(idOf(resolved), "i1");
    ASSERT_EQ(resolved->included.size(), 1u);
    EXPECT_EQ(resolved->included[0].at("id"), "p1");
    // The lookup by resource id asks the server to include pricePoints.
    EXPECT_EQ(f.h.server.requests().back().queryValue("include"), "pricePoints");
}

TEST(AppleResourceResolver, InAppPurchaseSearchGoesOnAfterAFailureOrAnAnswerWithoutData)
{
    struct Case {
        std::string name;
        std::optional<HttpResponse> byIdAnswer;  // none: the resource id is unknown (404)
        std::vector<std::string> logLines;
    };
    const std::string notFoundBody
        = FakeAppStoreConnect::errorResponse(404, "NOT_FOUND", "The specified resource does not exist",
                                             "There is no resource with this id.")
              .body;
    // A 200 whose "data" is an array instead of an object counts as not found and logs nothing. A
    // 404 is logged. In both cases the search by product id still runs.
    const std::vector<Case> cases{
        {"an answer without a data object", FakeAppStoreConnect::jsonResponse(200, Json{{"data", Json::array()}}), {}},
        {"a failed request",
         std::nullopt,
         {"Failed to fetch IAP by resource ID: Failed to fetch /v2/inAppPurchases/old (HTTP 404). " + notFoundBody}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        ResolverFixture f;
        // The two in-app purchases differ only in letter case; only i2 matches exactly, so product
        // ids are compared case-sensitively.
        f.products.addInAppPurchase(kAppId, FakeAscProducts::inAppPurchase("i1", "com.example.Coins"));
        f.products.addInAppPurchase(kAppId, FakeAscProducts::inAppPurchase("i2", "com.example.coins"));
        if (c.byIdAnswer) {
            f.h.server.enqueue("GET", "/v2/inAppPurchases/old", *c.byIdAnswer);
        }

        EXPECT_EQ(idOf(f.inAppPurchase(EntityReference{.productId = "com.example.coins", .resourceId = "old"})), "i2");
        std::vector<std::string> searchLines;
        for (const std::string& line : capture.sink().messages("AppleClient")) {
            // Only the in-app purchase search lines are kept, since other AppleClient lines may
            // also be logged.
            if (line.starts_with("Failed to fetch IAP")) {
                searchLines.push_back(line);
            }
        }
        EXPECT_EQ(searchLines, c.logLines);
    }
}

TEST(AppleResourceResolver, InAppPurchaseResolutionNeverFails)
{
    ScopedLogCapture capture;
    ResolverFixture f;
    // A 403 while listing the app's in-app purchases makes the lookup give nullopt and log the
    // failure instead of throwing.
    f.h.server.enqueue("GET", "/v1/apps/" + std::string(kAppId) + "/inAppPurchasesV2",
                       FakeAppStoreConnect::errorResponse(403, "FORBIDDEN", "Forbidden", "No access."));
    const std::string body = FakeAppStoreConnect::errorResponse(403, "FORBIDDEN", "Forbidden", "No access.").body;

    EXPECT_EQ(idOf(f.inAppPurchase(EntityReference{.productId = "com.example.coins", .resourceId = std::nullopt})),
              std::nullopt);
    EXPECT_EQ(capture.sink().messages("AppleClient").back(),
              "Failed to fetch IAP by productId via app: Failed to fetch /v1/apps/1500000001/inAppPurchasesV2 "
              "(HTTP 403). "
                  + body);
    // A product id that matches only in another letter case is not found either.
    f.products.addInAppPurchase(kAppId, FakeAscProducts::inAppPurchase("i1", "com.example.Coins"));
    // An in-app purchase is now on the server, but its product id differs in case, so the result
    // is still nullopt.
    EXPECT_EQ(idOf(f.inAppPurchase(EntityReference{.productId = "com.example.coins", .resourceId = std::nullopt})),
              std::nullopt);
}

}  // namespace
}  // namespace ferrolin
