#include "services/pricing/exchange_rate_repository.h"

#include <QByteArray>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// The currency code becomes one path segment; encoding keeps any odd code from reaching
// another path or a query.
std::string pathSegment(const std::string& code)
{
    return QByteArray::fromStdString(code).toPercentEncoding().toStdString();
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
    for (const auto& [currency, rate] : rates->items()) {
        if (rate.is_number()) {
            parsed[toUpperAscii(currency)] = rate.get<double>();
        }
    }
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
    const std::string code = toUpperAscii(baseCurrency);
    if (const auto cached = cache_.find(code); cached != cache_.end()) {
        // A copy: QCoro 0.8's return_value(U&&) moves from an lvalue, which would empty the
        // cache entry for every later caller.
        co_return ExchangeRates(cached->second);
    }
    auto flight = inFlight_.find(code);
    if (flight == inFlight_.end() || flight->second.isDone()) {
        // Only a running fetch is shared; a finished one has already filled the cache or failed.
        inFlight_.erase(code);
        flight = inFlight_.emplace(code, SharedTask<ExchangeRates>(fetch(code))).first;
    }
    const SharedTask<ExchangeRates> shared = flight->second;
    try {
        ExchangeRates rates = co_await shared.get();
        forgetFinishedFetch(code);
        co_return rates;
    } catch (...) {
        forgetFinishedFetch(code);
        throw;
    }
}

void ExchangeRateRepository::forgetFinishedFetch(const std::string& code)
{
    // After a success the cache answers; after a failure the next call must ask again.
    if (const auto flight = inFlight_.find(code); flight != inFlight_.end() && flight->second.isDone()) {
        inFlight_.erase(flight);
    }
}

QCoro::Task<ExchangeRates> ExchangeRateRepository::fetch(std::string code)
{
    HttpRequest request;
    request.method = "GET";
    request.url = baseUrl_ + "/v6/latest/" + pathSegment(code);
    const HttpResponse response = co_await http_.send(std::move(request));
    if (response.status != 200) {
        throw StateError("Exchange rate lookup failed for " + code + " (status " + std::to_string(response.status)
                         + ").");
    }
    ExchangeRates rates = ratesFromBody(code, parseJson(response.body));
    cache_[code] = rates;
    co_return rates;
}

}  // namespace ferrolin
