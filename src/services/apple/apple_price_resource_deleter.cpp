/*
 * Deletes price resources by id in concurrent batches of kBatchSize, retrying each deletion.
 * deletePriceResources removes duplicate ids, starts deleteOne for each id in a batch and waits
 * for the whole batch. It counts what was deleted, skipped or failed, and throws only after every
 * batch has run. deleteOne turns each error into an outcome, so one failure does not stop the rest
 * of its batch. deletePriceResourceWithRetry drives deleteAttempt through runWithRetries. Errors
 * saying the owner was destroyed are rethrown everywhere instead of being counted.
 */
#include "services/apple/apple_price_resource_deleter.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_delete_resources_exception.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/http/url_path.h"
#include "services/sending_end.h"
#include "services/support/retry.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;
// Kept in upper case because it is compared against upper-cased text.
constexpr std::string_view kUndeletablePhrase = "ONLY FUTURE PRICE CHANGES CAN BE DELETED";

// Trimmed, non-empty and each once, in first-seen order.
std::vector<std::string> distinctIds(const std::vector<std::string>& ids)
{
    // Example: {" a", "a", "", "b "} gives {"a", "b"}.
    std::vector<std::string> distinct;
    std::set<std::string> seen;
    for (const std::string& id : ids) {
        std::string trimmed = trim(id);
        if (!trimmed.empty() && seen.insert(trimmed).second) {
            distinct.push_back(std::move(trimmed));
        }
    }
    return distinct;
}

}  // namespace

ApplePriceResourceDeleter::ApplePriceResourceDeleter(AppleTransport& transport)
    : transport_(transport)
{ }

std::chrono::milliseconds ApplePriceResourceDeleter::attemptTimeout(int attempt)
{
    return std::chrono::seconds(45 + 10 * attempt);
}

bool ApplePriceResourceDeleter::isUndeletableFuturePriceChangeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        return e.statusCode() == 409 && contains(toUpperAscii(e.body()), kUndeletablePhrase);
    } catch (...) {
        const std::string text = toUpperAscii(errorText(error));
        return contains(text, "HTTP 409") && contains(text, kUndeletablePhrase);
    }
}

QCoro::Task<DeletePriceResourcesResult>
ApplePriceResourceDeleter::deletePriceResources(std::vector<std::string> ids, std::string token, std::string label,
                                                std::string collectionPath, bool skipUndeletableFutureChanges)
{
    const Liveness::Token alive = liveness_.token();
    const std::vector<std::string> distinct = distinctIds(ids);
    DeletePriceResourcesResult result{
        .deletedCount = 0, .totalCount = static_cast<int>(distinct.size()), .skippedIds = {}};
    std::exception_ptr firstFailure;
    bool anyFailed = false;
    // Example: 14 ids run as batches [0,6), [6,12) and [12,14), each batch starting only after the
    // previous one finished.
    for (std::size_t first = 0; first < distinct.size(); first += kBatchSize) {
        const std::size_t end = std::min(first + kBatchSize, distinct.size());
        std::vector<QCoro::Task<Deletion>> batch;
        for (std::size_t i = first; i < end; ++i) {
            batch.push_back(deleteOne(distinct[i], token, label, collectionPath, skipUndeletableFutureChanges));
        }
        const std::vector<Deletion> outcomes = co_await whenAll(std::move(batch));
        alive.check();
        // Outcome k is read as belonging to distinct[first + k], so the outcomes must come back in
        // batch order.
        for (std::size_t k = 0; k < outcomes.size(); ++k) {
            switch (outcomes[k].outcome) {
            case Outcome::deleted:
                ++result.deletedCount;
                break;
            case Outcome::skipped:
                result.skippedIds.push_back(distinct[first + k]);
                break;
            case Outcome::failed:
                anyFailed = true;
                // Only the first failure is carried as the cause of the thrown exception; later
                // ones appear only in deleteOne's warning log.
                if (!firstFailure) {
                    firstFailure = outcomes[k].failure;
                }
                break;
            }
        }
    }
    // Thrown after all batches, so deletedCount already includes deletions made after the first
    // failure.
    if (anyFailed) {
        throw AppleDeleteResourcesException(label + ": deleted " + std::to_string(result.deletedCount) + " of "
                                                + std::to_string(result.totalCount)
                                                + " scheduled App Store price change(s).",
                                            firstFailure);
    }
    co_return result;
}

