/*
 * Drives one shown shell through a sequence of widths without rebuilding it. After each step it
 * checks that the navigation form, the shown sidebar or bottom bar, and the colours of page labels
 * match the width. resize() reuses the fixture's navigator at its 760 height and lets one event
 * turn run. shown() picks the visible copy of a named widget, because a rebuilt frame can leave
 * hidden copies behind. saveScreenshot writes the navigator's grab into the build's screenshot
 * directory and fails the test if the directory or the file cannot be written.
 */
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "state/state_test_support.h"
#include "ui/home_shell/home_shell_fixture.h"

namespace ferrolin {
namespace {

// A shown shell whose width the test changes step by step, as a user dragging the window's edge.
class HomeShellResizeTest : public test::HomeShellFixture {
protected:
    void resize(int width)
    {
        // Only the width changes; the height stays the fixture's 760, so each step is a horizontal
        // drag.
        navigator_->resize(width, 760);
        test::runOneTurn();
    }

    // The shown one of the widgets with that name; a rebuilt frame leaves hidden ones behind
    // until they are deleted.
    template <typename T = QWidget>
    [[nodiscard]] T* shown(const QString& name) const
    {
        // findChildren also returns hidden widgets; the first visible match wins, and nullptr
        // means none is shown.
        for (T* widget : shell_->findChildren<T*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    void saveScreenshot(const QString& name) const
    {
        const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
        ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
        ASSERT_TRUE(navigator_->grab().save(directory.filePath(name)));
    }
};

TEST_F(HomeShellResizeTest, FaultTheNavigationMatchesEveryWidthOfADrag)
{
    struct Step {
        int width;
        ShellNavigationForm form;
    };
    build(1000);
    // The steps cross both breakpoints in both directions, with a width on each side of them: 1279
    // gives rail and 1280 gives sidebar, and 599 gives bottomBar and 600 gives rail. A form left
    // over from the previous width would fail at the step right after a crossing.
    for (const Step& step : {Step{1320, ShellNavigationForm::sidebar}, Step{1300, ShellNavigationForm::sidebar},
                             Step{1250, ShellNavigationForm::rail}, Step{1279, ShellNavigationForm::rail},
                             Step{1280, ShellNavigationForm::sidebar}, Step{599, ShellNavigationForm::bottomBar},
                             Step{600, ShellNavigationForm::rail}, Step{1300, ShellNavigationForm::sidebar},
                             Step{500, ShellNavigationForm::bottomBar}}) {
        SCOPED_TRACE(step.width);
        resize(step.width);
        EXPECT_EQ(shell_->controller().form(), step.form);
        auto* sidebar = shown<WorkspaceSidebar>(QStringLiteral("workspace-sidebar"));
        // The bottom bar must be shown exactly when the form is bottomBar, and hidden at every
        // rail or sidebar step.
        EXPECT_EQ(shown(QStringLiteral("workspace-bottom-bar")) != nullptr,
                  step.form == ShellNavigationForm::bottomBar);
        if (step.form == ShellNavigationForm::bottomBar) {
            EXPECT_EQ(sidebar, nullptr);
            continue;
        }
        ASSERT_NE(sidebar, nullptr);
        const bool wide = step.form == ShellNavigationForm::sidebar;
        EXPECT_EQ(sidebar->isWide(), wide);
        // The wide sidebar must use kSidebarWidth and the narrow rail kRailWidth; at 1250 after
        // 1300, for example, the same widget has to shrink to the rail width.
        EXPECT_EQ(sidebar->width(), wide ? kSidebarWidth : kRailWidth);
    }
}

TEST_F(HomeShellResizeTest, FaultTitlesKeepTheThemeTheToggleChoseAcrossEveryBreakpoint)
{
    build(1300);
    shown<QAbstractButton>(QStringLiteral("workspace-theme-toggle"))->click();
    test::runOneTurn();
    // The toggle stores the choice; the root view applies the stored mode, as here.
    AppTheme::instance().setMode(preferences_.state().requireValue().themeMode);
    test::runOneTurn();
    ASSERT_EQ(AppTheme::instance().brightness(), AppBrightness::dark);
    // Tokens are read after dark is applied, so the expected colours are the dark ones.
    const AppColorTokens& tokens = AppTheme::instance().appColors();

    struct Expected {
        const char* name;
        QColor colour;
    };
    const std::vector<Expected> expected{{"pageHeaderTitle", tokens.foreground},
                                         {"emptyStateTitle", tokens.foreground},
                                         {"emptyStateMessage", tokens.mutedForeground}};
    // Down through every breakpoint and back up again.
    for (int width : {1250, 1000, 599, 600, 1024, 1280}) {
        SCOPED_TRACE(width);
        resize(width);
        for (const Expected& label : expected) {
            SCOPED_TRACE(label.name);
            auto* shownLabel = shown<QLabel>(QString::fromLatin1(label.name));
            ASSERT_NE(shownLabel, nullptr);
            // QColor::name() gives #rrggbb, so only the RGB values are compared and alpha is
            // ignored.
            EXPECT_EQ(shownLabel->palette().color(QPalette::WindowText).name(), label.colour.name());
        }
        saveScreenshot(QStringLiteral("home_shell_%1_toggled_dark.png").arg(width));
    }
    // The Workflows page has a description under its title.
    shell_->select(indexOf(HomeTab::workflows));
    resize(1250);
    resize(1300);
    auto* description = shown<QLabel>(QStringLiteral("pageHeaderDescription"));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->palette().color(QPalette::WindowText).name(), tokens.mutedForeground.name());
    saveScreenshot(QStringLiteral("home_shell_1300_workflows_toggled_dark.png"));
}

}  // namespace
}  // namespace ferrolin
