/*
 * Checks the design system's fixed values: the light and dark colour tokens against a literal
 * table, the contrast formula and the minimum each drawn pair must reach, the hue gap between the
 * error and brand colours, the tokens' mapping to the kit's colour scheme, shadows by level,
 * window width classes and text styles. Each test reads constant token sets, so none depends on
 * another or on the order they run in. The last check also needs the requested typeface to be
 * available to Qt.
 */
#include <QFontInfo>

#include <gtest/gtest.h>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_elevation.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/app_window_class.h"

namespace ferrolin {
namespace {

TEST(AppColorTokens, EveryTokenHasItsLightAndDarkValue)
{
    struct Case {
        const char* token;
        const char* light;
        const char* dark;
    };
    // Colours are written as QColor::name() gives them, lower-case #rrggbb, so the comparison is
    // textual and ignores alpha, which is checked on its own below.
    const std::vector<Case> table{
        {"background", "#ffffff", "#171717"},
        {"surface", "#ffffff", "#202020"},
        {"surfaceSubtle", "#f7f7f8", "#292929"},
        {"surfaceElevated", "#ffffff", "#242424"},
        {"foreground", "#171717", "#f5f5f5"},
        {"mutedForeground", "#66666f", "#b0b0b5"},
        {"foregroundSubtle", "#70707a", "#9a9aa1"},
        {"border", "#e7e7e9", "#343434"},
        {"borderStrong", "#d3d3d7", "#4a4a4d"},
        {"input", "#d9d9dd", "#454548"},
        {"primary", "#c52e68", "#e8739e"},
        {"primaryHover", "#a92358", "#f08cb0"},
        {"primaryForeground", "#ffffff", "#171717"},
        {"ring", "#c52e68", "#e8739e"},
        {"info", "#4766b1", "#91a9e7"},
        {"infoSurface", "#f0f3fa", "#252d40"},
        {"success", "#287a52", "#72c89b"},
        {"successSurface", "#f0f7f3", "#20332a"},
        {"warning", "#9b650b", "#e1b660"},
        {"warningSurface", "#fbf6ea", "#3a3020"},
        {"destructive", "#c3302a", "#ff6b5e"},
        {"destructiveSurface", "#fcf2f1", "#3a201e"},
    };
    const auto light = namedTokens(kLightTokens);
    const auto dark = namedTokens(kDarkTokens);
    // namedTokens must list the tokens in this table's order; the sizes are asserted first so a
    // shorter list stops the test before the loop indexes past its end.
    ASSERT_EQ(light.size(), table.size());
    ASSERT_EQ(dark.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const Case& c = table[i];
        SCOPED_TRACE(c.token);
        // QList indexes with qsizetype, so the size_t loop index is converted once here.
        const auto index = static_cast<qsizetype>(i);
        EXPECT_EQ(light[index].first, QLatin1StringView(c.token));
        EXPECT_EQ(light[index].second.name(), QLatin1StringView(c.light));
        EXPECT_EQ(dark[index].second.name(), QLatin1StringView(c.dark));
        EXPECT_EQ(light[index].second.alpha(), 255);
        EXPECT_EQ(dark[index].second.alpha(), 255);
    }
}

// The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05), so the order of the two
// colours does not matter: black and white give 1.05 / 0.05 = 21, and a colour on itself gives 1.
TEST(ContrastRatio, FollowsTheWcagFormula)
{
    struct Case {
        QColor first;
        QColor second;
        double expected;
    };
    for (const Case& c : {Case{Qt::black, Qt::white, 21.0}, Case{Qt::white, Qt::black, 21.0},
                          Case{QColor(0x77, 0x77, 0x77), Qt::white, 4.48}, Case{Qt::red, Qt::red, 1.0},
                          Case{QColor(0xC1, 0x3C, 0x49), Qt::white, 5.24}}) {
        SCOPED_TRACE(c.first.name().toStdString() + " on " + c.second.name().toStdString());
        // The expected values are rounded to two decimals, hence the 0.01 tolerance.
        EXPECT_NEAR(contrastRatio(c.first, c.second), c.expected, 0.01);
    }
}

TEST(AppColorTokens, EveryPairDrawnTogetherReachesItsContrast)
{
    for (const auto& [theme, tokens] : {std::pair{"light", kLightTokens}, std::pair{"dark", kDarkTokens}}) {
        const QList<AppContrastPair> pairs = contrastPairs(tokens);
        // Each text token on each surface, tone pairs, filled buttons, selection and toasts.
        EXPECT_GE(pairs.size(), 50);
        for (const AppContrastPair& pair : pairs) {
            SCOPED_TRACE(std::string(theme) + ": " + pair.foreground.toStdString() + " on "
                         + pair.background.toStdString());
            // An invalid colour would make the ratio meaningless, so the pair stops here before it
            // is measured.
            ASSERT_TRUE(pair.foregroundColor.isValid());
            ASSERT_TRUE(pair.backgroundColor.isValid());
            // Each pair carries its own minimum; the test sets no single threshold for all of
            // them.
            EXPECT_GE(contrastRatio(pair.foregroundColor, pair.backgroundColor), pair.minimum);
        }
    }
}

// Both are light, saturated and close in hue: the error must stay a red (hue 0 to 15 degrees,
// leaning to orange) and the brand a pink (magenta side), far enough apart to be told at a glance.
TEST(AppColorTokens, ErrorRedStaysApartFromTheBrandPink)
{
    for (const auto& [theme, tokens] : {std::pair{"light", kLightTokens}, std::pair{"dark", kDarkTokens}}) {
        SCOPED_TRACE(theme);
        const int red = tokens.destructive.hsvHue();
        const int pink = tokens.primary.hsvHue();
        EXPECT_GE(red, 0);
        EXPECT_LE(red, 15);
        EXPECT_GE(pink, 320);
        EXPECT_LE(pink, 345);
        // The gap wraps round 360 degrees: red at 5 and pink at 335 give 5 + 360 − 335 = 30.
        EXPECT_GE(red + 360 - pink, 20) << "hues " << red << " and " << pink;
        // Integer division by 30 puts a hue in a 30-degree band: hues 5 and 12 both fall in band
        // 0.
        EXPECT_EQ(tokens.destructiveSurface.hsvHue() / 30, red / 30) << "the error's fill keeps its red";
    }
}

TEST(AppColorTokens, FilledButtonTextComesFromTheTokens)
{
    // Both filled-button texts reuse primaryForeground in each theme rather than having tokens of
    // their own.
    EXPECT_EQ(toKitColorScheme(kLightTokens).destructiveForeground, kLightTokens.primaryForeground);
    EXPECT_EQ(toKitColorScheme(kDarkTokens).primaryForeground, kDarkTokens.primaryForeground);
    EXPECT_EQ(toKitColorScheme(kDarkTokens).destructiveForeground, kDarkTokens.primaryForeground);
}

TEST(AppColorTokens, KitSchemeSelectsWithPrimaryAtOneFifth)
{
    const AppKitColorScheme scheme = toKitColorScheme(kDarkTokens);
    EXPECT_EQ(scheme.popover, kDarkTokens.surfaceElevated);
    EXPECT_EQ(scheme.accent, kDarkTokens.infoSurface);
    // Selection keeps primary's RGB and only lowers its alpha, to 0.2, about 51 of 255.
    EXPECT_EQ(scheme.selection.rgb(), kDarkTokens.primary.rgb());
    EXPECT_NEAR(scheme.selection.alphaF(), 0.2, 0.01);
    EXPECT_EQ(scheme.custom.size(), 12);
    // custom holds twelve named tokens, read back by name as warningSurface shows.
    EXPECT_EQ(scheme.custom.value(QStringLiteral("warningSurface")), kDarkTokens.warningSurface);
}

TEST(AppElevationTokens, ShadowsByLevel)
{
    // A flat surface has no shadow at all, so the list is empty rather than holding a transparent
    // one.
    EXPECT_TRUE(AppElevationTokens::resolve(AppElevation::flat, kLightTokens).empty());

    const auto raised = AppElevationTokens::resolve(AppElevation::raised, kDarkTokens);
    ASSERT_EQ(raised.size(), 1u);
    // Dark shadows are tinted with the dark foreground's near-white at a very low alpha.
    EXPECT_EQ(raised[0].color.rgb(), QColor(0xF5, 0xF5, 0xF5).rgb());
    EXPECT_NEAR(raised[0].color.alphaF(), 0.04, 0.005);
    EXPECT_EQ(raised[0].offset, QPointF(0, 2));
    EXPECT_EQ(raised[0].blur, 8);

    // The third level has no name here, so it is reached by casting 2, which pins the enumerator's
    // number as well as its shadow.
    const auto third = AppElevationTokens::resolve(static_cast<AppElevation>(2), kLightTokens);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0].color.rgb(), kLightTokens.foreground.rgb());
    EXPECT_NEAR(third[0].color.alphaF(), 0.14, 0.005);
    EXPECT_EQ(third[0].offset, QPointF(0, 12));
    EXPECT_EQ(third[0].blur, 28);
}

