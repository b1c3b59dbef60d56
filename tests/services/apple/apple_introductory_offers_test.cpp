/*
 * Tests fetching and updating Apple introductory offers for a subscription against a fake App
 * Store Connect. Each test builds an OffersFixture and seeds its FakeSubscriptionPrices store with
 * plan availability, price points and existing offers. It may script an error or a transport
 * failure for the next offer POST on the harness server. It then calls fetchIntroductoryOffers or
 * updateIntroductoryOffers and blocks on the result with waitFor. The checks read back the shown
 * offers, the per-territory outcomes carried by ApplePriceUpdateException, the fake's writes and
 * posted bodies, and the progress tuples the fixture records; normalization and create-body
 * building are also called directly through AppleIntroductoryOffers.
 */
#include "services/apple/apple_introductory_offers.h"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/http/http_error.h"
#include "support/scoped_time_zone.h"

namespace ferrolin {
namespace {

// The store and the entity share this subscription id, so the fake answers the requests made for
// the entity under test.
constexpr const char* kSubscriptionId = "6450000001";
// The fixture stores credentials under this id and the entity carries it, so both name the same
// connection.
constexpr const char* kConnectionId = "conn-1";

// Attributes for a seeded offer: a one-period free trial of the given plan and duration. A missing
// start or end is written as a default Json value rather than left out, so both date keys are
// always present.
Json offerAttributes(const std::string& planType, std::optional<std::string> start, std::optional<std::string> end,
                     const std::string& duration = "ONE_WEEK")
{
    Json attributes{{"duration", duration},
                    {"offerMode", "FREE_TRIAL"},
                    {"numberOfPeriods", 1},
                    {"targetSubscriptionPlanType", planType}};
    attributes["startDate"] = start ? Json(*start) : Json();
    attributes["endDate"] = end ? Json(*end) : Json();
    return attributes;
}

// An id for a price point the fake store lists as the test adds it.
std::string point(const std::string& territory, const std::string& tier)
{
    // For example point("USA", "10001") gives "point-USA-10001"; tests compare such ids with the
    // price point a seeded or rewritten offer carries.
    return "point-" + territory + "-" + tier;
}

// The base configuration most tests start from and then adjust: a one-week, one-period free trial
// for the given plan with no dates.
AppleIntroductoryOfferConfiguration freeWeek(const std::string& planType)
{
    return AppleIntroductoryOfferConfiguration{.offerMode = "FREE_TRIAL",
                                               .duration = "ONE_WEEK",
                                               .numberOfPeriods = 1,
                                               .targetSubscriptionPlanType = planType,
                                               .startDate = std::nullopt,
                                               .endDate = std::nullopt};
}

struct OffersFixture {
    ApplePriceWritingHarness h;  // now is 2026-03-01 12:00 UTC
    // Bound to the harness server and the subscription id, so what the store is seeded with is
    // what both clients read and write.
    FakeSubscriptionPrices store{h.server, kSubscriptionId};
    // An auto-renewable subscription entity; the last test builds an in-app purchase instead to
    // show the refusal.
    PricingEntity entity = test::appleProduct(EntityType::subscription, kSubscriptionId, kConnectionId);
    // One (completed, total, territory) tuple per progress callback, in call order; tests compare
    // it whole or check that it stays empty when nothing is written.
    std::vector<std::tuple<int, int, std::optional<std::string>>> progress;

    OffersFixture() { h.storeConnectionCredentials(kConnectionId); }

