#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/apple/competitor_fetch_result.h"

namespace ferrolin {

// One finished request of a run: `completed` rises by 1 with every call, in completion order, so
// the markets of one batch may arrive out of market order.
struct CompetitorFetchProgress {
    int completed = 0;
    int total = 0;
    bool isIapPrice = false;
    std::string countryCode{};

    bool operator==(const CompetitorFetchProgress&) const = default;
};

using CompetitorFetchProgressCallback = std::function<void(const CompetitorFetchProgress&)>;

// A source of a competitor app's public prices.
class CompetitorStoreAdapter {
public:
    virtual ~CompetitorStoreAdapter() = default;

    // Reads the app's own price and / or its in-app purchase rows in every market. Never fails
    // because of a market: each market's failure is in its result. Throws ArgumentError for an
    // app id that is not a number, before any request. `onProgress` may be empty.
    [[nodiscard]] virtual QCoro::Task<CompetitorFetchResult> fetch(std::string appId, std::vector<std::string> markets,
                                                                   bool includeAppPrices, bool includeIapPrices,
                                                                   CompetitorFetchProgressCallback onProgress)
        = 0;
};

}  // namespace ferrolin
