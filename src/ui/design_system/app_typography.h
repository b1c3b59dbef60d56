#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace ferrolin {

struct AppColorTokens;

// One style of the type scale: a font (family list, pixel size, weight, absolute letter
// spacing), its colour and its line height as a multiple of the pixel size.
struct AppTextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 1.0;

    // The line box in pixels that a painter or layout gives one line of this style.
    [[nodiscard]] int lineHeightPixels() const;
};

// The kit's text roles: which style each heading, paragraph and table text takes.
struct AppKitTextTheme {
    AppTextStyle h1Large;
    AppTextStyle h1;
    AppTextStyle h2;
    AppTextStyle h3;
    AppTextStyle h4;
    AppTextStyle large;
    AppTextStyle lead;
    AppTextStyle list;
    AppTextStyle p;
    AppTextStyle muted;
    AppTextStyle small;
    AppTextStyle table;
    AppTextStyle blockquote;
    QString family;
    // Every style of the scale under its own name.
    QMap<QString, AppTextStyle> custom;
};

// The standard widgets' text roles.
struct AppMaterialTextTheme {
    AppTextStyle bodyLarge;
    AppTextStyle bodyMedium;
    AppTextStyle bodySmall;
    AppTextStyle labelLarge;
    AppTextStyle labelMedium;
    AppTextStyle labelSmall;
    AppTextStyle headlineLarge;
    AppTextStyle headlineMedium;
    AppTextStyle headlineSmall;
    AppTextStyle titleLarge;
};

// The type scale. Each style takes the tokens for its default colour; a given colour replaces it.
// Qt 6.4 cannot switch on tabular figures, so numeric and code texts line up by being
// right-aligned where they are shown in columns.
class AppTypography {
public:
    using Color = std::optional<QColor>;

    [[nodiscard]] static AppTextStyle display(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle pageTitle(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle sectionTitle(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle cardTitle(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle body(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle bodyStrong(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle label(const AppColorTokens& tokens, Color color = {});
    // Muted foreground unless a colour is given.
    [[nodiscard]] static AppTextStyle caption(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle numeric(const AppColorTokens& tokens, Color color = {});
    [[nodiscard]] static AppTextStyle numericLarge(const AppColorTokens& tokens, Color color = {});
    // Monospaced; muted foreground unless a colour is given.
    [[nodiscard]] static AppTextStyle code(const AppColorTokens& tokens, Color color = {});

    [[nodiscard]] static AppKitTextTheme kitTextTheme(const AppColorTokens& tokens);
    [[nodiscard]] static AppMaterialTextTheme material(const AppColorTokens& tokens);

    // "Inter" and the families tried after it, in order.
    [[nodiscard]] static QStringList families();
    [[nodiscard]] static QStringList codeFamilies();
};

}  // namespace ferrolin
