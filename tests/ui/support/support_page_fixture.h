#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/fake_platform_services.h"
#include "fakes/manual_sleeper.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_scope.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::test {

// The languages the pages' translated screenshots are taken in, one language a test (TEST_P), so
// that each test stays short on a slow machine: Japanese, Portuguese and right-to-left Arabic.
inline constexpr const char* kScreenshotLanguages[] = {"ja-JP", "pt-BR", "ar-SA"};

// A test name holds letters and digits only: "ja-JP" names jaJP.
inline std::string languageName(const ::testing::TestParamInfo<const char*>& language)
{
    std::string name = language.param;
    std::erase(name, '-');
    return name;
}

// A help or support page as the root of a shown page stack, over a scope whose clipboard and
// link opener are fakes, with the shipped texts and assets.
class SupportPageFixture : public ::testing::Test {
protected:
    SupportPageFixture()
    {
        preferencesService_.initialize();
        useAssets(nullptr);
        applyThemeMode(ThemeMode::light);
    }

    // A scope reading its assets from `assets`; none: the shipped ones. The pages shown so far go
    // first, with the scope they were built over.
    void useAssets(std::shared_ptr<const AssetBundle> assets)
    {
        navigator_.setRoot(new QWidget);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppScope::Overrides overrides;
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        overrides.clipboard = clipboard;
        overrides.urlOpener = urlOpener;
        overrides.assets = std::move(assets);
        context_.reset();
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = localization_,
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
    }

    // Shows the page at the width, 760 high, and lets it settle.
    template <typename Page>
    Page* show(Page* page, int width = 900, int height = 760)
    {
        navigator_.setRoot(page);
        navigator_.resize(width, height);
        navigator_.show();
        for (int turn = 0; turn < 3; ++turn) {
            runOneTurn();
        }
        return page;
    }

    // Deletes the pages that show() replaced, which would otherwise stay until the test ends and
    // be styled again at each switch of the theme: a test taking many pictures slowed with each.
    // A test that still reads a replaced page keeps it by not calling this.
    static void dropReplacedPages() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Lets the page's awaited work finish.
    static void settle()
    {
        for (int turn = 0; turn < 6; ++turn) {
            runOneTurn();
        }
    }

    [[nodiscard]] AppToast* toast() const { return navigator_.window()->findChild<AppToast*>(); }
    [[nodiscard]] QString tr(LocalizationKeys key) const { return localization_.tr(key); }

    // Writes <name>_<width>_<theme>.png of the window at both widths in both themes; `build`
    // makes the page and may open what the picture needs.
    template <typename Build>
    void screenshots(const QString& name, Build build, std::initializer_list<int> widths = {500, 1300})
    {
        const ScopedTheme restore;
        for (const ThemeCase& theme : kScreenshotThemes) {
            for (const int width : widths) {
                applyThemeMode(theme.mode);
                build(width);
                dropReplacedPages();
                settle();
                const QString file = QStringLiteral("%1_%2_%3.png").arg(name).arg(width).arg(theme.name);
                EXPECT_TRUE(navigator_.grab().save(screenshotDirectory().filePath(file))) << file.toStdString();
            }
        }
    }

    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    QTemporaryDir directory_;
    QtResourceAssetBundle assets_;
    QSettings settings_{directory_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    Localization localization_{assets_, settings_};
    InMemoryKeyValueStore store_;
    PreferencesService preferencesService_{store_};
    std::unique_ptr<AppScope> scope_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
    std::unique_ptr<ScreenContext> context_;
};

}  // namespace ferrolin::test
