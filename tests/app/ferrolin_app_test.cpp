/*
 * Tests FerrolinApp, the root view, over in-memory stores and fakes. RootViewTest keeps the
 * settings file, localization, preferences, lifecycle, sleeper and progress service alive across
 * builds. build() assembles an AppScope from offline overrides and creates the app on it, and
 * settle() runs a few event-loop turns so that queued work lands. The tests cover the first screen
 * chosen from the onboarding flag, storing that flag, automation runs on lifecycle changes,
 * restoring the stored locale, renaming default account names on a language switch, and the title
 * bar and repaint after a theme change.
 */
#include "app/ferrolin_app.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/onboarding_flag.h"
#include "data/local_db/local_database_api.h"
#include "fakes/failing_key_value_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/connections/default_account_label.h"
#include "services/app_lifecycle.h"
#include "services/preferences_service.h"
#include "services/progress_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/connections_controller.h"
#include "state/home_navigation.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "support/time_scale.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/home_shell/home_shell.h"
#include "ui/settings/settings_screen.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A store whose flag cannot be read.
class UnreadableStore : public InMemoryKeyValueStore {
public:
    // Makes every boolean read throw, so the app meets an onboarding flag it cannot read; the
    // other reads and writes stay those of the in-memory store.
    std::optional<bool> getBool(const std::string&) const override { throw StateError("store unreadable"); }
};

// The root view over in-memory preferences, counting automation runs and title-bar messages.
class RootViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The theme is a process-wide singleton, so each test starts in light mode and TearDown
        // puts light back for the next test.
        AppTheme::instance().setMode(ThemeMode::light);
        // The settings go to an INI file in this fixture's temporary directory, so a locale stored
        // by one test never reaches another test or the user's own settings.
        settings_ = std::make_unique<QSettings>(directory_.filePath("settings.ini"), QSettings::IniFormat);
        // Localization requires assets_ and settings_ to outlive it; it is declared after both, so
        // it is destroyed first. It lives for the whole test, across every app built, so the
        // locale tests can switch it between builds.
        localization_ = std::make_unique<Localization>(assets_, *settings_);
    }

    void TearDown() override
    {
        // The app refers to the scope, the localization and the stores, so it goes before any of
        // the fixture's members.
        app_.reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    FerrolinApp& build(KeyValueStore* flagStore = nullptr)
    {
        preferencesService_.initialize();
        AppScope::Overrides overrides;
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        // The home shell's tabs compute prices and read the remote configuration, offline.
        test::giveOfflineWorkspace(overrides);
        // The settings tab reads the database, the credential store and the update service.
        settingsServices_.give(overrides);
        // The home shell's apps tab reads the catalogue.
        test::giveOfflinePricing(overrides);
        overrides.errorLogger = recorder_;
        overrides.messageTranslator = scopeTranslator_;
        // The flag and the user id share the preferences store, as in the application.
        KeyValueStore& store = flagStore != nullptr ? *flagStore : flags_;
        overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &store);
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        // Callers reset app_ before calling build again: scope_ has already been replaced above,
        // and an app still alive would refer to the old scope.
        app_ = std::make_unique<FerrolinApp>(
            FerrolinAppDependencies{.scope = *scope_,
                                    .localization = *localization_,
                                    .preferencesStore = flagStore != nullptr ? *flagStore : flags_,
                                    .lifecycle = lifecycle_,
                                    .progress = progress_,
                                    .sleeper = sleeper_,
                                    .runAutomation = [this] { ++automationRuns_; },
                                    .titleBarSend =
                                        [this](const QString&, const QString& argument) {
                                            // Keeps only the argument (the theme name in the
                                            // title-bar test) and answers as a host without that
                                            // method.
                                            titleBar_.push_back(argument);
                                            return HostAnswer::notImplemented;
                                        }});
        app_->resize(900, 700);
        return *app_;
    }

    void settle()
    {
        // A fixed four turns, so that work queued by work queued in an earlier turn also runs
        // before the test checks.
        for (int turn = 0; turn < 4; ++turn) {
            test::runOneTurn();
        }
    }

    QTemporaryDir directory_;
    QtResourceAssetBundle assets_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Localization> localization_;
    InMemoryKeyValueStore preferences_;
    PreferencesService preferencesService_{preferences_};
    InMemoryKeyValueStore flags_;
    AppLifecycle lifecycle_;
    FixedClock clock_{DateTime::utc(2026)};
    ManualSleeper sleeper_;
    ProgressService progress_{clock_, sleeper_};
    test::SettingsServices settingsServices_;
    // Shared, so it can be handed to the scope as its error logger while the test reads the info
    // lines it recorded.
    std::shared_ptr<RecordingErrorLogger> recorder_ = std::make_shared<RecordingErrorLogger>();
    // The scope's texts; the message keys themselves when empty.
    MessageTranslator scopeTranslator_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<FerrolinApp> app_;
    int automationRuns_ = 0;
    std::vector<QString> titleBar_;
};

