#include "services/apple/apple_price_updater.h"

#include <exception>
#include <utility>

#include "logic/changed_price_rows.h"
#include "models/pricing_models.h"
#include "services/apple/apple_client.h"
#include "services/quentra_service.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

ApplePriceUpdater::ApplePriceUpdater(AppleClient& client, const AssetBundle& assets, QuentraService& quentraService,
                                     Sleeper& sleeper, const Clock& clock)
    : client_(client)
    , quentraService_(quentraService)
    , sleeper_(sleeper)
    , staticPricePoints_(assets)
    , subscriptionWriter_(client.transport(), clock, staticPricePoints_)
    , inAppPurchaseWriter_(client.transport(), clock)
{ }

QCoro::Task<std::vector<TerritoryWriteOutcome>>
ApplePriceUpdater::updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                                std::vector<TerritoryPricing> rows, DateTime startDate)
{
    std::vector<TerritoryPricing> changed = filterChangedRows(rows);
    const std::size_t count = changed.size();
    if (count == 0) {
        sendEvent(QuentraEvent::priceUpdateSkipped, entity, 0);
        co_return std::vector<TerritoryWriteOutcome>{};
    }
    if (entity.type == EntityType::appPrice) {
        sendEvent(QuentraEvent::priceUpdateSkipped, entity, count);
        co_await sleeper_.sleep(kAppPriceSkipDelay);
        co_return std::vector<TerritoryWriteOutcome>{};
    }
    sendEvent(QuentraEvent::priceUpdateStarted, entity, count);
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        outcomes = co_await write(entity, std::move(onProgress), preserveCurrentPrice, std::move(changed), startDate);
    } catch (...) {
        sendEvent(QuentraEvent::priceUpdateFailed, entity, count);
        throw;
    }
    sendEvent(QuentraEvent::priceUpdateSucceeded, entity, count);
    co_return outcomes;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
ApplePriceUpdater::write(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                         std::vector<TerritoryPricing> rows, DateTime startDate)
{
    std::string token = co_await client_.signedTokenForConnection(entity.connectionId.value_or(""));
    switch (entity.type) {
    case EntityType::subscription:
        co_return co_await subscriptionWriter_.applySubscriptionPriceChanges(
            std::move(entity), std::move(token), std::move(onProgress), preserveCurrentPrice, std::move(rows),
            startDate);
    case EntityType::nonRenewingSubscription:
        co_return co_await inAppPurchaseWriter_.applyNonRenewingPriceChanges(std::move(entity), std::move(token),
                                                                             std::move(rows), startDate);
    case EntityType::inAppPurchase:
        co_return co_await inAppPurchaseWriter_.applyInAppPurchasePriceChanges(std::move(entity), std::move(token),
                                                                               std::move(rows), startDate);
    case EntityType::appPrice:
        break;
    }
    co_return std::vector<TerritoryWriteOutcome>{};
}

void ApplePriceUpdater::sendEvent(QuentraEvent event, const PricingEntity& entity, std::size_t territoryCount)
{
    // Usage events never hold up or fail a price write.
    spawn(nullptr, quentraService_.logEvent(event, StorePlatform::apple, entity.type, static_cast<int>(territoryCount)),
          "sending the usage event " + std::string(name(event)));
}

}  // namespace ferrolin
