#pragma once

#include <QColor>
#include <QMap>
#include <QString>

namespace ferrolin {

// The 22 colours every widget takes its colours from; one set per brightness, all opaque.
struct AppColorTokens {
    QColor background;         // page background
    QColor surface;            // cards, bars, selected navigation items
    QColor surfaceSubtle;      // sidebar, hovered surfaces, neutral tone surface, skeleton bars
    QColor surfaceElevated;    // raised surfaces, popovers, dialogs, sheets, sticky bars
    QColor foreground;         // main text; the colour of every shadow
    QColor mutedForeground;    // secondary text, captions, neutral tone, unselected icons
    QColor foregroundSubtle;   // tertiary text, disabled days
    QColor border;             // 1 px borders and dividers
    QColor borderStrong;       // strong outlines
    QColor input;              // input borders
    QColor primary;            // brand colour, selection, progress
    QColor primaryHover;       // primary while hovered
    QColor primaryForeground;  // text and icons on primary, primaryHover and destructive fills
    QColor ring;               // focus ring and selected outlines
    QColor info;
    QColor infoSurface;
    QColor success;
    QColor successSurface;
    QColor warning;
    QColor warningSurface;
    QColor destructive;  // destructive tone, errors
    QColor destructiveSurface;

    bool operator==(const AppColorTokens&) const = default;
};

inline constexpr AppColorTokens kLightTokens{
    .background = QColor(0xFF, 0xFF, 0xFF),
    .surface = QColor(0xFF, 0xFF, 0xFF),
    .surfaceSubtle = QColor(0xF7, 0xF7, 0xF8),
    .surfaceElevated = QColor(0xFF, 0xFF, 0xFF),
    .foreground = QColor(0x17, 0x17, 0x17),
    .mutedForeground = QColor(0x66, 0x66, 0x6F),
    .foregroundSubtle = QColor(0x70, 0x70, 0x7A),
    .border = QColor(0xE7, 0xE7, 0xE9),
    .borderStrong = QColor(0xD3, 0xD3, 0xD7),
    .input = QColor(0xD9, 0xD9, 0xDD),
    .primary = QColor(0xC5, 0x2E, 0x68),
    .primaryHover = QColor(0xA9, 0x23, 0x58),
    .primaryForeground = QColor(0xFF, 0xFF, 0xFF),
    .ring = QColor(0xC5, 0x2E, 0x68),
    .info = QColor(0x47, 0x66, 0xB1),
    .infoSurface = QColor(0xF0, 0xF3, 0xFA),
    .success = QColor(0x28, 0x7A, 0x52),
    .successSurface = QColor(0xF0, 0xF7, 0xF3),
    .warning = QColor(0x9B, 0x65, 0x0B),
    .warningSurface = QColor(0xFB, 0xF6, 0xEA),
    .destructive = QColor(0xC3, 0x30, 0x2A),
    .destructiveSurface = QColor(0xFC, 0xF2, 0xF1),
};

// The dark primary is light enough to read as text on the dark surfaces, so what sits on a primary
// (or destructive) fill is dark: no single fill serves white text and dark-surface text at once.
// Lightened this far, a red drifts towards the brand's pink: the destructive red leans to orange
// (its blue below its green) so that an error never reads as a brand accent.
inline constexpr AppColorTokens kDarkTokens{
    .background = QColor(0x17, 0x17, 0x17),
    .surface = QColor(0x20, 0x20, 0x20),
    .surfaceSubtle = QColor(0x29, 0x29, 0x29),
    .surfaceElevated = QColor(0x24, 0x24, 0x24),
    .foreground = QColor(0xF5, 0xF5, 0xF5),
    .mutedForeground = QColor(0xB0, 0xB0, 0xB5),
    .foregroundSubtle = QColor(0x9A, 0x9A, 0xA1),
    .border = QColor(0x34, 0x34, 0x34),
    .borderStrong = QColor(0x4A, 0x4A, 0x4D),
    .input = QColor(0x45, 0x45, 0x48),
    .primary = QColor(0xE8, 0x73, 0x9E),
    .primaryHover = QColor(0xF0, 0x8C, 0xB0),
    .primaryForeground = QColor(0x17, 0x17, 0x17),
    .ring = QColor(0xE8, 0x73, 0x9E),
    .info = QColor(0x91, 0xA9, 0xE7),
    .infoSurface = QColor(0x25, 0x2D, 0x40),
    .success = QColor(0x72, 0xC8, 0x9B),
    .successSurface = QColor(0x20, 0x33, 0x2A),
    .warning = QColor(0xE1, 0xB6, 0x60),
    .warningSurface = QColor(0x3A, 0x30, 0x20),
    .destructive = QColor(0xFF, 0x6B, 0x5E),
    .destructiveSurface = QColor(0x3A, 0x20, 0x1E),
};

// The toasts keep their own saturated fills in both brightnesses, so that a toast reads the same
// over a light or a dark page; the text on them is always white.
struct AppToastColors {
    QColor error;
    QColor warning;
    QColor success;
    QColor info;
    QColor onFill;
};

// The Google Play mark keeps its brand green in both brightnesses.
inline constexpr QColor kGooglePlayGreen(0x34, 0xA8, 0x53);

inline constexpr AppToastColors kToastColors{
    .error = QColor(0xD3, 0x2F, 0x2F),
    .warning = QColor(0xB8, 0x4D, 0x00),
    .success = QColor(0x2E, 0x7D, 0x32),
    .info = QColor(0x19, 0x76, 0xD2),
    .onFill = QColor(0xFF, 0xFF, 0xFF),
};

// The colour roles that the generated style sheet and painted widgets read by name.
struct AppKitColorScheme {
    QColor background;
    QColor foreground;
    QColor card;
    QColor cardForeground;
    QColor popover;
    QColor popoverForeground;
    QColor primary;
    QColor primaryForeground;
    QColor secondary;
    QColor secondaryForeground;
    QColor muted;
    QColor mutedForeground;
    QColor accent;
    QColor accentForeground;
    QColor destructive;
    QColor destructiveForeground;
    QColor border;
    QColor input;
    QColor ring;
    QColor selection;  // primary at 20 %
    // The tokens the kit has no role for, under their token names.
    QMap<QString, QColor> custom;
};

// The WCAG 2 contrast ratio of two opaque colours: 1 for equal colours up to 21 for black on white.
[[nodiscard]] double contrastRatio(const QColor& first, const QColor& second);

// Least contrasts: body text needs 4.5:1; text of 18 px and more, icons and focus rings 3:1.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeTextContrast = 3.0;

// A text or icon colour and the fill it is drawn on, both by token name, with the least contrast
// the pair needs.
struct AppContrastPair {
    QString foreground;
    QString background;
    QColor foregroundColor;
    QColor backgroundColor;
    double minimum = kTextContrast;
};

// Every pair of colours the design system draws together (the toasts' fixed colours included).
[[nodiscard]] QList<AppContrastPair> contrastPairs(const AppColorTokens& tokens);

// The colour at the given opacity (0 to 1): overlays, selections and shadows.
[[nodiscard]] QColor withAlpha(QColor color, qreal alpha);

[[nodiscard]] AppKitColorScheme toKitColorScheme(const AppColorTokens& tokens);

// Every token by its name, in declaration order: the style-sheet template's placeholders.
[[nodiscard]] QList<QPair<QString, QColor>> namedTokens(const AppColorTokens& tokens);

}  // namespace ferrolin
