#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/google_price_cell.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class ExchangeRateRepository;

// Converts the computed suggestions of Google Play cells into their store currencies. Each
// (amount, row currency, store currency) is converted once, with the rates of the row currency;
// the answer is kept for the resolver's life, and a failed conversion stays without a
// suggestion rather than being asked again on every rebuild. Says changed() when a conversion
// ends, so the page derives its cells again.
class GoogleSuggestionResolver : public Observable {
public:
    // The repository is not owned and must outlive the resolver.
    explicit GoogleSuggestionResolver(ExchangeRateRepository& rates, QObject* parent = nullptr);

    // The converted suggestion when the request needs one and its conversion has ended; none
    // while it runs (the first call starts it) or when it failed. None for a request that needs
    // no conversion: its amount is already in the store currency.
    [[nodiscard]] std::optional<double> resolve(const GoogleSuggestionRequest& request);

    [[nodiscard]] int conversionsStarted() const { return started_; }

private:
    using Key = std::tuple<double, std::string, std::string>;

    [[nodiscard]] QCoro::Task<> convert(Key key);

    ExchangeRateRepository& rates_;
    std::map<Key, std::optional<double>> results_;
    std::set<Key> pending_;
    int started_ = 0;
    Liveness liveness_{"GoogleSuggestionResolver"};  // last, so that it dies first
};

}  // namespace ferrolin
