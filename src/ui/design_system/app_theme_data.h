#pragma once

#include <QPalette>
#include <QString>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_typography.h"

namespace ferrolin {

enum class AppBrightness { light, dark };

// The kit's responsive steps; the kit's variants switch with the window classes.
struct AppBreakpoints {
    int small = 0;
    int medium = 0;
    int large = 0;
    int extraLarge = 0;
};

// The component kit's theme of one brightness.
struct AppThemeData {
    AppBrightness brightness = AppBrightness::light;
    AppColorTokens tokens;
    AppKitColorScheme colorScheme;
    AppKitTextTheme textTheme;
    AppBreakpoints breakpoints;
    int radius = 0;
};

// What Qt's standard widgets take from the theme: one palette and one style sheet, both
// generated from the tokens of the base theme's brightness.
struct AppMaterialTheme {
    AppBrightness brightness = AppBrightness::light;
    QPalette palette;
    QString styleSheet;
    AppMaterialTextTheme textTheme;
};

[[nodiscard]] const AppColorTokens& tokensFor(AppBrightness brightness);
[[nodiscard]] AppThemeData buildAppTheme(AppBrightness brightness);
[[nodiscard]] AppMaterialTheme buildMaterialTheme(const AppThemeData& base);

// The style-sheet template with every "{{name}}" placeholder filled from the theme. Exposed so
// that a test can see that no placeholder is left unfilled.
[[nodiscard]] QString appStyleSheet(const AppThemeData& theme);

}  // namespace ferrolin
