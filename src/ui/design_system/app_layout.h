#pragma once

#include "ui/design_system/app_window_class.h"

namespace ferrolin {

// Spacing and corner radii of the kit, in pixels.
inline constexpr int kPageMaxWidth = 1248;
inline constexpr int kNarrowPageMaxWidth = 720;  // narrow pages and descriptions
inline constexpr int kGridSpacing = 16;          // grids and sections
inline constexpr int kRadiusControl = 7;         // controls and small boxes
inline constexpr int kRadiusSurface = 10;        // surfaces and banners
inline constexpr int kRadiusDialog = 12;         // dialogs and sheets
inline constexpr int kRadiusPill = 999;          // badges and progress bars

[[nodiscard]] constexpr int pagePadding(AppWindowClass windowClass)
{
    return windowClass == AppWindowClass::compact ? 16 : 24;
}

}  // namespace ferrolin
