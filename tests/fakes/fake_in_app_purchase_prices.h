#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// One in-app purchase's prices on the fake App Store Connect server: the purchase
// (GET /v2/inAppPurchases/{id}), its price points, its price schedule (found through the v2
// relationship, with its base territory and its automatic and manual prices, the price points
// and territories included) and POST /v1/inAppPurchasePriceSchedules (201).
class FakeInAppPurchasePrices {
public:
    // One automatic or manual price of the schedule; dates as App Store Connect writes them.
    struct SchedulePrice {
        std::string territory;  // the territory id, normally alpha-3
        double customerPrice = 0.0;
        std::optional<std::string> startDate = std::nullopt;
        std::optional<std::string> endDate = std::nullopt;
        std::optional<std::string> currency = std::nullopt;  // of the included territory
    };

    // Registers the routes on the server, which must outlive this object. The schedule's base
    // territory is "USA" until changed.
    FakeInAppPurchasePrices(FakeAppStoreConnect& server, std::string purchaseId,
                            std::string inAppPurchaseType = "CONSUMABLE");

    void setBaseTerritory(std::string territory) { baseTerritory_ = std::move(territory); }
    // Without a schedule both schedule look-ups answer 404.
    void removeSchedule() { hasSchedule_ = false; }

    // A price point of the territory (alpha-3) with the given tier, its id in the store's form.
    void addPricePoint(const std::string& territory, const std::string& tier, double customerPrice);
    // An entry of "automaticPrices" or "manualPrices".
    void addSchedulePrice(const std::string& relationship, const SchedulePrice& price);

    [[nodiscard]] std::string scheduleId() const { return "schedule-" + purchaseId_; }
    [[nodiscard]] std::string pricePointId(const std::string& territory, const std::string& tier) const;
    // The bodies of every POST /v1/inAppPurchasePriceSchedules, answered or not.
    [[nodiscard]] std::vector<Json> postedBodies() const;

private:
    [[nodiscard]] HttpResponse schedule(const FakeAscRequest& request) const;

    FakeAppStoreConnect& server_;
    std::string purchaseId_;
    std::string inAppPurchaseType_;
    std::string baseTerritory_ = "USA";
    bool hasSchedule_ = true;
    std::vector<Json> pricePoints_;
    std::map<std::string, std::vector<Json>> scheduleItems_;
    std::map<std::string, std::vector<Json>> scheduleIncluded_;
};

}  // namespace ferrolin
