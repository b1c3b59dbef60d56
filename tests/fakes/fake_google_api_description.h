#pragma once

#include <optional>

#include "fakes/fake_asc_request.h"
#include "foundation/json.h"
#include "services/http/http_client.h"

namespace ferrolin {

// What the Android Publisher and Play Developer Reporting APIs accept, from Google's discovery
// documents (fakes/google_api/operations.json, written by fakes/google_api/make_operations.py):
// the paths and methods of the calls the fake server answers, each method's query parameters and
// the schema of its request body. The fake server refuses a request that breaks these as Google
// does, before any route sees it.
class FakeGoogleApiDescription {
public:
    // Loaded once per process.
    [[nodiscard]] static const FakeGoogleApiDescription& instance();

    // Google's answer to a request it refuses on form, in its error shape: 404 for a path or a
    // method no served method has (path case counts), 400 for an unknown query parameter, a value
    // of the wrong type or outside the allowed ones, a missing required parameter (also those
    // Google marks required only in prose: updateMask, regionsVersion.version) or a body that
    // does not fit the request schema. None when the request is well formed.
    [[nodiscard]] std::optional<HttpResponse> refusal(const FakeAscRequest& request) const;

private:
    explicit FakeGoogleApiDescription(Json description);

    [[nodiscard]] static std::optional<HttpResponse> queryRefusal(const FakeAscRequest& request, const Json& operation);
    [[nodiscard]] std::optional<HttpResponse> bodyRefusal(const FakeAscRequest& request, const Json& operation) const;

    Json operations_;
    Json schemas_;
};

}  // namespace ferrolin
