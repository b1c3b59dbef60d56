/*
 * Test base that opens the pricing editor page inside a fresh navigator window, drains the event
 * queue between steps and saves window screenshots. open builds a Navigator and a ScreenContext
 * over the shared scope, texts and notifications. It then shows the editor route with the entity
 * id and returns the page once that page is on top. Each call to open replaces the previous
 * navigator, and with it the previous page. settle pumps events for a fixed number of turns,
 * toasts reads the visible toast messages, and TearDown resets the navigator, the overlay answers
 * and the theme so one test does not leak into the next.
 */
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "foundation/errors.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/pricing_editor_screen.h"

namespace ferrolin::test {

// The editor page over the pricing fixtures' scope, pushed through the route table above a blank
// root page, with the shipped texts and toasts that stay until a test looks at them. Tests build
// `scope_` in their SetUp.
class PricingEditorPageTest : public PricingScopeTest {
protected:
    void TearDown() override
    {
        // Destroys the page before the shared overlay answers and theme are reset. The next test
        // then starts with no page, no queued answer and the light theme.
        navigator_.reset();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    static void settle()
    {
        // Forty passes give chained work time to finish, since each pass can post events that only
        // a later pass handles.
        for (int turn = 0; turn < 40; ++turn) {
            QApplication::processEvents();
            runOneTurn();
            // processEvents does not deliver deleteLater requests outside a running event loop.
            // They are sent explicitly here, so closed widgets are really gone.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    PricingEditorScreen& open(const PricingEntity& entity, int width, int height = 900, bool wait = true)
    {
        // Assigning a new navigator destroys the previous one together with the page it held.
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
        // A blank root lets the editor be pushed as a second page, so Back or Escape has a page to
        // return to.
        navigator_->setRoot(new QWidget);
        navigator_->resize(width, height);
        navigator_->show();
        showRoute(navigator_.get(), *context_, kPricingEditorRoute,
                  {{QStringLiteral("entityId"), QString::fromStdString(entity.id)}});
        // With wait false the page is returned before loading finishes, so a test can see its
        // loading state.
        if (wait) {
            settle();
        }
        auto* screen = qobject_cast<PricingEditorScreen*>(navigator_->currentPage());
        // Anything other than the editor on top means the route did not show it.
        if (screen == nullptr) {
            throw StateError("no editor page");
        }
        return *screen;
    }

    // "<prefix>_<state>_<width>_<theme>.png" of the whole window.
    void savePage(const char* prefix, const QString& state, int width, const char* theme)
    {
        QApplication::processEvents();
        // For example, prefix "pricing_history", state "banner", width 500 and theme "dark" give
        // "pricing_history_banner_500_dark.png".
        const QString name
            = QStringLiteral("%1_%2_%3_%4.png").arg(QString::fromUtf8(prefix), state).arg(width).arg(theme);
        ASSERT_TRUE(navigator_->grab().save(screenshotDirectory().filePath(name)));
    }

    [[nodiscard]] QString tr(const char* key, const Localization::NamedArgs& args = {}) const
    {
        // Looks the key up in the current locale and fills in the named arguments.
        return texts_.localization().trKey(QString::fromUtf8(key), args);
    }

    [[nodiscard]] QStringList toasts() const
    {
        // Every toast under the window counts, so a toast its timer has not yet closed is still
        // listed.
        QStringList messages;
        for (AppToast* toast : navigator_->window()->findChildren<AppToast*>()) {
            messages.append(toast->message());
        }
        return messages;
    }

    std::unique_ptr<AppScope> scope_;
    ShippedTexts texts_;
    // Declared before notifications_, which is built from it, because members are initialised in
    // declaration order.
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    std::unique_ptr<Navigator> navigator_;
    // Replaced by each open. It holds references to the scope and to the current navigator.
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
