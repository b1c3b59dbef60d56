#pragma once

#include <string_view>

namespace ferrolin {

// Hosts of the outside services, fixed at build time. Clients take their base URL in the
// constructor (defaulting to these) so that tests can point them at in-process fakes.

// App Store Connect API (JSON:API, ES256 bearer tokens).
inline constexpr std::string_view kAppStoreConnectApiBaseUrl = "https://api.appstoreconnect.apple.com";
// Apple's public store lookup (app icons, competitor prices); no credentials.
inline constexpr std::string_view kAppStoreLookupBaseUrl = "https://itunes.apple.com";
// Apple's public App Store web pages (in-app purchase rows of competitor apps); no credentials.
inline constexpr std::string_view kAppStoreWebBaseUrl = "https://apps.apple.com";

// Google's OAuth 2.0 token endpoint. Service-account assertions go here and nowhere else, whatever
// "token_uri" a key file names.
inline constexpr std::string_view kGoogleOAuthTokenUrl = "https://oauth2.googleapis.com/token";
// Google Play Developer API (Android Publisher v3); paths start "/androidpublisher/v3/".
inline constexpr std::string_view kAndroidPublisherApiBaseUrl = "https://androidpublisher.googleapis.com";
// Google Play Developer Reporting API; paths start "/v1beta1/".
inline constexpr std::string_view kPlayDeveloperReportingApiBaseUrl = "https://playdeveloperreporting.googleapis.com";
// Google Play's public web store; an app's page ("/store/apps/details") gives its name and icon.
inline constexpr std::string_view kGooglePlayWebBaseUrl = "https://play.google.com";

// Latest exchange rates per base currency ("/v6/latest/<CODE>"); no credentials.
inline constexpr std::string_view kExchangeRateApiBaseUrl = "https://open.er-api.com";

// Telegram Bot API: error reports go to "/bot<token>/sendMessage". The token is configuration
// read at run time, never part of this constant.
inline constexpr std::string_view kTelegramBotApiBaseUrl = "https://api.telegram.org";
// Public IP geolocation ("/json/" answers ip, city, region, country_name); no credentials.
inline constexpr std::string_view kIpLookupBaseUrl = "https://ipapi.co";

// The maker's own service: usage events ("/api/client/logs") and the remote configuration
// ("/api/client/remote-config"). Its API key is configuration read at run time.
inline constexpr std::string_view kQuentraApiBaseUrl = "https://api.quentra.ferrolin.app";
// The maker's web host; "/ppp-config.json" is the legacy remote configuration document.
inline constexpr std::string_view kQuentraWebBaseUrl = "https://ferrolin.app";

}  // namespace ferrolin
