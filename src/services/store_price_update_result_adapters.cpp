#include "services/store_price_update_result_adapters.h"

#include <map>
#include <optional>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/changed_price_rows.h"
#include "models/pricing_entity_key.h"
#include "models/pricing_models.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_client.h"
#include "services/google/google_price_update_exception.h"
#include "services/support/safe_error_service.h"

namespace ferrolin {
namespace {

StorePriceUpdateRowResult succeeded(const TerritoryPricing& row)
{
    return StorePriceUpdateRowResult{.iso3Code = row.iso3Code,
                                     .status = StorePriceUpdateRowStatus::succeeded,
                                     .errorCode = std::nullopt,
                                     .retryable = false};
}

StorePriceUpdateRowResult failed(const TerritoryPricing& row, const std::string& code)
{
    return StorePriceUpdateRowResult{.iso3Code = row.iso3Code,
                                     .status = StorePriceUpdateRowStatus::failed,
                                     .errorCode = code,
                                     .retryable = code == "timeout" || code == "rate_limited"};
}

using OutcomesByTerritory = std::map<std::string, TerritoryWriteOutcome>;

OutcomesByTerritory byTerritory(const std::vector<TerritoryWriteOutcome>& outcomes)
{
    OutcomesByTerritory result;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        result.insert_or_assign(upperTrimmed(outcome.iso3Code), outcome);
    }
    return result;
}

// The outcomes an ApplePriceUpdateException or GooglePriceUpdateException carries; none for any
// other failure.
std::vector<TerritoryWriteOutcome> outcomesOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApplePriceUpdateException& e) {
        return e.outcomes();
    } catch (const GooglePriceUpdateException& e) {
        return e.outcomes();
    } catch (...) {
        return {};
    }
}

// A territory the writer did not write fails with the code of the cause it carries from where it
// failed (a time-out, a refused key), which names what went wrong there better than the summary.
// Its reason is prose with ids and prices and is never read for a code: a territory the writer
// left out by its own decision is store_sync_failed.
StorePriceUpdateRowResult fromOutcome(const TerritoryPricing& row, const TerritoryWriteOutcome& outcome,
                                      const std::optional<std::string>& failureCode)
{
    if (outcome.status == TerritoryWriteStatus::written) {
        StorePriceUpdateRowResult result = succeeded(row);
        if (!outcome.confirmed) {
            // Taken by the store, not read back: a success that says so, never a failure.
            result.errorCode = std::string(kNotConfirmedCode);
        }
        result.startDate = outcome.startDate;
        return result;
    }
    if (outcome.cause) {
        return failed(row, SafeErrorService::sanitizeCause(*outcome.cause).code);
    }
    if (outcome.reason || !failureCode) {
        return failed(row, SafeErrorService::sanitizeCause(FailureCause{}).code);
    }
    return failed(row, *failureCode);
}

StorePriceUpdateResult resultOf(const PricingEntity& entity, std::string operationId,
                                std::vector<StorePriceUpdateRowResult> rows, const DateTime& startedAt,
                                const DateTime& completedAt)
{
    return StorePriceUpdateResult{.operationId = std::move(operationId),
                                  .platform = entity.platform,
                                  .entityKey = pricingEntityKey(entity),
                                  .rowResults = std::move(rows),
                                  .startedAt = startedAt,
                                  .completedAt = completedAt};
}

}  // namespace

std::optional<std::string> failureCodeOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return std::nullopt;
    }
    const FailureCause cause = appleFailureCause(failure);
    if (cause.kind != FailureKind::other) {
        return SafeErrorService::sanitizeCause(cause).code;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApplePriceUpdateException&) {
        return SafeErrorService::sanitizeCause(cause).code;
    } catch (const GoogleApiException& error) {
        // Google's text names what it can (an API turned off, a rate limit); otherwise its status
        // tells a failure on its side from a refusal.
        std::string byText = SafeErrorService::sanitize(failure).code;
        if (byText != SafeErrorService::sanitizeCause(FailureCause{}).code) {
            return byText;
        }
        return SafeErrorService::sanitizeCause(
                   FailureCause{.kind = FailureKind::httpStatus, .httpStatus = error.statusCode(), .retryAfter = {}})
            .code;
    } catch (...) {
        return SafeErrorService::sanitize(failure).code;
    }
}

