/*
 * Implements the fake App Store client. Reads go through record(), which counts the call, logs the
 * entity id and then throws any failure set by failWith, so a stopped read is still counted. Price
 * writes and reverts are kept whole in writes_ and reverts_. updatePrices, testConnection and
 * readPricePointLadders never call record(), so they are not counted and failWith does not stop
 * them. A revert rewrites upcomingChanges, so a later fetchUpcomingPriceChanges sees only the
 * changes that survived it.
 */
#include "fakes/fake_apple_client.h"

#include "foundation/errors.h"
#include "foundation/text.h"
#include "models/pricing_models.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_price_update_exception.h"

namespace ferrolin {

void FakeAppleClient::record(const std::string& operation, const PricingEntity& entity)
{
    ++calls_[operation];
    entityIds_.push_back(entity.id);
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

int FakeAppleClient::calls(const std::string& operation) const
{
    const auto found = calls_.find(operation);
    // An operation never called answers 0 without adding a map key, which lets the method stay
    // const.
    return found == calls_.end() ? 0 : found->second;
}

QCoro::Task<bool> FakeAppleClient::testConnection(std::string keyId, std::string issuerId, std::string privateKey)
{
    // The key id is recorded before any wait or failure, so a held or failing test still appears
    // in testedKeyIds.
    testedKeyIds.push_back(keyId);
    if (testGate_) {
        // A copy: answering the held tests lets go of the fake's own.
        const Completer<bool> gate = *testGate_;
        co_await gate.result();
    }
    // testFailure takes precedence over the key checks, but only once the gate, if any, has
    // opened.
    if (testFailure) {
        std::rethrow_exception(testFailure);
    }
    // For example, keyId "K1" with an empty issuerId answers false whatever the private key is.
    co_return !keyId.empty() && !issuerId.empty() && !refusedKeys.contains(privateKey);
}

void FakeAppleClient::holdConnectionTests()
{
    testGate_.emplace();
}

void FakeAppleClient::answerConnectionTests()
{
    // Without a held gate this does nothing; the reset lets later tests run straight through.
    if (testGate_) {
        testGate_->complete(true);
        testGate_.reset();
    }
}

QCoro::Task<AppleFetchResult> FakeAppleClient::fetchEntities(std::string)
{
    // The co_return below makes this a coroutine, so the throw happens in the task's body rather
    // than at the call.
    throw StateError("FakeAppleClient has no catalogue.");
    co_return AppleFetchResult{};
}

QCoro::Task<std::vector<StorePrice>> FakeAppleClient::fetchCurrentPrices(PricingEntity entity)
{
    record("fetchCurrentPrices", entity);
    const auto found = currentPricesById.find(entity.id);
    // A per-id entry wins over the shared currentPrices even when its vector is empty; the
    // fallback is returned as a copy, leaving the configured list as it was.
    co_return found != currentPricesById.end() ? found->second : std::vector<StorePrice>(currentPrices);
}

QCoro::Task<std::vector<StorePrice>> FakeAppleClient::fetchCurrentPricesOrFail(PricingEntity entity)
{
    record("fetchCurrentPricesOrFail", entity);
    // The unreadable check runs after record, so the failing read is still counted and its id
    // logged.
    if (unreadableCurrentPrices.contains(entity.id)) {
        throw Exception("current prices unreadable");
    }
    const auto found = currentPricesById.find(entity.id);
    co_return found != currentPricesById.end() ? found->second : std::vector<StorePrice>(currentPrices);
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>> FakeAppleClient::fetchUpcomingPriceChanges(PricingEntity entity)
{
    record("fetchUpcomingPriceChanges", entity);
    if (upcomingChangesFailure) {
        std::rethrow_exception(upcomingChangesFailure);
    }
    co_return std::vector<AppleUpcomingPriceChange>(upcomingChanges);
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult>
FakeAppleClient::revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories)
{
    record("revertUpcomingPriceChanges", entity);
    // The revert is logged before beforeRevert and any revertFailure, so reverts() includes failed
    // attempts; a failWith failure thrown by record ends the call before this line.
    reverts_.push_back({entity, territories});
    if (beforeRevert) {
        beforeRevert();
    }
    // Without revertFailsPartWay the failure leaves upcomingChanges untouched; with it, the
    // filtering below runs first and the same failure is thrown afterwards.
    if (revertFailure && !revertFailsPartWay) {
        std::rethrow_exception(revertFailure);
    }
    AppleRevertUpcomingPriceChangesResult result;
    std::vector<AppleUpcomingPriceChange> kept;
    // For example, with territories {DEU, FRA} and refusedReverts {DEU|MONTHLY}, a DEU monthly
    // change is skipped and kept, a DEU yearly change and the FRA changes are deleted, and a USA
    // change is kept without being counted.
    for (const AppleUpcomingPriceChange& change : upcomingChanges) {
        if (!territories.contains(change.territoryCode)) {
            kept.push_back(change);
        } else if (refusedReverts.contains(change.territoryCode)
                   || (change.planType && refusedReverts.contains(change.territoryCode + "|" + *change.planType))) {
            ++result.skippedCount;
            kept.push_back(change);
        } else {
            ++result.deletedCount;
        }
    }
    upcomingChanges = std::move(kept);
    if (revertFailure) {
        std::rethrow_exception(revertFailure);
    }
    co_return result;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
FakeAppleClient::updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                              std::vector<TerritoryPricing> rows, DateTime startDate)
{
    // Every write is recorded first, refused ones included.
    writes_.push_back(
        Write{.entity = entity, .preserveCurrentPrice = preserveCurrentPrice, .rows = rows, .startDate = startDate});
    // A refused write reports every row upper-cased with an HTTP 409 cause, calls no progress
    // callback and sets no start date.
    if (failingWrites.contains(entity.id)) {
        // The store answered every territory with a refusal.
        std::vector<TerritoryWriteOutcome> refused;
        for (const TerritoryPricing& row : rows) {
            refused.push_back(TerritoryWriteOutcome{
                .iso3Code = toUpperAscii(row.iso3Code),
                .state = WriteLineState::refused,
                .reason = "write refused",
                .cause = FailureCause{.kind = FailureKind::httpStatus, .httpStatus = 409, .retryAfter = {}}});
        }
        throw ApplePriceUpdateException("write refused", std::move(refused));
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    // Progress counts rows written so far against the total. Three rows give (1,3,first),
    // (2,3,second), (3,3,third) and a final (3,3,none). Written rows keep their iso3Code as given.
    const int total = static_cast<int>(rows.size());
    for (const TerritoryPricing& row : rows) {
        outcomes.push_back(TerritoryWriteOutcome{.iso3Code = row.iso3Code,
                                                 .state = WriteLineState::written,
                                                 .reason = std::nullopt,
                                                 .cause = std::nullopt,
                                                 .startDate = takenStartDate});
        if (onProgress) {
            onProgress(static_cast<int>(outcomes.size()), total, row.iso3Code);
        }
    }
    if (onProgress) {
        onProgress(total, total, std::nullopt);
    }
    co_return outcomes;
}

QCoro::Task<std::vector<AppleIntroductoryOffer>> FakeAppleClient::fetchIntroductoryOffers(PricingEntity entity)
{
    record("fetchIntroductoryOffers", entity);
    co_return std::vector<AppleIntroductoryOffer>(introductoryOffers);
}

QCoro::Task<AppleIntroductoryOfferUpdateResult>
FakeAppleClient::updateIntroductoryOffers(AppleIntroductoryOfferConfiguration, PricingEntity, ProgressCallback,
                                          std::map<std::string, double>)
{
    // Offer writes always fail here, before anything is recorded.
    throw StateError("FakeAppleClient does not write offers.");
    co_return AppleIntroductoryOfferUpdateResult{};
}

QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
FakeAppleClient::fetchSubscriptionPlanAvailabilities(PricingEntity entity)
{
    record("fetchSubscriptionPlanAvailabilities", entity);
    co_return std::vector<AppleSubscriptionPlanAvailability>(planAvailabilities);
}

QCoro::Task<ExportedAppleLadders> FakeAppleClient::readPricePointLadders(std::string connectionId,
                                                                         std::vector<AppStoreTerritory> territories,
                                                                         LadderReadProgress progress,
                                                                         std::function<bool()> cancelled)
{
    ladderReadConnections.push_back(std::move(connectionId));
    // Cancellation is asked before each territory's progress report, so a cancel seen at the k-th
    // territory leaves k-1 reports. An empty territory list never asks and answers straight away.
    for (std::size_t done = 0; done < territories.size(); ++done) {
        if (cancelled && cancelled()) {
            throw LadderExportCancelled("The price-point read was cancelled; no ladder was written.");
        }
        if (progress) {
            progress(done + 1, territories.size());
        }
    }
    // The set failure is thrown only after every territory was reported; a cancellation seen
    // earlier throws first.
    if (pricePointLadderFailure) {
        std::rethrow_exception(pricePointLadderFailure);
    }
    // Both ladder kinds answer the same pricePointLadders.
    co_return ExportedAppleLadders{.subscription = pricePointLadders, .nonRenewing = pricePointLadders};
}

}  // namespace ferrolin
