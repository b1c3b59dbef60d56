#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// The product resources of App Store Connect on the fake server: in-app purchases, subscription
// groups and subscriptions, subscription prices and price points, plan availabilities, and the
// resources their answers include (territories, price points); filter[territory] (a comma list)
// narrows a subscription's prices and price points. The collections Apple does not
// offer (/v1/subscriptionPrices, /v1/subscriptionPricePoints) answer 403 as Apple's do. The
// constructor installs GET
// routes for the real paths on the server:
//   /v1/apps/{appId}/inAppPurchasesV2, /v2/inAppPurchases/{id} (include=pricePoints),
//   /v1/apps/{appId}/subscriptionGroups, /v1/subscriptionGroups/{groupId}/subscriptions,
//   /v1/subscriptions/{id}, /v1/subscriptions/{id}/prices, /v1/subscriptions/{id}/pricePoints,
//   /v1/subscriptions/{id}/planAvailabilities and
//   /v1/subscriptionPlanAvailabilities/{id}/availableTerritories.
// Collections page like the server's own ("limit", "cursor"). An answer includes the registered
// resources that its items reference through the relationships named in "include". Unknown
// single resources, and sub-resources of unknown subscriptions, answer 404.
class FakeAscProducts {
public:
    // The server is not owned and must outlive this object.
    explicit FakeAscProducts(FakeAppStoreConnect& server);

    void addInAppPurchase(const std::string& appId, Json purchase);
    void addSubscriptionGroup(const std::string& appId, Json group);
    // Also makes the subscription known to /v1/subscriptions/{id} and its sub-resources.
    void addSubscription(const std::string& groupId, Json subscription);
    void addSubscriptionPrice(const std::string& subscriptionId, Json price);
    // The subscription's prices as listed now; empty for an unknown subscription.
    [[nodiscard]] const std::vector<Json>& subscriptionPrices(const std::string& subscriptionId) const;
    // Takes a price off its subscription's list; false when no list holds it.
    bool removeSubscriptionPrice(const std::string& priceId);
    void addSubscriptionPricePoint(const std::string& subscriptionId, Json point);
    // An availability whose relationship lists no territories answers its territories from
    // `availableTerritories` (ids) on the availableTerritories path.
    void addPlanAvailability(const std::string& subscriptionId, Json availability,
                             std::vector<std::string> availableTerritories = {});
    // Whether the subscription's availability of the plan type lists the territory, in its
    // relationship or on its availableTerritories path.
    [[nodiscard]] bool planAvailableIn(const std::string& subscriptionId, const std::string& planType,
                                       const std::string& territory) const;
    // A resource that answers include when one of their items refers to it.
    void addIncludable(Json resource);
    // An app's price schedule: /v1/apps/{appId}/relationships/appPriceSchedule answers its id (an
    // app without one 404) and /v1/appPriceSchedules/{id}/manualPrices its manual prices, with
    // their price points included when asked for and the sparse fields honoured.
    void addAppPriceSchedule(const std::string& appId, const std::string& scheduleId);
    // A manual price of the schedule at a price point of its own priced `customerPrice` (as
    // App Store Connect writes it, a text); dates "YYYY-MM-DD" or absent.
    void addAppManualPrice(const std::string& scheduleId, const std::string& territoryId,
                           const std::string& customerPrice, const std::optional<std::string>& startDate,
                           const std::optional<std::string>& endDate);

    // Resource builders.
    [[nodiscard]] static Json territory(const std::string& id, const std::optional<std::string>& currency);
    [[nodiscard]] static Json subscription(const std::string& id, const std::string& productId);
    [[nodiscard]] static Json inAppPurchase(const std::string& id, const std::string& productId,
                                            const std::vector<std::string>& pricePointIds = {});
    // A subscription price of a territory at a price point; start and plan type are left out
    // when absent.
    [[nodiscard]] static Json subscriptionPrice(const std::string& id, const std::string& territoryId,
                                                const std::string& pricePointId,
                                                const std::optional<std::string>& startDate,
                                                const std::optional<std::string>& planType);
    [[nodiscard]] static Json subscriptionPricePoint(const std::string& id, const std::string& territoryId,
                                                     const Json& customerPrice);
    [[nodiscard]] static Json planAvailability(const std::string& id, const std::string& planType,
                                               const std::vector<std::string>& territoryIds);

private:
    [[nodiscard]] HttpResponse page(const FakeAscRequest& request, const std::vector<Json>& items) const;
    [[nodiscard]] HttpResponse single(const FakeAscRequest& request, const Json& resource) const;
    [[nodiscard]] std::vector<Json> includedFor(const FakeAscRequest& request, const std::vector<Json>& items) const;
    [[nodiscard]] const std::vector<Json>& listed(const std::map<std::string, std::vector<Json>>& lists,
                                                  const std::string& key) const;
    [[nodiscard]] HttpResponse subscriptionList(const FakeAscRequest& request,
                                                const std::map<std::string, std::vector<Json>>& lists) const;
    void installRoutes();

    FakeAppStoreConnect& server_;
    std::map<std::string, std::vector<Json>> inAppPurchasesByApp_;
    std::map<std::string, std::vector<Json>> groupsByApp_;
    std::map<std::string, std::vector<Json>> subscriptionsByGroup_;
    std::map<std::string, Json> subscriptions_;
    std::map<std::string, std::vector<Json>> pricesBySubscription_;
    std::map<std::string, std::vector<Json>> pricePointsBySubscription_;
    std::map<std::string, std::vector<Json>> availabilitiesBySubscription_;
    std::map<std::string, std::vector<std::string>> territoriesByAvailability_;
    std::map<std::string, Json> includables_;
    std::map<std::string, std::string> appPriceSchedules_;  // app id to schedule id
    std::map<std::string, std::vector<Json>> manualAppPricesBySchedule_;
};

}  // namespace ferrolin
