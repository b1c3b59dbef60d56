/*
 * Answers each GoogleClient call from the public fields and setters a test filled in, rethrowing a
 * failure wherever one is set. Price writes and tested keys are recorded in call order, and
 * selling-region reads are counted, so a test can assert what the code under test asked for.
 */
#include "fakes/fake_google_client.h"

#include "foundation/text.h"
#include "models/pricing_models.h"

namespace ferrolin {

QCoro::Task<GoogleFetchResult> FakeGoogleClient::fetchEntities(std::string)
{
    // Copies: QCoro 0.8 moves from an lvalue given to co_return, which would empty the answer
    // for the next call.
    co_return GoogleFetchResult(fetchResult);
}

QCoro::Task<std::optional<AppMetadata>> FakeGoogleClient::fetchMetadataForPackage(std::string packageName)
{
    const auto found = metadataByPackage.find(packageName);
    // A package missing from the map gives no metadata rather than an error.
    co_return found == metadataByPackage.end() ? std::nullopt : std::optional(found->second);
}

QCoro::Task<std::vector<StorePrice>> FakeGoogleClient::fetchCurrentPrices(PricingEntity entity)
{
    // A set failure is thrown before any lookup, for every entity alike.
    if (currentPricesFailure) {
        std::rethrow_exception(currentPricesFailure);
    }
    // A per-product list, looked up by entity id, takes precedence over the shared currentPrices.
    if (const auto own = currentPricesByProduct.find(entity.id); own != currentPricesByProduct.end()) {
        co_return std::vector<StorePrice>(own->second);
    }
    co_return std::vector<StorePrice>(currentPrices);
}

QCoro::Task<std::vector<StorePrice>> FakeGoogleClient::fetchSellingRegions(PricingEntity)
{
    ++sellingRegionReads_;
    co_return std::vector<StorePrice>(sellingRegions);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>> FakeGoogleClient::updatePrices(PricingEntity entity,
                                                                               std::vector<TerritoryPricing> rows,
                                                                               std::map<std::string, double> usdRates)
{
    // The call is recorded before the failure check, so failed writes appear in calls too; rows is
    // copied because the loop below still reads it.
    calls_.push_back(Call{.entity = std::move(entity), .rows = rows, .usdRates = std::move(usdRates)});
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    // Set outcomes answer every write exactly as given, whatever rows it carries.
    if (!outcomes_.empty()) {
        co_return std::vector<TerritoryWriteOutcome>(outcomes_);
    }
    std::vector<TerritoryWriteOutcome> written;
    for (const TerritoryPricing& row : rows) {
        // Without set outcomes each row is reported written, its code upper-cased: deu gives DEU.
        written.push_back(
            TerritoryWriteOutcome{.iso3Code = toUpperAscii(row.iso3Code), .state = WriteLineState::written});
    }
    co_return written;
}

QCoro::Task<std::vector<std::string>> FakeGoogleClient::discoverPackageNames(std::string)
{
    if (discoveryFailure) {
        std::rethrow_exception(discoveryFailure);
    }
    co_return std::vector<std::string>(discoveredPackages);
}

QCoro::Task<bool> FakeGoogleClient::testConnection(std::string serviceAccountJson)
{
    // The key is recorded even when the test throws or refuses it.
    testedKeys.push_back(serviceAccountJson);
    if (testFailure) {
        std::rethrow_exception(testFailure);
    }
    // A refused key gives false rather than an error.
    co_return !refusedKeys.contains(serviceAccountJson);
}

}  // namespace ferrolin
