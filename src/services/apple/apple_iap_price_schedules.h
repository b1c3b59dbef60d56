#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json_fwd.h"
#include "logic/price_candidate.h"
#include "logic/territory_price_ladder.h"
#include "models/store_price.h"
#include "services/apple/apple_read_failures.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;

// Reads the price schedule of an in-app purchase (non-renewing subscriptions are in-app
// purchases to App Store Connect): its id, its automatic and manual prices, and the price in
// effect per territory. Read failures are logged under "AppleClient" and read as "nothing".
class AppleIapPriceSchedules {
public:
    // The dependencies are not owned and must outlive the reader.
    AppleIapPriceSchedules(AppleTransport& transport, const Clock& clock);

    // One price per territory (ascending code) chosen from the schedule's automatic and manual
    // prices, each with its origin (the base territory's where the base could be read); empty
    // when there is no schedule or it has no usable entry. The label ("In-app
    // purchase", "Non-renewing subscription") prefixes the log lines; the ladders only fill in
    // a currency the store did not send (none: no ladders). A failed request is logged and read
    // as "nothing", unless failures are propagated.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>>
    fetchScheduleStorePrices(std::string purchaseId, std::string token, std::string label,
                             std::shared_ptr<const TerritoryLadderMap> ladders,
                             AppleReadFailures failures = AppleReadFailures::logged);

    // The schedule id by the purchase's v2 relationship (App Store Connect offers no collection of
    // schedules to filter); none when it does not answer (logged), unless failures are propagated.
    [[nodiscard]] QCoro::Task<std::optional<std::string>>
    fetchScheduleId(std::string purchaseId, std::string token, AppleReadFailures failures = AppleReadFailures::logged);

    // The base territory the schedule names, as the store names it (normally alpha-3); none when
    // it names none or the schedule is not found. Failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> fetchBaseTerritory(std::string scheduleId, std::string token);

    // All pages of the schedule's "automaticPrices" or "manualPrices" with their included price
    // points and territories. Some accounts reject the richer queries with HTTP 400, so two
    // leaner ones follow; none when all three are rejected. Other failures propagate.
    [[nodiscard]] QCoro::Task<std::optional<AppleCollectionResult>>
    fetchSchedulePricesList(std::string token, std::string relationship, std::string scheduleId);

    // The candidate of one schedule entry at `now`, or none without a usable price or territory.
    [[nodiscard]] static std::optional<PriceCandidate> candidateFromScheduleEntry(const Json& entry,
                                                                                  const IncludedIndex& includedIndex,
                                                                                  const TerritoryLadderMap& ladders,
                                                                                  const DateTime& now);

    // The candidate held after walking the list, replacing the held one only by a later one that
    // is preferred over it; none for an empty list.
    [[nodiscard]] static std::optional<StorePrice>
    selectPreferredStorePrice(const std::vector<PriceCandidate>& candidates);

    // A current price beats one that is not; with equal flags the strictly later start wins, an
    // absent start counting as the epoch.
    [[nodiscard]] static bool isCandidatePreferred(const PriceCandidate& a, const PriceCandidate& b);

private:
    using CandidateGroups = std::map<std::string, std::vector<PriceCandidate>>;

    [[nodiscard]] QCoro::Task<std::optional<AppleCollectionResult>>
    fetchListLogged(std::string purchaseId, std::string token, std::string label, std::string relationship,
                    std::string scheduleId, AppleReadFailures failures);

    AppleTransport& transport_;
    const Clock& clock_;
    Liveness liveness_{"AppleIapPriceSchedules"};  // last, so that it dies first
};

}  // namespace ferrolin
