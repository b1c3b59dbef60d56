#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/competitor_price_result.h"
#include "services/apple/competitor_price_exception.h"
#include "services/apple/competitor_progress_status.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class CompetitorPriceService;

// One competitor lookup as the analysis screen shows it: its progress, then its result or why it
// has none.
struct CompetitorFetchState {
    bool isLoading = false;
    int progress = 0;
    int total = 0;
    std::optional<CompetitorProgressCode> statusCode{};
    std::map<std::string, std::string> statusArgs{};
    std::optional<CompetitorPriceResult> result{};
    std::optional<CompetitorErrorCode> errorCode{};
    std::map<std::string, std::string> errorArgs{};

    bool operator==(const CompetitorFetchState&) const = default;
};

// Runs the analysis screen's lookups. Only the newest lookup writes the state: progress or an
// outcome of one that a later lookup replaced is dropped, so a slow first query never shows its
// result under the second.
class CompetitorPriceFetchController : public Observable {
public:
    // The service is not owned and must outlive the controller. `markets` are the alpha-2 codes
    // a lookup asks, in order: the App Store's storefronts.
    CompetitorPriceFetchController(CompetitorPriceService& service, std::vector<std::string> markets,
                                   QObject* parent = nullptr);

    [[nodiscard]] const CompetitorFetchState& state() const { return state_; }

    // Looks up the app whose store id is `query` (trimmed) in every market the controller was
    // given. Never fails: the outcome is in the state.
    [[nodiscard]] QCoro::Task<> fetchPrices(std::string query, bool includeAppPrice, bool includeIapPrices);

private:
    void setState(CompetitorFetchState state);

    CompetitorPriceService& service_;
    std::vector<std::string> markets_;
    CompetitorFetchState state_;
    std::uint64_t lookup_ = 0;
    Liveness liveness_{"CompetitorPriceFetchController"};  // last, so that it dies first
};

}  // namespace ferrolin
