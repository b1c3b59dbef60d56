// Which requests the retry loops above the HTTP client send again, counted at the fake stores:
// after a 429 any request, after anything else only one that leaves the same state however often
// it arrives (a read, a delete by id, a whole price list), and then only where the loop's own
// policy retries at all.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "services/apple/apple_price_resource_deleter.h"
#include "services/apple/apple_transport.h"
#include "services/google/google_authorized_client.h"
#include "services/http/http_client.h"
#include "services/http/http_error.h"

namespace ferrolin {
namespace {

// A price point id of the store's form: base64 of {"s":"1","t":"USA","p":"10001"}.
const std::string kRepeatTablePointId = "eyJzIjoiMSIsInQiOiJVU0EiLCJwIjoiMTAwMDEifQ";

using namespace std::chrono_literals;

// The five ways a first attempt can fail in the tables below. Each case queues one of them at the
// fake store, and the request count afterwards shows whether the loop tried again.
enum class Failure { rateLimited, serverError, timedOut, resetAfterSending, refusedConnection };

// Gives each failure a short label for the case trace, so a failing expectation names the failure
// rather than an enum number.
std::string nameOf(Failure failure)
{
    switch (failure) {
    case Failure::rateLimited:
        return "429";
    case Failure::serverError:
        return "5xx";
    case Failure::timedOut:
        return "time-out";
    case Failure::resetAfterSending:
        return "reset after sending";
    case Failure::refusedConnection:
        return "refused connection";
    }
    // Reached only for a value outside the five enumerators; the label is then empty and the trace
    // is simply shorter.
    return {};
}

// Checks the decision without any server, across the four ways an attempt can end, each paired
// with a repeatable and a non-repeatable request.
TEST(SendingAgain, OnlyAfterA429OrNothingSentDoesARequestThatIsNotRepeatableGoAgain)
{
    struct Case {
        SendingEnd end;
        bool repeatable;
        bool resent;
    };
    // Eight rows covering every end with both flags. turnedAway and notSent expect a resend either
    // way, while answered and answerLost expect one only when the request is repeatable, because
    // the server may already have acted on it.
    const std::vector<Case> cases{
        {SendingEnd::turnedAway, false, true},  {SendingEnd::turnedAway, true, true},
        {SendingEnd::notSent, false, true},     {SendingEnd::notSent, true, true},
        {SendingEnd::answered, false, false},   {SendingEnd::answered, true, true},
        {SendingEnd::answerLost, false, false}, {SendingEnd::answerLost, true, true},
    };
    for (const Case& c : cases) {
        // The end is traced as its enum number, which is enough to tell the rows apart.
        SCOPED_TRACE(static_cast<int>(c.end));
        // This uses the overload that takes the flag directly, mapping the row's bool onto
        // Repeatable.
        EXPECT_EQ(maySendAgain(c.repeatable ? Repeatable::yes : Repeatable::no, c.end), c.resent);
    }
    // A read is repeatable whatever it says; a write only when it says so.
    EXPECT_TRUE(maySendAgain(HttpRequest{.method = "GET"}, SendingEnd::answerLost));
    // The lowercase "head" is expected to count as a read just like GET, so this holds only if the
    // method is recognised regardless of case.
    EXPECT_TRUE(maySendAgain(HttpRequest{.method = "head"}, SendingEnd::answered));
    // A PATCH given no flag is expected to be treated as not repeatable, so a lost answer ends it.
    EXPECT_FALSE(maySendAgain(HttpRequest{.method = "PATCH"}, SendingEnd::answerLost));
    // The same PATCH marked Repeatable::yes may go again after the same lost answer.
    EXPECT_TRUE(maySendAgain(HttpRequest{.method = "PATCH", .repeatable = Repeatable::yes}, SendingEnd::answerLost));
}

// The App Store: POSTs through the transport's rate-limit loop, DELETEs by id through the
// deleter's loop, which tries any failure three times.
TEST(SendingAgain, AppStoreRequestsAreSentAgainOnlyWhenTheirKindAndFailureAllowIt)
{
    // A POST creating one price, which is sent as not repeatable; a POST of a whole schedule,
    // which is marked repeatable; and a DELETE of one price by id.
    enum class Kind { postCreatingAPrice, postOfAWholeSchedule, deleteById };
    struct Case {
        Kind kind;
        Failure failure;
        // How often the fake store should see this method and path: 2 means one resend, and 1
        // means the first failure was final.
        int requests;
    };
    // Both POST kinds reach the store twice only after a 429, because the transport's loop retries
    // nothing else. The delete reaches it twice after every failure. Together the whole-schedule
    // rows show that being repeatable is not enough on its own.
    const std::vector<Case> cases{
        {Kind::postCreatingAPrice, Failure::rateLimited, 2},
        {Kind::postCreatingAPrice, Failure::serverError, 1},
        {Kind::postCreatingAPrice, Failure::timedOut, 1},
        {Kind::postCreatingAPrice, Failure::resetAfterSending, 1},
        {Kind::postCreatingAPrice, Failure::refusedConnection, 1},
        // Repeatable, but the transport's policy retries rate limits only.
        {Kind::postOfAWholeSchedule, Failure::rateLimited, 2},
        {Kind::postOfAWholeSchedule, Failure::serverError, 1},
        {Kind::postOfAWholeSchedule, Failure::resetAfterSending, 1},
        {Kind::deleteById, Failure::rateLimited, 2},
        {Kind::deleteById, Failure::serverError, 2},
        {Kind::deleteById, Failure::timedOut, 2},
        {Kind::deleteById, Failure::resetAfterSending, 2},
        {Kind::deleteById, Failure::refusedConnection, 2},
    };
    const std::string pricesPath = "/v1/subscriptionPrices";
    const std::string schedulesPath = "/v1/inAppPurchasePriceSchedules";
    // The delete path ends in the point id, so it names a single resource.
    const std::string deletePath = "/v1/subscriptionPrices/" + kRepeatTablePointId;
    const Json priceBody{{"data",
                          {{"type", "subscriptionPrices"},
                           {"relationships",
                            {{"subscription", {{"data", {{"type", "subscriptions"}, {"id", "1"}}}}},
                             {"subscriptionPricePoint",
                              {{"data", {{"type", "subscriptionPricePoints"}, {"id", kRepeatTablePointId}}}}}}}}}};
    // The manual price is referred to by the same placeholder id in relationships and in included;
    // that shared id is what links the two parts.
    const Json scheduleBody{
        {"data",
         {{"type", "inAppPurchasePriceSchedules"},
          {"relationships",
           {{"inAppPurchase", {{"data", {{"type", "inAppPurchases"}, {"id", "1"}}}}},
            {"baseTerritory", {{"data", {{"type", "territories"}, {"id", "USA"}}}}},
            {"manualPrices", {{"data", Json::array({{{"type", "inAppPurchasePrices"}, {"id", "${price-0}"}}})}}}}}}},
        {"included",
         Json::array({{{"type", "inAppPurchasePrices"},
                       {"id", "${price-0}"},
                       {"relationships",
                        {{"inAppPurchasePricePoint",
                          {{"data", {{"type", "inAppPurchasePricePoints"}, {"id", kRepeatTablePointId}}}}}}}}})}};
    // Each case builds a fresh harness, so queued responses and request counts never carry from
    // one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " after a " + nameOf(c.failure));
        AppleClientHarness h;
        const bool isDelete = c.kind == Kind::deleteById;
        const std::string method = isDelete ? "DELETE" : "POST";
        // The method and path chosen here are the same pair that the final count reads.
        const std::string path = isDelete        ? deletePath
            : c.kind == Kind::postCreatingAPrice ? pricesPath
                                                 : schedulesPath;
        // The failure is queued before the success, so it answers the first attempt and the
        // success can only answer a second one.
        switch (c.failure) {
        case Failure::rateLimited:
            h.server.enqueue(method, path, FakeAppStoreConnect::rateLimitedResponse(std::nullopt));
            break;
        case Failure::serverError:
            h.server.failNext(method, path, 500);
            break;
        case Failure::timedOut:
            // The first attempt gets no answer at all, so it can end only by the client's
            // time-out.
            h.server.enqueueHang(method, path);
            break;
        case Failure::resetAfterSending:
            // A network error with a reset message stands for a request that went out and whose
            // answer was lost.
            h.server.enqueueTransportError(method, path, HttpError::Kind::network, "connection reset by peer");
            break;
        case Failure::refusedConnection:
            // A connection error stands for nothing having been sent. The POST rows still expect 1
            // here, because the transport's loop retries rate limits only.
            h.server.enqueueTransportError(method, path, HttpError::Kind::connection, "connection refused");
            break;
        }
        // Whatever is sent again is taken.
        h.server.enqueue(method, path,
                         isDelete ? HttpResponse{.status = 204}
                                  : HttpResponse{.status = 201, .body = R"({"data":{"type":"x","id":"n1"}})"});
        // A case that ends at one request throws its queued failure. The exception is swallowed so
        // the count below is still checked.
        try {
            if (isDelete) {
                // The deleter is built on the harness transport, so its requests reach the same
                // fake server that counts them.
                ApplePriceResourceDeleter deleter(h.transport());
                waitFor(deleter.deletePriceResourceWithRetry(h.token(), "Revert", path, false));
            } else {
                // Only the whole-schedule POST is marked repeatable; the price-creating POST goes
                // as Repeatable::no.
                const Repeatable repeatable = c.kind == Kind::postOfAWholeSchedule ? Repeatable::yes : Repeatable::no;
                (void)waitFor(h.transport().postJson(c.kind == Kind::postOfAWholeSchedule ? scheduleBody : priceBody,
                                                     h.token(), path, repeatable));
            }
        } catch (const std::exception&) {
            // A request not sent again fails with its own failure.
        }
        // The count is the whole verdict: 2 means the loop sent again and was answered by the
        // queued success.
        EXPECT_EQ(h.server.requestCount(method, path), c.requests);
    }
}

// Google Play: the authorized client sends again after an answer, never after a failure without
// one.
TEST(SendingAgain, GooglePlayRequestsAreSentAgainOnlyWhenTheirKindAndFailureAllowIt)
{
    // A repeatable PATCH that replaces a whole price list, a POST creating a subscription, and a
    // read.
    enum class Kind { patchOfAWholePriceList, postCreatingSomething, read };
    struct Case {
        Kind kind;
        Failure failure;
        int requests;
    };
    // A 429 brings a resend for any kind. A 503 brings one only for the repeatable PATCH and the
    // GET. A time-out or a reset, which leave no answer, stay at 1 even for the repeatable PATCH.
    const std::vector<Case> cases{
        {Kind::patchOfAWholePriceList, Failure::rateLimited, 2},
        {Kind::patchOfAWholePriceList, Failure::serverError, 2},
        {Kind::patchOfAWholePriceList, Failure::timedOut, 1},
        {Kind::patchOfAWholePriceList, Failure::resetAfterSending, 1},
        {Kind::postCreatingSomething, Failure::rateLimited, 2},
        {Kind::postCreatingSomething, Failure::serverError, 1},
        {Kind::postCreatingSomething, Failure::resetAfterSending, 1},
        {Kind::read, Failure::serverError, 2},
    };
    // The connection id under which the harness stores a key file and then looks the client up;
    // both calls must use the same id.
    const std::string kConnection = "7b0c5d1e-2f34-4a56-8b78-9c0d1e2f3a4b";
    const std::string package = "/androidpublisher/v3/applications/com.example.app";
    // Requests as Google takes them: a one-time product's whole list of purchase options, and a new
    // subscription with its listing.
    const std::string kWholePriceList
        = R"({"packageName":"com.example.app","productId":"gems","listings":[{"languageCode":"en-US","title":"Gems"}],)"
          R"("purchaseOptions":[{"purchaseOptionId":"plain","buyOption":{},"regionalPricingAndAvailabilityConfigs":)"
          R"([{"regionCode":"US","price":{"currencyCode":"USD","units":"1"}}]}],)"
          R"("taxAndComplianceSettings":{"isTokenizedDigitalAsset":false}})";
    const std::string kNewSubscription
        = R"({"packageName":"com.example.app","productId":"pro","listings":[{"languageCode":"en-US","title":"Pro"}]})";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " after a " + nameOf(c.failure));
        GoogleClientHarness h;
        // The key file must be stored before the client is asked for. Note that ASSERT_NE returns
        // from the whole test, so a null client skips every later case.
        h.storeConnectionKeyFile(kConnection);
        const std::shared_ptr<GoogleAuthorizedClient> client = waitFor(h.client.getPublisherClient(kConnection));
        ASSERT_NE(client, nullptr);
        HttpRequest request;
        switch (c.kind) {
        case Kind::patchOfAWholePriceList:
            // This is marked repeatable because sending the same complete list twice leaves the
            // same state. The URL carries an update mask and a regions version in its query.
            request
                = HttpRequest{.method = "PATCH",
                              .url = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + package
                                  + "/onetimeproducts/gems?updateMask=purchaseOptions&regionsVersion.version=2022%2F02",
                              .body = kWholePriceList,
                              .repeatable = Repeatable::yes};
            break;
        // No repeatable field is set, so this request keeps the default that the first test shows
        // is not repeatable.
        case Kind::postCreatingSomething:
            request = HttpRequest{.method = "POST",
                                  .url = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + package
                                      + "/subscriptions?productId=pro&regionsVersion.version=2022%2F02",
                                  .body = kNewSubscription};
            break;
        // A GET needs no flag; it counts as repeatable by its method.
        case Kind::read:
            request = HttpRequest{.method = "GET",
                                  .url = GoogleClientHarness::testEndpoints().androidPublisherBaseUrl + package
                                      + "/subscriptions"};
            break;
        }
        // Failures and counts are keyed by the path alone, without the query string the request
        // URL carries.
        const std::string path
            = package + (c.kind == Kind::patchOfAWholePriceList ? "/onetimeproducts/gems" : "/subscriptions");
        switch (c.failure) {
        case Failure::rateLimited:
            // Each failure is queued for the first attempt on this method and path.
            h.server.failNext(request.method, path, HttpResponse{.status = 429, .body = "{}"});
            break;
        case Failure::serverError:
            h.server.failNext(request.method, path, HttpResponse{.status = 503, .body = "{}"});
            break;
        case Failure::timedOut:
            h.server.failNextWithTransportError(request.method, path, HttpError::Kind::timeout, "timed out");
            break;
        case Failure::resetAfterSending:
            h.server.failNextWithTransportError(request.method, path, HttpError::Kind::network,
                                                "connection reset by peer");
            break;
        case Failure::refusedConnection:
            h.server.failNextWithTransportError(request.method, path, HttpError::Kind::connection,
                                                "connection refused");
            break;
        }
        // The method is copied before the request is moved into send, so the count below does not
        // read a moved-from object.
        const std::string method = request.method;
        // A failure that stays failed is thrown here and swallowed, so the count is still checked.
        try {
            (void)waitFor(client->send(std::move(request)));
        } catch (const std::exception&) {
            // A failure without an answer is the caller's to read.
        }
        EXPECT_EQ(h.server.requestCount(method, path), c.requests);
    }
}

}  // namespace
}  // namespace ferrolin
