#pragma once

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "services/support/qt_resource_asset_bundle.h"
#include "ui/design_system/screenshot_support.h"
#include "utils/localization.h"

namespace ferrolin::test {

// The locales whose screenshots are taken besides English: a long-worded Latin one, one in
// another script and one written right to left.
inline const QStringList kScreenshotLocales{QStringLiteral("de-DE"), QStringLiteral("ja-JP"), QStringLiteral("ar-SA")};

// The fewest translated shots that still show each locale's risk: the right-to-left and the
// other-script one wide in light, the long-worded one narrow in dark.
struct LocaleShot {
    const char* locale;
    int width;
    ThemeCase theme;
};
inline constexpr LocaleShot kLocaleShots[] = {
    {"ar-SA", 1300, kScreenshotThemes[0]}, {"ja-JP", 1300, kScreenshotThemes[0]}, {"de-DE", 500, kScreenshotThemes[1]}};

// Whether the application ships a translation file for `locale` (one not yet written falls
// back to English, so its screenshots would show nothing new).
inline bool shipsTranslation(const QString& locale)
{
    return QFile::exists(QStringLiteral(":/assets/translations/%1.json").arg(locale));
}

// Takes the pointer off every window: a window shown under it counts it as resting on its page.
inline void movePointerAway()
{
    QCursor::setPos(-10000, -10000);
    QApplication::processEvents();
}

// The shipped texts, in English unless switched, with the locale choice kept in a throw-away
// settings file.
class ShippedTexts {
public:
    ShippedTexts()
        : settings_(directory_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , localization_(assets_, settings_)
    { }
    ShippedTexts(const ShippedTexts&) = delete;
    ShippedTexts& operator=(const ShippedTexts&) = delete;
    // A switch changes the process's default locale and layout direction; the next test starts
    // from English again.
    ~ShippedTexts() { localization_.setLocale(Localization::fallbackLocale()); }

    [[nodiscard]] const Localization& localization() const { return localization_; }
    bool setLocale(const QString& locale) { return localization_.setLocale(locale); }

private:
    QTemporaryDir directory_;
    QtResourceAssetBundle assets_;
    QSettings settings_;
    Localization localization_;
};

}  // namespace ferrolin::test
