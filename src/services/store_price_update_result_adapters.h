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

// The sanitised code of a store call's failure, none without one: by its cause when it has a type
// of its own (a status, a time-out, a network failure), so that an HTTP 500 is the store's own
// failure; a write's own summary is store_sync_failed; any other failure by its text.
[[nodiscard]] std::optional<std::string> failureCodeOf(const std::exception_ptr& failure);

// Runs AppleClient::updatePrices with the rows as given and reports what happened to every row,
// so that the editor and the audit log can trust each row. It maps the writer's answers and
// decides nothing about the rows itself: a written territory succeeded, its errorCode
// kWrittenNotConfirmedCode when it could not be read back, else the warning it carries (a
// scheduled price that stayed, a refused MONTHLY price), else none; a failed territory failed
// and a territory not attempted (left out by the writer, or never reached because the write
// stopped) was not attempted, both with the sanitised code of their cause. A row the answer does
// not name failed with the code of the write's failure when the write failed as a whole (its
// failure names no territory), else was not attempted. Never fails, but for a client destroyed
// while the write runs (OwnerDestroyedError).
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

// Runs GoogleClient::updatePrices with the rows as given, whose normal completion means that
// every row was written or needed no write, and reports every row, from the outcomes of the
// failure where it has them, mapped as the App Store adapter maps them. Never fails, but for an
// adapter destroyed while the write runs (OwnerDestroyedError).
class GoogleStorePriceUpdateResultAdapter {
public:
    // The dependencies are not owned and must outlive the adapter.
    GoogleStorePriceUpdateResultAdapter(GoogleClient& client, const Clock& clock);

    [[nodiscard]] QCoro::Task<StorePriceUpdateResult>
    updatePricesWithResult(PricingEntity entity, std::string operationId, std::vector<TerritoryPricing> rows);

    // Without a failure every row succeeded. On a GooglePriceUpdateException written rows
    // succeeded (with kWrittenNotConfirmedCode where the write could not be read back), failed
    // rows failed and rows not attempted (a region kept or not offered) were not attempted, with
    // the code of their cause, else store_sync_failed; a row it does not name (one the client
    // did not send) was not attempted. On any other failure every row failed with the sanitised
    // code of the failure.
    [[nodiscard]] static std::vector<StorePriceUpdateRowResult> rowResults(const std::vector<TerritoryPricing>& rows,
                                                                           const std::exception_ptr& failure);

private:
    GoogleClient& client_;
    const Clock& clock_;
    Liveness liveness_{"GoogleStorePriceUpdateResultAdapter"};  // last, so that it dies first
};

}  // namespace ferrolin
