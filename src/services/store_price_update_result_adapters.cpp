#include "services/store_price_update_result_adapters.h"

#include <algorithm>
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
#include "services/support/safe_error_service.h"

namespace ferrolin {
namespace {

// A row that no store answer speaks of: not attempted, naming what kept the write from it.
StorePriceUpdateRowResult notAttempted(const TerritoryPricing& row, const std::string& code)
{
    return StorePriceUpdateRowResult{
        .iso3Code = row.iso3Code,
        .planType = std::nullopt,
        .outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = code, .note = std::nullopt},
        .retryable = code == "timeout" || code == "rate_limited"};
}

using OutcomesByTerritory = std::map<std::string, std::vector<TerritoryWriteOutcome>>;

// A territory's lines in their order: one, or one per plan it was priced in.
OutcomesByTerritory byTerritory(const std::vector<TerritoryWriteOutcome>& outcomes)
{
    OutcomesByTerritory result;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        std::vector<TerritoryWriteOutcome>& lines = result[upperTrimmed(outcome.iso3Code)];
        // A later outcome of a territory and plan takes the place of an earlier one.
        const auto samePlan = std::ranges::find_if(
            lines, [&outcome](const TerritoryWriteOutcome& earlier) { return earlier.planType == outcome.planType; });
        if (samePlan != lines.end()) {
            *samePlan = outcome;
        } else {
            lines.push_back(outcome);
        }
    }
    return result;
}

// The outcomes an ApplePriceUpdateException carries; none for any other failure.
std::vector<TerritoryWriteOutcome> outcomesOf(const std::exception_ptr& failure)
{
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApplePriceUpdateException& e) {
        return e.outcomes();
    } catch (...) {
        return {};
    }
}

// The writer's line outcome, as it says. The code of a line that was not written comes from the
// cause it carries from where it failed or from what stopped the write before it (a time-out, a
// refused key), which names what went wrong there better than the summary. Its reason is prose
// with ids and prices and is never read for a code: a line without a cause that the writer left
// out by its own decision is store_sync_failed. A line whose outcome is unknown without a cause
// (the store said it took the price, and its list does not show it) has no code: any would tell
// what the store did, which is what is not known.
StorePriceUpdateRowResult fromOutcome(const TerritoryPricing& row, const TerritoryWriteOutcome& outcome,
                                      const std::optional<std::string>& failureCode)
{
    StorePriceUpdateRowResult result{.iso3Code = row.iso3Code,
                                     .planType = outcome.planType,
                                     .outcome = WriteLineOutcome{.state = outcome.state},
                                     .retryable = false,
                                     .startDate = std::nullopt,
                                     .oldPrice = outcome.oldPrice,
                                     .newPrice = outcome.newPrice};
    if (outcome.isWritten()) {
        result.outcome.note = outcome.note;
        result.startDate = outcome.startDate;
        return result;
    }
    if (outcome.state == WriteLineState::unknown && !outcome.reasonCode && !outcome.cause) {
        return result;
    }
    std::string code;
    if (outcome.reasonCode) {
        code = *outcome.reasonCode;
    } else if (outcome.cause) {
        code = SafeErrorService::sanitizeCause(*outcome.cause).code;
    } else if (outcome.reason || !failureCode) {
        code = SafeErrorService::sanitizeCause(FailureCause{}).code;
    } else {
        code = *failureCode;
    }
    result.retryable = code == "timeout" || code == "rate_limited";
    result.outcome.reasonCode = std::move(code);
    return result;
}

// One result per line of the row's territory, else one for the row: a write that failed before
// it answered for any territory sent nothing (the writers answer for every row once a request
// went out), and a territory an answer leaves out was never reached.
void appendRowResults(std::vector<StorePriceUpdateRowResult>& results, const TerritoryPricing& row,
                      const OutcomesByTerritory& known, const std::optional<std::string>& failureCode)
{
    const auto found = known.find(changedRowKey(row));
    if (found == known.end()) {
        results.push_back(
            notAttempted(row, failureCode.value_or(SafeErrorService::sanitizeCause(FailureCause{}).code)));
        return;
    }
    for (const TerritoryWriteOutcome& outcome : found->second) {
        results.push_back(fromOutcome(row, outcome, failureCode));
    }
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
        if (entity.type == EntityType::appPrice) {
            results.push_back(notAttempted(row, kAppPriceNotWrittenCode));
        } else {
            appendRowResults(results, row, known, failureCode);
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
                                                            std::vector<TerritoryPricing> rows,
                                                            std::map<std::string, double> usdRates)
{
    const Liveness::Token alive = liveness_.token();
    const DateTime startedAt = clock_.now();
    std::vector<TerritoryWriteOutcome> outcomes;
    std::exception_ptr failure;
    try {
        outcomes = co_await client_.updatePrices(entity, rows, std::move(usdRates));
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    rethrowIfOwnerDestroyed(failure);
    const DateTime completedAt = clock_.now();
    co_return resultOf(entity, std::move(operationId), rowResults(rows, outcomes, failure), startedAt, completedAt);
}

std::vector<StorePriceUpdateRowResult>
GoogleStorePriceUpdateResultAdapter::rowResults(const std::vector<TerritoryPricing>& rows,
                                                const std::vector<TerritoryWriteOutcome>& outcomes,
                                                const std::exception_ptr& failure)
{
    const OutcomesByTerritory known = byTerritory(outcomes);
    const std::optional<std::string> failureCode = failureCodeOf(failure);
    std::vector<StorePriceUpdateRowResult> results;
    for (const TerritoryPricing& row : rows) {
        appendRowResults(results, row, known, failureCode);
    }
    return results;
}

}  // namespace ferrolin