AppleStorePriceUpdateResultAdapter::AppleStorePriceUpdateResultAdapter(AppleClient& client, const Clock& clock)
    : client_(client)
    , clock_(clock)
{ }

QCoro::Task<StorePriceUpdateResult> AppleStorePriceUpdateResultAdapter::updatePricesWithResult(
    PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId, bool preserveCurrentPrice,
    std::vector<TerritoryPricing> rows, DateTime startDate)
{
    const Liveness::Token alive = liveness_.token();
    const DateTime startedAt = clock_.now();
    std::vector<TerritoryWriteOutcome> outcomes;
    std::exception_ptr failure;
    try {
        outcomes = co_await client_.updatePrices(entity, std::move(onProgress), preserveCurrentPrice, rows, startDate);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    // A client torn down with the application wrote nothing wrong: no row is reported as failed.
    rethrowIfOwnerDestroyed(failure);
    const DateTime completedAt = clock_.now();
    co_return resultOf(entity, std::move(operationId), rowResults(entity, rows, outcomes, failure), startedAt,
                       completedAt);
}

std::vector<StorePriceUpdateRowResult>
AppleStorePriceUpdateResultAdapter::rowResults(const PricingEntity& entity, const std::vector<TerritoryPricing>& rows,
                                               const std::vector<TerritoryWriteOutcome>& outcomes,
                                               const std::exception_ptr& failure)
{
    const OutcomesByTerritory known = byTerritory(failure ? outcomesOf(failure) : outcomes);
    const std::optional<std::string> failureCode = failureCodeOf(failure);
    std::vector<StorePriceUpdateRowResult> results;
    for (const TerritoryPricing& row : rows) {
        const auto outcome = known.find(changedRowKey(row));
        if (!hasPriceChange(row)) {
            results.push_back(succeeded(row));
        } else if (entity.type == EntityType::appPrice) {
            results.push_back(failed(row, kAppPriceNotWrittenCode));
        } else if (outcome != known.end()) {
            results.push_back(fromOutcome(row, outcome->second, failureCode));
        } else if (failureCode) {
            results.push_back(failed(row, *failureCode));
        } else {
            results.push_back(succeeded(row));
        }
    }
    return results;
}

GoogleStorePriceUpdateResultAdapter::GoogleStorePriceUpdateResultAdapter(GoogleClient& client, const Clock& clock)
    : client_(client)
    , clock_(clock)
{ }

QCoro::Task<StorePriceUpdateResult>
GoogleStorePriceUpdateResultAdapter::updatePricesWithResult(PricingEntity entity, std::string operationId,
                                                            std::vector<TerritoryPricing> rows)
{
    const Liveness::Token alive = liveness_.token();
    const DateTime startedAt = clock_.now();
    std::exception_ptr failure;
    try {
        co_await client_.updatePrices(entity, rows);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    rethrowIfOwnerDestroyed(failure);
    const DateTime completedAt = clock_.now();
    co_return resultOf(entity, std::move(operationId), rowResults(rows, failure), startedAt, completedAt);
}

std::vector<StorePriceUpdateRowResult>
GoogleStorePriceUpdateResultAdapter::rowResults(const std::vector<TerritoryPricing>& rows,
                                                const std::exception_ptr& failure)
{
    const OutcomesByTerritory known = byTerritory(outcomesOf(failure));
    const std::optional<std::string> failureCode = failureCodeOf(failure);
    std::vector<StorePriceUpdateRowResult> results;
    for (const TerritoryPricing& row : rows) {
        const auto outcome = known.find(changedRowKey(row));
        if (!hasPriceChange(row)) {
            results.push_back(succeeded(row));
        } else if (outcome != known.end()) {
            results.push_back(fromOutcome(row, outcome->second, failureCode));
        } else {
            results.push_back(failureCode ? failed(row, *failureCode) : succeeded(row));
        }
    }
    return results;
}

}  // namespace ferrolin
