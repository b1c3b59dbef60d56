#include "ui/design_system/app_color_tokens.h"

namespace ferrolin {
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

AppKitColorScheme toKitColorScheme(const AppColorTokens& tokens)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    return AppKitColorScheme{
        .background = tokens.background,
        .foreground = tokens.foreground,
        .card = tokens.surface,
        .cardForeground = tokens.foreground,
        .popover = tokens.surfaceElevated,
        .popoverForeground = tokens.foreground,
        .primary = tokens.primary,
        .primaryForeground = white,
        .secondary = tokens.surfaceSubtle,
        .secondaryForeground = tokens.foreground,
        .muted = tokens.surfaceSubtle,
        .mutedForeground = tokens.mutedForeground,
        .accent = tokens.infoSurface,
        .accentForeground = tokens.foreground,
        .destructive = tokens.destructive,
        .destructiveForeground = white,
        .border = tokens.border,
        .input = tokens.input,
        .ring = tokens.ring,
        .selection = withAlpha(tokens.primary, 0.2),
        .custom = {{QStringLiteral("surfaceSubtle"), tokens.surfaceSubtle},
                   {QStringLiteral("surfaceElevated"), tokens.surfaceElevated},
                   {QStringLiteral("foregroundSubtle"), tokens.foregroundSubtle},
                   {QStringLiteral("borderStrong"), tokens.borderStrong},
                   {QStringLiteral("primaryHover"), tokens.primaryHover},
                   {QStringLiteral("info"), tokens.info},
                   {QStringLiteral("infoSurface"), tokens.infoSurface},
                   {QStringLiteral("success"), tokens.success},
                   {QStringLiteral("successSurface"), tokens.successSurface},
                   {QStringLiteral("warning"), tokens.warning},
                   {QStringLiteral("warningSurface"), tokens.warningSurface},
                   {QStringLiteral("destructiveSurface"), tokens.destructiveSurface}},
    };
}

QList<QPair<QString, QColor>> namedTokens(const AppColorTokens& tokens)
{
    return {
        {QStringLiteral("background"), tokens.background},
        {QStringLiteral("surface"), tokens.surface},
        {QStringLiteral("surfaceSubtle"), tokens.surfaceSubtle},
        {QStringLiteral("surfaceElevated"), tokens.surfaceElevated},
        {QStringLiteral("foreground"), tokens.foreground},
        {QStringLiteral("mutedForeground"), tokens.mutedForeground},
        {QStringLiteral("foregroundSubtle"), tokens.foregroundSubtle},
        {QStringLiteral("border"), tokens.border},
        {QStringLiteral("borderStrong"), tokens.borderStrong},
        {QStringLiteral("input"), tokens.input},
        {QStringLiteral("primary"), tokens.primary},
        {QStringLiteral("primaryHover"), tokens.primaryHover},
        {QStringLiteral("primaryForeground"), tokens.primaryForeground},
        {QStringLiteral("ring"), tokens.ring},
        {QStringLiteral("info"), tokens.info},
        {QStringLiteral("infoSurface"), tokens.infoSurface},
        {QStringLiteral("success"), tokens.success},
        {QStringLiteral("successSurface"), tokens.successSurface},
        {QStringLiteral("warning"), tokens.warning},
        {QStringLiteral("warningSurface"), tokens.warningSurface},
        {QStringLiteral("destructive"), tokens.destructive},
        {QStringLiteral("destructiveSurface"), tokens.destructiveSurface},
    };
}

}  // namespace ferrolin
