#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_asc_request.h"
#include "foundation/json.h"
#include "services/http/http_client.h"

namespace ferrolin {

// What App Store Connect accepts, from Apple's own API description (fakes/asc_api/operations.json,
// written by fakes/asc_api/make_operations.py): the paths and methods it offers, each operation's
// query keys, allowed values and `limit` maximum, and the schema of its request body. The fake
// server answers a request that breaks these as Apple does, before any route sees it.
class FakeAscApiDescription {
public:
    // Loaded once per process.
    [[nodiscard]] static const FakeAscApiDescription& instance();

    // Apple's answer to a request it refuses on form: 404 for a path no resource defines, 403
    // for an operation the resource does not offer ("does not allow 'GET_COLLECTION'"), 400 for
    // an unknown query key or value, a missing required one or a `limit` over the maximum, and
    // 409 for a body that does not fit the schema or names ${local-id}s inconsistently. None
    // when the request is well formed.
    [[nodiscard]] std::optional<HttpResponse> refusal(const FakeAscRequest& request) const;

    // The path template of the operation ("/v1/subscriptions/{id}/prices"), none for an unknown path.
    [[nodiscard]] std::optional<std::string> templateOf(const std::string& path) const;

    // Schema problems of a value, one text per problem ("/data/attributes/x: member not in the schema").
    [[nodiscard]] std::vector<std::string> schemaProblems(const Json& value, const std::string& schemaName) const;

private:
    explicit FakeAscApiDescription(Json description);

    [[nodiscard]] std::optional<HttpResponse> queryRefusal(const FakeAscRequest& request, const Json& operation) const;
    [[nodiscard]] std::optional<HttpResponse> bodyRefusal(const FakeAscRequest& request, const Json& operation) const;

    Json operations_;
    Json schemas_;
};

}  // namespace ferrolin
