/*
 * Turns a brightness into the two theme records. buildAppTheme picks the light or dark token set
 * through tokensFor and derives the kit's colour scheme, text theme, breakpoints and corner radius
 * from it. buildMaterialTheme then takes that record and derives the palette, style sheet and text
 * roles that Qt's standard widgets use, looking the tokens up again from the base's brightness.
 */
#include "ui/design_system/app_theme_data.h"

#include "ui/design_system/app_layout.h"

namespace ferrolin {
namespace {

// Every role is first set in all colour groups at once, then a few are overridden in the Disabled
// group only; reversing that order would let the All writes wipe the disabled colours.
QPalette paletteOf(const AppColorTokens& tokens)
{
    QPalette palette;
    auto both
        = [&palette](QPalette::ColorRole role, const QColor& color) { palette.setColor(QPalette::All, role, color); };
    both(QPalette::Window, tokens.background);
    both(QPalette::WindowText, tokens.foreground);
    both(QPalette::Base, tokens.surface);
    both(QPalette::AlternateBase, tokens.surfaceSubtle);
    both(QPalette::Text, tokens.foreground);
    both(QPalette::PlaceholderText, tokens.foregroundSubtle);
    both(QPalette::Button, tokens.surface);
    both(QPalette::ButtonText, tokens.foreground);
    both(QPalette::BrightText, tokens.primaryForeground);
    both(QPalette::ToolTipBase, tokens.surfaceElevated);
    both(QPalette::ToolTipText, tokens.foreground);
    both(QPalette::Highlight, tokens.primary);
    both(QPalette::HighlightedText, tokens.primaryForeground);
    both(QPalette::Link, tokens.primary);
    both(QPalette::LinkVisited, tokens.primaryHover);
    // Fusion draws bevels and frames from these.
    both(QPalette::Light, tokens.surfaceElevated);
    both(QPalette::Midlight, tokens.border);
    both(QPalette::Mid, tokens.borderStrong);
    both(QPalette::Dark, tokens.borderStrong);
    both(QPalette::Shadow, tokens.border);
    // Disabled window, field and button text all drop to the subtle foreground, and disabled
    // fields and selections get their own fill and highlight.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, tokens.foregroundSubtle);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, tokens.surfaceSubtle);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, tokens.borderStrong);
    return palette;
}

}  // namespace

const AppColorTokens& tokensFor(AppBrightness brightness)
{
    // Any brightness other than dark gets the light tokens.
    return brightness == AppBrightness::dark ? kDarkTokens : kLightTokens;
}

AppThemeData buildAppTheme(AppBrightness brightness)
{
    const AppColorTokens& tokens = tokensFor(brightness);
    // The small and medium steps both take kMediumBreakpoint, so the kit sees no width at which
    // those two differ.
    return AppThemeData{
        .brightness = brightness,
        .tokens = tokens,
        .colorScheme = toKitColorScheme(tokens),
        .textTheme = AppTypography::kitTextTheme(tokens),
        .breakpoints = {.small = kMediumBreakpoint,
                        .medium = kMediumBreakpoint,
                        .large = kExpandedBreakpoint,
                        .extraLarge = kWideBreakpoint},
        .radius = kRadiusControl,
    };
}

AppMaterialTheme buildMaterialTheme(const AppThemeData& base)
{
    const AppColorTokens& tokens = tokensFor(base.brightness);
    return AppMaterialTheme{
        .brightness = base.brightness,
        .palette = paletteOf(tokens),
        .styleSheet = appStyleSheet(base),
        .textTheme = AppTypography::material(tokens),
    };
}

}  // namespace ferrolin
