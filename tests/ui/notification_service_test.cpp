/*
 * Tests NotificationService against a ManualSleeper, so a toast's lifetime is driven by advancing
 * fake time instead of waiting. Each test builds a Window and passes its content widget as the
 * view context. The service puts an AppToast under that window, and the tests find it with
 * findChild. The tests check each kind's colour, both as a property and as painted pixels, and the
 * exact time each kind lasts. They also check that a repeated notice does not extend itself, where
 * the toast is placed in the tray column, that a later toast waits its turn, and that a null or
 * destroyed context leaves no timed wait behind.
 */
#include "ui/notification_service.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_toast.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using Show = void (NotificationService::*)(QWidget*, const QString&) const;

// A window with one content widget, which is the view context the screens pass.
struct Window {
    // The fixed font and size keep the pixel and geometry checks repeatable; the placement test
    // subtracts the tray margin from this 480 by 320 size.
    Window()
    {
        window.setFont(QFont(QStringLiteral("Inter"), 10));
        window.resize(480, 320);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(content);
        // The window must be shown, or the toast's isVisible and the grabbed pixels would not
        // reflect a shown toast.
        window.show();
    }

    // Null means no toast is under the window; the tests expect null once a toast's time is over,
    // so a finished toast no longer counts as a child.
    [[nodiscard]] AppToast* toast() const { return window.findChild<AppToast*>(); }

    QWidget window;
    // Parented to the window, so the window deletes it. It is declared after `window` so that the
    // window already exists when this initializer runs.
    QWidget* content = new QLabel(QStringLiteral("Prices"), &window);
};

class NotificationServiceTest : public ::testing::Test {
protected:
    ManualSleeper sleeper;
    // Declared after `sleeper` so that the sleeper exists before the service that waits on it is
    // built.
    NotificationService notifications{sleeper};
};

TEST_F(NotificationServiceTest, EachKindShowsItsColourForItsTime)
{
    struct Case {
        const char* name;
        Show show;
        const char* colour;
        std::chrono::milliseconds duration;
    };
    // Error lasts 4 s and the other kinds 3 s; each case builds its own window, so toasts from
    // earlier cases cannot interfere.
    for (const Case& c : {Case{"error", &NotificationService::showError, "#d32f2f", 4s},
                          Case{"warning", &NotificationService::showWarning, "#b84d00", 3s},
                          Case{"success", &NotificationService::showSuccess, "#2e7d32", 3s},
                          Case{"info", &NotificationService::showInfo, "#1976d2", 3s}}) {
        SCOPED_TRACE(c.name);
        Window view;

        (notifications.*c.show)(view.content, QStringLiteral("Prices could not be updated."));

        AppToast* toast = view.toast();
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->message(), QStringLiteral("Prices could not be updated."));
        EXPECT_EQ(toast->backgroundColor().name(), QLatin1StringView(c.colour));
        // Painted, not only held: a point between the toast's edge and its icon.
        const QImage image = toast->grab().toImage();
        // grab renders the toast into an image, so this checks what is painted and not only the
        // colour the toast holds.
        EXPECT_EQ(image.pixelColor(6, image.height() / 2).name(), QLatin1StringView(c.colour));

        // Stopping 1 ms short and then stepping 1 ms pins the duration exactly: for an error, the
        // toast is still there at 3999 ms and gone at 4000 ms.
        sleeper.advance(c.duration - 1ms);
        EXPECT_NE(view.toast(), nullptr);
        sleeper.advance(1ms);
        EXPECT_EQ(view.toast(), nullptr);
    }
}

