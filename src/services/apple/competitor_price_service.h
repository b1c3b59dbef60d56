#pragma once

#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/competitor_price_result.h"
#include "services/apple/competitor_progress_status.h"

namespace ferrolin {

class CompetitorStoreAdapter;

using CompetitorProgressCallback
    = std::function<void(int completed, int total, const CompetitorProgressStatus& status)>;

// Runs one competitor lookup for the competitor analysis screen and turns the run into the
// result the screen shows, reporting progress on the way.
class CompetitorPriceService {
public:
    // The adapter is not owned and must outlive every call.
    explicit CompetitorPriceService(CompetitorStoreAdapter& adapter);

    // Reads the app's price and / or its in-app purchase rows in every market (normalised as
    // the adapter does). Progress starts at 0 with fetchingIaps when only in-app purchases are
    // asked for, else fetchingPrices; each finished request reports fetchingPrices or
    // fetchingIapMarkets with {"markets": <market>}; the end reports completed with all markets.
    // Throws ArgumentError for an app id that is not a number and Exception when no market is
    // left, both before any request, and CompetitorPriceException (appNotFound, {"market": the
    // first market}) when no market found the app. A market's failure is only a warning.
    [[nodiscard]] QCoro::Task<CompetitorPriceResult> fetchAppStorePrices(std::string appId,
                                                                         std::vector<std::string> markets,
                                                                         bool includeAppPrices, bool includeIapPrices,
                                                                         CompetitorProgressCallback onProgress);

private:
    CompetitorStoreAdapter& adapter_;
};

}  // namespace ferrolin
