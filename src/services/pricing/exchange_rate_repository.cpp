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
        co_return cached->second;
    }
    co_return co_await inFlight_.share(code, [this, &code] { return fetch(code); });
}

QCoro::Task<ExchangeRates> ExchangeRateRepository::fetch(std::string code)
{
    HttpRequest request;
    request.method = "GET";
    request.url = baseUrl_ + "/v6/latest/" + pathSegment(code);
    const Liveness::Token alive = liveness_.token();
    const HttpResponse response = co_await http_.send(std::move(request));
    alive.check();
    if (response.status != 200) {
        throw StateError("Exchange rate lookup failed for " + code + " (status " + std::to_string(response.status)
                         + ").");
    }
    ExchangeRates rates = ratesFromBody(code, parseJson(response.body));
    cache_[code] = rates;
    co_return rates;
}

}  // namespace ferrolin
