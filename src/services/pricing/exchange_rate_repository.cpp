/*
 * Fetches the latest rates for a base currency over HTTP, checks the JSON reply, turns it into a
 * map keyed by upper-case currency code, and caches it per code. loadSharedRates looks in the
 * cache first and hands a missing code to the in-flight table that runs fetch, so concurrent
 * callers wait on one request. fetch stores the rates in cache_ only after the reply has been
 * parsed and checked.
 */
#include "services/pricing/exchange_rate_repository.h"

#include <cmath>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/http/url_path.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLogComponent = "ExchangeRates";

// No currency is worth a billion of another; a rate beyond that is a fault of the source and
// would price a territory at the cheapest point.
constexpr double kMaxRate = 1e9;

// Accepts only JSON numbers that are finite, above zero and at most kMaxRate: 0, -3, 2e9 and the
// text "1.2" are all refused.
bool isUsableRate(const Json& rate)
{
    if (!rate.is_number()) {
        return false;
    }
    const double value = rate.get<double>();
    return std::isfinite(value) && value > 0 && value <= kMaxRate;
}

std::string errorType(const Json& body)
{
    const Json* type = presentValue(body, "error-type");
    if (type == nullptr) {
        return "unknown error";
    }
    return type->is_string() ? type->get<std::string>() : compactText(*type);
}

ExchangeRates ratesFromBody(const std::string& code, const Json& body)
{
    const Json* result = presentValue(body, "result");
    if (result == nullptr || !result->is_string() || result->get<std::string>() != "success") {
        throw StateError("Exchange rate API error for " + code + ": " + errorType(body));
    }
    const Json* rates = presentValue(body, "rates");
    if (rates == nullptr || !rates->is_object() || rates->empty()) {
        throw StateError("Exchange rate payload missing rates for " + code);
    }
    ExchangeRates parsed;
    std::string skipped;
    for (const auto& [currency, rate] : rates->items()) {
        if (isUsableRate(rate)) {
            // Keys are upper-cased, so "eur" and "EUR" land on the same entry and the later one in
            // iteration order wins.
            parsed[toUpperAscii(currency)] = rate.get<double>();
        } else {
            // The refused codes are gathered as "EUR, JPY" so that one warning is logged rather
            // than one per currency.
            skipped += (skipped.empty() ? "" : ", ") + toUpperAscii(currency);
        }
    }
    if (!skipped.empty()) {
        // Their territories get no price from these rates; the log says why.
        logWarning(kLogComponent, "Skipped unusable exchange rates from " + code + ": " + skipped);
    }
    // Reached when every rate was refused: a reply whose entries were all skipped is an error, not
    // an empty success.
    if (parsed.empty()) {
        throw StateError("Exchange rate payload empty for " + code);
    }
    return parsed;
}

}  // namespace

ExchangeRateRepository::ExchangeRateRepository(HttpClient& http, std::string baseUrl)
    : http_(http)
    , baseUrl_(std::move(baseUrl))
{ }

QCoro::Task<ExchangeRates> ExchangeRateRepository::loadRates(std::string baseCurrency)
{
    const SharedRates rates = co_await loadSharedRates(std::move(baseCurrency));
    co_return ExchangeRates(*rates);
}

QCoro::Task<std::shared_ptr<const ExchangeRates>> ExchangeRateRepository::loadSharedRates(std::string baseCurrency)
{
    // Upper-casing first makes "eur" and "EUR" share one cache entry and one running fetch.
    const std::string code = toUpperAscii(baseCurrency);
    if (const auto cached = cache_.find(code); cached != cache_.end()) {
        // A copy of the pointer: QCoro 0.8's return_value(U&&) moves from an lvalue, which
        // would empty the cache entry for every later caller.
        co_return SharedRates(cached->second);
    }
    co_return co_await inFlight_.share(code, [this, &code] { return fetch(code); });
}

QCoro::Task<std::shared_ptr<const ExchangeRates>> ExchangeRateRepository::fetch(std::string code)
{
    HttpRequest request;
    request.method = "GET";
    // pathSegment escapes the code, so a base currency containing "/" or "?" cannot reach another
    // endpoint; "EUR" gives baseUrl_ + "/v6/latest/EUR".
    request.url = baseUrl_ + "/v6/latest/" + pathSegment(code);
    const Liveness::Token alive = liveness_.token();
    const HttpResponse response = co_await http_.send(std::move(request));
    // Checked before cache_ is touched, since the repository may have been destroyed while the
    // request was awaited.
    alive.check();
    if (response.status != 200) {
        throw StateError("Exchange rate lookup failed for " + code + " (status " + std::to_string(response.status)
                         + ").");
    }
    auto rates = std::make_shared<const ExchangeRates>(ratesFromBody(code, parseJson(response.body)));
    // Stored only after parsing succeeded; any throw above leaves cache_ unchanged, so a later
    // call asks again.
    cache_[code] = rates;
    co_return rates;
}

}  // namespace ferrolin