    // Runs the writing client's update for the fixture's entity with the given territory-to-price
    // map and waits for it; any exception, such as ApplePriceUpdateException or StateError,
    // reaches the test.
    AppleIntroductoryOfferUpdateResult update(const AppleIntroductoryOfferConfiguration& configuration,
                                              std::map<std::string, double> requested)
    {
        return waitFor(h.writingClient.updateIntroductoryOffers(
            configuration, entity,
            [this](int completed, int total, std::optional<std::string> territory) {
                progress.emplace_back(completed, total, territory);
            },
            std::move(requested)));
    }
};

// With now at 2026-03-01, one offer is kept per territory and plan: in USA the started offer beats
// the upcoming one, in DEU the upcoming one beats the ended one, in FRA the later-ended of two
// ended offers is kept, and GBR keeps both because they target different plans.
TEST(AppleIntroductoryOffers, EachTerritoryAndPlanShowsItsPreferredOffer)
{
    OffersFixture f;
    f.store.addIntroductoryOffer("usa-upcoming", "USA", "p1", 0.0, offerAttributes("UPFRONT", "2026-04-01", {}));
    f.store.addIntroductoryOffer("usa-active", "USA", "p2", 0.0, offerAttributes("UPFRONT", "2026-01-01", {}));
    f.store.addIntroductoryOffer("deu-ended", "DEU", "p3", 0.0, offerAttributes("UPFRONT", "2025-01-01", "2025-02-01"));
    f.store.addIntroductoryOffer("deu-upcoming", "DEU", "p4", 0.0, offerAttributes("UPFRONT", "2026-05-01", {}));
    f.store.addIntroductoryOffer("fra-ended-later", "FRA", "p5", 0.0,
                                 offerAttributes("UPFRONT", "2025-03-01", "2025-04-01"));
    f.store.addIntroductoryOffer("fra-ended-earlier", "FRA", "p6", 0.0,
                                 offerAttributes("UPFRONT", "2025-01-01", "2025-02-01"));
    f.store.addIntroductoryOffer("gbr-upfront", "GBR", "p7", 0.0, offerAttributes("UPFRONT", {}, {}));
    f.store.addIntroductoryOffer("gbr-monthly", "GBR", "p8", 0.0, offerAttributes("MONTHLY", {}, {}));

    std::vector<std::string> ids;
    for (const AppleIntroductoryOffer& offer : waitFor(f.h.client.fetchIntroductoryOffers(f.entity))) {
        ids.push_back(offer.id);
    }

    EXPECT_EQ(
        ids, (std::vector<std::string>{"deu-upcoming", "fra-ended-later", "gbr-monthly", "gbr-upfront", "usa-active"}));
}

TEST(AppleIntroductoryOffers, AFreeTrialWithoutAPricePointIsShownReplacedAndRestored)
{
    struct Case {
        std::string name;
        bool refuseTheNewOffer;
    };
    // Both cases start from a two-week USA trial with no price point; one lets the new offer
    // through, the other has the store refuse it with a 409.
    for (const Case& c : {Case{"replaced", false}, Case{"restored after a refusal", true}}) {
        SCOPED_TRACE(c.name);
        OffersFixture f;
        f.store.addPlanAvailability("UPFRONT", {"USA"});
        f.store.addIntroductoryOffer("usa-trial", "USA", "", 0.0, offerAttributes("UPFRONT", {}, {}, "TWO_WEEKS"));

        const std::vector<AppleIntroductoryOffer> shown = waitFor(f.h.client.fetchIntroductoryOffers(f.entity));
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0].id, "usa-trial");
        EXPECT_EQ(shown[0].customerPrice, 0.0);
        // An offer without a price point is still shown, with price 0.0 and an empty price point
        // id.
        EXPECT_EQ(shown[0].pricePointId, "");

        if (c.refuseTheNewOffer) {
            // The scripted 409 answers the POST of the new offer, after the old trial was already
            // deleted, so the old trial must be put back.
            f.h.server.enqueue("POST", AppleIntroductoryOffers::kOffersPath,
                               FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", "The request entity is invalid.",
                                                                  "An offer for this territory is not allowed."));
        }
        const std::string usa = f.store.pricePointId("USA", 0.99);
        bool written = true;
        try {
            (void)f.update(freeWeek("UPFRONT"), {{"USA", 0.99}});
        } catch (const ApplePriceUpdateException&) {
            written = false;
        }

