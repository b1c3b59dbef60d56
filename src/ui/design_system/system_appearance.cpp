/*
 * Decides the application's brightness once, when an appearance is created: an environment
 * override of dark or light wins, else the platform palette decides, and FixedAppearance then
 * returns that value unchanged.
 */
#include "ui/design_system/system_appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace ferrolin {
namespace {

class FixedAppearance : public SystemAppearance {
public:
    explicit FixedAppearance(AppBrightness brightness)
        : brightness_(brightness)
    { }
    [[nodiscard]] AppBrightness brightness() const override { return brightness_; }

private:
    AppBrightness brightness_;
};

// The platform palette is only visible until the application sets its own, so it is read once,
// the first time anyone asks.
AppBrightness platformPaletteBrightness()
{
    static const AppBrightness guessed = [] {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        // Lightness below 0.5 reads as dark: a window colour of lightness 0.2 gives dark, one of
        // 0.5 or more gives light.
        return window.lightnessF() < 0.5 ? AppBrightness::dark : AppBrightness::light;
    }();
    return guessed;
}

}  // namespace

std::unique_ptr<SystemAppearance> createSystemAppearance()
{
    // Trimmed and lower-cased, so " Dark " matches; any other value falls through to the palette.
    const QByteArray forced = qgetenv("FERROLIN_APPEARANCE").trimmed().toLower();
    if (forced == "dark") {
        return std::make_unique<FixedAppearance>(AppBrightness::dark);
    }
    if (forced == "light") {
        return std::make_unique<FixedAppearance>(AppBrightness::light);
    }
    return std::make_unique<FixedAppearance>(platformPaletteBrightness());
}

std::unique_ptr<SystemAppearance> fixedSystemAppearance(AppBrightness brightness)
{
    return std::make_unique<FixedAppearance>(brightness);
}

}  // namespace ferrolin
