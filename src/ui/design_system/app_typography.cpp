/*
 * Builds each text style of the type scale from a pixel size, weight, line-height multiple and
 * optional letter spacing, passed through one helper that adds the family list and the default
 * colour. The code style is built apart, with the monospace families. kitTextTheme and material
 * map those styles onto each consumer's role names, so changing a style's metrics here changes
 * every role that reuses it.
 */
#include "ui/design_system/app_typography.h"

#include <cmath>

#include "ui/design_system/app_color_tokens.h"

namespace ferrolin {
namespace {

struct Metrics {
    int size;
    QFont::Weight weight;
    qreal height;
    // Zero means no spacing is set on the font at all.
    qreal letterSpacing = 0.0;
};

// A given colour wins; otherwise the foreground token is used. Caption resolves its muted default
// before calling, so this fallback never reaches it.
AppTextStyle build(const AppColorTokens& tokens, const Metrics& metrics, AppTypography::Color color)
{
    QFont font;
    font.setFamilies(AppTypography::families());
    // The hint lets Qt choose some sans-serif face when none of the listed families is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(metrics.size);
    font.setWeight(metrics.weight);
    if (metrics.letterSpacing != 0.0) {
        // Absolute spacing adds that many pixels between letters; the negative values tighten
        // large titles, e.g. display by 0.8 pixels.
        font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.letterSpacing);
    }
    return AppTextStyle{.font = font, .color = color.value_or(tokens.foreground), .lineHeight = metrics.height};
}

}  // namespace

int AppTextStyle::lineHeightPixels() const
{
    // Rounds up so a line never gets less than its multiple: body 14 × 1.5 = 21, section title 17
    // × 1.35 = 22.95 gives 23, display 34 × 1.15 = 39.1 gives 40, code 12 × 1.4 = 16.8 gives 17.
    return static_cast<int>(std::ceil(font.pixelSize() * lineHeight));
}

QStringList AppTypography::families()
{
    // Tried in this order; the generic name last lets the platform supply any sans-serif face.
    return {QStringLiteral("Inter"),     QStringLiteral("SF Pro Text"),      QStringLiteral("Segoe UI"),
            QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Sans CJK JP"),
            QStringLiteral("sans-serif")};
}

QStringList AppTypography::codeFamilies()
{
    return {QStringLiteral("SFMono-Regular"), QStringLiteral("Roboto Mono"), QStringLiteral("monospace")};
}

AppTextStyle AppTypography::display(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {34, QFont::DemiBold, 1.15, -0.8}, color);
}

AppTextStyle AppTypography::pageTitle(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {24, QFont::DemiBold, 1.25, -0.4}, color);
}

AppTextStyle AppTypography::sectionTitle(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {17, QFont::DemiBold, 1.35, -0.1}, color);
}

AppTextStyle AppTypography::cardTitle(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {16, QFont::DemiBold, 1.35}, color);
}

AppTextStyle AppTypography::body(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {14, QFont::Normal, 1.5}, color);
}

AppTextStyle AppTypography::bodyStrong(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {14, QFont::DemiBold, 1.5}, color);
}

AppTextStyle AppTypography::label(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {14, QFont::DemiBold, 1.35}, color);
}

AppTextStyle AppTypography::caption(const AppColorTokens& tokens, Color color)
{
    // The muted default is applied here, before build, which would otherwise use the plain
    // foreground.
    return build(tokens, {12, QFont::Normal, 1.4}, color.value_or(tokens.mutedForeground));
}

AppTextStyle AppTypography::numeric(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {14, QFont::DemiBold, 1.4}, color);
}

AppTextStyle AppTypography::numericLarge(const AppColorTokens& tokens, Color color)
{
    return build(tokens, {26, QFont::DemiBold, 1.2}, color);
}

AppTextStyle AppTypography::code(const AppColorTokens& tokens, Color color)
{
    // Built without build() so it takes the monospace family list and hint and never gets letter
    // spacing.
    QFont font;
    font.setFamilies(codeFamilies());
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return AppTextStyle{.font = font, .color = color.value_or(tokens.mutedForeground), .lineHeight = 1.4};
}

AppKitTextTheme AppTypography::kitTextTheme(const AppColorTokens& tokens)
{
    AppTextStyle lead = body(tokens);
    // Lead is body at 16 pixels with body's 1.5 line height kept, giving 24-pixel lines.
    lead.font.setPixelSize(16);
    AppTextStyle blockquote = body(tokens);
    blockquote.font.setItalic(true);
    // Several roles share one style, such as h4 and large both taking bodyStrong; custom keys
    // every scale style by name, and QMap keeps them sorted by key, not in the order listed.
    return AppKitTextTheme{
        .h1Large = display(tokens),
        .h1 = pageTitle(tokens),
        .h2 = sectionTitle(tokens),
        .h3 = cardTitle(tokens),
        .h4 = bodyStrong(tokens),
        .large = bodyStrong(tokens),
        .lead = lead,
        .list = body(tokens),
        .p = body(tokens),
        .muted = caption(tokens),
        .small = label(tokens),
        .table = numeric(tokens),
        .blockquote = blockquote,
        .family = families().front(),
        .custom = {{QStringLiteral("display"), display(tokens)},
                   {QStringLiteral("pageTitle"), pageTitle(tokens)},
                   {QStringLiteral("sectionTitle"), sectionTitle(tokens)},
                   {QStringLiteral("cardTitle"), cardTitle(tokens)},
                   {QStringLiteral("body"), body(tokens)},
                   {QStringLiteral("bodyStrong"), bodyStrong(tokens)},
                   {QStringLiteral("label"), label(tokens)},
                   {QStringLiteral("caption"), caption(tokens)},
                   {QStringLiteral("numericLarge"), numericLarge(tokens)},
                   {QStringLiteral("numeric"), numeric(tokens)},
                   {QStringLiteral("code"), code(tokens)}},
    };
}

AppMaterialTextTheme AppTypography::material(const AppColorTokens& tokens)
{
    // Large and medium body share body, and small body and small label both take caption.
    return AppMaterialTextTheme{
        .bodyLarge = body(tokens),
        .bodyMedium = body(tokens),
        .bodySmall = caption(tokens),
        .labelLarge = label(tokens),
        .labelMedium = label(tokens),
        .labelSmall = caption(tokens),
        .headlineLarge = display(tokens),
        .headlineMedium = pageTitle(tokens),
        .headlineSmall = sectionTitle(tokens),
        .titleLarge = cardTitle(tokens),
    };
}

}  // namespace ferrolin
