#include "services/support/qt_time_zone_database.h"

#include <QByteArray>
#include <QTimeZone>

namespace ferrolin {

bool QtTimeZoneDatabase::isValid(const std::string& id) const
{
    const QByteArray ianaId = QByteArray::fromStdString(id);
    if (ianaId.isEmpty() || ianaId.startsWith("UTC+") || ianaId.startsWith("UTC-")) {
        return false;
    }
    return QTimeZone(ianaId).isValid();
}

}  // namespace ferrolin
