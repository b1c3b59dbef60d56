#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/app_metadata.h"
#include "models/pricing_models.h"
#include "models/territory_write_outcome.h"
#include "services/google/google_fetch_result.h"

namespace ferrolin {

// The Google Play client as the catalogue, the price reads and the price writers see it.
class GoogleClient {
public:
    virtual ~GoogleClient() = default;

    // The priced products of the connection's packages (the manual names, then those the Reporting
    // API discovers): one entity per subscription base plan and per one-time product purchase
    // option, the connection id and label left unset. Failures to read a package or to use the
    // credentials become error texts; throws only when the price-point asset or the credential
    // store cannot be read.
    [[nodiscard]] virtual QCoro::Task<GoogleFetchResult> fetchEntities(std::string connectionId) = 0;

    // The display name and icon address from the package's public store page; none when the page
    // cannot be read. Never throws.
    [[nodiscard]] virtual QCoro::Task<std::optional<AppMetadata>> fetchMetadataForPackage(std::string packageName) = 0;

    // The current regional prices of a subscription base plan (every plan for an entity without
    // one) or of a one-time product's purchase option. Empty without a request for an id of fewer
    // than three parts and for other entity types; empty for a product without regional prices.
    // Throws when the credentials are missing or unusable, the API refuses the read, the
    // answer cannot be read, or the entity's base plan or purchase option is not in the product.
    [[nodiscard]] virtual QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) = 0;

    // The regions Google Play sells in for the entity's package, each with the currency Google
    // prices it in (from the conversion of one US dollar; the amount is that conversion). Remembered
    // per package for the client's life. Throws as fetchCurrentPrices does, and when Google's
    // answer cannot be read.
    [[nodiscard]] virtual QCoro::Task<std::vector<StorePrice>> fetchSellingRegions(PricingEntity entity) = 0;

    // Writes the rows as given, one per region (a later row of a region replacing an earlier
    // one), to the subscription's base plan or the one-time product's purchase option of the
    // entity's connection: which rows to send is the caller's decision, so a row whose new price
    // equals its old one is sent too. Without rows it returns none without a request. Answers one
    // line outcome per region, in row order, keyed by its alpha-3 code: written (also where the
    // store already held the price); not attempted for a region the plan or option does not sell,
    // a price that cannot be converted, a row without a new price, and for every region when the
    // write stopped before its one request was sent (a failed read, "Invalid entity ID format:
    // <entity id>", "Failed to create auth client"), with the cause; not attempted, the others
    // sent, for a region whose price lies outside Google Play's range in its currency at the rate
    // of `usdRates` (units of each currency one US dollar buys, the rates the review used; a
    // currency without one is bound by highestPrice()), with the code of the bound it crosses
    // (kPriceBelowStoreRangeCode, kPriceAboveStoreRangeCode); refused when Google answered
    // the request with a refusal; and, when the answer was lost, what reading the prices back
    // shows (refused where they differ, unknown where the read fails too). Throws only for a
    // client destroyed while it runs (OwnerDestroyedError).
    [[nodiscard]] virtual QCoro::Task<std::vector<TerritoryWriteOutcome>>
    updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows, std::map<std::string, double> usdRates) = 0;

    // The package names the connection's account sees in Google Play; empty when there are none
    // or the account cannot be used.
    [[nodiscard]] virtual QCoro::Task<std::vector<std::string>> discoverPackageNames(std::string connectionId) = 0;

    // Checks a service-account key before it is saved: true when it is well formed and Google
    // gives a token for it, false otherwise.
    [[nodiscard]] virtual QCoro::Task<bool> testConnection(std::string serviceAccountJson) = 0;
};

}  // namespace ferrolin
