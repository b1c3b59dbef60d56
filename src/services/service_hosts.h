#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/google/google_api_endpoints.h"
#include "services/hosts.h"

namespace ferrolin {

// Where the store clients, the exchange-rate repository and the remote configuration send their
// requests. The real hosts
// unless a developer or a test points the application at a local store simulator.
struct ServiceHosts {
    std::string appStoreConnectApiBaseUrl = std::string(kAppStoreConnectApiBaseUrl);
    std::string appStoreLookupBaseUrl = std::string(kAppStoreLookupBaseUrl);
    // The public App Store web pages (competitors' in-app purchase rows).
    std::string appStoreWebBaseUrl = std::string(kAppStoreWebBaseUrl);
    GoogleApiEndpoints google{};
    std::string exchangeRateApiBaseUrl = std::string(kExchangeRateApiBaseUrl);
    // The maker's service (usage events, remote configuration) and the host of the remote
    // configuration document.
    std::string quentraApiBaseUrl = std::string(kQuentraApiBaseUrl);
    std::string remoteConfigBaseUrl = std::string(kQuentraWebBaseUrl);

    bool operator==(const ServiceHosts&) const = default;
};

// The variables that move the hosts, each read only when set and not empty:
//   FERROLIN_APPSTORE_API_BASE  App Store Connect API
//   FERROLIN_APPSTORE_LOOKUP_BASE  Apple's public store lookup (app icons, competitor prices)
//   FERROLIN_APPSTORE_WEB_BASE  the public App Store web pages (competitor in-app purchases)
//   FERROLIN_GOOGLE_API_BASE    Android Publisher and Play Developer Reporting APIs
//   FERROLIN_GOOGLE_PLAY_WEB_BASE  the public Google Play web pages
//   FERROLIN_GOOGLE_TOKEN_URI   Google's OAuth token endpoint (a whole URL)
//   FERROLIN_RATES_API_BASE     the exchange-rate service
//   FERROLIN_QUENTRA_API_BASE   the maker's service (usage events, remote configuration)
//   FERROLIN_REMOTE_CONFIG_BASE the host of the remote configuration document
// Only plain http to a loopback address (127.0.0.1, ::1, localhost) with an explicit port is
// taken: a variable that could send keys and tokens to another machine throws ArgumentError
// naming the variable, before anything is sent.
inline constexpr std::string_view kAppStoreApiBaseVariable = "FERROLIN_APPSTORE_API_BASE";
inline constexpr std::string_view kAppStoreLookupBaseVariable = "FERROLIN_APPSTORE_LOOKUP_BASE";
inline constexpr std::string_view kAppStoreWebBaseVariable = "FERROLIN_APPSTORE_WEB_BASE";
inline constexpr std::string_view kGoogleApiBaseVariable = "FERROLIN_GOOGLE_API_BASE";
inline constexpr std::string_view kGooglePlayWebBaseVariable = "FERROLIN_GOOGLE_PLAY_WEB_BASE";
inline constexpr std::string_view kGoogleTokenUriVariable = "FERROLIN_GOOGLE_TOKEN_URI";
inline constexpr std::string_view kRatesApiBaseVariable = "FERROLIN_RATES_API_BASE";
inline constexpr std::string_view kQuentraApiBaseVariable = "FERROLIN_QUENTRA_API_BASE";
inline constexpr std::string_view kRemoteConfigBaseVariable = "FERROLIN_REMOTE_CONFIG_BASE";

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

[[nodiscard]] ServiceHosts serviceHostsFromEnvironment(const EnvironmentLookup& lookup);
// The same over the process environment.
[[nodiscard]] ServiceHosts serviceHostsFromEnvironment();

}  // namespace ferrolin
