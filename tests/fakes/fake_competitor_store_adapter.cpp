/*
 * Serves each fetch from the queue that answer and fail fill. The call is recorded and the front
 * answer is taken, or a default one when the queue is empty. With a sleeper it waits 1 ms so the
 * test can observe the running fetch. Then it rethrows a queued failure, or reports progress once
 * per market before returning the result.
 */
#include "fakes/fake_competitor_store_adapter.h"

#include <chrono>

#include "services/support/sleeper.h"

namespace ferrolin {

QCoro::Task<CompetitorFetchResult> FakeCompetitorStoreAdapter::fetch(std::string appId,
                                                                     std::vector<std::string> markets,
                                                                     bool includeAppPrices, bool includeIapPrices,
                                                                     CompetitorFetchProgressCallback onProgress)
{
    calls_.push_back({appId, markets, includeAppPrices, includeIapPrices});
    Answer answer;
    if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
    }
    if (sleeper_ != nullptr) {
        co_await sleeper_->sleep(std::chrono::milliseconds(1));
    }
    if (answer.failure) {
        std::rethrow_exception(answer.failure);
    }
    if (onProgress) {
        const int total = static_cast<int>(markets.size());
        // Reports markets in order: for markets US and DE it calls back with 1 of 2 for US, then 2
        // of 2 for DE.
        for (int completed = 1; completed <= total; ++completed) {
            onProgress({.completed = completed,
                        .total = total,
                        .isIapPrice = false,
                        .countryCode = markets[static_cast<std::size_t>(completed - 1)]});
        }
    }
    co_return answer.result;
}

}  // namespace ferrolin
