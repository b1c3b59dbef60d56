#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

namespace ferrolin {

// One in-app purchase's prices on the fake App Store Connect server: the purchase
// (GET /v2/inAppPurchases/{id}), its price points (filter[territory] takes a comma list), its
// price schedule (found through the v2 relationship, with its base territory and its automatic
// and manual prices, the price points and territories included when asked for) and
// POST /v1/inAppPurchasePriceSchedules. Several purchases can share one server, each answering
// the requests about its own ids.
//
// The POST holds to App Store Connect's rules: the price points must be this purchase's, the
// base territory needs a manual price whose intervals cover the whole timeline from today (US
// Pacific, by the server's clock) without gaps, no interval starts in the past, no two of a
// territory overlap; a date that is not a calendar date ("YYYY-MM-DD", the schema's `date`) is
// refused by the API description. The lists answer dates in that one form. An accepted POST replaces the whole schedule: manual prices not in the body
// are gone, and every other territory gets automatic prices at the points the base territory's
// prices equalize to (setEqualization; by default the same tier) wherever its own manual prices
// leave the timeline open: a territory whose manual price starts on a later day sells at the
// automatic price until then, as App Store Connect has it. Refusals
// answer 409 with Apple's codes and texts.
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
    // One stored price: its territory, price point and interval.
    struct StoredPrice {
        std::string territory;
        std::string pricePointId;
        std::optional<std::string> startDate;
        std::optional<std::string> endDate;

        bool operator==(const StoredPrice&) const = default;
    };

    // Registers the routes on the server, which must outlive this object. The schedule's base
    // territory is "USA" until changed.
    FakeInAppPurchasePrices(FakeAppStoreConnect& server, std::string purchaseId,
                            std::string inAppPurchaseType = "CONSUMABLE");

    void setBaseTerritory(std::string territory) { baseTerritory_ = std::move(territory); }
    // How the schedule's lists spell a date a price does not have: Apple's examples answer null,
    // and whether it may leave the member out instead is not known, so a client must read both.
    enum class MissingDate { null, omitted };
    void setMissingDate(MissingDate spelling) { missingDate_ = spelling; }
    // Without a schedule both schedule look-ups answer 404.
    void removeSchedule() { hasSchedule_ = false; }

    // A price point of the territory (alpha-3) with the given tier; its id is opaque, made from
    // the purchase, territory and tier, so the same three always name the same point.
    void addPricePoint(const std::string& territory, const std::string& tier, double customerPrice);
    // An entry of "automaticPrices" or "manualPrices" at a price point of its own.
    void addSchedulePrice(const std::string& relationship, const SchedulePrice& price);
    // A manual or automatic price at a listed price point.
    void addManualPrice(StoredPrice price);
    void addAutomaticPrice(StoredPrice price);
    // Ids in the form App Store Connect answers today ({"s": purchase, "t": territory, "p": tier},
    // base64 without padding) instead of the opaque test form. The store simulator uses it, so
    // that what reads the tier out of an id (the ladder export) works against it.
    void useStoreFormIds() { storeFormIds_ = true; }
    // Every point of a territory's ladder as (tier, price), listed by the price point reads of
    // that territory besides the points added one by one, as Apple lists every tier.
    using Ladder = std::function<std::vector<std::pair<std::string, double>>(const std::string& territory)>;
    void setLadder(Ladder ladder) { ladder_ = std::move(ladder); }
    // The tier of a territory's point that a point of the base territory equalizes to, which
    // the automatic prices take (none: the territory gets no automatic price). Without one, the
    // point of the base point's own tier. With a ladder, an equalized point need not have been
    // listed first: Apple has every point of every tier.
    using Equalization = std::function<std::optional<std::string>(
        const std::string& baseTerritory, const std::string& baseTier, const std::string& territory)>;
    void setEqualization(Equalization equalization) { equalization_ = std::move(equalization); }
    // The currency answered with the territory.
    void setCurrency(const std::string& territory, std::string currency)
    {
        currencies_[territory] = std::move(currency);
    }

    [[nodiscard]] std::string scheduleId() const { return "schedule-" + purchaseId_; }
    [[nodiscard]] std::string pricePointId(const std::string& territory, const std::string& tier) const;
    // The bodies of every POST /v1/inAppPurchasePriceSchedules, answered or not.
    [[nodiscard]] std::vector<Json> postedBodies() const;
    // The schedule as stored now, manual prices in the order written.
    [[nodiscard]] const std::vector<StoredPrice>& manualPrices() const { return manual_; }
    [[nodiscard]] const std::vector<StoredPrice>& automaticPrices() const { return automatic_; }

private:
    struct Point {
        std::string territory;
        std::string tier;
        double customerPrice = 0.0;
    };

    [[nodiscard]] HttpResponse schedule(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse scheduleList(const FakeAscRequest& request) const;
    [[nodiscard]] HttpResponse pricePoints(const FakeAscRequest& request);
    void addLadderPoints(const std::string& territory);
    [[nodiscard]] HttpResponse createSchedule(const FakeAscRequest& request);
    [[nodiscard]] std::optional<HttpResponse> timelineRefusal(const std::vector<StoredPrice>& prices,
                                                              const std::string& base) const;
    void deriveAutomaticPrices();
    [[nodiscard]] Json pointResource(const std::string& id) const;
    [[nodiscard]] Json territoryResource(const std::string& territory) const;

    FakeAppStoreConnect& server_;
    std::string purchaseId_;
    std::string inAppPurchaseType_;
    std::string baseTerritory_ = "USA";
    bool hasSchedule_ = true;
    bool storeFormIds_ = false;
    MissingDate missingDate_ = MissingDate::null;
    Ladder ladder_;
    Equalization equalization_;
    std::map<std::string, Point> points_;                           // by id, listed or not
    std::map<std::string, Json> resources_;                         // the listed points as answered
    std::map<std::string, std::vector<std::string>> listedPoints_;  // territory to ids in tier order
    std::vector<std::string> territoryOrder_;                       // of the listed points
    std::map<std::string, std::string> currencies_;                 // territory to currency
    std::vector<StoredPrice> manual_;
    std::vector<StoredPrice> automatic_;
};

}  // namespace ferrolin
