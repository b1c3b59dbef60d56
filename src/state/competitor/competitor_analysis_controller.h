#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "logic/competitor/competitor_screen_rules.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/competitor_price_fetch_controller.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;

// The dotted text key of a lookup's progress (none reads as starting).
[[nodiscard]] std::string competitorStatusMessageKey(std::optional<CompetitorProgressCode> code);
// The dotted text key of why a lookup ended without a result.
[[nodiscard]] std::string competitorErrorMessageKey(CompetitorErrorCode code);

// How a follow-up action of the analysis ended, as the toast that reports it.
struct CompetitorActionOutcome {
    enum class Tone { success, warning, error };
    Tone tone = Tone::success;
    UserText message{};
    // Whether a strategy was stored.
    bool created = false;

    bool operator==(const CompetitorActionOutcome&) const = default;
};

// The competitor analysis page's operations: the lookup lives in the process-wide fetch
// controller (so a reopened page shows the last one), the page's own refusals here.
class CompetitorAnalysisController : public Observable {
public:
    enum class FetchStart { ignored, noDataTypes, refused, started };

    // The scope must outlive the controller.
    explicit CompetitorAnalysisController(AppScope& scope, QObject* parent = nullptr);

    // The lookup as the page shows it: the fetch controller's, or an app id the page refused
    // without asking the store.
    [[nodiscard]] CompetitorFetchState state() const;

    // Starts a lookup without waiting for it. An empty id does nothing; neither kind of price
    // asks nothing; an id that is not digits shows "app not found" without a request.
    FetchStart fetch(const std::string& appId, bool includeAppPrices, bool includeIapPrices);

    // Watches the shown result's app; a failed write reaches the caller.
    [[nodiscard]] QCoro::Task<> addToWatchlist();
    // A strategy whose factors are the shown app prices against the base market's, stored and
    // awaited; a failed rate lookup or write reaches the caller and stores nothing.
    [[nodiscard]] QCoro::Task<CompetitorActionOutcome> createStrategyFromPrices();
    // The same over the prices of one in-app purchase.
    [[nodiscard]] QCoro::Task<CompetitorActionOutcome> createIapStrategy(std::string itemName);

private:
    [[nodiscard]] QCoro::Task<CompetitorActionOutcome>
    storeStrategy(std::string name, std::vector<CompetitorMarketPrice> prices, CompetitorMarketPrice base);

    AppScope& scope_;
    CompetitorPriceFetchController& fetch_;
    bool refused_ = false;
    Liveness liveness_{"CompetitorAnalysisController"};  // last, so that it dies first
};

}  // namespace ferrolin
