#pragma once

#include <string>

#include "services/hosts.h"

namespace ferrolin {

// Where the Google client sends its requests: Google's own hosts unless a test injects others.
// Each is scheme, host and optional port (the token endpoint a whole URL), without a trailing "/".
struct GoogleApiEndpoints {
    std::string tokenUrl = std::string(kGoogleOAuthTokenUrl);
    std::string androidPublisherBaseUrl = std::string(kAndroidPublisherApiBaseUrl);
    std::string reportingBaseUrl = std::string(kPlayDeveloperReportingApiBaseUrl);
    // The public store pages, read without credentials.
    std::string playStoreWebBaseUrl = std::string(kGooglePlayWebBaseUrl);

    bool operator==(const GoogleApiEndpoints&) const = default;
};

}  // namespace ferrolin
