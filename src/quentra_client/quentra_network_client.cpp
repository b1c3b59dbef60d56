/*
 * Sends one JSON request to the service and turns its failures into QuentraException. exchange
 * builds the request from the base URL, method and API key, awaits the shared HttpClient and
 * parses the body; an answer outside 2xx supplies the error, the details and the status.
 * translateQuentraFailure maps the remaining failure kinds onto the fixed texts.
 */
#include "quentra_client/quentra_network_client.h"

#include "services/http/http_client.h"
#include "services/http/http_error.h"

namespace ferrolin {

namespace {

// "key : value\n" per entry in the object's order; texts as written, other values as JSON.
std::optional<std::string> detailsText(const Json& body)
{
    const Json* details = presentValue(body, "details");
    if (details == nullptr) {
        return std::nullopt;
    }
    // A present value of another kind, such as an array, throws a TypeError that
    // translateQuentraFailure later turns into the internal type text, so the service's own error
    // text and status are lost.
    if (!details->is_object()) {
        throw TypeError("Expected object for \"details\" but found " + std::string(details->type_name()));
    }
    std::string text;
    for (const auto& [key, value] : details->items()) {
        // Texts appear without quotes and other values as compact JSON:
        // {"field":"missing","max":5} gives "field : missing\nmax : 5\n".
        text += key + " : " + (value.is_string() ? value.get<std::string>() : compactText(value)) + "\n";
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

QuentraNetworkClient::QuentraNetworkClient(HttpClient& http, std::string apiKey, std::string baseUrl)
    : http_(http)
    , apiKey_(std::move(apiKey))
    , baseUrl_(std::move(baseUrl))
{ }

QCoro::Task<Json> QuentraNetworkClient::exchange(std::string path, RequestMethod method, std::optional<Json> data) const
{
    HttpRequest request;
    request.method = std::string(name(method));
    request.url = baseUrl_ + path;
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("x-api-key", apiKey_);
    // A GET never carries a body, even when data is given.
    if (method != RequestMethod::get && data) {
        request.body = data->dump();
    }
    request.timeout = kQuentraRequestTimeout;

    // Nothing of this object is read after the wait: the client may be gone by then.
    const HttpResponse response = co_await http_.send(std::move(request));
    if (response.status >= 200 && response.status <= 299) {
        co_return parseJson(response.body);
    }
    // An error body that is not JSON, or has no text "error", throws here instead, so the caller
    // sees the internal type text rather than the status.
    const Json body = parseJson(response.body);
    std::optional<std::string> details = detailsText(body);
    throw QuentraException(requireString(body, "error"), std::move(details), response.status);
}

std::exception_ptr translateQuentraFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ArgumentError&) {
        return std::make_exception_ptr(QuentraException(kQuentraArgumentErrorText));
    } catch (const TypeError&) {
        return std::make_exception_ptr(QuentraException(kQuentraTypeErrorText));
    } catch (const FormatError&) {
        // A body that is not JSON, or lacks a required value, is a body of the wrong shape.
        return std::make_exception_ptr(QuentraException(kQuentraTypeErrorText));
    } catch (const nlohmann::json::exception&) {
        return std::make_exception_ptr(QuentraException(kQuentraTypeErrorText));
    } catch (const HttpError& error) {
        // A failure that surely never reached the server reads as a connection problem; one that
        // may have reached it leaves the outcome unknown.
        if (!error.mayHaveReachedServer()) {
            return std::make_exception_ptr(QuentraException(kQuentraConnectionErrorText));
        }
        return std::make_exception_ptr(QuentraException(kQuentraUnknownErrorText));
    } catch (...) {
        // A QuentraException from exchange matches none of the clauses above and is returned as it
        // was, keeping its status and details.
        return failure;
    }
}

}  // namespace ferrolin