// A button pressed again and again while its notice shows does not keep the notice on screen: the
// notice showing is not queued again, and it goes after its time; pressed once it has gone, it
// shows again.
TEST_F(NotificationServiceTest, ANoticeRepeatedWhileItShowsGoesAfterItsTime)
{
    Window view;
    const QString notice = QStringLiteral("Paste or import the service account JSON.");
    notifications.showWarning(view.content, notice);
    for (int press = 0; press < 20; ++press) {
        sleeper.advance(100ms);
        notifications.showWarning(view.content, notice);
    }
    // The first show is at 0 ms and twenty presses follow at 100 ms steps, ending at 2000 ms; 999
    // ms more reaches 2999 ms, one ms before the first show's 3 s run out, so the repeats did not
    // restart the time.
    sleeper.advance(3s - 2001ms);
    ASSERT_NE(view.toast(), nullptr);
    sleeper.advance(1ms);
    EXPECT_EQ(view.toast(), nullptr);

    // Once the first notice has gone, the same text shows again for a full 3 s.
    notifications.showWarning(view.content, notice);
    ASSERT_NE(view.toast(), nullptr);
    EXPECT_EQ(view.toast()->message(), notice);
    sleeper.advance(3s);
    EXPECT_EQ(view.toast(), nullptr);
}

// The toast stands in the window's tray: its column at the foot of the end edge.
TEST_F(NotificationServiceTest, ToastFloatsAtTheFootOfTheWindowInTheTraysColumn)
{
    Window view;
    notifications.showInfo(view.content, QStringLiteral("Draft saved."));
    const AppToast* toast = view.toast();
    ASSERT_NE(toast, nullptr);

    EXPECT_EQ(toast->width(), AppBottomTray::kCardWidth);
    // right() + 1 is the exclusive right edge, so the toast ends exactly kEdgeMargin short of the
    // 480 px width; bottom() + 1 likewise ends kEdgeMargin short of the 320 px height.
    EXPECT_EQ(toast->geometry().right() + 1, 480 - AppBottomTray::kEdgeMargin);
    EXPECT_EQ(toast->geometry().bottom() + 1, 320 - AppBottomTray::kEdgeMargin);

    // After a resize the toast sits at the new corner, so its position follows the window's size.
    view.window.resize(600, 400);
    EXPECT_EQ(toast->geometry().right() + 1, 600 - AppBottomTray::kEdgeMargin);
    EXPECT_EQ(toast->geometry().bottom() + 1, 400 - AppBottomTray::kEdgeMargin);
}

TEST_F(NotificationServiceTest, LaterToastWaitsForTheCurrentOne)
{
    Window view;
    notifications.showError(view.content, QStringLiteral("First"));
    notifications.showSuccess(view.content, QStringLiteral("Second"));

    // Only one toast exists at a time; the second is held rather than stacked.
    EXPECT_EQ(view.window.findChildren<AppToast*>().size(), 1);
    EXPECT_EQ(view.toast()->message(), QStringLiteral("First"));

    // After the error's 4 s, the held success toast takes its place and then runs its own 3 s.
    sleeper.advance(4s);
    ASSERT_NE(view.toast(), nullptr);
    EXPECT_EQ(view.toast()->message(), QStringLiteral("Second"));
    EXPECT_EQ(view.toast()->kind(), ToastKind::success);

    sleeper.advance(3s);
    EXPECT_EQ(view.toast(), nullptr);
}

TEST_F(NotificationServiceTest, ClosedWindowOrNoContextShowsNothingAndFailsNothing)
{
    // A null context shows nothing and must not fail.
    notifications.showError(nullptr, QStringLiteral("Nowhere"));
    {
        Window view;
        notifications.showWarning(view.content, QStringLiteral("Closing"));
    }
    // The window is destroyed while its warning is counting down; once the 3 s have passed, no
    // wait may remain queued on the sleeper.
    sleeper.advance(3s);
    EXPECT_EQ(sleeper.pendingCount(), 0U);
}

TEST_F(NotificationServiceTest, ErrorToastScreenshot)
{
    Window view;
    notifications.showError(view.content, QStringLiteral("Store rate limit reached."));
    // Waits until the window is exposed, so that the grab captures painted content.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.window));

    // The directory comes from a build-defined macro; mkpath creates it if missing and also
    // succeeds when it already exists.
    const QString directory = QStringLiteral(FERROLIN_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString path = directory + QStringLiteral("/notification_error_toast.png");
    ASSERT_TRUE(view.window.grab().save(path));
    // Reloading the saved file confirms that it holds the whole 480 by 320 window.
    EXPECT_EQ(QImage(path).size(), QSize(480, 320));
}

}  // namespace
}  // namespace ferrolin
