#pragma once

#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "services/support/qt_resource_asset_bundle.h"
#include "utils/localization.h"

namespace ferrolin::test {

// The shipped English texts, with the locale choice kept in a throw-away settings file.
class ShippedTexts {
public:
    ShippedTexts()
        : settings_(directory_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , localization_(assets_, settings_)
    { }

    [[nodiscard]] const Localization& localization() const { return localization_; }

private:
    QTemporaryDir directory_;
    QtResourceAssetBundle assets_;
    QSettings settings_;
    Localization localization_;
};

}  // namespace ferrolin::test
