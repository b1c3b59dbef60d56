/*
 * Exercises a fake of the App Store Connect subscription price and introductory offer endpoints by
 * sending real HTTP requests to a shared fake server. PricesFixture seeds two fakes on that
 * server; the second exists only so that one price point id belongs to a different subscription.
 * send adds the harness token to each request and waits for the reply. Each test first runs a
 * table of requests the fake must refuse through expectRefusals, checks that nothing was stored,
 * then sends accepted requests and reads the results back. All cases share one fixture, so each
 * case sees whatever earlier ones left.
 */
#include "fakes/fake_subscription_prices.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "logic/apple_price_point_ids.h"

namespace ferrolin {
namespace {

constexpr const char* kSubscriptionId = "6450000001";

Json reference(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::toOneRelationship(type, id);
}

// Two subscriptions on one server; now is 2026-03-01 in US Pacific time.
struct PricesFixture {
    AppleClientHarness h;
    // store is the subscription under test; other only supplies a price point id that belongs to
    // another subscription.
    FakeSubscriptionPrices store{h.server, kSubscriptionId};
    FakeSubscriptionPrices other{h.server, "6450000002"};

    PricesFixture()
    {
        h.server.stopRecording();
        // "now" began in 2025, so it is in effect on the fixture's day and cannot be deleted;
        // "next" starts later, so it is a future change that a DELETE may remove.
        store.addPrice("now", "FRA", "UPFRONT", 4.99, "2025-01-01");
        store.addPrice("next", "FRA", "UPFRONT", 6.99, "2026-06-01");
        store.addPricePoints("FRA", {5.99});
        store.addPricePoints("JPN", {800});
        // MONTHLY is available only in JPN, so a MONTHLY price in FRA is refused while a MONTHLY
        // price in JPN is accepted.
        store.addPlanAvailability("UPFRONT", {"FRA", "JPN"});
        store.addPlanAvailability("MONTHLY", {"JPN"});
        // Same territory and price as store's FRA point, but under another subscription, so its id
        // must not be taken for kSubscriptionId.
        other.addPricePoints("FRA", {5.99});
    }

    // The default null body is sent as an empty body, which GET and DELETE rely on; any other body
    // is sent as compact JSON text.
    HttpResponse send(const std::string& method, const std::string& pathAndQuery, const Json& body = Json())
    {
        const HttpRequest request{.method = method,
                                  .url = h.server.baseUrl() + pathAndQuery,
                                  .headers = {{"Authorization", "Bearer " + h.token()}},
                                  .body = body.is_null() ? std::string() : compactText(body),
                                  .timeout = std::chrono::seconds(45)};
        // Blocks on the server's task, so each call returns only after the fake has answered.
        return waitFor(h.server.send(request));
    }

    // Each relationship is a separate argument, so a case can mismatch exactly one of them while
    // the rest stay valid.
    static Json priceBody(const std::string& subscription, const std::string& pointId, const std::string& territory,
                          const std::string& startDate, const std::string& planType)
    {
        return Json{{"data",
                     {{"type", "subscriptionPrices"},
                      {"attributes", {{"startDate", startDate}, {"planType", planType}}},
                      {"relationships",
                       {{"subscription", reference("subscriptions", subscription)},
                        {"subscriptionPricePoint", reference("subscriptionPricePoints", pointId)},
                        {"territory", reference("territories", territory)}}}}}};
    }

