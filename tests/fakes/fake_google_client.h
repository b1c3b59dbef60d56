#pragma once

#include <exception>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "services/google/google_client.h"

namespace ferrolin {

// A GoogleClient that records every price write and either completes or throws the failure a test
// gave it, and answers the reads with the values a test set, for tests of the code around the
// Google Play client.
class FakeGoogleClient : public GoogleClient {
public:
    struct Call {
        PricingEntity entity;
        std::vector<TerritoryPricing> rows;
        std::map<std::string, double> usdRates{};
        bool operator==(const Call&) const = default;
    };

    [[nodiscard]] QCoro::Task<GoogleFetchResult> fetchEntities(std::string connectionId) override;
    [[nodiscard]] QCoro::Task<std::optional<AppMetadata>> fetchMetadataForPackage(std::string packageName) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> fetchSellingRegions(PricingEntity entity) override;
    [[nodiscard]] QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows,
                 std::map<std::string, double> usdRates) override;
    [[nodiscard]] QCoro::Task<std::vector<std::string>> discoverPackageNames(std::string connectionId) override;
    [[nodiscard]] QCoro::Task<bool> testConnection(std::string serviceAccountJson) override;

    // The answers of the reads: the catalogue of every connection, the metadata by package name
    // (none for others) and the prices of every entity, or of the entity whose id
    // currentPricesByProduct names.
    GoogleFetchResult fetchResult;
    std::map<std::string, AppMetadata> metadataByPackage;
    std::vector<StorePrice> currentPrices;
    std::map<std::string, std::vector<StorePrice>> currentPricesByProduct;
    // Every later price read throws this failure instead (an empty pointer answers again).
    std::exception_ptr currentPricesFailure;
    // The regions every selling-regions read answers, and how many reads there were.
    std::vector<StorePrice> sellingRegions;
    [[nodiscard]] int sellingRegionReads() const { return sellingRegionReads_; }

    // The names every discovery finds, or the failure it throws instead.
    std::vector<std::string> discoveredPackages;
    std::exception_ptr discoveryFailure;
    // Key texts the connection test refuses, as Google refuses a key it cannot exchange for a
    // token; every other key passes. Each tested key is recorded.
    std::set<std::string> refusedKeys;
    // Thrown by testConnection, as a test that got no answer on the key.
    std::exception_ptr testFailure;
    std::vector<std::string> testedKeys;

    // Every later price write throws this failure (an empty pointer lets calls complete again).
    void failWith(std::exception_ptr failure) { failure_ = std::move(failure); }
    // Every later price write answers these line outcomes (empty: every row written).
    void answerWith(std::vector<TerritoryWriteOutcome> outcomes) { outcomes_ = std::move(outcomes); }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
    std::exception_ptr failure_;
    std::vector<TerritoryWriteOutcome> outcomes_;
    int sellingRegionReads_ = 0;
};

}  // namespace ferrolin
