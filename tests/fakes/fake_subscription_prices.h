#pragma once

#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// One auto-renewable subscription's prices on the fake App Store Connect server: the
// subscription resource (GET /v1/subscriptions/{id}), its price list with the price points and
// territories included, its plan availabilities, and the writes DELETE /v1/subscriptionPrices/{id}
// (204 for a listed price, which it removes; 404 otherwise) and POST /v1/subscriptionPrices (201),
// and its introductory offers.
// Every write is recorded with the number of requests in flight when it was answered, so tests
// can see how many ran at once.
class FakeSubscriptionPrices {
public:
    struct Write {
        std::string method;
        std::string target;  // DELETE: the price id; POST: the territory of the body
        Json body;           // POST only
        int inFlight = 0;
    };

    // Registers the routes on the server, which must outlive this object.
    FakeSubscriptionPrices(FakeAppStoreConnect& server, std::string subscriptionId);

    // A subscription price of the territory (an alpha-3 id, as App Store Connect names
    // territories) starting on `startDate` ("YYYY-MM-DD").
    void addPrice(const std::string& id, const std::string& territory, const std::string& planType,
                  double customerPrice, const std::string& startDate);
    // An introductory offer of the territory at its own price point (listed by
    // GET /v1/subscriptions/{id}/introductoryOffers with price points and territories included;
    // DELETE and POST /v1/subscriptionIntroductoryOffers change the list). `attributes` as App
    // Store Connect sends them ("offerMode", "duration", "numberOfPeriods", …).
    void addIntroductoryOffer(const std::string& id, const std::string& territory, const std::string& pricePointId,
                              double customerPrice, Json attributes);
    [[nodiscard]] const std::vector<Json>& introductoryOffers() const { return offers_; }

    // A plan availability record listing its territories in its relationship.
    void addPlanAvailability(const std::string& planType, const std::vector<std::string>& territories);

    [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
    [[nodiscard]] std::vector<Json> postedBodies() const;
    [[nodiscard]] const std::string& subscriptionId() const { return subscriptionId_; }

private:
    [[nodiscard]] HttpResponse deletePrice(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse createPrice(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse deleteOffer(const FakeAscRequest& request);
    [[nodiscard]] HttpResponse createOffer(const FakeAscRequest& request);

    FakeAppStoreConnect& server_;
    std::string subscriptionId_;
    std::vector<Json> prices_;
    std::vector<Json> included_;
    std::vector<Json> planAvailabilities_;
    std::vector<Json> offers_;
    std::vector<Json> offerIncluded_;
    std::vector<Write> writes_;
};

}  // namespace ferrolin
