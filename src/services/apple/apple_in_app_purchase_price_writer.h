#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json_fwd.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_iap_price_schedules.h"
#include "services/apple/apple_resource_resolver.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;
class Clock;

// One price point of an in-app purchase in one territory.
struct IapPricePointEntry {
    std::string id{};
    double customerPrice = 0.0;  // NaN when the store gave no readable price
    std::string tier{};          // the "p" of the id

    bool operator==(const IapPricePointEntry&) const = default;
};

// The price points of one in-app purchase by territory. A territory is reachable under its
// upper-case alpha-3 code and, when it has one, its alpha-2 code; both keys share one list.
struct IapPricePointCatalog {
    std::map<std::string, std::shared_ptr<std::vector<IapPricePointEntry>>> byTerritory{};
    // Territories whose points could not be read, with what went wrong (a rate limit, a
    // time-out): their rows fail with that cause, so a retry is offered where one may succeed.
    std::map<std::string, FailureCause> readFailures{};

    // The entries under the key; empty when there are none.
    [[nodiscard]] const std::vector<IapPricePointEntry>& entriesFor(const std::string& key) const;
};

// The base territory of an in-app purchase's price schedule as the store names it.
struct IapPriceScheduleInfo {
    std::string scheduleId{};
    std::optional<std::string> baseTerritoryId{};

    bool operator==(const IapPriceScheduleInfo&) const = default;
};

// One manual price to schedule.
struct IapManualPriceDraft {
    std::string territory{};  // alpha-2, or alpha-3 without an alpha-2 code
    std::string pricePointId{};
    std::string startDate{};   // "YYYY-MM-DD"
    std::size_t rowIndex = 0;  // the row the price was made for

    bool operator==(const IapManualPriceDraft&) const = default;
};

// One manual price of a schedule: its territory (upper-case alpha-3), price point and interval;
// an absent start means "from now", an absent end "until further notice".
struct IapScheduledPrice {
    std::string territory{};
    std::string pricePointId{};
    std::optional<std::string> startDate{};  // "YYYY-MM-DD"
    std::optional<std::string> endDate{};    // "YYYY-MM-DD"

    bool operator==(const IapScheduledPrice&) const = default;
};

// Writes new prices of an in-app purchase or a non-renewing subscription as manual prices of its
// price schedule. Each territory's price point comes from that territory's price points (by tier,
// else the closest price within 0.01). App Store Connect replaces the whole schedule with every
// POST, so one POST carries the whole resulting schedule: every manual price the schedule holds
// and this write does not change, and the new prices. A new price from a later day ends the
// territory's current price on that day, so nothing changes before it, and replaces the
// territory's manual prices scheduled from that day on. Log lines go to
// kAppleLogComponent.
class AppleInAppPurchasePriceWriter {
public:
    static constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";
    // The most price points one page of a purchase's price points may hold.
    static constexpr int kPricePointPageLimit = 8000;
    // The code of the rows of a write stopped because the schedule changed since the review.
    static constexpr std::string_view kScheduleChangedCode = "schedule_changed";

    // The dependencies are not owned and must outlive the writer.
    AppleInAppPurchasePriceWriter(AppleTransport& transport, const Clock& clock);

