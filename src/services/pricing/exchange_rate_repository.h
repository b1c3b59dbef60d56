#pragma once

#include <map>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "logic/ppp_computer.h"
#include "services/hosts.h"
#include "services/http/http_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// The latest exchange rates per base currency from the public exchange-rate service. The rates
// of a base currency are fetched once per process and kept; a failed fetch keeps nothing, so
// the next call asks again. Calls for a currency whose fetch is still running share it. A fetch
// still running when the repository is destroyed ends without touching it.
class ExchangeRateRepository {
public:
    // The client is not owned and must outlive every load.
    explicit ExchangeRateRepository(HttpClient& http, std::string baseUrl = std::string(kExchangeRateApiBaseUrl));

    // Rates keyed by upper-case currency code, per one unit of `baseCurrency` (any case).
    // Throws StateError "Exchange rate lookup failed for <CODE> (status <N>).",
    // "Exchange rate API error for <CODE>: <error-type or unknown error>",
    // "Exchange rate payload missing rates for <CODE>" or "Exchange rate payload empty for <CODE>";
    // transport failures and malformed JSON propagate as they are.
    [[nodiscard]] QCoro::Task<ExchangeRates> loadRates(std::string baseCurrency);
    // The same rates and failures, the kept rates themselves rather than a copy: every
    // computation reads the rates and none changes them.
    [[nodiscard]] QCoro::Task<std::shared_ptr<const ExchangeRates>> loadSharedRates(std::string baseCurrency);

private:
    using SharedRates = std::shared_ptr<const ExchangeRates>;

    [[nodiscard]] QCoro::Task<SharedRates> fetch(std::string code);

    HttpClient& http_;
    std::string baseUrl_;
    std::map<std::string, SharedRates> cache_;
    InFlight<std::string, SharedRates> inFlight_;
    Liveness liveness_{"ExchangeRateRepository"};  // last, so that it dies first
};

}  // namespace ferrolin