        EXPECT_EQ(written, !c.refuseTheNewOffer);
        ASSERT_EQ(f.store.introductoryOffers().size(), 1U);
        const Json& offer = f.store.introductoryOffers()[0];
        // After a refusal the single offer left is the restored two-week trial; otherwise it is
        // the new one-week offer.
        EXPECT_EQ(offer["attributes"]["duration"], c.refuseTheNewOffer ? "TWO_WEEKS" : "ONE_WEEK");
        // The trial comes back as it was: without a price point.
        EXPECT_EQ(offer["relationships"].contains("subscriptionPricePoint"), !c.refuseTheNewOffer);
    }
}

// A free trial asked at no price goes where the store lists no point of that price, without one;
// a paid offer there is refused before anything is sent.
TEST(AppleIntroductoryOffers, AFreeTrialAtNoPriceNeedsNoPricePoint)
{
    struct Case {
        const char* mode;
        int updated;
        std::size_t posted;
    };
    // No price points are added for USA, so no point of 0.0 is listed. The free trial is posted
    // without one and counts as one update, while PAY_UP_FRONT ends with no post and nothing
    // updated.
    for (const Case c : {Case{"FREE_TRIAL", 1, 1}, Case{"PAY_UP_FRONT", 0, 0}}) {
        SCOPED_TRACE(c.mode);
        OffersFixture f;
        f.store.addPlanAvailability("UPFRONT", {"USA"});
        AppleIntroductoryOfferConfiguration configuration = freeWeek("UPFRONT");
        configuration.offerMode = c.mode;
        int updated = 0;
        // The paid case may fail by exception; counting that as zero updates lets both cases share
        // the checks below.
        try {
            updated = f.update(configuration, {{"USA", 0.0}}).updatedCount;
        } catch (const ApplePriceUpdateException&) {
            updated = 0;
        }
        EXPECT_EQ(updated, c.updated);
        const std::vector<Json> posted = f.store.postedBodies();
        ASSERT_EQ(posted.size(), c.posted);
        if (c.posted > 0) {
            const Json& data = posted[0]["data"];
            EXPECT_EQ(data["attributes"]["offerMode"], "FREE_TRIAL");
            EXPECT_FALSE(data["relationships"].contains("subscriptionPricePoint"));
        }
    }
}

