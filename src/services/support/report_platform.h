#pragma once

#include <functional>
#include <optional>
#include <string>

#include "services/support/error_logger.h"

namespace ferrolin {

// The application's version ("1.2.3") and build number ("45").
struct ApplicationInfo {
    std::string version;
    std::string buildNumber;

    bool operator==(const ApplicationInfo&) const = default;
};

// The name of the QCoreApplication property that holds the build number; the host program sets
// it beside the application version.
inline constexpr const char* kBuildNumberProperty = "buildNumber";

// What the error logger reads from the platform; tests give fixed answers.
struct ReportPlatform {
    // None when the platform cannot tell.
    std::function<std::optional<ApplicationInfo>()> applicationInfo;
    // The device entries of the first-launch report: "Platform", "OS Version", "Locale",
    // "Language", "Country Code" (only when the locale has a country) and "Timezone".
    std::function<ErrorDetails()> deviceDetails;
};

// The running application's answers (QCoreApplication, QSysInfo, QLocale, QTimeZone).
[[nodiscard]] ReportPlatform systemReportPlatform();

// The locale entries: "Locale" (language, "_", country or "Unknown"), "Language" and, only when
// the country is known, "Country Code".
[[nodiscard]] ErrorDetails localeDetails(const std::string& languageCode, const std::string& countryCode);

// "<zone name> (UTC+2)": whole hours toward zero, "+" unless the offset is negative.
[[nodiscard]] std::string timeZoneLabel(const std::string& zoneName, int offsetSeconds);

}  // namespace ferrolin
