#pragma once

#include <memory>
#include <optional>
#include <string>

#include "fakes/failing_key_value_store.h"
#include "fakes/fake_http_client.h"
#include "fakes/fake_quentra_server.h"
#include "foundation/clock.h"
#include "quentra_client/quentra_usage_service.h"

namespace ferrolin {

inline constexpr const char* kTestQuentraApi = "https://quentra.test";
inline constexpr const char* kTestQuentraWeb = "https://web.quentra.test";
inline constexpr const char* kTestQuentraKey = "qk_live_5ecret";

inline QuentraUsageContext testUsageContext(std::string countryCode = "DE")
{
    return QuentraUsageContext{
        .appVersion = "1.4.0", .buildNumber = "42", .languageCode = "de", .countryCode = std::move(countryCode)};
}

// The maker's service and its legacy host behind a fake transport, and a usage service of one
// launch over them.
struct QuentraHarness {
    FakeHttpClient http;
    FakeQuentraServer server{kTestQuentraApi, kTestQuentraWeb, kTestQuentraKey};
    FailingKeyValueStore preferences;
    FixedClock clock{DateTime::utc(2026, 5, 6, 7, 8, 9)};
    std::unique_ptr<QuentraUsageService> service;

    explicit QuentraHarness(std::optional<std::string> apiKey = kTestQuentraKey,
                            QuentraUsageContext context = testUsageContext())
    {
        http.setHandler([this](const HttpRequest& request) { return server.answer(request); });
        launch(std::move(apiKey), std::move(context));
    }

    // A new launch of the application: a new service over the same store.
    void launch(std::optional<std::string> apiKey = kTestQuentraKey, QuentraUsageContext context = testUsageContext())
    {
        service = std::make_unique<QuentraUsageService>(
            http, preferences, clock, std::move(apiKey), [context] { return context; }, kTestQuentraApi);
    }
};

}  // namespace ferrolin
