#pragma once

#include <QColor>

#include "ui/design_system/app_icon.h"

namespace ferrolin {

struct AppColorTokens;

// The tone of badges, banners and status texts.
enum class AppStatusTone { neutral, info, success, warning, destructive };

struct AppToneColors {
    QColor color;    // text, icon and (faded) border
    QColor surface;  // fill

    bool operator==(const AppToneColors&) const = default;
};

// The one place that maps a tone onto the tokens.
[[nodiscard]] AppToneColors toneColors(AppStatusTone tone, const AppColorTokens& tokens);
// The banner glyph of a tone: neutral and info share the information icon.
[[nodiscard]] AppIconRole toneIcon(AppStatusTone tone);

}  // namespace ferrolin