    // A null startDate leaves the attribute out entirely rather than sending it as null.
    static Json offerBody(const std::string& pointId, const std::string& territory, const std::string& mode,
                          int periods, std::optional<std::string> startDate, const std::string& planType)
    {
        Json attributes{{"duration", "ONE_MONTH"},
                        {"offerMode", mode},
                        {"numberOfPeriods", periods},
                        {"targetSubscriptionPlanType", planType}};
        if (startDate) {
            attributes["startDate"] = *startDate;
        }
        return Json{{"data",
                     {{"type", "subscriptionIntroductoryOffers"},
                      {"attributes", attributes},
                      {"relationships",
                       {{"subscription", reference("subscriptions", kSubscriptionId)},
                        {"subscriptionPricePoint", reference("subscriptionPricePoints", pointId)},
                        {"territory", reference("territories", territory)}}}}}};
    }
};

// One request the fake must refuse: what to send, the status expected and the detail text of the
// first error.
struct Refusal {
    std::string name;
    std::string method;
    std::string path;
    Json body;
    int status;
    std::string detail;
};

// Cases run in order on one fixture. A wrong status triggers the ASSERT, which returns from this
// helper so later cases are not sent; a wrong detail is only recorded.
void expectRefusals(PricesFixture& f, const std::vector<Refusal>& cases)
{
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse response = f.send(c.method, c.path, c.body);
        ASSERT_EQ(response.status, c.status) << response.body;
        EXPECT_EQ(parseJson(response.body).at("errors").at(0).at("detail"), c.detail);
    }
}

TEST(FakeSubscriptionPrices, RefusesSubscriptionPricesAsAppStoreConnectDoes)
{
    PricesFixture f;
    const std::string fra = f.store.pricePointId("FRA", 5.99);
    // Assembled with the encoder from the same territory and subscription instead of read from the
    // store; the fake still reports it as not found.
    const std::string built = encodeSubscriptionPricePointId("FRA", "10006", kSubscriptionId);
    const std::string foreign = f.other.pricePointId("FRA", 5.99);
    std::vector<Refusal> cases;
    // Every price refusal here is a POST to the same path answered with 409; only the body and
    // detail vary.
    const auto add = [&](std::string name, const Json& body, std::string detail) {
        cases.push_back(Refusal{std::move(name), "POST", "/v1/subscriptionPrices", body, 409, std::move(detail)});
    };
    add("a price point id built rather than read",
        PricesFixture::priceBody(kSubscriptionId, built, "FRA", "2026-03-05", "UPFRONT"),
        "The resource 'subscriptionPricePoints' with id '" + built + "' was not found.");
    add("another subscription's price point",
        PricesFixture::priceBody(kSubscriptionId, foreign, "FRA", "2026-03-05", "UPFRONT"),
        "The resource 'subscriptionPricePoints' with id '" + foreign + "' was not found.");
    add("a subscription nobody holds", PricesFixture::priceBody("999", fra, "FRA", "2026-03-05", "UPFRONT"),
        "The resource 'subscriptions' with id '999' was not found.");
    // Today (US Pacific) is too early as well: a change takes effect from a later day.
    add("a start in the past", PricesFixture::priceBody(kSubscriptionId, fra, "FRA", "2026-02-28", "UPFRONT"),
        "The startDate must be on or after 2026-03-02.");
    add("a start today", PricesFixture::priceBody(kSubscriptionId, fra, "FRA", "2026-03-01", "UPFRONT"),
        "The startDate must be on or after 2026-03-02.");
    // The point, territory and date are all valid; only the plan check refuses this, since FRA has
    // no MONTHLY plan.
    add("a MONTHLY price outside the MONTHLY plan",
        PricesFixture::priceBody(kSubscriptionId, fra, "FRA", "2026-03-05", "MONTHLY"),
        "A MONTHLY price can only be set where the subscription's MONTHLY plan is available; it is not "
        "available in FRA.");
    // "now" is already in effect, so this DELETE is refused, unlike the later DELETE of "next".
    cases.push_back(Refusal{"a price already in effect", "DELETE", "/v1/subscriptionPrices/now", Json(), 409,
                            "Only future price changes can be deleted."});
    expectRefusals(f, cases);
    // None of the refusals changed the store: it still holds only "now" and "next".
    EXPECT_EQ(f.store.prices().size(), 2U);

    // What Apple accepts is stored and listed with its price point.
    EXPECT_EQ(f.send("POST", "/v1/subscriptionPrices",
                     PricesFixture::priceBody(kSubscriptionId, fra, "FRA", "2026-03-05", "UPFRONT"))
                  .status,
              201);
    // "next" starts after the fixture's day, so it is a future change and can be deleted.
    EXPECT_EQ(f.send("DELETE", "/v1/subscriptionPrices/next").status, 204);
    const Json listed = parseJson(f.send("GET",
                                         std::string("/v1/subscriptions/") + kSubscriptionId
                                             + "/prices?filter[territory]=FRA&include=subscriptionPricePoint&limit=200")
                                      .body);
    // "now" plus the new price starting on 2026-03-05; "next" is gone. The new price is the second
    // entry.
    ASSERT_EQ(listed.at("data").size(), 2U);
    EXPECT_EQ(listed.at("data").at(1).at("attributes").at("startDate"), "2026-03-05");
    // The included price point carries the customer price as the text "5.99", not as a number.
    EXPECT_EQ(listed.at("included").at(1).at("attributes").at("customerPrice"), "5.99");
}

TEST(FakeSubscriptionPrices, RefusesIntroductoryOffersAsAppStoreConnectDoes)
{
    PricesFixture f;
    const std::string jpn = f.store.pricePointId("JPN", 800);
    // Seeds one JPN FREE_TRIAL offer for the UPFRONT plan, which the first refusal below collides
    // with.
    f.store.addIntroductoryOffer("jpn-trial", "JPN", jpn, 0,
                                 Json{{"offerMode", "FREE_TRIAL"},
                                      {"duration", "ONE_WEEK"},
                                      {"numberOfPeriods", 1},
                                      {"targetSubscriptionPlanType", "UPFRONT"}});
    const std::string path = "/v1/subscriptionIntroductoryOffers";
    // Statuses differ: the duplicate, the past start and the foreign point give 409, while
    // FREE_TRIAL over 2 periods gives 422. Offers accept a start on the fixture's own day, whereas
    // prices need the next day.
    expectRefusals(f,
                   {
                       {"a second offer of the territory and plan", "POST", path,
                        PricesFixture::offerBody(jpn, "JPN", "PAY_UP_FRONT", 1, std::nullopt, "UPFRONT"), 409,
                        "An introductory offer for JPN and the UPFRONT plan already exists in this period."},
                       {"a free trial of two periods", "POST", path,
                        PricesFixture::offerBody(jpn, "JPN", "FREE_TRIAL", 2, std::nullopt, "MONTHLY"), 422,
                        "An offer of mode FREE_TRIAL cannot run 2 periods."},
                       {"a start in the past", "POST", path,
                        PricesFixture::offerBody(jpn, "JPN", "FREE_TRIAL", 1, "2026-02-01", "MONTHLY"), 409,
                        "The startDate must be on or after 2026-03-01."},
                       {"a price point of another territory", "POST", path,
                        PricesFixture::offerBody(f.store.pricePointId("FRA", 5.99), "JPN", "PAY_UP_FRONT", 1,
                                                 std::nullopt, "MONTHLY"),
                        409,
                        "The price point '" + f.store.pricePointId("FRA", 5.99)
                            + "' is not a price point of the territory 'JPN'."},
                   });
    EXPECT_EQ(f.store.introductoryOffers().size(), 1U);

    // Same territory and point as the seeded offer but the MONTHLY plan, so it does not count as a
    // second offer for that territory and plan.
    EXPECT_EQ(
        f.send("POST", path, PricesFixture::offerBody(jpn, "JPN", "PAY_UP_FRONT", 1, std::nullopt, "MONTHLY")).status,
        201);
    const Json listed = parseJson(
        f.send("GET",
               std::string("/v1/subscriptions/") + kSubscriptionId + "/introductoryOffers?include=territory&limit=200")
            .body);
    EXPECT_EQ(listed.at("data").size(), 2U);
    // Both offers refer to JPN, so that territory appears only once in included.
    ASSERT_EQ(listed.at("included").size(), 1U);
    EXPECT_EQ(listed.at("included").at(0).at("attributes").at("currency"), "JPY");
}

// The faults a test plans: a price of one territory and plan refused as the store refuses, a
// DELETE of one price failing a number of times; everything else is answered as usual.
TEST(FakeSubscriptionPrices, PlannedFaultsAnswerOnlyTheirRequestsAndOnlyAsOftenAsPlanned)
{
    PricesFixture f;
    const std::string jpn = f.store.pricePointId("JPN", 800);
    const auto post = [&](const std::string& planType) {
        return f.send("POST", "/v1/subscriptionPrices",
                      PricesFixture::priceBody(kSubscriptionId, jpn, "JPN", "2026-03-05", planType));
    };
    // Plans a refusal for the next JPN MONTHLY price only; UPFRONT prices in JPN still pass.
    f.store.refuseNextPrices("JPN", "MONTHLY");
    // The next two DELETEs of "next" fail with 500; the third reaches the store.
    f.h.server.failNext("DELETE", "/v1/subscriptionPrices/next", 500, 2);

    EXPECT_EQ(post("UPFRONT").status, 201);
    const HttpResponse refused = post("MONTHLY");
    ASSERT_EQ(refused.status, 409);
    const Json error = parseJson(refused.body).at("errors").at(0);
    EXPECT_EQ(error.at("status"), "409");
    EXPECT_EQ(error.at("code"), "ENTITY_ERROR");
    // Counts the accepted UPFRONT POST and the refused MONTHLY POST alike.
    EXPECT_EQ(f.store.writes().size(), 2U);
    // The planned refusal was used up, so the same request now succeeds.
    EXPECT_EQ(post("MONTHLY").status, 201);

    for (const int expected : {500, 500, 204}) {
        const HttpResponse deleted = f.send("DELETE", "/v1/subscriptionPrices/next");
        ASSERT_EQ(deleted.status, expected);
        if (expected == 500) {
            EXPECT_EQ(parseJson(deleted.body).at("errors").at(0).at("code"), "UNEXPECTED_ERROR");
        }
    }
    // "now" and "next" plus the two JPN prices make four; removing the deleted "next" leaves
    // three.
    EXPECT_EQ(f.store.prices().size(), 3U);
}

}  // namespace
}  // namespace ferrolin
