#pragma once

#include <memory>

#include "fakes/flaky_local_database.h"
#include "foundation/errors.h"
#include "services/http/http_client.h"
#include "state/app_scope.h"

namespace ferrolin::test {

// A network that is down: every request fails before it waits for anything, so no request is
// still pending when a test ends and takes the scope with it.
class OfflineHttpClient : public HttpClient {
public:
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest) override
    {
        throw StateError("The network is down in this test.");
        co_return HttpResponse{};
    }
};

// What a scope needs for pages that compute prices (the price preview) without reaching the
// network: an in-memory database and no network, so a computation ends in its error state.
inline void giveOfflinePricing(AppScope::Overrides& overrides)
{
    overrides.database = std::make_shared<FlakyLocalDatabase>();
    overrides.httpClientFactory = [] { return std::make_unique<OfflineHttpClient>(); };
}

}  // namespace ferrolin::test