    // The label "In-app purchase", no type check.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    applyInAppPurchasePriceChanges(PricingEntity entity, std::string token, std::vector<TerritoryPricing> rows,
                                   DateTime startDate);
    // The label "Non-renewing"; a resolved purchase of another type is logged and still written.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    applyNonRenewingPriceChanges(PricingEntity entity, std::string token, std::vector<TerritoryPricing> rows,
                                 DateTime startDate);

    // Writes the rows and gives one outcome per row, in row order, all written. Anything short of
    // that throws ApplePriceUpdateException with the outcome of every row: the purchase, its id,
    // its schedule, its base territory or its manual prices not found or not read whole (nothing
    // attempted; where a read failed, every row carries its cause, such as a rate limit that
    // outlasted the transport's retries, so that the write is offered again where a retry may
    // succeed), a schedule whose followers of the base price are no longer those the rows were
    // reviewed against (nothing attempted, code kScheduleChangedCode), no territory with a price
    // point, a territory left out, or a refused POST (every territory of it failed).
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    applyManualPriceChanges(PricingEntity entity, std::string token, std::string label, bool checkNonRenewingType,
                            std::vector<TerritoryPricing> rows, DateTime startDate);

    // The price points of each territory (alpha-3), one filtered read per territory with the
    // largest page the store allows. A territory whose read fails has none (logged); one whose
    // points the store would not give whole (IncompleteReadError other than a failed page)
    // throws Exception naming how far the read got, since a partial ladder would pick wrong points.
    [[nodiscard]] QCoro::Task<IapPricePointCatalog> fetchPricePoints(std::string purchaseId, std::string token,
                                                                     std::string label,
                                                                     std::vector<std::string> territories);
    // None when the purchase has no price schedule; a base territory left absent when the
    // schedule cannot be read.
    [[nodiscard]] QCoro::Task<std::optional<IapPriceScheduleInfo>> fetchPriceScheduleInfo(std::string purchaseId,
                                                                                          std::string token);
    // Every manual price of the schedule. Failures, and a list cut by the page cap, throw.
    [[nodiscard]] QCoro::Task<std::vector<IapScheduledPrice>> fetchManualPrices(std::string scheduleId,
                                                                                std::string token);

    // The schedule after the write: the existing manual prices that have not ended by `today`
    // (US Pacific "YYYY-MM-DD"), those already started counting from now, and in each territory
    // with a new price that price from its start (from now when the start is not after today)
    // until further notice: the territory's earlier prices end on that start and its prices from
    // that day or later go (scheduledPricesReplaced names them). Ordered by territory, then start.
    [[nodiscard]] static std::vector<IapScheduledPrice> mergeSchedule(const std::vector<IapScheduledPrice>& existing,
                                                                      const std::vector<IapScheduledPrice>& changes,
                                                                      const std::string& today);

    // The existing manual prices starting after `today` that the changes replace: those of a
    // changed territory from the change's start day on.
    [[nodiscard]] static std::vector<IapScheduledPrice>
    scheduledPricesReplaced(const std::vector<IapScheduledPrice>& existing,
                            const std::vector<IapScheduledPrice>& changes, const std::string& today);

    // The POST body of a schedule: every price as an inline manual price with the local id
    // "${tmp-<stamp>-<index>-<territory>}".
    [[nodiscard]] static Json buildScheduleBody(const std::string& purchaseId, const std::string& baseTerritoryId,
                                                const std::vector<IapScheduledPrice>& prices, const std::string& stamp);

private:
    struct PricedRows;

    [[nodiscard]] static PricedRows priceRows(const std::vector<TerritoryPricing>& rows,
                                              const IapPricePointCatalog& catalog, const std::string& label,
                                              const std::string& entityId, const std::string& startDay);
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    postSchedule(std::string label, std::string purchaseId, std::string scheduleId, std::string token,
                 std::string baseTerritory, std::vector<IapScheduledPrice> existing, PricedRows priced);
    // The base territory the schedule names; none when it names none or is not found. Failures
    // propagate.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> fetchBaseTerritory(std::string scheduleId, std::string token);
    // A write of a new base price (`base`, upper case) reads the schedule as it stands and throws
    // ApplePriceUpdateException, nothing attempted, unless its followers are those the rows were
    // reviewed against (followersAsReviewed); a write that leaves the base alone, or holds no
    // territory at its price, reads nothing.
    [[nodiscard]] QCoro::Task<> checkFollowersAsReviewed(std::string label, std::string purchaseId, std::string token,
                                                         std::string base, std::vector<TerritoryPricing> rows);
    // Reads the schedule back after a POST and fails every written row whose new price the store
    // does not list as sent (or whose read fails).
    [[nodiscard]] QCoro::Task<> readBackSchedule(std::string scheduleId, std::string token,
                                                 std::vector<IapScheduledPrice> schedule, PricedRows* priced);

    AppleTransport& transport_;
    const Clock& clock_;
    AppleResourceResolver resolver_;
    AppleIapPriceSchedules schedules_;
    Liveness liveness_{"AppleInAppPurchasePriceWriter"};  // last, so that it dies first
};

}  // namespace ferrolin
