/*
 * Tests that the fake App Store Connect server refuses requests the way the tests expect of the
 * real service. It checks the status and the detail text of refused operations, query keys and
 * bodies, token expiry measured by the harness clock, and an hourly request allowance. Each test
 * builds an AppleClientHarness, sends requests straight to its server and waits for the answer.
 * Time moves only through h.clock, so steps that advance it add up.
 */
#include "fakes/fake_app_store_connect.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

// The fake refuses what App Store Connect refuses, in Apple's words, before any route answers.
TEST(FakeAppStoreConnect, RefusesRequestsAsAppStoreConnectDoes)
{
    // One refused request with the status and the errors[0].detail text expected for it.
    struct Case {
        std::string name;
        std::string method;
        std::string pathAndQuery;
        std::string body;
        int status;
        std::string detail;
    };
    const std::vector<Case> cases{
        {"a collection of a create-only resource", "GET", "/v1/subscriptionPrices?filter[subscription]=1", "", 403,
         "The resource 'subscriptionPrices' does not allow 'GET_COLLECTION'. Allowed operations are: CREATE, DELETE"},
        {"a collection that exists only as a parent", "GET", "/v1/subscriptionPricePoints?filter[subscription]=1", "",
         403,
         "The resource 'subscriptionPricePoints' does not allow 'GET_COLLECTION'. Allowed operations are: "
         "GET_INSTANCE"},
        {"schedules are created, not listed", "GET", "/v1/inAppPurchasePriceSchedules?filter[inAppPurchase]=1", "", 403,
         "The resource 'inAppPurchasePriceSchedules' does not allow 'GET_COLLECTION'. Allowed operations are: CREATE, "
         "GET_INSTANCE"},
        {"no path for one in-app purchase price", "DELETE", "/v1/inAppPurchasePrices/abc", "", 404,
         "The path provided does not match a defined resource type."},
        {"an unknown query key", "GET", "/v1/apps?page=2", "", 400,
         "The parameter 'page' can not be used with this request"},
        {"an unknown include", "GET", "/v1/subscriptions/1/prices?include=pricePoints", "", 400,
         "'pricePoints' is not a valid value for the parameter 'include'."},
        {"a limit over the operation's maximum", "GET", "/v2/inAppPurchases/1/pricePoints?limit=8001", "", 400,
         "'8001' is not a valid value for the parameter 'limit'."},
        {"an attribute the schema does not know", "POST", "/v1/subscriptionPrices",
         R"({"data":{"type":"subscriptionPrices","attributes":{"price":"1"},"relationships":{}}})", 409,
         "/data/attributes/price: member not in the schema"},
        {"an included id that is not a local id", "POST", "/v1/inAppPurchasePriceSchedules",
         R"({"data":{"type":"inAppPurchasePriceSchedules","relationships":{"inAppPurchase":{"data":{"type":"inAppPurchases","id":"1"}},"baseTerritory":{"data":{"type":"territories","id":"USA"}},"manualPrices":{"data":[{"type":"inAppPurchasePrices","id":"p1"}]}}},"included":[{"type":"inAppPurchasePrices","id":"p1"}]})",
         409, "The id 'p1' has an invalid format for a new resource."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness for each case, so no case sees state left by an earlier one.
        AppleClientHarness h;
        h.server.stopRecording();
        const HttpRequest request{.method = c.method,
                                  .url = h.server.baseUrl() + c.pathAndQuery,
                                  .headers = {{"Authorization", "Bearer " + h.token()}},
                                  .body = c.body,
                                  .timeout = std::chrono::seconds(45)};
        const HttpResponse response = waitFor(h.server.send(request));
        EXPECT_EQ(response.status, c.status);
        // The error status is compared as a string, as it appears in the JSON body.
        const Json error = parseJson(response.body).at("errors").at(0);
        EXPECT_EQ(error.at("status"), std::to_string(c.status));
        EXPECT_EQ(error.at("detail"), c.detail);
    }
}

// A token's signature is checked once, its expiry on every request: a token the server has
// accepted before is refused from its "exp" on.
TEST(FakeAppStoreConnect, RefusesATokenItAcceptedOnceItsTimeRunsOut)
{
    AppleClientHarness h;
    // This token is kept and reused across the steps below, while h.token() at the end signs a new
    // one.
    const std::string token = h.token();  // signed at 12:00:00 for ten minutes
    const auto status = [&h](const std::string& bearer) {
        const HttpRequest request{.method = "GET",
                                  .url = h.server.baseUrl() + "/v1/apps?limit=1",
                                  .headers = {{"Authorization", "Bearer " + bearer}},
                                  .body = "",
                                  .timeout = std::chrono::seconds(45)};
        return waitFor(h.server.send(request)).status;
    };
    struct Step {
        std::string name;
        std::int64_t secondsLater;
        int status;
    };
    // Advances add up: 0 and then 599 keep the token valid, one more second reaches 600, its
    // expiry, and the next 60 seconds stay past it.
    const std::vector<Step> steps{
        {"when signed", 0, 200},
        {"a second before it expires", 599, 200},
        {"at its expiry", 1, 401},
        {"after it", 60, 401},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        h.clock.advanceSeconds(step.secondsLater);
        EXPECT_EQ(status(token), step.status);
    }
    // A token signed at the advanced clock time is accepted again.
    EXPECT_EQ(status(h.token()), 200);  // one signed now
}

// A spent hourly allowance keeps answering 429 until the hour has passed, as App Store Connect's
// does, instead of refusing only the requests a test scripted.
TEST(FakeAppStoreConnect, ASpentHourlyAllowanceRefusesUntilTheHourHasPassed)
{
    AppleClientHarness h;
    h.server.stopRecording();
    h.server.setHourlyRequestLimit(2);
    // Each request signs a new token, so an expired token cannot be what causes a 429 here.
    const auto send = [&h] {
        const HttpRequest request{.method = "GET",
                                  .url = h.server.baseUrl() + "/v1/apps",
                                  .headers = {{"Authorization", "Bearer " + h.token()}},
                                  .body = {},
                                  .timeout = std::chrono::seconds(45)};
        return waitFor(h.server.send(request));
    };
    struct Step {
        std::int64_t advanceSeconds;
        int status;
        std::string rateLimit;
    };
    // The first two requests use up the limit of 2. The third is refused, and the refusal leaves
    // the remaining count at 0. After 3599 seconds it is still refused, and one more second, 3600
    // in all, lets a request through with one left.
    const std::vector<Step> steps{
        {0, 200, "user-hour-lim:2;user-hour-rem:1;"}, {0, 200, "user-hour-lim:2;user-hour-rem:0;"},
        {0, 429, "user-hour-lim:2;user-hour-rem:0;"}, {3599, 429, "user-hour-lim:2;user-hour-rem:0;"},
        {1, 200, "user-hour-lim:2;user-hour-rem:1;"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        h.clock.advanceSeconds(steps[i].advanceSeconds);
        const HttpResponse response = send();
        EXPECT_EQ(response.status, steps[i].status);
        EXPECT_EQ(headerValue(response.headers, "X-Rate-Limit"), steps[i].rateLimit);
        // Refusals carry no Retry-After header, so a client cannot learn the wait from this
        // header.
        EXPECT_EQ(headerValue(response.headers, "Retry-After"), "");
        if (response.status == 429) {
            EXPECT_EQ(parseJson(response.body).at("errors").at(0).at("code"), "RATE_LIMIT_EXCEEDED");
        }
    }
}

}  // namespace
}  // namespace ferrolin
