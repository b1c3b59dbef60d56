/*
 * Reads an asset's text from the application's compiled-in Qt resources, putting ":/" in front of
 * the key.
 */
#include "services/support/qt_resource_asset_bundle.h"

#include <QFile>
#include <QString>

#include "foundation/errors.h"

namespace ferrolin {

std::string QtResourceAssetBundle::loadString(const std::string& key) const
{
    QFile file(QStringLiteral(":/") + QString::fromStdString(key));
    if (!file.open(QIODevice::ReadOnly)) {
        // An absent or unreadable resource gives no empty string.
        throw AssetError(key);
    }
    return file.readAll().toStdString();
}

}  // namespace ferrolin
