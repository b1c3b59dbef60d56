#pragma once

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "app/routes.h"
#include "foundation/asset_bundle.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/settings/settings_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::test {

// The shipped translations plus a small Brazilian Portuguese file, so that a switch shows in
// the texts (the real file arrives later; until then pt-BR shows English texts).
class TranslationsWithPortuguese : public AssetBundle {
public:
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        if (key == "assets/translations/pt-BR.json") {
            return R"({"settings": {"title": "Configurações"}, "feature_ux": {"navigation": {"home": "Início"}}})";
        }
        return shipped_.loadString(key);
    }

private:
    QtResourceAssetBundle shipped_;
};

// The settings' scope with a page stack, notifications and a localization of the test's own
// that can switch languages.
class SettingsUiFixture : public SettingsScopeFixture {
protected:
    void SetUp() override
    {
        SettingsScopeFixture::SetUp();
        AppTheme::instance().setMode(ThemeMode::light);
    }
    ~SettingsUiFixture() override
    {
        navigator_.reset();
        localization_.setLocale(QStringLiteral("en-US"));
    }

    ScreenContext& context()
    {
        if (!context_) {
            navigator_ = std::make_unique<Navigator>();
            context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = scope(),
                                                                     .localization = localization_,
                                                                     .notifications = notifications_,
                                                                     .navigator = *navigator_,
                                                                     .routes = Routes::application()});
        }
        return *context_;
    }

    // Shows `page` as the stack's root at the width and lets it settle.
    template <typename Page>
    Page& show(Page* page, int width, int height = 800)
    {
        navigator_->setRoot(page);
        navigator_->resize(width, height);
        navigator_->show();
        settle();
        return *page;
    }

    static void settle()
    {
        for (int turn = 0; turn < 6; ++turn) {
            QApplication::processEvents();
            runOneTurn();
        }
    }

    [[nodiscard]] QStringList toasts() const
    {
        QStringList messages;
        for (AppToast* toast : navigator_->window()->findChildren<AppToast*>()) {
            messages.append(toast->message());
        }
        return messages;
    }

    QTemporaryDir directory_;
    TranslationsWithPortuguese assets_;
    QSettings settings_{directory_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Localization localization_{assets_, settings_};
    NotificationService notifications_{sleeper};
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
