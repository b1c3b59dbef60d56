#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json_fwd.h"
#include "services/http/http_client.h"

namespace ferrolin {

// One request as a fake store server (App Store Connect, Google Play) saw it.
struct FakeAscRequest {
    HttpRequest raw;
    std::string origin;                                      // scheme://host[:port]
    std::string path;                                        // decoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::map<std::string, std::string> pathParameters;       // the {name} segments of the route
    bool authorized = false;

    // The first value of a query key, none when absent.
    [[nodiscard]] std::optional<std::string> queryValue(std::string_view name) const;
    // The request body as JSON (throws FormatError on bad text).
    [[nodiscard]] Json jsonBody() const;
};

// The request with its origin, decoded path and decoded query; not yet authorized.
[[nodiscard]] FakeAscRequest parseFakeRequest(const HttpRequest& request);
// "scheme://host[:port]" of a URL, scheme and host lower-cased.
[[nodiscard]] std::string urlOrigin(std::string_view url);
// How many of the requests had the method and the path.
[[nodiscard]] int countRequests(const std::vector<FakeAscRequest>& requests, std::string_view method,
                                std::string_view path);
// When the environment variable names a file, appends the request to it as one JSON line
// {"method", "url", "body"}, so a whole test run can be checked against the store's own API
// description. A JSON body is written decoded, any other body as the text sent.
void recordFakeRequest(const char* environmentVariable, const HttpRequest& request);

}  // namespace ferrolin
