#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "models/apple_introductory_offer.h"
#include "models/apple_subscription_plan_availability.h"
#include "models/pricing_models_fwd.h"
#include "models/store_price.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_fetch_result.h"
#include "services/apple/apple_upcoming_price_change.h"

namespace ferrolin {

struct AppStoreTerritory;
struct ExportedAppleLadders;

// The App Store Connect client as the catalogue, the price reads and the price writers see it.
// Every operation reads its connection's credentials afresh and signs its own token.
class AppleClient {
public:
    // Territories written so far, their total and the territory being written (none at the end).
    using ProgressCallback = std::function<void(int completed, int total, std::optional<std::string> currentTerritory)>;
    // Territories whose price points are read so far, and their total.
    using LadderReadProgress = std::function<void(std::size_t done, std::size_t total)>;

    virtual ~AppleClient() = default;

    // Checks a key before a connection is saved: true when the API accepts it, false when either
    // id is empty or the API refuses the key; other failures propagate.
    [[nodiscard]] virtual QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId,
                                                           std::string privateKey)
        = 0;

    // The apps of the connection (the first 200 by name) with their subscriptions, in-app
    // purchases, non-renewing subscriptions and app price, and each app's display data. A part
    // of one app that cannot be read is left out and logged; the sync fails only when the
    // credentials, the app list or the ladder asset cannot be read. An authorization or
    // agreement failure gets one reconnect from the stored credentials and one more attempt.
    [[nodiscard]] virtual QCoro::Task<AppleFetchResult> fetchEntities(std::string connectionId) = 0;

    // The price in effect in each territory for one Apple product; empty for other platforms, for
    // app prices and whenever the store gives none or cannot be read. Throws only when the
    // connection's credentials cannot be loaded or signed.
    [[nodiscard]] virtual QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) = 0;
    // The same read for a write that leaves out territories already at their new price: a
    // request that fails makes the read fail, so a product that could not be read is never taken
    // for one without prices. Empty for other platforms, app prices and products the store has
    // no prices for.
    [[nodiscard]] virtual QCoro::Task<std::vector<StorePrice>> fetchCurrentPricesOrFail(PricingEntity entity) = 0;

    // The prices scheduled for a later date, one per territory, codes ascending; empty for other
    // platforms, app prices and products the store schedules nothing for. A read that fails
    // throws: it is never taken for "nothing scheduled".
    [[nodiscard]] virtual QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchUpcomingPriceChanges(PricingEntity entity) = 0;

    // Removes the scheduled prices of the territories (alpha-3; all of them when the set holds
    // no usable code). (0, 0) for other platforms and when nothing is scheduled; app prices
    // throw; failed deletions and unreadable subscription prices propagate.
    [[nodiscard]] virtual QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories) = 0;

    // Writes the rows whose price changes, by the entity's kind, and gives each one's outcome.
    [[nodiscard]] virtual QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate)
        = 0;

    // An auto-renewable subscription's introductory offers, one per territory and plan type (the
    // one in effect, else the next, else the latest), by territory, then plan type. Empty for any
    // other product and when the subscription is not found.
    [[nodiscard]] virtual QCoro::Task<std::vector<AppleIntroductoryOffer>> fetchIntroductoryOffers(PricingEntity entity)
        = 0;

    // Gives the requested territories (alpha-3 to the offer's customer price) and every
    // territory with an offer of the configured plan the configured offer; see
    // AppleIntroductoryOffers::updateIntroductoryOffers. Only auto-renewable subscriptions.
    [[nodiscard]] virtual QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity entity,
                             ProgressCallback onProgress, std::map<std::string, double> requestedPrices)
        = 0;

    // The territories each plan type of an auto-renewable subscription is available in.
    [[nodiscard]] virtual QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity) = 0;

    // Both price-point ladders (subscription, in-app purchase) of every territory given, read
    // from the connection's account; only reads. `cancelled` is asked before each read. Throws
    // LadderExportError (LadderExportCancelled when cancelled) unless every territory's ladders
    // are complete, and the credential and request errors.
    [[nodiscard]] virtual QCoro::Task<ExportedAppleLadders>
    readPricePointLadders(std::string connectionId, std::vector<AppStoreTerritory> territories,
                          LadderReadProgress progress, std::function<bool()> cancelled)
        = 0;
};

}  // namespace ferrolin
