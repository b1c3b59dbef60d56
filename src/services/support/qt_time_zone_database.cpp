/*
 * Converts between UTC instants and wall-clock times of named system zones through QTimeZone. Both
 * conversions first pass the id through zoneOf, so an unknown id throws UnknownTimeZoneError
 * before any arithmetic. toUtc also refuses impossible calendar fields with ArgumentError before
 * it looks for an instant.
 */
#include "services/support/qt_time_zone_database.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <string>

namespace ferrolin {
namespace {

// The check goes through the database's own isValid, so Qt's fixed-offset ids and the empty id are
// refused here too.
QTimeZone zoneOf(const QtTimeZoneDatabase& database, const std::string& id)
{
    if (!database.isValid(id)) {
        throw UnknownTimeZoneError(id);
    }
    return QTimeZone(QByteArray::fromStdString(id));
}

}  // namespace

bool QtTimeZoneDatabase::isValid(const std::string& id) const
{
    const QByteArray ianaId = QByteArray::fromStdString(id);
    // These are refused before Qt sees them, since the header counts them as no zones of the
    // database.
    if (ianaId.isEmpty() || ianaId.startsWith("UTC+") || ianaId.startsWith("UTC-")) {
        return false;
    }
    return QTimeZone(ianaId).isValid();
}

LocalDateTime QtTimeZoneDatabase::toLocal(const std::string& id, const DateTime& instant) const
{
    // Only whole seconds are carried into the result; the instant's milliseconds are dropped.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant.millisecondsSinceEpoch(), zoneOf(*this, id));
    const QDate date = local.date();
    const QTime time = local.time();
    return LocalDateTime{.year = date.year(),
                         .month = date.month(),
                         .day = date.day(),
                         .hour = time.hour(),
                         .minute = time.minute(),
                         .second = time.second()};
}

DateTime QtTimeZoneDatabase::toUtc(const std::string& id, const LocalDateTime& local) const
{
    const QTimeZone zone = zoneOf(*this, id);
    const QDate date(local.year, local.month, local.day);
    const QTime time(local.hour, local.minute, local.second);
    // Catches fields such as month 13 or hour 25 before they reach Qt, naming every field in the
    // message.
    if (!date.isValid() || !time.isValid()) {
        throw ArgumentError("Not a calendar date and time: " + std::to_string(local.year) + "-"
                            + std::to_string(local.month) + "-" + std::to_string(local.day) + " "
                            + std::to_string(local.hour) + ":" + std::to_string(local.minute) + ":"
                            + std::to_string(local.second));
    }
    const QDateTime zoned(date, time, zone);
    // The fields are valid by now, so an invalid result means Qt found no instant for this wall
    // time.
    if (zoned.isValid()) {
        return DateTime::fromMillisecondsSinceEpoch(zoned.toMSecsSinceEpoch());
    }
    // Qt has no instant for a skipped time. Reading it with the offset in force before the
    // transition moves it forward by the gap; zones change offset at most every few months,
    // so a day earlier is safely before the transition.
    const QDateTime asUtc(date, time, QTimeZone::utc());
    // Example: Paris, 02:30 on the night of the spring change. offsetBefore is 3600, so the result
    // is 01:30 UTC, which reads as 03:30 at the new offset of two hours.
    const int offsetBefore = zone.offsetFromUtc(asUtc.addDays(-1));
    return DateTime::fromMillisecondsSinceEpoch(asUtc.addSecs(-offsetBefore).toMSecsSinceEpoch());
}

}  // namespace ferrolin
