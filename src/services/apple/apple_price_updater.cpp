/*
 * Entry point for Apple price writes. updatePrices sends a usage event and returns early for an
 * empty row list or an app price. Otherwise it calls write, which gets the entity's operation
 * tokens from the client and hands the rows to the subscription writer or the in-app purchase
 * writer, chosen by entity type. Usage events are started through spawn and never awaited. Each
 * coroutine takes a Liveness token before its first suspension and checks it after resuming, so a
 * destroyed updater stops instead of touching its members.
 */
#include "services/apple/apple_price_updater.h"

#include <exception>
#include <utility>

#include "models/pricing_models.h"
#include "services/apple/app_store_connect_client.h"
#include "services/quentra_service.h"
#include "services/support/sleeper.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// The writers are built after staticPricePoints_ because the header declares that field before
// them. Only that order makes the reference handed to subscriptionWriter_ point at a constructed
// table; moving the fields would break it.
ApplePriceUpdater::ApplePriceUpdater(AppStoreConnectClient& client, const AssetBundle& assets,
                                     LocalAssetRepository& ladders, QuentraService& quentraService, Sleeper& sleeper,
                                     const Clock& clock)
    : client_(client)
    , quentraService_(quentraService)
    , sleeper_(sleeper)
    , staticPricePoints_(assets, ladders)
    , subscriptionWriter_(client.transport(), clock, staticPricePoints_)
    , inAppPurchaseWriter_(client.transport(), clock)
{ }

QCoro::Task<std::vector<TerritoryWriteOutcome>>
ApplePriceUpdater::updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                                std::vector<TerritoryPricing> rows, DateTime startDate)
{
    const Liveness::Token alive = liveness_.token();
    // What is sent was decided by the caller: every row goes to the writer as given.
    const std::size_t count = rows.size();
    // With zero rows the skip event carries count 0, and no request is made, not even one for a
    // token.
    if (count == 0) {
        sendEvent(QuentraEvent::priceUpdateSkipped, entity, 0);
        co_return std::vector<TerritoryWriteOutcome>{};
    }
    // App prices are reported as skipped with the real row count. The call then waits
    // kAppPriceSkipDelay (200 ms) through the sleeper and returns an empty list.
    if (entity.type == EntityType::appPrice) {
        sendEvent(QuentraEvent::priceUpdateSkipped, entity, count);
        co_await sleeper_.sleep(kAppPriceSkipDelay);
        alive.check();
        co_return std::vector<TerritoryWriteOutcome>{};
    }
    sendEvent(QuentraEvent::priceUpdateStarted, entity, count);
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        outcomes = co_await write(entity, std::move(onProgress), preserveCurrentPrice, std::move(rows), startDate);
    } catch (...) {
        // The liveness check runs first, so a destroyed updater sends no event. An owner-destroyed
        // error from below is then passed on as it is. Only an ordinary failure is reported as
        // priceUpdateFailed before being rethrown unchanged.
        alive.check();
        rethrowIfOwnerDestroyed(std::current_exception());
        sendEvent(QuentraEvent::priceUpdateFailed, entity, count);
        throw;
    }
    // Checked before the success event, so a destroyed updater neither reports success nor returns
    // outcomes.
    alive.check();
    sendEvent(QuentraEvent::priceUpdateSucceeded, entity, count);
    co_return outcomes;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
ApplePriceUpdater::write(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                         std::vector<TerritoryPricing> rows, DateTime startDate)
{
    const Liveness::Token alive = liveness_.token();
    // A write slowed by rate limits or delete retries outlives one token: the source signs anew.
    const AppStoreConnectClient::OperationTokens tokens = co_await client_.operationTokens(entity);
    alive.check();
    std::string token = tokens.token();
    // Every writer gets the same token string. appPrice falls out of the switch and gives an empty
    // list, but updatePrices has already returned for that type before calling here.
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

// The row count is narrowed to int for the usage service. The text given to spawn names the event
// being sent.
void ApplePriceUpdater::sendEvent(QuentraEvent event, const PricingEntity& entity, std::size_t territoryCount)
{
    // Usage events never hold up or fail a price write. No owner: the usage service belongs to the
    // application scope, which outlives every write.
    spawn(nullptr, quentraService_.logEvent(event, StorePlatform::apple, entity.type, static_cast<int>(territoryCount)),
          "sending the usage event " + std::string(name(event)));
}

}  // namespace ferrolin
