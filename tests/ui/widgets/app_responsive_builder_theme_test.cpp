/*
 * Checks that labels styled with a text role follow theme switches through AppResponsiveBuilder's
 * rebuilds: a long-lived page is reparented into each newly built frame beside a label made for
 * that frame, and both must show the dark theme's colours after the mode changes and the width
 * crosses breakpoints. A second test checks that applying a second role replaces the first once
 * the label is reparented after a theme switch. ThemeReset puts the light theme back even when an
 * assertion ends a test early.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/app_responsive_builder.h"

namespace ferrolin {
namespace {

struct ThemeReset {
    ~ThemeReset() { AppTheme::instance().setMode(ThemeMode::light); }
};

// A builder that, as the home shell does, moves one long-lived page into each new frame and
// adds a label built for that frame.
TEST(AppResponsiveBuilderTheme, FaultRebuiltWidgetsTakeTheCurrentThemeAtEveryBreakpoint)
{
    const ThemeReset reset;
    AppTheme::instance().setMode(ThemeMode::light);
    // Owned by whichever frame holds it last.
    auto* kept = new QWidget;
    auto* title = styledLabel(QStringLiteral("Title"), AppTextRole{&AppTypography::pageTitle}, kept);
    auto* description = styledLabel(QStringLiteral("Description"), AppTextRole{&AppTypography::caption}, kept);
    auto* keptColumn = appColumn(kept);
    keptColumn->addWidget(title);
    keptColumn->addWidget(description);
    // A QPointer so that if the builder deletes an earlier frame with its label, the pointer goes
    // null instead of dangling; the assertion below requires the latest label to be alive.
    QPointer<QLabel> fresh;
    AppResponsiveBuilder builder([kept, &fresh](AppWindowClass, QSize) {
        auto* frame = new QWidget;
        auto* column = appColumn(frame);
        fresh = styledLabel(QStringLiteral("Built"), AppTextRole{&AppTypography::sectionTitle});
        column->addWidget(fresh);
        column->addWidget(kept);
        return frame;
    });
    builder.resize(1300, 400);
    builder.show();
    QApplication::processEvents();

    AppTheme::instance().setMode(ThemeMode::dark);
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    // Widths just below and at 600, 1024 and 1280, crossed going down then up; colours are
    // compared by name(), which drops alpha.
    for (int width : {1279, 1023, 599, 600, 1024, 1280}) {
        SCOPED_TRACE(width);
        builder.resize(width, 400);
        QApplication::processEvents();
        EXPECT_EQ(title->palette().color(QPalette::WindowText).name(), tokens.foreground.name());
        EXPECT_EQ(description->palette().color(QPalette::WindowText).name(), tokens.mutedForeground.name());
        ASSERT_FALSE(fresh.isNull());
        EXPECT_EQ(fresh->palette().color(QPalette::WindowText).name(), tokens.foreground.name());
    }
}

// The latest role given to a label is the one it keeps.
TEST(AppResponsiveBuilderTheme, ALabelGivenASecondRoleKeepsTheSecond)
{
    const ThemeReset reset;
    AppTheme::instance().setMode(ThemeMode::light);
    QWidget parent;
    auto* label = styledLabel(QStringLiteral("Row"), AppTextRole{&AppTypography::pageTitle}, &parent);
    applyTextRole(*label, AppTextRole{&AppTypography::caption});
    AppTheme::instance().setMode(ThemeMode::dark);
    QWidget other;
    // Reparenting into a widget made after the switch to dark restyles the label; the caption's
    // muted colour shows the second role is the one applied.
    label->setParent(&other);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).name(),
              AppTheme::instance().appColors().mutedForeground.name());
}

}  // namespace
}  // namespace ferrolin
