#pragma once

#include <memory>

#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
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
// network: an in-memory database and no network, so a computation ends in its error state. The
// store clients are fakes with an empty catalogue, so pages that show the catalogue (the apps
// tab) can be built without a credential store.
inline void giveOfflinePricing(AppScope::Overrides& overrides)
{
    overrides.database = std::make_shared<FlakyLocalDatabase>();
    overrides.appleClient = std::make_shared<FakeAppleClient>();
    overrides.googleClient = std::make_shared<FakeGoogleClient>();
    overrides.httpClientFactory = [] { return std::make_unique<OfflineHttpClient>(); };
}

}  // namespace ferrolin::test
