#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// One auto-renewable subscription's prices on the fake App Store Connect server: the
// subscription resource (GET /v1/subscriptions/{id}), its price points and its price list (both
// filter[territory] with a comma list, the price points and territories included when asked
// for), its plan availabilities and its introductory offers, and the writes. Several
// subscriptions can share one server, each answering the requests about its own ids.
//
// Price point ids are minted here and mean nothing outside this object: a client must read
// them (GET /v1/subscriptions/{id}/pricePoints) before it can name one.
//
// The writes hold to App Store Connect's rules and refuse with its codes:
// - POST /v1/subscriptionPrices stores one price of a territory and plan type from its start
//   (one without a start takes the place of the one before) and answers 201; it refuses with 409
//   a second price of the territory and plan from the same day, another subscription, a price
//   point that is not this subscription's, a territory other than the point's, a start on or
//   before today (US Pacific, by the server's clock: "must be on or after <tomorrow>") and a
//   MONTHLY price outside the MONTHLY plan's territories (subscriptionPriceTermsRefusal).
// - DELETE /v1/subscriptionPrices/{id} removes a price that starts after today (204) and
//   refuses one already in effect (409 "Only future price changes can be deleted.").
// - POST /v1/subscriptionIntroductoryOffers stores one offer per territory and plan type: it
//   refuses with 409 an offer whose days overlap another of the territory and plan, a start
//   before today, an end not after the start and a price point that is not this
//   subscription's in the territory, and with 422 a number of periods the offer mode does not
//   allow (a free trial or an up-front payment runs one period, pay-as-you-go 1 to 12).
// - DELETE /v1/subscriptionIntroductoryOffers/{id} removes the offer (204).
// Every write is recorded with the number of requests in flight when it was answered, so tests
// can see how many ran at once.
class FakeSubscriptionPrices {
public:
    struct Write {
        std::string method;
        std::string target;  // DELETE: the price or offer id; POST: the territory of the body
        Json body;           // POST only
        int inFlight = 0;
    };

    // Registers the routes on the server, which must outlive this object.
    FakeSubscriptionPrices(FakeAppStoreConnect& server, std::string subscriptionId);

    // Price points of the territory (alpha-3) at each price, those it already has kept.
    void addPricePoints(const std::string& territory, const std::vector<double>& customerPrices);
    // The id of the territory's price point at the price; the point is added when missing.
    [[nodiscard]] std::string pricePointId(const std::string& territory, double customerPrice);
    // The currency answered with the territory (without one: USD for USA, GBP for GBR, JPY for
    // JPN, EUR elsewhere).
    void setCurrency(const std::string& territory, std::string currency) { currencies_[territory] = currency; }

    // A subscription price of the territory (an alpha-3 id, as App Store Connect names
    // territories) starting on `startDate` ("YYYY-MM-DD"; empty: in effect since before any
    // date), at the territory's price point of that price.
    void addPrice(const std::string& id, const std::string& territory, const std::string& planType,
                  double customerPrice, const std::string& startDate);
    // The prices as stored now, in the order they were added.
    [[nodiscard]] const std::vector<Json>& prices() const { return prices_; }
    // An introductory offer of the territory at the price point with this id (made a point of
    // the territory at that price when it is none yet); an empty id names no point, as App Store
    // Connect keeps a free trial. `attributes` as App Store Connect sends
    // them ("offerMode", "duration", "numberOfPeriods", …).
    void addIntroductoryOffer(const std::string& id, const std::string& territory, const std::string& pricePointId,
                              double customerPrice, Json attributes);
    [[nodiscard]] const std::vector<Json>& introductoryOffers() const { return offers_; }

    // A plan availability record listing its territories in its relationship.
    void addPlanAvailability(const std::string& planType, const std::vector<std::string>& territories);

    // Faults. The next `times` POSTs of a price of this subscription in the territory (alpha-3,
    // the price point's) and plan type that pass every other check are recorded and answered
    // `refusal` instead of being stored; by default App Store Connect's 409 ENTITY_ERROR. A
    // failing DELETE of one price is FakeAppStoreConnect::failNext.
    void refuseNextPrices(const std::string& territory, const std::string& planType, int times = 1,
                          std::optional<HttpResponse> refusal = std::nullopt);
    // The next POST of a price in the territory and plan type that passes every check is answered
    // as created, but the price is not kept: no later list shows it.
    void hideNextPrices(const std::string& territory, const std::string& planType);

    [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
    [[nodiscard]] std::vector<Json> postedBodies() const;
    [[nodiscard]] const std::string& subscriptionId() const { return subscriptionId_; }

private:
    struct Point {
        std::string territory;
        double customerPrice = 0.0;
        std::size_t order = 0;  // its place in pointOrder_
    };

    [[nodiscard]] bool ownsBody(const FakeAscRequest& request) const;
    // One page of the resources the request's filter[territory] keeps, sparse fields honoured,
    // with their price points and territories when asked for.
    [[nodiscard]] HttpResponse listPage(const FakeAscRequest& request, const std::vector<Json>& resources) const;
    [[nodiscard]] HttpResponse pricePoints(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse deletePrice(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse createPrice(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse deleteOffer(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse createOffer(const FakeAscRequest& request);
    // The refusal of a body's subscription, price point and territory; none when all hold.
    [[nodiscard]] std::optional<HttpResponse> relationshipRefusal(const Json& relationships, bool pointRequired) const;
    [[nodiscard]] bool inMonthlyPlan(const std::string& territory) const;
    // The resources the items refer to through the relationships the request includes.
    [[nodiscard]] std::vector<Json> includedFor(const FakeAscRequest& request, const std::vector<Json>& items,
                                                const std::string& pointRelationship) const;
    [[nodiscard]] Json pointResource(const std::string& id) const;
    [[nodiscard]] Json territoryResource(const std::string& territory) const;

    FakeAppStoreConnect& server_;
    std::string subscriptionId_;
    std::map<std::string, Point> points_;  // by id
    std::vector<std::string> pointOrder_;  // ids in the order added
    std::map<std::string, std::vector<std::string>> pointsByTerritory_;
    std::map<std::string, std::string> currencies_;
    std::vector<Json> prices_;
    std::vector<Json> planAvailabilities_;
    std::vector<Json> offers_;
    std::vector<Write> writes_;
    struct PlannedRefusal {
        std::string territory;
        std::string planType;
        HttpResponse answer;
    };
    std::vector<PlannedRefusal> plannedRefusals_;                    // in the order they answer
    std::vector<std::pair<std::string, std::string>> plannedHides_;  // territory and plan type
    int created_ = 0;
};

}  // namespace ferrolin
