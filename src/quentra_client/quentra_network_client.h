#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "quentra_client/quentra_models.h"

namespace ferrolin {

class HttpClient;

inline constexpr std::chrono::milliseconds kQuentraRequestTimeout{10000};

// The texts that stand for a failure that is not the service's own answer.
inline constexpr const char* kQuentraArgumentErrorText
    = "This is an internal argument error. Please report this error to the support.";
inline constexpr const char* kQuentraTypeErrorText
    = "This is an internal type error. Please report this error to the support.";
inline constexpr const char* kQuentraConnectionErrorText = "Please check your internet connection.";
inline constexpr const char* kQuentraUnknownErrorText
    = "This is an unknown exception. Please report this error to the support.";

// The failure as the service client reports it: argument errors and type errors (a body of the
// wrong shape) become the internal texts; a refused or broken connection becomes the connection
// text; any other transport failure the unknown text; everything else passes unchanged.
[[nodiscard]] std::exception_ptr translateQuentraFailure(std::exception_ptr failure);

// JSON over HTTPS to the maker's service. Every request carries "Content-Type" and the
// "x-api-key"; the key is never part of a log line or an error text.
class QuentraNetworkClient {
public:
    // The HTTP client is not owned and must outlive this object and its requests.
    QuentraNetworkClient(HttpClient& http, std::string apiKey, std::string baseUrl);

    // Sends the request (`data` as the JSON body for every method but GET) and converts the
    // answer's JSON object. Any status outside 2xx throws QuentraException with the body's
    // "error", its "details" (one "key : value\n" line per entry) and the status; every other
    // failure is translated into a QuentraException without details or status (see
    // translateQuentraFailure).
    template <typename T>
    [[nodiscard]] QCoro::Task<T> request(std::string path, std::function<T(const Json&)> convert, RequestMethod method,
                                         std::optional<Json> data = std::nullopt) const
    {
        std::exception_ptr failure;
        try {
            const Json body = co_await exchange(std::move(path), method, std::move(data));
            if (!body.is_object()) {
                throw TypeError("Expected a JSON object but found " + std::string(body.type_name()));
            }
            T result = convert(body);
            co_return result;
        } catch (...) {
            failure = translateQuentraFailure(std::current_exception());
        }
        std::rethrow_exception(failure);
    }

    // The same for an answer that is a JSON array of objects.
    template <typename T>
    [[nodiscard]] QCoro::Task<std::vector<T>> requestList(std::string path, std::function<T(const Json&)> convert,
                                                          RequestMethod method,
                                                          std::optional<Json> data = std::nullopt) const
    {
        std::exception_ptr failure;
        try {
            const Json body = co_await exchange(std::move(path), method, std::move(data));
            if (!body.is_array()) {
                throw TypeError("Expected a JSON array but found " + std::string(body.type_name()));
            }
            std::vector<T> results;
            for (const Json& element : body) {
                if (!element.is_object()) {
                    throw TypeError("Expected a JSON object but found " + std::string(element.type_name()));
                }
                results.push_back(convert(element));
            }
            co_return results;
        } catch (...) {
            failure = translateQuentraFailure(std::current_exception());
        }
        std::rethrow_exception(failure);
    }

private:
    // The parsed body of a 2xx answer; QuentraException for any other status. Other failures
    // pass untranslated.
    [[nodiscard]] QCoro::Task<Json> exchange(std::string path, RequestMethod method, std::optional<Json> data) const;

    HttpClient& http_;
    std::string apiKey_;
    std::string baseUrl_;
};

}  // namespace ferrolin
