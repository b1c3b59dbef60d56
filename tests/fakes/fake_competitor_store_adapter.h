#pragma once

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "services/apple/competitor_store_adapter.h"

namespace ferrolin {

class Sleeper;

// A CompetitorStoreAdapter that answers from a queue: each fetch takes the next queued result
// or failure (an empty queue gives a result without an app, as when no market knows the app).
// With a sleeper, each fetch first waits 1 ms on it, so a test can look at the state while the
// fetch runs. Every call is recorded.
class FakeCompetitorStoreAdapter : public CompetitorStoreAdapter {
public:
    struct Call {
        std::string appId;
        std::vector<std::string> markets;
        bool includeAppPrices = false;
        bool includeIapPrices = false;
    };

    explicit FakeCompetitorStoreAdapter(Sleeper* sleeper = nullptr)
        : sleeper_(sleeper)
    { }

    void answer(CompetitorFetchResult result) { answers_.push_back({std::move(result), nullptr}); }
    void fail(std::exception_ptr failure) { answers_.push_back({{}, std::move(failure)}); }
    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

    [[nodiscard]] QCoro::Task<CompetitorFetchResult> fetch(std::string appId, std::vector<std::string> markets,
                                                           bool includeAppPrices, bool includeIapPrices,
                                                           CompetitorFetchProgressCallback onProgress) override;

private:
    struct Answer {
        CompetitorFetchResult result;
        std::exception_ptr failure;
    };

    Sleeper* sleeper_;
    std::deque<Answer> answers_;
    std::vector<Call> calls_;
};

}  // namespace ferrolin
