#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/retry_policy.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;

// The outcome of a batch deletion in which nothing failed.
struct DeletePriceResourcesResult {
    int deletedCount = 0;
    int totalCount = 0;                     // distinct identifiers attempted
    std::vector<std::string> skippedIds{};  // undeletable future changes, in identifier order

    bool operator==(const DeletePriceResourcesResult&) const = default;
};

// Deletes App Store Connect resources that can only be removed one at a time (scheduled prices,
// introductory offers) in bounded concurrent batches, retrying each deletion. Used by the revert
// of scheduled changes and by the subscription price and introductory-offer writers.
class ApplePriceResourceDeleter {
public:
    static constexpr std::size_t kBatchSize = 6;
    static constexpr int kMaxAttempts = 3;

    // The transport is not owned and must outlive the deleter.
    explicit ApplePriceResourceDeleter(AppleTransport& transport);

    // Deletes "<collectionPath>/<id>" for every distinct trimmed, non-empty identifier, at most
    // kBatchSize at a time; every batch runs whatever happened in earlier ones. With
    // `skipUndeletableFutureChanges`, a 409 saying that only future price changes can be deleted
    // is neither retried nor a failure: the identifier is listed in skippedIds. When any deletion
    // failed, throws AppleDeleteResourcesException "<label>: deleted <n> of <total> scheduled App
    // Store price change(s)." after all batches ran; what was deleted stays deleted.
    [[nodiscard]] QCoro::Task<DeletePriceResourcesResult>
    deletePriceResources(std::vector<std::string> ids, std::string token, std::string label, std::string collectionPath,
                         bool skipUndeletableFutureChanges = false);

    // One DELETE with up to kMaxAttempts attempts (after any failure, time-outs and resets too:
    // a DELETE by id is repeatable, AppleTransport::kDeleteRepeatable), each limited to attemptTimeout(attempt), waiting
    // retryPolicy()'s delays between them; an undeletable-change error ends the attempts when
    // `stopOnUndeletable` is set. A 404 on a later attempt is success: an earlier attempt that
    // timed out may have deleted the resource; a 404 on the first attempt is
    // not retried. Rethrows the last attempt's error.
    [[nodiscard]] QCoro::Task<> deletePriceResourceWithRetry(std::string token, std::string label, std::string path,
                                                             bool stopOnUndeletable);

    // Every failure is tried again, up to kMaxAttempts attempts, after 2 s then 5 s (a rate limit
    // after the server's Retry-After, at most 60 s).
    [[nodiscard]] static RetryPolicy retryPolicy();

    // 45 s, 55 s, 65 s for attempts 0, 1, 2.
    [[nodiscard]] static std::chrono::milliseconds attemptTimeout(int attempt);

    // A 409 whose body says "ONLY FUTURE PRICE CHANGES CAN BE DELETED" (any case); for errors
    // other than AppleApiException, a text holding "HTTP 409" and that phrase.
    [[nodiscard]] static bool isUndeletableFuturePriceChangeError(const std::exception_ptr& error);

private:
    [[nodiscard]] QCoro::Task<> deleteAttempt(std::string token, std::string label, std::string path, int attempt);

    enum class Outcome { deleted, skipped, failed };
    struct Deletion {
        Outcome outcome = Outcome::failed;
        std::exception_ptr failure{};  // failed: why
    };

    [[nodiscard]] QCoro::Task<Deletion> deleteOne(std::string id, std::string token, std::string label,
                                                  std::string collectionPath, bool skipUndeletable);

    AppleTransport& transport_;
    Liveness liveness_{"ApplePriceResourceDeleter"};
};

}  // namespace ferrolin
