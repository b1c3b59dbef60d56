/*
 * Turns an elevation level into the shadows a surface casts. Each shadow is the theme's foreground
 * colour at a low alpha, set through a small helper.
 */
#include "ui/design_system/app_elevation.h"

#include "ui/design_system/app_color_tokens.h"

namespace ferrolin {
namespace {

AppShadow shadowOf(const QColor& color, qreal opacity, QPointF offset, qreal blur)
{
    return AppShadow{.color = withAlpha(color, opacity), .offset = offset, .blur = blur};
}

}  // namespace

std::vector<AppShadow> AppElevationTokens::resolve(AppElevation level, const AppColorTokens& tokens)
{
    // The level's position in the enum is switched on, so flat is 0 and raised is 1.
    switch (static_cast<int>(level)) {
    case 0:
        return {};
    case 1:
        return {shadowOf(tokens.foreground, 0.04, {0, 2}, 8)};
    default:
        return {shadowOf(tokens.foreground, 0.14, {0, 12}, 28)};
    }
}

}  // namespace ferrolin