TEST_F(RootViewTest, TheFirstScreenFollowsTheOnboardingFlag)
{
    struct Case {
        const char* name;
        std::optional<bool> stored;
        bool unreadable;
        FerrolinApp::FirstScreen expected;
    };
    // Only a stored true goes home; an absent flag, a stored false and a read that throws all lead
    // to onboarding.
    const std::vector<Case> cases{
        {"absent", std::nullopt, false, FerrolinApp::FirstScreen::onboarding},
        {"false", false, false, FerrolinApp::FirstScreen::onboarding},
        {"true", true, false, FerrolinApp::FirstScreen::home},
        {"error", std::nullopt, true, FerrolinApp::FirstScreen::onboarding},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        app_.reset();
        flags_.clear();
        // Declared inside the loop so that it outlives the app built on it; the app is reset at
        // the end of each pass, before this store goes.
        UnreadableStore unreadable;
        if (entry.stored) {
            flags_.setBool(kHasCompletedOnboardingKey, *entry.stored);
        }
        FerrolinApp& app = build(entry.unreadable ? &unreadable : nullptr);
        // Before any event-loop turn the flag has not been read yet, so the first page is a
        // loading page with a "loading-indicator" child.
        EXPECT_EQ(app.firstScreen(), FerrolinApp::FirstScreen::loading);
        EXPECT_NE(app.navigator().currentPage()->findChild<QWidget*>("loading-indicator"), nullptr);
        settle();
        EXPECT_EQ(app.firstScreen(), entry.expected);
        // The home shell exists exactly when home is the first screen.
        EXPECT_EQ(app.homeShell() != nullptr, entry.expected == FerrolinApp::FirstScreen::home);
        app_.reset();
    }
}

// The sheets' close button says "Close" in the app's texts while the app lives; once it is gone
// with its texts, a later sheet (another window, the next test) reads none of them.
TEST_F(RootViewTest, SheetsReadTheAppsTextsOnlyWhileTheAppLives)
{
    flags_.setBool(kHasCompletedOnboardingKey, true);
    FerrolinApp& app = build();
    app.show();
    settle();
    {
        // The inner block destroys this sheet while the app still lives, before the app is reset.
        const AppDetailSheet shown(QStringLiteral("Title"), QString());
        EXPECT_EQ(shown.closeButton()->toolTip(), localization_->tr(LocalizationKeys::commonClose));
    }
    app_.reset();
    const AppDetailSheet later(QStringLiteral("Title"), QString());
    EXPECT_TRUE(later.closeButton()->toolTip().isEmpty());
}

TEST_F(RootViewTest, FinishingOnboardingStoresTheFlagAndShowsHome)
{
    FerrolinApp& app = build();
    settle();
    ASSERT_EQ(app.firstScreen(), FerrolinApp::FirstScreen::onboarding);
    auto* start = app.navigator().currentPage()->findChild<QPushButton*>("onboarding-get-started");
    ASSERT_NE(start, nullptr);
    // FERROLIN_SCREENSHOT_DIR comes from the build; mkpath creates the directory when it is
    // missing.
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    ASSERT_TRUE(app.grab().save(directory.filePath(QStringLiteral("root_view_onboarding.png"))));
    start->click();
    settle();
    // A finished onboarding stores true, logs exactly one info line and leaves only the shell on
    // the navigator (depth 1).
    EXPECT_EQ(flags_.getBool(kHasCompletedOnboardingKey), true);
    ASSERT_EQ(recorder_->infos().size(), 1U);
    EXPECT_EQ(recorder_->infos()[0].message, "User completed onboarding");
    ASSERT_NE(app.homeShell(), nullptr);
    EXPECT_EQ(app.navigator().depth(), 1);

    // The next start goes to the shell directly.
    app_.reset();
    // The new app reads the same flags_, which now holds true.
    FerrolinApp& restarted = build();
    settle();
    EXPECT_EQ(restarted.firstScreen(), FerrolinApp::FirstScreen::home);
    EXPECT_NE(restarted.homeShell(), nullptr);
}

