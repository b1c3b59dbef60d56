/*
 * Gathers the application's version and build number and a description of the device for error
 * reports, and formats the locale and time-zone entries. systemReportPlatform hands back two
 * functions, so the Qt queries run each time the logger calls them. The device entries come in a
 * fixed order: platform, OS version, the locale entries, then the time zone.
 */
#include "services/support/report_platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <QVariant>
#include <cstdlib>

namespace ferrolin {

namespace {

std::optional<ApplicationInfo> runningApplicationInfo()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Before a QCoreApplication exists there is no property to read.
    if (application == nullptr) {
        return std::nullopt;
    }
    const QString version = QCoreApplication::applicationVersion();
    const QString buildNumber = application->property(kBuildNumberProperty).toString();
    // Both must be set; half an answer counts as none.
    if (version.isEmpty() || buildNumber.isEmpty()) {
        return std::nullopt;
    }
    return ApplicationInfo{.version = version.toStdString(), .buildNumber = buildNumber.toStdString()};
}

ErrorDetails runningDeviceDetails()
{
    ErrorDetails details{{"Platform", QSysInfo::productType().toStdString()},
                         {"OS Version", QSysInfo::productVersion().toStdString()}};
    const QLocale locale = QLocale::system();
    const ErrorDetails localeEntries = localeDetails(QLocale::languageToCode(locale.language()).toStdString(),
                                                     QLocale::territoryToCode(locale.territory()).toStdString());
    details.insert(details.end(), localeEntries.begin(), localeEntries.end());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    details.emplace_back(
        "Timezone",
        timeZoneLabel(QString::fromUtf8(zone.id()).toStdString(), zone.offsetFromUtc(QDateTime::currentDateTime())));
    return details;
}

}  // namespace

ReportPlatform systemReportPlatform()
{
    return ReportPlatform{.applicationInfo = runningApplicationInfo, .deviceDetails = runningDeviceDetails};
}

ErrorDetails localeDetails(const std::string& languageCode, const std::string& countryCode)
{
    // An empty country gives, for example, "en_Unknown", and no Country Code entry.
    ErrorDetails details{{"Locale", languageCode + "_" + (countryCode.empty() ? "Unknown" : countryCode)},
                         {"Language", languageCode}};
    if (!countryCode.empty()) {
        details.emplace_back("Country Code", countryCode);
    }
    return details;
}

std::string timeZoneLabel(const std::string& zoneName, int offsetSeconds)
{
    // Example: -19800 seconds gives 19800 / 3600 = 5 after integer division, so the label ends
    // "(UTC-5)". An offset of 0 gives "(UTC+0)".
    return zoneName + " (UTC" + (offsetSeconds >= 0 ? "+" : "-") + std::to_string(std::abs(offsetSeconds) / 3600) + ")";
}

}  // namespace ferrolin
