#include "services/store_price_update_result_adapters.h"

#include <map>
#include <optional>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/changed_price_rows.h"
#include "models/pricing_entity_key.h"
#include "models/pricing_models.h"
#include "models/write_outcome_codes.h"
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

// A row that was not written: failed, or not attempted (left out, or never reached).
StorePriceUpdateRowResult unwritten(const TerritoryPricing& row, StorePriceUpdateRowStatus status,
                                    const std::string& code)
{
    return StorePriceUpdateRowResult{.iso3Code = row.iso3Code,
                                     .status = status,
                                     .errorCode = code,
                                     .retryable = code == "timeout" || code == "rate_limited"};
}

StorePriceUpdateRowResult failed(const TerritoryPricing& row, const std::string& code)
{
    return unwritten(row, StorePriceUpdateRowStatus::failed, code);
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

// The writer's outcome of a territory, as it says: written is succeeded (carrying the warning the
// territory has, if any), failed is failed and not attempted is not attempted. The code of a
// territory that was not written comes from the cause it carries from where it failed or from
// what stopped the write before it (a time-out, a refused key), which names what went wrong
// there better than the summary. Its reason is prose with ids and prices and is never read for a
// code: a territory without a cause that the writer left out by its own decision is
// store_sync_failed.
StorePriceUpdateRowResult fromOutcome(const TerritoryPricing& row, const TerritoryWriteOutcome& outcome,
                                      const std::optional<std::string>& failureCode)
{
    if (outcome.status == TerritoryWriteStatus::written) {
        StorePriceUpdateRowResult result = succeeded(row);
        // Taken by the store, not read back: a success that says so, never a failure. It wins
        // over any other warning: whether the store holds the price at all is what the user
        // must know first.
        result.errorCode = outcome.confirmed ? outcome.warning : std::string(kWrittenNotConfirmedCode);
        result.startDate = outcome.startDate;
        return result;
    }
    const StorePriceUpdateRowStatus status = outcome.status == TerritoryWriteStatus::failed
        ? StorePriceUpdateRowStatus::failed
        : StorePriceUpdateRowStatus::notAttempted;
    if (outcome.cause) {
        return unwritten(row, status, SafeErrorService::sanitizeCause(*outcome.cause).code);
    }
    if (outcome.reason || !failureCode) {
        return unwritten(row, status, SafeErrorService::sanitizeCause(FailureCause{}).code);
    }
    return unwritten(row, status, *failureCode);
}

// A row the write's answer does not name. A write that failed as a whole (its failure names no
// territory) failed every row with its code; an answer per territory that leaves the row out
// never reached it, which is not attempted.
StorePriceUpdateRowResult unnamed(const TerritoryPricing& row, bool answeredPerTerritory,
                                  const std::optional<std::string>& failureCode)
{
    if (failureCode && !answeredPerTerritory) {
        return failed(row, *failureCode);
    }
    return unwritten(row, StorePriceUpdateRowStatus::notAttempted,
                     failureCode.value_or(SafeErrorService::sanitizeCause(FailureCause{}).code));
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
        if (entity.type == EntityType::appPrice) {
            results.push_back(failed(row, kAppPriceNotWrittenCode));
        } else if (outcome != known.end()) {
            results.push_back(fromOutcome(row, outcome->second, failureCode));
        } else {
            // The writer answers for every row it is given: one it said nothing about is not
            // known to be written.
            results.push_back(unnamed(row, !known.empty(), failureCode));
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
        if (outcome != known.end()) {
            results.push_back(fromOutcome(row, outcome->second, failureCode));
        } else if (!failure) {
            // The client's normal completion: every row was written or already held its price.
            results.push_back(succeeded(row));
        } else {
            results.push_back(unnamed(row, !known.empty(), failureCode));
        }
    }
    return results;
}

}  // namespace ferrolin
