#include "state/competitor_price_fetch_controller.h"

#include <vector>

#include "foundation/text.h"
#include "models/iso_mappings.h"
#include "services/apple/competitor_price_service.h"

namespace ferrolin {

namespace {

std::vector<std::string> everyMarket()
{
    std::vector<std::string> markets;
    markets.reserve(iso2ToIso3.size());
    for (const IsoCodePair& pair : iso2ToIso3) {
        markets.emplace_back(pair.iso2);
    }
    return markets;
}

}  // namespace

CompetitorFetchState CompetitorFetchState::copyWith(Changes changes) const
{
    CompetitorFetchState next = *this;
    if (changes.clearError) {
        next.errorCode.reset();
        next.errorArgs.clear();
    }
    if (changes.isLoading) {
        next.isLoading = *changes.isLoading;
    }
    if (changes.progress) {
        next.progress = *changes.progress;
    }
    if (changes.total) {
        next.total = *changes.total;
    }
    if (changes.statusCode) {
        next.statusCode = changes.statusCode;
    }
    if (changes.statusArgs) {
        next.statusArgs = std::move(*changes.statusArgs);
    }
    if (changes.result) {
        next.result = std::move(changes.result);
    }
    if (changes.errorCode) {
        next.errorCode = changes.errorCode;
    }
    if (changes.errorArgs) {
        next.errorArgs = std::move(*changes.errorArgs);
    }
    return next;
}

CompetitorPriceFetchController::CompetitorPriceFetchController(CompetitorPriceService& service, QObject* parent)
    : Observable(parent)
    , service_(service)
{ }

void CompetitorPriceFetchController::setState(CompetitorFetchState state)
{
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    emit changed();
}

QCoro::Task<> CompetitorPriceFetchController::fetchPrices(std::string query, bool includeAppPrice,
                                                          bool includeIapPrices)
{
    const std::uint64_t lookup = ++lookup_;
    if (!includeAppPrice && !includeIapPrices) {
        setState(state_.copyWith({.isLoading = false, .errorCode = CompetitorErrorCode::noDataTypes}));
        co_return;
    }
    CompetitorFetchState starting;
    starting.isLoading = true;
    starting.statusCode = CompetitorProgressCode::starting;
    setState(std::move(starting));

    const Liveness::Token alive = liveness_.token();
    const auto current = [this, alive, lookup] { return alive.alive() && lookup == lookup_; };
    CompetitorProgressCallback onProgress
        = [this, current](int completed, int total, const CompetitorProgressStatus& status) {
              if (current()) {
                  setState(state_.copyWith(
                      {.progress = completed, .total = total, .statusCode = status.code, .statusArgs = status.args}));
              }
          };
    CompetitorFetchState outcome;
    try {
        CompetitorPriceResult result = co_await service_.fetchAppStorePrices(
            trim(query), everyMarket(), includeAppPrice, includeIapPrices, std::move(onProgress));
        if (!current()) {
            co_return;
        }
        outcome = state_.copyWith({.isLoading = false,
                                   .statusCode = CompetitorProgressCode::completed,
                                   .statusArgs = std::map<std::string, std::string>{},
                                   .result = std::move(result)});
    } catch (const CompetitorPriceException& error) {
        if (!current()) {
            co_return;
        }
        outcome = state_.copyWith({.isLoading = false,
                                   .statusCode = CompetitorProgressCode::failed,
                                   .errorCode = CompetitorErrorCode::appNotFound,
                                   .errorArgs = error.details()});
    } catch (...) {
        if (!current()) {
            co_return;
        }
        outcome = state_.copyWith({.isLoading = false,
                                   .statusCode = CompetitorProgressCode::failed,
                                   .errorCode = CompetitorErrorCode::unexpected});
    }
    setState(std::move(outcome));
}

}  // namespace ferrolin
