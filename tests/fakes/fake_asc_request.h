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

// One request as the fake App Store Connect server saw it.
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

}  // namespace ferrolin
