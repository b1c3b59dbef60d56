#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json_fwd.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_iap_price_schedules.h"
#include "services/apple/apple_resource_resolver.h"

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
    // The "s" of the first readable price point id, to build ids of points the store did not list.
    std::optional<std::string> idSubject{};

    // The entries under the key; empty when there are none.
    [[nodiscard]] const std::vector<IapPricePointEntry>& entriesFor(const std::string& key) const;
};

// The base territory of an in-app purchase's price schedule as the store names it.
struct IapPriceScheduleInfo {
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

// Writes new prices of an in-app purchase or a non-renewing subscription as manual prices of its
// price schedule. Each territory's price point comes from the purchase's price point catalogue
// (by tier, else the closest price within 0.01, else an id built from the tier); the prices are
// posted cumulatively in steps of 50, the base territory's last, so that the last request holds
// every price. Log lines go to "AppleClient".
class AppleInAppPurchasePriceWriter {
public:
    static constexpr std::size_t kEntriesPerRequest = 50;
    static constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";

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
    // that throws ApplePriceUpdateException with the outcome of every row: the purchase, its id
    // or its schedule not found (nothing attempted), no territory with a price point, a
    // territory left out, or a failed request (territories of the last accepted request count as
    // written, since every request holds all earlier entries).
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    applyManualPriceChanges(PricingEntity entity, std::string token, std::string label, bool checkNonRenewingType,
                            std::vector<TerritoryPricing> rows, DateTime startDate);

    // Every page of the purchase's price points; the empty catalogue when the read fails.
    [[nodiscard]] QCoro::Task<IapPricePointCatalog> fetchPricePoints(std::string purchaseId, std::string token,
                                                                     std::string label);
    // None when the purchase has no price schedule; a base territory left absent when the
    // schedule cannot be read.
    [[nodiscard]] QCoro::Task<std::optional<IapPriceScheduleInfo>> fetchPriceScheduleInfo(std::string purchaseId,
                                                                                          std::string token);

    // The body of one schedule request: every draft as a manual price with a temporary local id
    // "${tmp-<stamp>-<firstIndex + k>-<territory>}", each with its start date except the base
    // territory's when the start lies in the base territory's future.
    [[nodiscard]] static Json buildScheduleBody(const std::string& purchaseId, const std::string& baseTerritoryId,
                                                const std::vector<IapManualPriceDraft>& drafts,
                                                const std::string& stamp, std::size_t firstIndex,
                                                const std::string& baseIso2, bool startIsFuture);

private:
    struct PricedRows;

    [[nodiscard]] static PricedRows priceRows(const std::vector<TerritoryPricing>& rows,
                                              const IapPricePointCatalog& catalog, const std::string& label,
                                              const std::string& entityId, const std::string& startDay);
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>> postDrafts(std::string label, std::string purchaseId,
                                                                             std::string token, std::string bodyBase,
                                                                             std::string baseIso2, bool startIsFuture,
                                                                             PricedRows priced);

    AppleTransport& transport_;
    const Clock& clock_;
    AppleResourceResolver resolver_;
    AppleIapPriceSchedules schedules_;
};

}  // namespace ferrolin
