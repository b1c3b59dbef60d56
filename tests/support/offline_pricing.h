#pragma once

#include <memory>

#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/flaky_local_database.h"
#include "foundation/clock.h"
#include "foundation/date_time.h"
#include "foundation/errors.h"
#include "quentra_client/quentra_usage_service.h"
#include "services/http/http_client.h"
#include "services/remote_config_service.h"
#include "services/support/in_memory_key_value_store.h"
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

// The remote configuration over a usage service without an API key: no requests, so the
// Google Play switch settles on its default.
struct OfflineRemoteConfig {
    FakeHttpClient http;
    InMemoryKeyValueStore preferences;
    FixedClock clock{DateTime::utc(2025, 1, 1)};
    QuentraUsageService quentra{http, preferences, clock, std::nullopt, [] { return QuentraUsageContext{}; }};
    std::shared_ptr<RemoteConfigService> service = std::make_shared<RemoteConfigService>(quentra, http, clock);
};

// The service of an OfflineRemoteConfig that keeps its parts alive.
inline std::shared_ptr<RemoteConfigService> offlineRemoteConfig()
{
    auto parts = std::make_shared<OfflineRemoteConfig>();
    return {parts, parts->service.get()};
}

// What the home shell's tabs need besides their own services, without reaching the network:
// offline pricing, the remote configuration the workflows tab asks whether Google Play is
// offered, and the usage events the default store clients are built with (a service without an
// API key sends none).
inline void giveOfflineWorkspace(AppScope::Overrides& overrides)
{
    giveOfflinePricing(overrides);
    auto parts = std::make_shared<OfflineRemoteConfig>();
    overrides.remoteConfigService = {parts, parts->service.get()};
    overrides.usageEvents = {parts, &parts->quentra};
}

}  // namespace ferrolin::test