TEST_F(RootViewTest, AFailedFlagWriteKeepsOnboardingWithoutReportUntilTheNextPress)
{
    FailingKeyValueStore flags;
    FerrolinApp& app = build(&flags);
    settle();
    ASSERT_EQ(app.firstScreen(), FerrolinApp::FirstScreen::onboarding);
    auto* start = app.navigator().currentPage()->findChild<QPushButton*>("onboarding-get-started");
    ASSERT_NE(start, nullptr);
    // A write set up to fail: the press then keeps onboarding and logs nothing.
    flags.failWrite(1);
    start->click();
    settle();
    EXPECT_EQ(app.firstScreen(), FerrolinApp::FirstScreen::onboarding);
    EXPECT_EQ(app.homeShell(), nullptr);
    EXPECT_TRUE(recorder_->infos().empty());

    // The second press writes the flag, logs once and shows home.
    start->click();
    settle();
    EXPECT_EQ(flags.getBool(kHasCompletedOnboardingKey), true);
    EXPECT_EQ(recorder_->infos().size(), 1U);
    EXPECT_NE(app.homeShell(), nullptr);
    // Reset here because the app uses the local `flags`, which goes out of scope at the end of the
    // test.
    app_.reset();
}

TEST_F(RootViewTest, AutomationRunsAfterTheFirstFrameAndOnEachReturnToTheForeground)
{
    FerrolinApp& app = build();
    app.show();
    settle();
    EXPECT_EQ(automationRuns_, 1);

    // None of the away states starts a run; each return to resumed does, even when the state only
    // went to inactive before it.
    for (AppLifecycleState away : {AppLifecycleState::inactive, AppLifecycleState::hidden, AppLifecycleState::paused}) {
        lifecycle_.setState(away);
        settle();
    }
    EXPECT_EQ(automationRuns_, 1);
    lifecycle_.setState(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(automationRuns_, 2);
    lifecycle_.setState(AppLifecycleState::inactive);
    lifecycle_.setState(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(automationRuns_, 3);
}

TEST_F(RootViewTest, TheStoredLocaleReachesTheTextsAfterTheNextFrame)
{
    struct Case {
        const char* stored;
        const char* expected;
    };
    // Cases: pt-BR is supported; a bare "pt" and the unknown "xx-YY" fall back to en-US; en-US is
    // already the current locale.
    const std::vector<Case> cases{{"pt-BR", "pt-BR"}, {"pt", "en-US"}, {"xx-YY", "en-US"}, {"en-US", "en-US"}};
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.stored);
        app_.reset();
        localization_->setLocale("en-US");
        // The app reads the stored "language" from the preferences store behind
        // preferencesService_.
        preferences_.setString("language", entry.stored);
        int changes = 0;
        QObject::connect(localization_.get(), &Localization::localeChanged, [&changes] { ++changes; });
        build();
        settle();
        EXPECT_EQ(localization_->locale(), entry.expected);
        // setLocale() does nothing for the current locale, so staying on en-US emits no
        // localeChanged, and pt-BR emits it once.
        EXPECT_EQ(changes, QString(entry.expected) == "en-US" ? 0 : 1);
        // Removes every connection from localization_'s signals, including this lambda, which
        // refers to `changes`, a local that dies at the end of the pass.
        localization_->disconnect();
        app_.reset();
    }
    localization_->setLocale("en-US");
}

// Every page reads the accounts from their state: a language switch puts a default name there in
// the new language, and leaves a typed name alone.
TEST_F(RootViewTest, ALanguageSwitchRenamesDefaultAccountNamesOnly)
{
    // The scope gets the real translator, so default account names come out in the current locale;
    // the translator refers to localization_, which outlives the scope.
    scopeTranslator_ = localization_->messageTranslator();
    flags_.setBool(kHasCompletedOnboardingKey, true);
    build();
    for (const auto& [id, label] :
         {std::pair{"a1", storedDefaultAccountLabel(2)}, std::pair{"a2", std::string("Studio")}}) {
        scope_->databaseProvider().upsertConnection({.id = id,
                                                     .platform = StorePlatform::apple,
                                                     .label = label,
                                                     .createdAt = DateTime::utc(2025, 1, 1),
                                                     .connected = true,
                                                     .accountIdentifier = std::nullopt,
                                                     .isPrimary = false});
    }
    settle();
    const auto shown = [this] {
        std::map<std::string, QString> labels;
        // Dereferenced without a check: the connections are expected to have loaded by the time
        // the settle() above has run.
        for (const AppConnection& account : *scope_->connectionsProvider().state().dataOrNull()) {
            labels[account.id] = QString::fromStdString(account.label);
        }
        return labels;
    };
    const auto defaultName = [this] {
        // For example, in en-US the platform "apple" and count "2" give "Apple account 2", as
        // checked below.
        return localization_->tr(LocalizationKeys::connectionsDefaultAccountLabel,
                                 {{"platform", localization_->trKey("apple")}, {"count", "2"}});
    };
    const QString english = defaultName();
    EXPECT_EQ(english, "Apple account 2");
    EXPECT_EQ(shown(), (std::map<std::string, QString>{{"a1", english}, {"a2", "Studio"}}));

    // No settle() follows the switch: the renamed default must already be visible in the state
    // right after setLocale().
    localization_->setLocale("ja-JP");
    EXPECT_NE(defaultName(), english);
    EXPECT_EQ(shown(), (std::map<std::string, QString>{{"a1", defaultName()}, {"a2", "Studio"}}));

    localization_->setLocale("en-US");
    EXPECT_EQ(shown(), (std::map<std::string, QString>{{"a1", english}, {"a2", "Studio"}}));
}

