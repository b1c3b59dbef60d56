#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/ladder_values.h"
#include "services/apple/apple_client.h"
#include "services/support/completer.h"

namespace ferrolin {

// An AppleClient for the code above the App Store client: the reads answer with the values a
// test set (or throw the failure it set), and every read is counted by operation name
// ("fetchCurrentPrices", "fetchCurrentPricesOrFail", "fetchUpcomingPriceChanges",
// "fetchIntroductoryOffers", "fetchSubscriptionPlanAvailabilities"). A price write is recorded, reports each row's territory
// through the progress callback and succeeds, or throws for the entity ids a test marked failing.
// A revert is recorded and deletes the scheduled changes of the chosen territories, counting
// those of `refusedReverts` as skipped (they stay scheduled: a territory, or one plan of it as
// "DEU|MONTHLY"), or throws `revertFailure`. The
// catalogue and offer writes are not for these tests and fail.
class FakeAppleClient : public AppleClient {
public:
    struct Write {
        PricingEntity entity;
        bool preserveCurrentPrice = false;
        std::vector<TerritoryPricing> rows;
        DateTime startDate;
        bool operator==(const Write&) const = default;
    };

    // False, as App Store Connect answers, when either id is empty or the private key is one of
    // `refusedKeys`; true otherwise. Each tested key id is recorded.
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string keyId, std::string issuerId,
                                                   std::string privateKey) override;
    std::set<std::string> refusedKeys;
    std::vector<std::string> testedKeyIds;
    // When set, a connection test ends in this error instead of an answer on the key (the store
    // could not be reached, asked to slow down, ...).
    std::exception_ptr testFailure;
    // After holdConnectionTests(), connection tests wait until answerConnectionTests(): the page
    // shows the test running meanwhile. They resume from the event loop, as a reply would.
    void holdConnectionTests();
    void answerConnectionTests();
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchEntities(std::string connectionId) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    // Answers as fetchCurrentPrices, or throws Exception("current prices unreadable") for the
    // entity ids in `unreadableCurrentPrices`.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPricesOrFail(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleUpcomingPriceChange>>
    fetchUpcomingPriceChanges(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult>
    revertUpcomingPriceChanges(PricingEntity entity, std::set<std::string> territories) override;
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, ProgressCallback onProgress, bool preserveCurrentPrice,
                 std::vector<TerritoryPricing> rows, DateTime startDate) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleIntroductoryOffer>>
    fetchIntroductoryOffers(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, PricingEntity entity,
                             ProgressCallback onProgress, std::map<std::string, double> requestedPrices) override;
    [[nodiscard]] QCoro::Task<std::vector<AppleSubscriptionPlanAvailability>>
    fetchSubscriptionPlanAvailabilities(PricingEntity entity) override;

    std::vector<StorePrice> currentPrices;
    // The current prices of these entity ids, in place of `currentPrices`.
    std::map<std::string, std::vector<StorePrice>> currentPricesById;
    std::set<std::string> unreadableCurrentPrices;
    // Writes of these entity ids throw Exception("write refused").
    std::set<std::string> failingWrites;
    std::vector<AppleUpcomingPriceChange> upcomingChanges;
    // Thrown by fetchUpcomingPriceChanges while set: a read of the scheduled changes that fails.
    std::exception_ptr upcomingChangesFailure;
    // The day written prices are reported as taken from, as the subscription writer reports a
    // day the store moved; none: no day is reported.
    std::optional<DateTime> takenStartDate;
    std::set<std::string> refusedReverts;
    std::exception_ptr revertFailure;
    // With `revertFailure`: the deletions of the chosen territories not refused go through first,
    // as a store that goes away mid-revert leaves them.
    bool revertFailsPartWay = false;
    // Called as a revert reaches the store, before anything is deleted.
    std::function<void()> beforeRevert;
    std::vector<AppleIntroductoryOffer> introductoryOffers;
    std::vector<AppleSubscriptionPlanAvailability> planAvailabilities;

    // A price-point read asks `cancelled` before each territory, reports it, and then answers
    // `pricePointLadders` (or throws `pricePointLadderFailure`); a cancelled read throws
    // LadderExportCancelled. The connection ids asked are recorded.
    [[nodiscard]] QCoro::Task<ExportedAppleLadders> readPricePointLadders(std::string connectionId,
                                                                          std::vector<AppStoreTerritory> territories,
                                                                          LadderReadProgress progress,
                                                                          std::function<bool()> cancelled) override;
    std::vector<AppleTerritory> pricePointLadders;
    std::exception_ptr pricePointLadderFailure;
    std::vector<std::string> ladderReadConnections;

    // Every later read throws this failure (an empty pointer lets reads answer again).
    void failWith(std::exception_ptr failure) { failure_ = std::move(failure); }

    [[nodiscard]] int calls(const std::string& operation) const;
    // The ids of the entities the reads were asked about, in order: ids, not copies of the
    // entities, since a bulk run over a large template asks about tens of thousands.
    [[nodiscard]] const std::vector<std::string>& entityIds() const { return entityIds_; }
    [[nodiscard]] const std::vector<Write>& writes() const { return writes_; }
    struct Revert {
        PricingEntity entity;
        std::set<std::string> territories;
        bool operator==(const Revert&) const = default;
    };
    [[nodiscard]] const std::vector<Revert>& reverts() const { return reverts_; }

private:
    void record(const std::string& operation, const PricingEntity& entity);

    std::map<std::string, int> calls_;
    std::vector<std::string> entityIds_;
    std::exception_ptr failure_;
    std::vector<Write> writes_;
    std::vector<Revert> reverts_;
    std::optional<Completer<bool>> testGate_;
};

}  // namespace ferrolin
