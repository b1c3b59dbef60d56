#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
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
#include "ui/screen_context.h"

namespace ferrolin::test {

// The products the editor's page tests open: an App Store and a Google Play subscription.
inline const PricingEntity kEditorApple{.id = "com.acme|subscription|6450002",
                                        .name = "Pro Monthly",
                                        .type = EntityType::subscription,
                                        .platform = StorePlatform::apple,
                                        .storeProductId = "pro.monthly",
                                        .storeResourceId = "6450002",
                                        .connectionId = "c1",
                                        .connectionLabel = "Acme"};

inline const PricingEntity kEditorGoogle{.id = "com.acme|subscription|pro|yearly",
                                         .name = "Pro Plan (Yearly)",
                                         .type = EntityType::subscription,
                                         .platform = StorePlatform::google,
                                         .storeProductId = "pro",
                                         .basePlanId = "yearly",
                                         .connectionId = "g1",
                                         .connectionLabel = "Acme Play"};

inline StorePrice storePrice(std::string territory, std::string currency, double amount)
{
    return StorePrice{.territoryCode = std::move(territory), .currencyCode = std::move(currency), .amount = amount};
}

// Both products cached with their store prices, and their editor opened through the route table
// above a blank root page, with the shipped texts. Tests of other products build `scope_` in a
// SetUp of their own.
class EditorPageTest : public PricingScopeTest {
protected:
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        resetScope();
        database->cachePricingEntities({kEditorApple}, StorePlatform::apple);
        database->cachePricingEntities({kEditorGoogle}, StorePlatform::google);
        apple->currentPrices
            = {storePrice("USA", "USD", 1.99), storePrice("FRA", "EUR", 2.49), storePrice("GBR", "GBP", 1.49),
               storePrice("CAN", "CAD", 2.49), storePrice("JPN", "JPY", 160),  storePrice("ITA", "EUR", 2.99)};
        google->currentPrices
            = {storePrice("US", "USD", 1.99), storePrice("FR", "EUR", 2.49), storePrice("CA", "EUR", 1.99)};
    }

    void TearDown() override
    {
        navigator_.reset();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    // A fresh scope (the pricing clock's, when one is set), whose catalogue has not been read yet.
    void resetScope()
    {
        navigator_.reset();
        AppScope::Overrides given = overrides();
        if (pricingNow_) {
            given.pricingNow = pricingNow_;
        }
        scope_ = std::make_unique<AppScope>(std::move(given));
    }

    static void settle()
    {
        for (int turn = 0; turn < 40; ++turn) {
            QApplication::processEvents();
            runOneTurn();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A page stack of its own and the context of the pages it shows, over the scope.
    void newWindow()
    {
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
    }

    // The editor of the entity pushed above a blank root page, through the route table.
    PricingEditorScreen& open(const PricingEntity& entity, int width, int height = 900, bool wait = true)
    {
        newWindow();
        navigator_->setRoot(new QWidget);
        navigator_->resize(width, height);
        navigator_->show();
        showRoute(navigator_.get(), *context_, kPricingEditorRoute,
                  {{QStringLiteral("entityId"), QString::fromStdString(entity.id)}});
        if (wait) {
            settle();
        }
        auto* screen = qobject_cast<PricingEditorScreen*>(navigator_->currentPage());
        if (screen == nullptr) {
            throw StateError("no editor page");
        }
        return *screen;
    }

    // "<prefix>_<state>_<width>_<theme>.png" of the whole window.
    void savePage(const char* prefix, const QString& state, int width, const char* theme)
    {
        QApplication::processEvents();
        const QString name
            = QStringLiteral("%1_%2_%3_%4.png").arg(QString::fromUtf8(prefix), state).arg(width).arg(theme);
        ASSERT_TRUE(navigator_->grab().save(screenshotDirectory().filePath(name)));
    }

    [[nodiscard]] QString tr(const char* key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().trKey(QString::fromUtf8(key), args);
    }

    // The toasts of the window, which stay until a test looks at them.
    [[nodiscard]] QStringList toasts() const
    {
        QStringList messages;
        for (AppToast* toast : navigator_->window()->findChildren<AppToast*>()) {
            messages.append(toast->message());
        }
        return messages;
    }

    std::shared_ptr<const Clock> pricingNow_;
    std::unique_ptr<AppScope> scope_;
    ShippedTexts texts_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
