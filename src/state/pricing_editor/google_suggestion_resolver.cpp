/*
 * Answers Google Play suggestion requests from a cache keyed by amount, row currency and store
 * currency. On a miss, resolve() marks the key pending and spawns convert(), which loads the row
 * currency's rates, stores the converted amount, or none on failure, and emits changed() so
 * callers ask again.
 */
#include "state/pricing_editor/google_suggestion_resolver.h"

#include <utility>

#include "services/pricing/exchange_rate_repository.h"

namespace ferrolin {

GoogleSuggestionResolver::GoogleSuggestionResolver(ExchangeRateRepository& rates, QObject* parent)
    : Observable(parent)
    , rates_(rates)
{ }

std::optional<double> GoogleSuggestionResolver::resolve(const GoogleSuggestionRequest& request)
{
    if (!request.conversionNeeded || !request.amount) {
        return std::nullopt;
    }
    Key key{*request.amount, request.rowCurrency, request.storeCurrency};
    if (const auto found = results_.find(key); found != results_.end()) {
        return found->second;
    }
    // insert().second is false while the key is already pending, so repeated calls during one
    // conversion start nothing new and started_ counts each key once.
    if (pending_.insert(key).second) {
        ++started_;
        spawn(this, convert(std::move(key)), "Google suggestion conversion");
    }
    return std::nullopt;
}

QCoro::Task<> GoogleSuggestionResolver::convert(Key key)
{
    const Liveness::Token alive = liveness_.token();
    const auto& [amount, from, to] = key;
    std::optional<double> converted;
    try {
        const ExchangeRates rates = co_await rates_.loadRates(from);
        // The resolver may have been destroyed during the await; its members must not be touched
        // then, on success or failure.
        if (!alive.alive()) {
            co_return;
        }
        converted = convertCurrencyAmount(amount, from, to, rates);
    } catch (...) {
        if (!alive.alive()) {
            co_return;
        }
        converted = std::nullopt;
    }
    pending_.erase(key);
    results_[key] = converted;
    emit changed();
}

}  // namespace ferrolin
