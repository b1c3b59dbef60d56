/*
 * Builds the folder for the user's data files from Qt's per-application writable location plus
 * "data".
 */
#include "services/app_data_folder.h"

#include <QStandardPaths>
#include <QString>

namespace ferrolin {

std::filesystem::path applicationDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::filesystem::path(base.toStdString()) / "data";
}

}  // namespace ferrolin