QCoro::Task<ApplePriceResourceDeleter::Deletion> ApplePriceResourceDeleter::deleteOne(std::string id, std::string token,
                                                                                      std::string label,
                                                                                      std::string collectionPath,
                                                                                      bool skipUndeletable)
{
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        co_await deletePriceResourceWithRetry(std::move(token), label, collectionPath + "/" + pathSegment(id),
                                              skipUndeletable);
        co_return Deletion{.outcome = Outcome::deleted};
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    // A destroyed owner is not a failed deletion, so it is not reported as one.
    if (isOwnerDestroyed(failure)) {
        std::rethrow_exception(failure);
    }
    // The retry's isFinal only stops further attempts; the undeletable error still arrives here
    // and becomes a skip.
    if (skipUndeletable && isUndeletableFuturePriceChangeError(failure)) {
        logInfo(kLog,
                label + ": skipping undeletable future price resource " + id
                    + " because App Store Connect no longer treats it as a removable future change.");
        co_return Deletion{.outcome = Outcome::skipped};
    }
    logWarning(kLog, label + ": failed to delete future price resource " + id + ": " + errorText(failure));
    co_return Deletion{.outcome = Outcome::failed, .failure = failure};
}

RetryPolicy ApplePriceResourceDeleter::retryPolicy()
{
    using namespace std::chrono_literals;
    // Waits let a store that timed out or failed under load settle before the same DELETE again.
    const RetryRule everyFailure{.maxRetries = kMaxAttempts - 1, .delays = {2s, 5s}, .honoursRetryAfter = false};
    RetryRule rateLimited = everyFailure;
    // Only rate-limited failures wait for the server's Retry-After, capped by
    // AppleTransport::kLongestRetryAfter.
    rateLimited.honoursRetryAfter = true;
    return RetryPolicy{.rateLimited = rateLimited,
                       .transient = everyFailure,
                       .permanent = everyFailure,
                       .longestRetryAfter = AppleTransport::kLongestRetryAfter};
}

QCoro::Task<> ApplePriceResourceDeleter::deleteAttempt(std::string token, std::string label, std::string path,
                                                       int attempt)
{
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        co_await transport_.deleteNoContent(std::move(token), path, attemptTimeout(attempt));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    // Checked before the 404 rule, so a destroyed owner is never taken as an already-deleted
    // resource.
    rethrowIfOwnerDestroyed(failure);
    // An earlier attempt that timed out may still have deleted the resource: gone is what we wanted.
    if (attempt > 0 && appleFailureCause(failure).httpStatus == 404) {
        logInfo(kLog, label + ": " + path + " was already deleted by an earlier attempt.");
        co_return;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> ApplePriceResourceDeleter::deletePriceResourceWithRetry(std::string token, std::string label,
                                                                      std::string path, bool stopOnUndeletable)
{
    // The lambda copies token, label and path so each attempt gets its own strings; it also
    // captures `this`, so the deleter must outlive the retries.
    RetryCall<void> call{
        .attempt = [this, token, label, path](int attempt) { return deleteAttempt(token, label, path, attempt); },
        .classify = appleFailureCause,
        .onFailure =
            [label, path](const RetryFailure& failure) {
                logWarning(kLog,
                           label + ": delete attempt " + std::to_string(failure.attempt) + " failed for " + path + ": "
                               + errorText(failure.error));
            },
        .isFinal =
            [stopOnUndeletable](const std::exception_ptr& error) {
                // A first answer of 404: the resource never existed, and asking again will not change it.
                return (stopOnUndeletable && isUndeletableFuturePriceChangeError(error))
                    || appleFailureCause(error).httpStatus == 404
                    || !maySendAgain(AppleTransport::kDeleteRepeatable, sendingEndOf(error));
            },
        .budget = transport_.waitBudgetOf(token),
    };
    co_await runWithRetries(transport_.sleeper(), retryPolicy(), std::move(call), liveness_.token());
}

}  // namespace ferrolin