TEST(AppleIntroductoryOffers, TheCreateBodySendsOnlyDatesStillAhead)
{
    // Now is 2026-03-01 12:00 UTC. In the cases, a start of yesterday is dropped while an end of
    // tomorrow stays, an end later on the start's own day is dropped, and a start of today is
    // kept.
    const DateTime now = DateTime::utc(2026, 3, 1, 12);
    struct Case {
        std::string name;
        std::optional<DateTime> start;
        std::optional<DateTime> end;
        std::string dates;
    };
    const std::vector<Case> cases{
        {"start yesterday, end tomorrow", DateTime::utc(2026, 2, 28), DateTime::utc(2026, 3, 2),
         R"(,"endDate":"2026-03-02")"},
        {"end on the start day", DateTime::utc(2026, 3, 5, 9), DateTime::utc(2026, 3, 5, 18),
         R"(,"startDate":"2026-03-05")"},
        {"start today", DateTime::utc(2026, 3, 1), std::nullopt, R"(,"startDate":"2026-03-01")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The padded lower-case plan type comes out as "MONTHLY" in the body, trimmed and
        // upper-cased by normalization.
        AppleIntroductoryOfferConfiguration configuration = freeWeek(" monthly ");
        configuration.startDate = c.start;
        configuration.endDate = c.end;
        const Json body = AppleIntroductoryOffers::buildIntroductoryOfferCreateBody(
            AppleIntroductoryOffers::normalizeIntroductoryOfferConfiguration(configuration, now), "pp", "sub", "USA");
        // Dates go out as calendar days after the other attributes, and the relationships name the
        // subscription, price point and territory passed to the builder.
        EXPECT_EQ(compactText(body),
                  R"({"data":{"type":"subscriptionIntroductoryOffers","attributes":{"duration":"ONE_WEEK",)"
                  R"("offerMode":"FREE_TRIAL","numberOfPeriods":1,"targetSubscriptionPlanType":"MONTHLY")"
                      + c.dates
                      + R"(},"relationships":{"subscription":{"data":{"type":"subscriptions","id":"sub"}},)"
                        R"("subscriptionPricePoint":{"data":{"type":"subscriptionPricePoints","id":"pp"}},)"
                        R"("territory":{"data":{"type":"territories","id":"USA"}}}}})");
    }
}

TEST(AppleIntroductoryOffers, TodayIsTheCaliforniaDayInTokyo)
{
    // At 20:00 UTC Tokyo is on 2026-03-02, while App Store Connect, in California, is on 2026-03-01.
    const test::ScopedTimeZone zone("Asia/Tokyo");
    const DateTime now = DateTime::utc(2026, 3, 1, 20);
    AppleIntroductoryOfferConfiguration configuration = freeWeek("UPFRONT");
    configuration.startDate = DateTime::utc(2026, 3, 1);
    configuration.endDate = DateTime::utc(2026, 3, 1);

    // Had Tokyo's day, 2026-03-02, been taken as today, the start of 2026-03-01 would have been
    // dropped as past; it stays because the California day is still 2026-03-01.
    const AppleIntroductoryOfferConfiguration normalized
        = AppleIntroductoryOffers::normalizeIntroductoryOfferConfiguration(configuration, now);

    EXPECT_EQ(normalized.startDate, DateTime::utc(2026, 3, 1));
    EXPECT_EQ(normalized.endDate, std::nullopt);  // not after the start
}

TEST(AppleIntroductoryOffers, AnOfferOfTheWantedCaliforniaDaysIsLeftAloneInTokyo)
{
    const test::ScopedTimeZone zone("Asia/Tokyo");
    OffersFixture f;
    // 20:00 UTC on 2026-03-01 is already the next day in Tokyo but not in California.
    f.h.clock.set(DateTime::utc(2026, 3, 1, 20));
    f.store.addPlanAvailability("UPFRONT", {"USA"});
    f.store.addIntroductoryOffer("usa", "USA", point("USA", "10001"), 0.0,
                                 offerAttributes("UPFRONT", "2026-03-05", "2026-04-05"));
    AppleIntroductoryOfferConfiguration configuration = freeWeek("UPFRONT");
    configuration.startDate = DateTime::utc(2026, 3, 5);
    configuration.endDate = DateTime::utc(2026, 4, 5);

    // The seeded offer already runs over the wanted days at 0.0, so nothing counts as updated and
    // nothing is written.
    EXPECT_EQ(f.update(configuration, {{"USA", 0.0}}).updatedCount, 0);
    EXPECT_TRUE(f.store.writes().empty());
}

TEST(AppleIntroductoryOffers, NothingChangesWhenThePlanDoesNotSellWhereAsked)
{
    struct Case {
        std::string name;
        std::string planType;
        std::map<std::string, double> requested;
        std::string message;
    };
    // The first case asks for MONTHLY, which has no availability seeded. The second writes USA and
    // FRA as "usa" and " fra ", which are trimmed and upper-cased before the check, and only FRA
    // lies outside UPFRONT's USA and DEU.
    const std::vector<Case> cases{
        {"a plan the subscription lacks",
         "MONTHLY",
         {{"USA", 0.0}},
         "The MONTHLY subscription plan is not enabled for this subscription. No offers were changed."},
        {"a territory outside the plan",
         "UPFRONT",
         {{"usa", 0.0}, {" fra ", 0.0}},
         "UPFRONT is not available in: FRA. No offers were changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffersFixture f;
        f.store.addPlanAvailability("UPFRONT", {"USA", "DEU"});
        // Availability is checked before anything is sent, so the StateError comes with no writes
        // and no progress.
        try {
            (void)f.update(freeWeek(c.planType), c.requested);
            ADD_FAILURE() << "expected the availability failure";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_TRUE(f.store.writes().empty());
        EXPECT_TRUE(f.progress.empty());
    }
}

TEST(AppleIntroductoryOffers, OffersThatAlreadyMatchAreLeftAlone)
{
    OffersFixture f;
    f.store.addPlanAvailability("UPFRONT", {"USA", "DEU"});
    f.store.addIntroductoryOffer("usa", "USA", point("USA", "10001"), 0.0, offerAttributes("UPFRONT", {}, {}));
    f.store.addIntroductoryOffer("deu", "DEU", point("DEU", "10002"), 0.0, offerAttributes("UPFRONT", {}, {}));

    // Only USA is asked for and it already matches. DEU's unasked offer is already a one-week
    // UPFRONT trial, so neither offer is rewritten and the count is 0.
    EXPECT_EQ(f.update(freeWeek("UPFRONT"), {{"USA", 0.0}}).updatedCount, 0);
    EXPECT_TRUE(f.store.writes().empty());
    EXPECT_TRUE(f.progress.empty());
}

TEST(AppleIntroductoryOffers, OneFailedTerritoryLeavesTheOthersReplaced)
{
    OffersFixture f;
    f.store.addPlanAvailability("UPFRONT", {"USA", "DEU", "FRA", "GBR"});
    // Not requested, but of the plan and a week long: rewritten at its own price point.
    f.store.addIntroductoryOffer("fra", "FRA", point("FRA", "10003"), 0.0,
                                 offerAttributes("UPFRONT", {}, {}, "TWO_WEEKS"));
    // Requested as it already is: left alone.
    f.store.addIntroductoryOffer("gbr", "GBR", point("GBR", "10004"), 0.0, offerAttributes("UPFRONT", {}, {}));
    // The one scripted 409 answers the first offer POST, which is DEU's; FRA and USA are then
    // posted normally.
    f.h.server.enqueue("POST", AppleIntroductoryOffers::kOffersPath,
                       FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", "The request entity is invalid.",
                                                          "An offer for this territory is not allowed."));

    const std::string usa = f.store.pricePointId("USA", 0.99);
    // DEU gets a 1.99 point so its offer is sent and refused, rather than skipped for lack of a
    // point.
    f.store.addPricePoints("DEU", {1.99});
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        (void)f.update(freeWeek("UPFRONT"), {{"USA", 0.99}, {"DEU", 1.99}, {"GBR", 0.0}});
        ADD_FAILURE() << "expected the partial failure";
    } catch (const ApplePriceUpdateException& e) {
        EXPECT_EQ(errorText(e),
                  "Introductory offer update partially failed: 2 succeeded, 1 failed. Failed "
                  "territories: DEU.");
        outcomes = e.outcomes();
    }
    // What a caller audits: each territory's status, and the store's refusal as the cause.
    std::vector<std::string> statuses;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        statuses.push_back(outcome.iso3Code + " " + std::string(name(outcome.state)));
    }
    // Three territories need writes (DEU, FRA, USA); GBR already matches and is reported not
    // attempted, with no cause.
    EXPECT_EQ(statuses, (std::vector<std::string>{"DEU refused", "FRA written", "USA written", "GBR not_attempted"}));
    ASSERT_EQ(outcomes.size(), 4U);
    EXPECT_EQ(outcomes[0].cause, (FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 409}));
    EXPECT_EQ(outcomes[3].cause, std::nullopt);
    // Progress opens at 0 of 3 with no territory and advances only for written territories, so
    // DEU's refusal adds no step.
    EXPECT_EQ(f.progress,
              (std::vector<std::tuple<int, int, std::optional<std::string>>>{
                  {0, 3, std::nullopt}, {1, 3, "FRA"}, {2, 3, "USA"}}));
    std::vector<std::string> offers;
    for (const Json& offer : f.store.introductoryOffers()) {
        offers.push_back(offer["relationships"]["territory"]["data"]["id"].get<std::string>() + " "
                         + offer["relationships"]["subscriptionPricePoint"]["data"]["id"].get<std::string>() + " "
                         + offer["attributes"]["duration"].get<std::string>());
    }
    // GBR's untouched offer comes first, and FRA's is rewritten at its own point with the new
    // duration. DEU has none, because its post was refused and it had no old offer to restore.
    EXPECT_EQ(offers,
              (std::vector<std::string>{"GBR " + point("GBR", "10004") + " ONE_WEEK",
                                        "FRA " + point("FRA", "10003") + " ONE_WEEK", "USA " + usa + " ONE_WEEK"}));
}

