#pragma once

#include <exception>
#include <map>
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

// Runs AppleClient::updatePrices with the rows as given and reports every line of every row, so
// that the editor and the audit log can trust each line. It maps the writer's answers and decides
// nothing about the rows itself: each line of a row's territory (one per plan where the writer
// priced it in plans) takes the writer's line outcome, a line not written naming the sanitised
// code of its cause. A row the writer's answer does not name was not attempted: a write that
// failed before it answered for any territory sent nothing. Never fails, but for a client
// destroyed while the write runs (OwnerDestroyedError).
class AppleStorePriceUpdateResultAdapter {
public:
    // The dependencies are not owned and must outlive the adapter.
    AppleStorePriceUpdateResultAdapter(AppleClient& client, const Clock& clock);

    [[nodiscard]] QCoro::Task<StorePriceUpdateResult>
    updatePricesWithResult(PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                           bool preserveCurrentPrice, std::vector<TerritoryPricing> rows, DateTime startDate);

    // The results in row order (a row's lines in the writer's order), from the writer's outcomes on
    // normal completion or from the failure (an ApplePriceUpdateException's outcomes).
    [[nodiscard]] static std::vector<StorePriceUpdateRowResult>
    rowResults(const PricingEntity& entity, const std::vector<TerritoryPricing>& rows,
               const std::vector<TerritoryWriteOutcome>& outcomes, const std::exception_ptr& failure);

private:
    AppleClient& client_;
    const Clock& clock_;
    Liveness liveness_{"AppleStorePriceUpdateResultAdapter"};  // last, so that it dies first
};

// Runs GoogleClient::updatePrices with the rows and rates as given and reports every row from the
// line outcomes it answers, mapped as the App Store adapter maps them. Never fails, but for an
// adapter destroyed while the write runs (OwnerDestroyedError).
class GoogleStorePriceUpdateResultAdapter {
public:
    // The dependencies are not owned and must outlive the adapter.
    GoogleStorePriceUpdateResultAdapter(GoogleClient& client, const Clock& clock);

    [[nodiscard]] QCoro::Task<StorePriceUpdateResult>
    updatePricesWithResult(PricingEntity entity, std::string operationId, std::vector<TerritoryPricing> rows,
                           std::map<std::string, double> usdRates = {});

    // One result per row (per line of its territory), from the client's outcomes; a failure of
    // the client (which answers rather than throws) leaves every row it names none of not
    // attempted, with the failure's code.
    [[nodiscard]] static std::vector<StorePriceUpdateRowResult>
    rowResults(const std::vector<TerritoryPricing>& rows, const std::vector<TerritoryWriteOutcome>& outcomes,
               const std::exception_ptr& failure = nullptr);

private:
    GoogleClient& client_;
    const Clock& clock_;
    Liveness liveness_{"GoogleStorePriceUpdateResultAdapter"};  // last, so that it dies first
};

}  // namespace ferrolin