TEST_F(RootViewTest, TheTitleBarFollowsTheStoredTheme)
{
    FerrolinApp& app = build();
    app.show();
    settle();
    EXPECT_EQ(titleBar_, std::vector<QString>{"light"});

    waitFor(scope_->appPreferencesProvider().setThemeMode(ThemeMode::dark));
    settle();
    // Setting the same mode again must send nothing, so the title bar gets "light" and then one
    // "dark".
    waitFor(scope_->appPreferencesProvider().setThemeMode(ThemeMode::dark));
    settle();
    EXPECT_EQ(titleBar_, (std::vector<QString>{"light", "dark"}));
    EXPECT_EQ(app.window()->windowTitle(), localization_->tr(LocalizationKeys::appDarvessa));
}

// What the window shows after a switch picked in the settings, with no mouse moving over it: the
// page in the new theme's background with its controls drawn, not an empty pane.
TEST_F(RootViewTest, AThemePickedInTheSettingsRepaintsThePageInTheNewTheme)
{
    flags_.setBool(kHasCompletedOnboardingKey, true);
    FerrolinApp& app = build();
    app.show();
    settle();
    HomeShell* shell = app.homeShell();
    ASSERT_NE(shell, nullptr);
    shell->select(indexOf(HomeTab::settings));
    settle();
    auto* settings = qobject_cast<SettingsScreen*>(shell->tabPage(HomeTab::settings));
    ASSERT_NE(settings, nullptr);
    struct Switch {
        int width;
        const char* mode;
        AppBrightness brightness;
    };
    // Each width switches to dark and back to light, both wider (1300) and narrower (500).
    for (const Switch& change :
         {Switch{1300, "dark", AppBrightness::dark}, Switch{1300, "light", AppBrightness::light},
          Switch{500, "dark", AppBrightness::dark}, Switch{500, "light", AppBrightness::light}}) {
        const auto& [width, mode, brightness] = change;
        SCOPED_TRACE(testing::Message() << width << " " << mode);
        // Twice: the first size may be held up by the wider layout's minimum until it rearranges.
        for (int round = 0; round < 2; ++round) {
            app.resize(width, 900);
            settle();
        }
        auto* theme = settings->findChild<SettingsSelect*>(QStringLiteral("settings-theme"));
        ASSERT_NE(theme, nullptr);
        // Picks the entry whose data is the mode name.
        const int index = theme->findData(QString::fromLatin1(mode));
        theme->setCurrentIndex(index);
        // The test emits activated itself after setting the index, as a user's pick would.
        emit theme->activated(index);
        settle();
        ASSERT_EQ(AppTheme::instance().brightness(), brightness);
        // The select of the rebuilt section, as it draws itself in the new theme.
        theme = settings->findChild<SettingsSelect*>(QStringLiteral("settings-theme"));
        ASSERT_NE(theme, nullptr);
        // The control's own fresh render in the new theme; the window's pixels inside a 4-pixel
        // inset must match it.
        const QImage control = theme->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inside = theme->rect().adjusted(4, 4, -4, -4);
        const QColor background = AppTheme::instance().appColors().background;
        // Polled: the window paints on its own next frame, which nothing but time brings on.
        const auto shown = [&] {
            // The window's own pixels, as last painted: no fresh render as grab() would do.
            const QImage window = app.screen()->grabWindow(app.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // The settings page's corner pixel must already carry the new theme's background.
            if (window.pixelColor(settings->mapTo(&app, QPoint(2, 2))) != background) {
                return false;
            }
            const QPoint origin = theme->mapTo(&app, QPoint(0, 0));
            return window.copy(inside.translated(origin)) == control.copy(inside);
        };
        // Waits up to five seconds, scaled for slower runs.
        EXPECT_TRUE(QTest::qWaitFor(shown, test::scaledMs(std::chrono::seconds(5))));
        app.screen()
            ->grabWindow(app.winId())
            .save(test::screenshotDirectory().filePath(
                QStringLiteral("settings_theme_switched_%1_%2.png").arg(width).arg(QLatin1String(mode))));
    }
}

}  // namespace
}  // namespace ferrolin