// An offer that found no connection to the store never reached it: with nothing deleted before
// it, its territory is as it was (not attempted), and the write stops there, the territories after
// it not attempted for the same cause. One whose old offer went first, and was put back, failed.
TEST(AppleIntroductoryOffers, AnOfferThatNeverReachedTheStoreIsNotAttempted)
{
    const FailureCause network{.kind = FailureKind::network};
    struct Case {
        const char* name;
        bool germanyHadAnOffer;
        std::vector<std::string> statuses;  // DEU, FRA, USA
        int posts;
    };
    // In the second case DEU's old offer is deleted, the new POST fails to connect, and the
    // restore is posted. That makes four POSTs (DEU new, DEU restore, FRA, USA), of which the fake
    // sees three.
    const std::vector<Case> cases{
        {"nothing deleted first", false, {"DEU not_attempted", "FRA not_attempted", "USA not_attempted"}, 1},
        {"the old offer went first", true, {"DEU refused", "FRA written", "USA written"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffersFixture f;
        f.store.addPlanAvailability("UPFRONT", {"USA", "DEU", "FRA"});
        f.store.addPricePoints("USA", {0.99});
        f.store.addPricePoints("DEU", {1.99});
        f.store.addPricePoints("FRA", {1.99});
        if (c.germanyHadAnOffer) {
            f.store.addIntroductoryOffer("deu", "DEU", point("DEU", "10003"), 2.99,
                                         offerAttributes("UPFRONT", {}, {}, "TWO_WEEKS"));
        }
        // The failure applies to the next offer POST, which is DEU's in both cases.
        f.h.server.enqueueTransportError("POST", AppleIntroductoryOffers::kOffersPath, HttpError::Kind::connection,
                                         "Could not connect to api.appstoreconnect.apple.com");
        std::vector<TerritoryWriteOutcome> outcomes;
        try {
            (void)f.update(freeWeek("UPFRONT"), {{"USA", 0.99}, {"DEU", 1.99}, {"FRA", 1.99}});
            ADD_FAILURE() << "expected the failure";
        } catch (const ApplePriceUpdateException& e) {
            outcomes = e.outcomes();
        }
        std::vector<std::string> statuses;
        for (const TerritoryWriteOutcome& outcome : outcomes) {
            statuses.push_back(outcome.iso3Code + " " + std::string(name(outcome.state)));
            if (outcome.state != WriteLineState::written) {
                // Every outcome not written carries the network cause, including DEU's refusal in
                // the second case.
                EXPECT_EQ(outcome.cause, network) << outcome.iso3Code;
            }
        }
        EXPECT_EQ(statuses, c.statuses);
        int posts = 0;
        for (const FakeSubscriptionPrices::Write& write : f.store.writes()) {
            posts += write.method == "POST" ? 1 : 0;
        }
        // The request that found no connection never reached the fake: it is not among its writes.
        EXPECT_EQ(posts, c.posts - 1);
    }
}

// Offers are asked for by price: each goes out at the subscription's own point of that price, and
// a price the subscription does not list leaves its territory as it was, without a write.
TEST(AppleIntroductoryOffers, EachPriceIsSentAtTheSubscriptionsOwnPoint)
{
    OffersFixture f;
    f.store.addPlanAvailability("UPFRONT", {"USA", "DEU"});
    // USA lists 1.99, while DEU lists only 0.99, so DEU's asked price of 1.49 has no point.
    f.store.addPricePoints("USA", {0.99, 1.99});
    f.store.addPricePoints("DEU", {0.99});

    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        (void)f.update(freeWeek("UPFRONT"), {{"USA", 1.99}, {"DEU", 1.49}});
        ADD_FAILURE() << "expected the partial failure";
    } catch (const ApplePriceUpdateException& e) {
        outcomes = e.outcomes();
    }

    ASSERT_EQ(outcomes.size(), 2U);
    EXPECT_EQ(outcomes[0].iso3Code, "DEU");
    // Nothing was sent for it: the store holds the offer it held.
    EXPECT_EQ(outcomes[0].state, WriteLineState::notAttempted);
    // The reason names the price and the territory that had no point.
    EXPECT_EQ(outcomes[0].reason, "App Store Connect lists no price point of 1.49 for this subscription in DEU.");
    EXPECT_EQ(outcomes[1].iso3Code, "USA");
    EXPECT_EQ(outcomes[1].state, WriteLineState::written);
    const std::vector<Json> posted = f.store.postedBodies();
    // Only USA's offer is posted, and it carries the point the fake lists for 1.99 in USA.
    ASSERT_EQ(posted.size(), 1U);
    EXPECT_EQ(posted[0]["data"]["relationships"]["subscriptionPricePoint"]["data"]["id"],
              f.store.pricePointId("USA", 1.99));
}

// The store keeps one offer per territory and plan, so the old offer goes before the new one is
// sent; when the store refuses the new one, the old one is put back and the territory says so.
TEST(AppleIntroductoryOffers, ARefusedOfferPutsThePreviousOneBack)
{
    struct Case {
        std::string name;
        int periods;  // the store refuses a free trial of more than one period
        std::vector<HttpResponse> scripted;
        std::string reasonEnd;
        std::size_t offersLeft;
    };
    const HttpResponse refused = FakeAppStoreConnect::errorResponse(
        409, "ENTITY_ERROR", "There is a problem with the request entity", "The offer is not allowed.");
    const HttpResponse unavailable = FakeAppStoreConnect::errorResponse(
        503, "SERVICE_UNAVAILABLE", "The service is unavailable", "Try again later.");
    // In "restored" nothing is scripted; the store's own check refuses the two-period trial with
    // 422, and the old offer is then posted back. In "not restored" the new offer gets the
    // scripted 409 and the restore gets 503, so the old offer is lost.
    const std::vector<Case> cases{
        {"restored", 2, {}, " The previous offer was restored.", 1},
        {"not restored", 1, {refused, unavailable}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OffersFixture f;
        f.store.addPlanAvailability("UPFRONT", {"USA"});
        // The old offer sits at the subscription's point of 0.0, which the restored offer must
        // carry again.
        const std::string old = f.store.pricePointId("USA", 0.0);
        f.store.addIntroductoryOffer("usa", "USA", old, 0.0, offerAttributes("UPFRONT", "2026-01-01", {}));
        for (const HttpResponse& response : c.scripted) {
            f.h.server.enqueue("POST", AppleIntroductoryOffers::kOffersPath, response);
        }
        AppleIntroductoryOfferConfiguration configuration = freeWeek("UPFRONT");
        configuration.numberOfPeriods = c.periods;

        std::vector<TerritoryWriteOutcome> outcomes;
        try {
            f.store.addPricePoints("USA", {2.99});
            (void)f.update(configuration, {{"USA", 2.99}});
            ADD_FAILURE() << "expected the refusal";
        } catch (const ApplePriceUpdateException& e) {
            outcomes = e.outcomes();
        }

        ASSERT_EQ(outcomes.size(), 1U);
        EXPECT_EQ(outcomes[0].state, WriteLineState::refused);
        const std::string reason = outcomes[0].reason.value_or("");
        // The status in the reason is the new offer's refusal, 422 or 409, never the restore's
        // 503.
        EXPECT_NE(reason.find(c.periods == 2 ? "(HTTP 422)" : "(HTTP 409)"), std::string::npos) << reason;
        // The store's refusal, not a failure of the restore, is the territory's cause.
        EXPECT_EQ(outcomes[0].cause,
                  (FailureCause{.kind = FailureKind::httpStatus, .httpStatus = c.periods == 2 ? 422 : 409}));
        if (c.reasonEnd.empty()) {
            EXPECT_NE(reason.find("The previous offer could not be restored: "), std::string::npos) << reason;
        } else {
            EXPECT_TRUE(reason.ends_with(c.reasonEnd)) << reason;
        }
        ASSERT_EQ(f.store.introductoryOffers().size(), c.offersLeft);
        if (c.offersLeft == 1) {
            // The restored offer keeps the old point and the old one-week, one-period attributes,
            // not the two periods asked for.
            const Json& back = f.store.introductoryOffers().front();
            EXPECT_EQ(back["relationships"]["subscriptionPricePoint"]["data"]["id"], old);
            EXPECT_EQ(back["attributes"]["duration"], "ONE_WEEK");
            EXPECT_EQ(back["attributes"]["numberOfPeriods"], 1);
        }
    }
}

// An offer for one territory touches that territory alone: another's free trial, which has no
// price point to carry into a paid offer, is neither deleted nor restored, and not reported.
TEST(AppleIntroductoryOffers, APaidOfferForOneTerritoryLeavesAnothersFreeTrialAlone)
{
    OffersFixture f;
    f.store.addPlanAvailability("UPFRONT", {"USA", "DEU"});
    f.store.addIntroductoryOffer("deu-trial", "DEU", "", 0.0, offerAttributes("UPFRONT", {}, {}, "TWO_WEEKS"));
    f.store.addPricePoints("USA", {2.99});
    AppleIntroductoryOfferConfiguration paid = freeWeek("UPFRONT");
    // A paid offer at 2.99, a price USA lists; DEU is not asked for.
    paid.offerMode = "PAY_UP_FRONT";

    EXPECT_EQ(f.update(paid, {{"USA", 2.99}}).updatedCount, 1);

    // No write targets DEU's trial, either by its offer id or by its territory.
    for (const FakeSubscriptionPrices::Write& write : f.store.writes()) {
        EXPECT_NE(write.target, "deu-trial");
        EXPECT_NE(write.target, "DEU");
    }
    ASSERT_EQ(f.store.introductoryOffers().size(), 2U);
    EXPECT_EQ(f.store.introductoryOffers()[0]["id"], "deu-trial");
    // Progress counts only USA, as one of one.
    EXPECT_EQ(f.progress.back(), std::make_tuple(1, 1, std::optional<std::string>("USA")));
}

TEST(AppleIntroductoryOffers, OnlyAutoRenewableSubscriptionsHaveOffers)
{
    OffersFixture f;
    // Same connection, but an in-app purchase rather than an auto-renewable subscription.
    const PricingEntity purchase = test::appleProduct(EntityType::inAppPurchase, "6460000001", kConnectionId);

    EXPECT_TRUE(waitFor(f.h.client.fetchIntroductoryOffers(purchase)).empty());
    try {
        (void)waitFor(f.h.writingClient.updateIntroductoryOffers(freeWeek("UPFRONT"), purchase, nullptr, {}));
        ADD_FAILURE() << "expected the unsupported-operation error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Introductory offers are only supported for Apple auto-renewable subscriptions.");
    }
    // Both the fetch and the failed update end without a single request to the server.
    EXPECT_TRUE(f.h.server.requests().empty());
}

}  // namespace
}  // namespace ferrolin