TEST(WindowClassFor, BreakpointsBelongToTheLargerClass)
{
    struct Case {
        int width;
        AppWindowClass expected;
    };
    // Each breakpoint width belongs to the larger class: 599 is compact and 600 medium, 1279
    // expanded and 1280 wide.
    for (const Case c :
         {Case{0, AppWindowClass::compact}, Case{599, AppWindowClass::compact}, Case{600, AppWindowClass::medium},
          Case{1023, AppWindowClass::medium}, Case{1024, AppWindowClass::expanded},
          Case{1279, AppWindowClass::expanded}, Case{1280, AppWindowClass::wide}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(windowClassFor(c.width), c.expected);
    }
}

TEST(AppTypography, CaptionIsMutedUnlessGivenAColour)
{
    // With no colour given, the caption takes the light mutedForeground listed in the token table.
    EXPECT_EQ(AppTypography::caption(kLightTokens).color.name(), QStringLiteral("#66666f"));
    EXPECT_EQ(AppTypography::caption(kLightTokens, kLightTokens.destructive).color, kLightTokens.destructive);
    EXPECT_EQ(AppTypography::code(kDarkTokens).color, kDarkTokens.mutedForeground);
    EXPECT_EQ(AppTypography::body(kDarkTokens).color, kDarkTokens.foreground);
}

TEST(AppTypography, PageTitleIsTwentyFourPixelDemiBoldInInter)
{
    const AppTextStyle title = AppTypography::pageTitle(kLightTokens);
    EXPECT_EQ(title.font.pixelSize(), 24);
    EXPECT_EQ(title.font.weight(), QFont::DemiBold);
    // AbsoluteSpacing makes letterSpacing a pixel amount rather than a percentage of the normal
    // spacing.
    EXPECT_EQ(title.font.letterSpacingType(), QFont::AbsoluteSpacing);
    // Qt keeps the spacing in 1/64 px.
    EXPECT_NEAR(title.font.letterSpacing(), -0.4, 1.0 / 64);
    // 30 px lines for 24 px type, a ratio of 1.25.
    EXPECT_EQ(title.lineHeightPixels(), 30);
    EXPECT_EQ(title.font.families().first(), QStringLiteral("Inter"));
    EXPECT_EQ(title.font.families().last(), QStringLiteral("sans-serif"));
    // QFontInfo reports the family actually resolved, unlike families(), which only lists the
    // request, so this fails where the font is missing.
    EXPECT_EQ(QFontInfo(title.font).family(), QStringLiteral("Inter"));
}

}  // namespace
}  // namespace ferrolin
