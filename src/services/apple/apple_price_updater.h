#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "models/pricing_models_fwd.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_in_app_purchase_price_writer.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_subscription_price_writer.h"
#include "services/quentra_event.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppStoreConnectClient;
class AssetBundle;
class Clock;
class LocalAssetRepository;
class QuentraService;
class Sleeper;

// The single entry through which new prices reach App Store Connect: reports usage events
// without waiting for them, signs one token for the entity's connection and hands the rows, as
// the caller gave them, to the writer of the entity's kind. It never filters them: what is sent
// was decided once, by the caller. App prices are not written.
class ApplePriceUpdater {
public:
    using ProgressCallback = AppleSubscriptionPriceWriter::ProgressCallback;

    // A skipped app-price write still takes this long before it returns.
    static constexpr std::chrono::milliseconds kAppPriceSkipDelay{200};

    // The dependencies are not owned and must outlive the updater; the client's credentials,
    // token and transport serve every write. `assets` holds the built-in subscription price
    // points, read on the first subscription write after the user's own export in `ladders`.
    ApplePriceUpdater(AppStoreConnectClient& client, const AssetBundle& assets, LocalAssetRepository& ladders,
                      QuentraService& quentraService, Sleeper& sleeper, const Clock& clock);

    // Events: only priceUpdateSkipped (no row, count 0; an app price, count of rows), else
    // priceUpdateStarted followed by priceUpdateSucceeded or priceUpdateFailed, all with the row
    // count. Gives the writer's outcome of every row (none when skipped). Failures of the credentials, the token or the writer are rethrown unchanged.
    // `onProgress` and `preserveCurrentPrice` reach only the subscription writer.
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate);

    // The built-in subscription price-point table of the writers.
    [[nodiscard]] AppleStaticPricePoints& staticPricePoints() { return staticPricePoints_; }

private:
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    write(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
          std::vector<TerritoryPricing> rows, DateTime startDate);
    void sendEvent(QuentraEvent event, const PricingEntity& entity, std::size_t territoryCount);

    AppStoreConnectClient& client_;
    QuentraService& quentraService_;
    Sleeper& sleeper_;
    AppleStaticPricePoints staticPricePoints_;
    AppleSubscriptionPriceWriter subscriptionWriter_;
    AppleInAppPurchasePriceWriter inAppPurchaseWriter_;
    Liveness liveness_{"ApplePriceUpdater"};  // last, so that it dies first
};

}  // namespace ferrolin
