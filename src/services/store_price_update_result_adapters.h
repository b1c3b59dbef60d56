#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "models/pricing_models_fwd.h"
#include "models/store_price_update_result.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class GoogleClient;

// The code of a row that asked for an app price change: App Store app prices are never written.
inline constexpr const char* kAppPriceNotWrittenCode = "app_price_update_unsupported";
// The code of a succeeded row the store took but that could not be read back afterwards: written,
// not confirmed.
inline constexpr const char* kNotConfirmedCode = "written_not_confirmed";

// The sanitised code of a store call's failure, none without one: by its cause when it has a type
// of its own (a status, a time-out, a network failure), so that an HTTP 500 is the store's own
// failure; a write's own summary is store_sync_failed; any other failure by its text.
[[nodiscard]] std::optional<std::string> failureCodeOf(const std::exception_ptr& failure);

// Runs AppleClient::updatePrices and reports what happened to every row the caller passed, so
// that the editor and the audit log can trust each row: a written territory succeeded; a
// territory that failed or was not attempted failed with the sanitised code of its failure; a
// row whose price did not change needed no write and succeeded. Never fails, but for a client
// destroyed while the write runs (OwnerDestroyedError).
class AppleStorePriceUpdateResultAdapter {
public:
    // The dependencies are not owned and must outlive the adapter.
    AppleStorePriceUpdateResultAdapter(AppleClient& client, const Clock& clock);

    [[nodiscard]] QCoro::Task<StorePriceUpdateResult>
    updatePricesWithResult(PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                           bool preserveCurrentPrice, std::vector<TerritoryPricing> rows, DateTime startDate);

    // One result per row, in row order, from the writer's outcomes on normal completion or from
    // the failure (an ApplePriceUpdateException's outcomes where it has one for the territory).
    [[nodiscard]] static std::vector<StorePriceUpdateRowResult>
    rowResults(const PricingEntity& entity, const std::vector<TerritoryPricing>& rows,
               const std::vector<TerritoryWriteOutcome>& outcomes, const std::exception_ptr& failure);

private:
    AppleClient& client_;
    const Clock& clock_;
    Liveness liveness_{"AppleStorePriceUpdateResultAdapter"};  // last, so that it dies first
};

// Runs GoogleClient::updatePrices, whose normal completion means that every row was written or
// needed no write, and reports every row, from the outcomes of the failure where it has them.
// Never fails, but for an adapter destroyed while the write runs (OwnerDestroyedError).
class GoogleStorePriceUpdateResultAdapter {
public:
    // The dependencies are not owned and must outlive the adapter.
    GoogleStorePriceUpdateResultAdapter(GoogleClient& client, const Clock& clock);

    [[nodiscard]] QCoro::Task<StorePriceUpdateResult>
    updatePricesWithResult(PricingEntity entity, std::string operationId, std::vector<TerritoryPricing> rows);

    // Rows without a price change succeeded. On a GooglePriceUpdateException written rows
    // succeeded (with kNotConfirmedCode where the write could not be read back) and the others
    // failed with the code of their cause, else of their reason; on any other failure every
    // changed row failed with the sanitised code.
    [[nodiscard]] static std::vector<StorePriceUpdateRowResult> rowResults(const std::vector<TerritoryPricing>& rows,
                                                                           const std::exception_ptr& failure);

private:
    GoogleClient& client_;
    const Clock& clock_;
    Liveness liveness_{"GoogleStorePriceUpdateResultAdapter"};  // last, so that it dies first
};

}  // namespace ferrolin
