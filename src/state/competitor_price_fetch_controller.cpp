/*
 * Runs competitor price lookups through the App Store price service and keeps one observable
 * state. Each call takes a new lookup number; progress and outcomes are applied only while the
 * controller lives and that number is still the newest, so a lookup that ends late changes
 * nothing. setState emits changed() only for a state that differs. Service failures become error
 * codes in the state instead of reaching the caller.
 */
#include "state/competitor_price_fetch_controller.h"

#include <vector>

#include "foundation/text.h"
#include "services/apple/competitor_price_service.h"

namespace ferrolin {

CompetitorPriceFetchController::CompetitorPriceFetchController(CompetitorPriceService& service,
                                                               std::vector<std::string> markets, QObject* parent)
    : Observable(parent)
    , service_(service)
    , markets_(std::move(markets))
{ }

void CompetitorPriceFetchController::setState(CompetitorFetchState state)
{
    // Equal states emit nothing, so repeated progress reports do not redraw the page.
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    emit changed();
}

QCoro::Task<> CompetitorPriceFetchController::fetchPrices(std::string query, bool includeAppPrice,
                                                          bool includeIapPrices)
{
    // Numbered before any check, so even a call without data types makes a running lookup's later
    // progress and outcome drop.
    const std::uint64_t lookup = ++lookup_;
    if (!includeAppPrice && !includeIapPrices) {
        // Keeps the previous result and progress; only loading stops and the error is set.
        CompetitorFetchState refused = state_;
        refused.isLoading = false;
        refused.errorCode = CompetitorErrorCode::noDataTypes;
        setState(std::move(refused));
        co_return;
    }
    // A fresh state, which clears the previous result, error and progress.
    CompetitorFetchState starting;
    starting.isLoading = true;
    starting.statusCode = CompetitorProgressCode::starting;
    setState(std::move(starting));

    const Liveness::Token alive = liveness_.token();
    // True only while the controller lives and no newer lookup has begun.
    const auto current = [this, alive, lookup] { return alive.alive() && lookup == lookup_; };
    CompetitorProgressCallback onProgress
        = [this, current](int completed, int total, const CompetitorProgressStatus& status) {
              // A report of 3 of 10 sets progress 3, total 10 and the report's status code and
              // arguments.
              if (current()) {
                  CompetitorFetchState progressed = state_;
                  progressed.progress = completed;
                  progressed.total = total;
                  progressed.statusCode = status.code;
                  progressed.statusArgs = status.args;
                  setState(std::move(progressed));
              }
          };
    // An outcome keeps the progress the lookup reached.
    const auto finished = [this](CompetitorProgressCode code) {
        // Copies the current state, so progress and total stay where the lookup reached.
        CompetitorFetchState next = state_;
        next.isLoading = false;
        next.statusCode = code;
        return next;
    };
    CompetitorFetchState outcome;
    try {
        CompetitorPriceResult result = co_await service_.fetchAppStorePrices(trim(query), markets_, includeAppPrice,
                                                                             includeIapPrices, std::move(onProgress));
        // Checked after the await, before the state is touched.
        if (!current()) {
            co_return;
        }
        outcome = finished(CompetitorProgressCode::completed);
        // Progress arguments do not carry over to a completed lookup.
        outcome.statusArgs.clear();
        outcome.result = std::move(result);
    } catch (const CompetitorPriceException& error) {
        if (!current()) {
            co_return;
        }
        outcome = finished(CompetitorProgressCode::failed);
        // A service exception reads as app not found, with its details as the error arguments.
        outcome.errorCode = CompetitorErrorCode::appNotFound;
        outcome.errorArgs = error.details();
    } catch (...) {
        if (!current()) {
            co_return;
        }
        outcome = finished(CompetitorProgressCode::failed);
        // Any other failure reads as unexpected, with no arguments.
        outcome.errorCode = CompetitorErrorCode::unexpected;
    }
    setState(std::move(outcome));
}

}  // namespace ferrolin
