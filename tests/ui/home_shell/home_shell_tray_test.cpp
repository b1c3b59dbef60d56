/*
 * Checks that on a compact window the bottom tray, which holds toasts and background-operation
 * cards, sits above the shell's bottom navigation bar on each of two tabs, and that it leaves the
 * tab's page at its size. rectIn maps a widget's rectangle into the window's coordinates so that
 * the tray's geometry and the bar's position can be compared. For each tab the test starts a
 * background operation and a success toast, checks the layout, then removes the operation and
 * advances the sleeper before the next tab.
 */
#include <QApplication>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include "services/progress_service.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/home_shell/home_shell_fixture.h"

namespace ferrolin {
namespace {

using HomeShellTrayTest = test::HomeShellFixture;

QRect rectIn(const QWidget& window, const QWidget& widget)
{
    // mapTo moves the widget's top-left corner into the window's coordinates; the size is
    // unchanged.
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// On a compact window the shell's navigation bar is the window's foot: the tray stands above it
// on every tab, and the tab's page keeps its size.
TEST_F(HomeShellTrayTest, OnACompactWindowTheTrayStandsAboveTheNavigationBar)
{
    build(500);
    ASSERT_EQ(shell_->controller().form(), ShellNavigationForm::bottomBar);
    // The overlay is created with the navigator as its parent; it gets the scope's progress
    // service and the localization, so it shows cards for the operations that service reports.
    auto* overlay
        = new BackgroundOperationsOverlay(navigator_.get(), scope_->progressServiceProvider(), texts_.localization());
    const QWidget* bar = nullptr;
    for (const QWidget* shown : shell_->findChildren<QWidget*>(QStringLiteral("workspace-bottom-bar"))) {
        // The last visible bar found is kept, since rebuilt frames can leave hidden ones with the
        // same name.
        bar = shown->isVisible() ? shown : bar;
    }
    ASSERT_NE(bar, nullptr);
    for (const HomeTab tab : {HomeTab::home, HomeTab::workflows}) {
        SCOPED_TRACE(static_cast<int>(tab));
        shell_->controller().select(indexOf(tab));
        test::runOneTurn();
        QWidget* page = shell_->tabPage(tab);
        const QSize pageSize = page->size();

        ProgressService& progress = scope_->progressServiceProvider();
        // 170 steps with isForeground false make a background operation, which the overlay shows
        // as one card.
        progress.startOperation("bulk_price_update_1", "Bulk update", {.totalSteps = 170, .isForeground = false});
        notifications_.showSuccess(page, QStringLiteral("Saved"));
        // Several event passes let the card and the toast be created and the tray laid out before
        // anything is measured.
        for (int turn = 0; turn < 4; ++turn) {
            QApplication::processEvents();
        }
        ASSERT_EQ(overlay->cards().size(), 1);
        const QRect band = AppBottomTray::find(navigator_.get())->geometry();
        // QRect::bottom() is top plus height minus one, so this requires at least kEdgeMargin
        // empty pixels between the tray's last row and the bar's first row.
        EXPECT_LE(band.bottom(), rectIn(*navigator_, *bar).top() - AppBottomTray::kEdgeMargin - 1);
        EXPECT_FALSE(band.isEmpty());
        EXPECT_TRUE(band.contains(navigator_->findChild<AppToast*>()->geometry()));
        // The tray stands over the page rather than taking space from it.
        EXPECT_EQ(page->size(), pageSize);

        progress.removeOperation("bulk_price_update_1");
        // Advancing the sleeper the notification service was built with by one minute moves past
        // the toast's wait before the next tab starts.
        sleeper_.advance(std::chrono::minutes(1));
        test::runOneTurn();
    }
}

}  // namespace
}  // namespace ferrolin
