/*
 * Computes the WCAG 2 contrast of colour pairs, and lists every token pair the design system draws
 * together along with the least contrast each needs. contrastPairs looks the colours up by name in
 * namedTokens, so every name it uses must appear there. Pairs whose colours are not tokens (the
 * selection and the toasts) are given their colours directly. toKitColorScheme maps the tokens
 * onto the kit's roles, and sends tokens without a role to the custom map under their own names.
 */
#include "ui/design_system/app_color_tokens.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ferrolin {
QColor withAlpha(QColor color, qreal alpha)
{
    // Only the alpha changes; the colour's channels are kept.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

namespace {

double relativeLuminance(const QColor& color)
{
    auto linear = [](float channel) {
        // Converts an sRGB channel to linear light: a linear segment below 0.04045, a 2.4 power
        // curve above it. 1.0 stays 1.0.
        return channel <= 0.04045F ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    // The weights sum to 1, so white has a luminance of 1 and black 0.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor blended(const QColor& base, const QColor& over, qreal alpha)
{
    // Interpolates each channel in sRGB: alpha 0 gives the base, 1 gives the overlay, and the
    // result is opaque.
    auto mix = [alpha](float from, float to) { return from + (to - from) * static_cast<float>(alpha); };
    return QColor::fromRgbF(mix(base.redF(), over.redF()), mix(base.greenF(), over.greenF()),
                            mix(base.blueF(), over.blueF()));
}

}  // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter colour goes on top, so the argument order does not matter. White on black gives
    // 1.05 / 0.05 = 21; equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QList<AppContrastPair> contrastPairs(const AppColorTokens& tokens)
{
    // A name absent from namedTokens would come back from value() as a default QColor.
    QMap<QString, QColor> byName;
    for (const auto& [name, color] : namedTokens(tokens)) {
        byName.insert(name, color);
    }
    QList<AppContrastPair> pairs;
    auto add = [&](const QString& foreground, const QString& background, double minimum) {
        pairs.append({foreground, background, byName.value(foreground), byName.value(background), minimum});
    };
    const QStringList surfaces{QStringLiteral("background"), QStringLiteral("surface"), QStringLiteral("surfaceSubtle"),
                               QStringLiteral("surfaceElevated")};
    const QStringList texts{QStringLiteral("foreground"),
                            QStringLiteral("mutedForeground"),
                            QStringLiteral("foregroundSubtle"),
                            QStringLiteral("primary"),
                            QStringLiteral("info"),
                            QStringLiteral("success"),
                            QStringLiteral("warning"),
                            QStringLiteral("destructive")};
    // Four surfaces, each with eight text tones plus the ring, make 36 pairs.
    for (const QString& surface : surfaces) {
        for (const QString& text : texts) {
            add(text, surface, kTextContrast);
        }
        add(QStringLiteral("ring"), surface, kLargeTextContrast);
    }
    // Badges and banners: the tone's text and icon, and body text, on the tone's fill.
    for (const QString& tone : {QStringLiteral("info"), QStringLiteral("success"), QStringLiteral("warning"),
                                QStringLiteral("destructive")}) {
        // Builds names such as "infoSurface", which must match the names in namedTokens.
        add(tone, tone + QStringLiteral("Surface"), kTextContrast);
        add(QStringLiteral("foreground"), tone + QStringLiteral("Surface"), kTextContrast);
        add(QStringLiteral("mutedForeground"), tone + QStringLiteral("Surface"), kTextContrast);
    }
    // Filled buttons, the calendar's selected day, check marks on a checked box.
    for (const QString& fill :
         {QStringLiteral("primary"), QStringLiteral("primaryHover"), QStringLiteral("destructive")}) {
        add(QStringLiteral("primaryForeground"), fill, kTextContrast);
    }
    // Selected text: primary at one fifth over the input's surface.
    pairs.append({QStringLiteral("foreground"), QStringLiteral("selection"), tokens.foreground,
                  blended(tokens.surface, tokens.primary, 0.2), kTextContrast});
    for (const auto& [name, fill] : {std::pair{QStringLiteral("toastError"), kToastColors.error},
                                     std::pair{QStringLiteral("toastWarning"), kToastColors.warning},
                                     std::pair{QStringLiteral("toastSuccess"), kToastColors.success},
                                     std::pair{QStringLiteral("toastInfo"), kToastColors.info}}) {
        // The toast fills are fixed, so these pairs are the same for either token set; their names
        // are only labels.
        pairs.append({QStringLiteral("toastOnFill"), name, kToastColors.onFill, fill, kTextContrast});
    }
    // 36 surface pairs, 12 tone pairs, 3 fill pairs, 1 selection pair and 4 toast pairs: 56 in
    // all.
    return pairs;
}

AppKitColorScheme toKitColorScheme(const AppColorTokens& tokens)
{
    // Several roles share a token: secondary and muted are both surfaceSubtle, and
    // destructiveForeground is primaryForeground, the pairing that contrastPairs checks on the
    // destructive fill.
    return AppKitColorScheme{
        .background = tokens.background,
        .foreground = tokens.foreground,
        .card = tokens.surface,
        .cardForeground = tokens.foreground,
        .popover = tokens.surfaceElevated,
        .popoverForeground = tokens.foreground,
        .primary = tokens.primary,
        .primaryForeground = tokens.primaryForeground,
        .secondary = tokens.surfaceSubtle,
        .secondaryForeground = tokens.foreground,
        .muted = tokens.surfaceSubtle,
        .mutedForeground = tokens.mutedForeground,
        .accent = tokens.infoSurface,
        .accentForeground = tokens.foreground,
        .destructive = tokens.destructive,
        .destructiveForeground = tokens.primaryForeground,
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
    // The names are the keys that contrastPairs and the style-sheet placeholders use, so renaming
    // one here must be matched there.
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
