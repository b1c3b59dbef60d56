/*
 * Checks the language selection screen and the path a chosen language takes through the app: which
 * options it lists, how its search filters them and reports no match, how Escape and right-to-left
 * layout behave, which tile is marked, and what choosing or storing a language does to the
 * preferences, the locale and the shell's texts and prices. The fixture either shows the screen
 * alone through build(), or builds the whole app past onboarding through buildApp() and drives it
 * by clicks and keys from the settings tab. Each action is followed by settle() so queued work has
 * run before anything is read. The screenshot tests save the screen for several locales, themes
 * and widths.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/ferrolin_app.h"
#include "fakes/task_test_support.h"
#include "logic/settings/language_options.h"
#include "services/app_lifecycle.h"
#include "services/progress_service.h"
#include "services/support/task_helpers.h"
#include "state/app_preferences_controller.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/home_shell/home_shell.h"
#include "ui/settings/language_selection_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_ui_fixture.h"
#include "utils/currency_format.h"

namespace ferrolin {
namespace {

class LanguageSelectionTest : public test::SettingsUiFixture {
protected:
    // The app is dropped in the destructor body, before this class's members and the base
    // fixture's scope, localization, store and sleeper that it was given are destroyed.
    ~LanguageSelectionTest() override { app_.reset(); }

    // Each call makes a new screen and keeps only the latest in screen_, which the helpers below
    // read; tests that loop over locales or widths call it once per pass so the screen is built in
    // that state.
    LanguageSelectionScreen& build(int width)
    {
        screen_ = new LanguageSelectionScreen(context());
        return show(screen_, width);
    }

    // The semantic labels of the tiles the screen shows now, in its order, so tests can compare
    // both which languages pass the search and their sequence.
    [[nodiscard]] QStringList shownNames() const
    {
        QStringList names;
        for (const AppSurface* tile : screen_->shownTiles()) {
            names.append(tile->semanticLabel());
        }
        return names;
    }

    // Only the tiles marked selected; the tests expect exactly one, the language in use.
    [[nodiscard]] QStringList selectedNames() const
    {
        QStringList names;
        for (const AppSurface* tile : screen_->shownTiles()) {
            if (tile->isSelected()) {
                names.append(tile->semanticLabel());
            }
        }
        return names;
    }

    // The root view over the scope, past onboarding, on its settings tab.
    FerrolinApp& buildApp()
    {
        store.setBool("has_completed_onboarding", true);
        // The app borrows the fixture's scope, localization, store and sleeper and this class's
        // lifecycle and progress service, so all of them must outlive app_.
        app_ = std::make_unique<FerrolinApp>(FerrolinAppDependencies{.scope = scope(),
                                                                     .localization = localization_,
                                                                     .preferencesStore = store,
                                                                     .lifecycle = lifecycle_,
                                                                     .progress = progress_,
                                                                     .sleeper = sleeper});
        app_->resize(1300, 800);
        app_->show();
        // Lets the app's start-up work run so the shell and its tabs exist before a test looks for
        // them.
        settle();
        return *app_;
    }

    // Reads the first workspace tab's label, which the tests use as the shell's Home text in the
    // current language; returns an empty string when no visible item is found.
    [[nodiscard]] QString homeLabel() const
    {
        for (auto* item : app_->findChildren<WorkspaceNavigationItem*>(QStringLiteral("workspace-tab-0"))) {
            // The one of the current navigation (a rebuilt one is hidden until it is deleted),
            // also while a page above the shell covers it.
            if (!item->isHidden() && !item->parentWidget()->isHidden()) {
                return item->label();
            }
        }
        return {};
    }

    // Walks the user's path: the settings tab, its language row, the routed language page, then
    // the tile named language-<tag>. The ASSERTs here return from this helper only, so a failed
    // step leaves the calling test running on to its own checks.
    void chooseFromTheSettingsTab(const QString& tag)
    {
        app_->homeShell()->select(indexOf(HomeTab::settings));
        settle();
        auto* settingsPage = app_->homeShell()->tabPage(HomeTab::settings);
        auto* row = settingsPage->findChild<QWidget*>(QStringLiteral("settings-language"));
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(8, 8));
        settle();
        auto* page = qobject_cast<LanguageSelectionScreen*>(app_->navigator().currentPage());
        ASSERT_NE(page, nullptr);
        auto* tile = page->findChild<AppSurface*>(QStringLiteral("language-") + tag);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        // By the keyboard: the routed page's lists scroll by mouse drags, which take a click
        // in a list for the start of a drag until the toolkit's delay has passed.
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Return);
        settle();
    }

    LanguageSelectionScreen* screen_ = nullptr;
    AppLifecycle lifecycle_;
    // Built from the base fixture's clock and sleeper, which are already constructed when this
    // member is.
    ProgressService progress_{clock, sleeper};
    std::unique_ptr<FerrolinApp> app_;
};

TEST_F(LanguageSelectionTest, TheOptionsFollowTheSupportedLocales)
{
    QStringList tags;
    // The tags are compared in order, so the options must keep the order of the supported locales,
    // not just the same set.
    for (const LanguageOption& option : languageOptions()) {
        tags.append(QString::fromStdString(option.tag()));
    }
    EXPECT_EQ(tags, Localization::supportedLocales());
}

TEST_F(LanguageSelectionTest, TheSearchFiltersByNameOrTag)
{
    build(1300);
    struct Case {
        const char* query;
        qsizetype count;
    };
    // Worked cases: "pt" keeps the two Portuguese variants; "-" keeps all 38, the same count as
    // the empty query, so every tag carries one; " DEUTSCH " keeps one, so the query is trimmed
    // and matched without regard to case; "zz" keeps none.
    for (const Case& c : {Case{"pt", 2}, Case{"-", 38}, Case{" DEUTSCH ", 1}, Case{"", 38}, Case{"zz", 0}}) {
        SCOPED_TRACE(c.query);
        screen_->searchField()->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(shownNames().size(), c.count);
    }
    // The last query checks the order as well: Brasil before Portugal.
    screen_->searchField()->setText(QStringLiteral("pt"));
    EXPECT_EQ(shownNames(),
              (QStringList{QStringLiteral("Português (Brasil)"), QStringLiteral("Português (Portugal)")}));
}

// The list shows every language by its own name; a user who types its English name or its name
// in the interface's language finds it too.
TEST_F(LanguageSelectionTest, TheSearchFindsALanguageByItsEnglishNameOrItsNameInTheInterfaceLanguage)
{
    build(1300);
    screen_->searchField()->setText(QStringLiteral("Japanese"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("日本語")});
    // noResults() is null while anything matches, so the empty-result panel exists only when it is
    // needed.
    EXPECT_EQ(screen_->noResults(), nullptr);
    // The English name still finds the language after the interface switches to German, Japanese
    // or Arabic on the screen already built.
    for (const char* locale : {"de-DE", "ja-JP", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(locale)));
        settle();
        screen_->searchField()->setText(QStringLiteral("Japanese"));
        EXPECT_EQ(shownNames(), QStringList{QStringLiteral("日本語")});
        EXPECT_EQ(screen_->noResults(), nullptr);
    }
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("de-DE")));
    settle();
    // In German the German name, typed in lower case, finds it too.
    screen_->searchField()->setText(QStringLiteral("japanisch"));
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("日本語")});
}

TEST_F(LanguageSelectionTest, ASearchThatFindsNothingSaysSo)
{
    build(1300);
    // The padded query appears trimmed in the message: the expected text embeds "Klingon" without
    // the spaces.
    screen_->searchField()->setText(QStringLiteral("  Klingon "));
    settle();
    EXPECT_TRUE(shownNames().isEmpty());
    ASSERT_NE(screen_->noResults(), nullptr);
    EXPECT_TRUE(screen_->noResults()->isVisible());
    QStringList texts;
    for (QLabel* label : screen_->noResults()->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    EXPECT_TRUE(texts.contains(localization_.tr(LocalizationKeys::languageSelectionNoResults,
                                                {{QStringLiteral("query"), QStringLiteral("Klingon")}})));
    EXPECT_TRUE(texts.contains(localization_.tr(LocalizationKeys::languageSelectionNoResultsHint)));
    // Clearing the search deletes the panel rather than hiding it, and all 38 tiles come back.
    screen_->searchField()->clear();
    EXPECT_EQ(screen_->noResults(), nullptr);
    EXPECT_EQ(shownNames().size(), 38);
}

// Escape in the search acts on the search first: it clears the text, and the page stays; in the
// empty search it does what it does from anywhere on the page, which goes back.
TEST_F(LanguageSelectionTest, EscapeClearsTheSearchThenGoesBackAsThePageDoes)
{
    context();
    // A plain root page under the screen gives the second Escape somewhere to go back to; a depth
    // of 1 afterwards means only that root is left.
    navigator_->setRoot(new QWidget);
    navigator_->resize(1300, 800);
    navigator_->show();
    screen_ = new LanguageSelectionScreen(context());
    // The push runs as a coroutine spawned on the navigator; its result is discarded, as only the
    // page being on top matters here.
    spawn(
        navigator_.get(),
        [](Navigator* stack, QWidget* page) -> QCoro::Task<> {
            static_cast<void>(co_await stack->push(page));
        }(navigator_.get(), screen_),
        "test");
    settle();
    navigator_->activateWindow();
    QLineEdit* search = screen_->searchField();
    search->setFocus();
    // Typing "deu" narrows the list to one tile, so the first Escape has text to clear.
    QTest::keyClicks(search, "deu");
    ASSERT_EQ(shownNames().size(), 1);

    // First Escape: the text goes and all tiles return, while the screen stays the current page.
    QTest::keyClick(search, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(shownNames().size(), 38);
    EXPECT_EQ(navigator_->currentPage(), screen_);

    // Second Escape, in the empty field: the screen is popped.
    QTest::keyClick(search, Qt::Key_Escape);
    settle();
    EXPECT_NE(navigator_->currentPage(), screen_);
    EXPECT_EQ(navigator_->depth(), 1);
}

// Arabic sets its letters in a taller font and reads right to left: its row is as tall as the
// others and its name starts where theirs do, here on the left; in Arabic, every name starts on
// the right.
TEST_F(LanguageSelectionTest, EveryRowHasOneHeightAndEveryNameStartsAtTheSameEdge)
{
    for (const char* locale : {"en-US", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(locale)));
        // The screen is rebuilt after each switch, so the layout is checked as built in that
        // locale.
        build(1300);
        const std::vector<AppSurface*> tiles = screen_->shownTiles();
        ASSERT_EQ(tiles.size(), 38U);
        const bool rightToLeft = QString::fromLatin1(locale) == QStringLiteral("ar-SA");
        for (const AppSurface* tile : tiles) {
            SCOPED_TRACE(tile->semanticLabel().toStdString());
            EXPECT_EQ(tile->height(), tiles.front()->height());
            const auto* name = tile->findChild<QLabel*>(QStringLiteral("language-name"));
            ASSERT_NE(name, nullptr);
            // Only the horizontal flags and AlignAbsolute are kept; requiring AlignAbsolute makes
            // Left and Right literal screen edges, not ones the layout direction would flip.
            EXPECT_EQ(name->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                      (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        }
    }
}

TEST_F(LanguageSelectionTest, TheCurrentLanguageIsMarked)
{
    build(1300);
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("English (US)")});
    // After switching to Hebrew on the screen already built, the mark moves without a rebuild.
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("he-IL")));
    settle();
    EXPECT_EQ(selectedNames(), QStringList{QStringLiteral("עברית")});
}

TEST_F(LanguageSelectionTest, ChoosingPortugueseStoresItAndSwitchesTheShellAtOnce)
{
    buildApp();
    EXPECT_EQ(homeLabel(), QStringLiteral("Home"));
    chooseFromTheSettingsTab(QStringLiteral("pt-BR"));
    // The choice reaches the stored preferences, the live locale and the shell's first tab in the
    // same turn.
    EXPECT_EQ(preferencesService->load().localeCode, std::optional<std::string>("pt-BR"));
    EXPECT_EQ(localization_.locale(), QStringLiteral("pt-BR"));
    EXPECT_EQ(homeLabel(), QStringLiteral("Início"));
    // The page stays open; the settings below it name the new language.
    EXPECT_NE(qobject_cast<LanguageSelectionScreen*>(app_->navigator().currentPage()), nullptr);
    auto* row = app_->findChild<HomeShell*>()
                    ->tabPage(HomeTab::settings)
                    ->findChild<QWidget*>(QStringLiteral("settings-language"));
    QStringList texts;
    for (QLabel* label : row->findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    // The settings row under the page shows the new language's display name.
    EXPECT_TRUE(texts.contains(QString::fromStdString(languageDisplayName("pt-BR"))));
}

// The language in use chosen again is no change: nothing is stored, switched or announced.
TEST_F(LanguageSelectionTest, ChoosingTheLanguageInUseChangesAndSaysNothing)
{
    buildApp();
    int switches = 0;
    // app_ is the connection's context, so the counter is disconnected when the app goes.
    QObject::connect(&localization_, &Localization::localeChanged, app_.get(), [&switches] { ++switches; });
    // Read before the choice so it can be compared after, whatever it was.
    const std::optional<std::string> stored = preferencesService->load().localeCode;
    chooseFromTheSettingsTab(QStringLiteral("en-US"));
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(preferencesService->load().localeCode, stored);
    // Toasts may exist, but none may be shown.
    for (const AppToast* toast : app_->findChildren<AppToast*>()) {
        EXPECT_FALSE(toast->isVisible()) << "a toast shows for a language that did not change";
    }
}

TEST_F(LanguageSelectionTest, AStoredLanguageSwitchesTheShellTextsAndPricesAtOnce)
{
    buildApp();
    const QString englishHome = homeLabel();
    // Taken in the English locale, before the preference changes.
    const QString englishPrice = formatCurrency("EUR", 1234.5);
    AppPreferencesController::Change toGerman = [](const AppPreferences& current) {
        AppPreferences next = current;
        next.localeCode = "de-DE";
        return next;
    };
    // The preference is changed through the provider, not the screen, so a stored locale alone has
    // to drive the switch; waitFor blocks until the update task finishes.
    waitFor(scope().appPreferencesProvider().updatePreferences(std::move(toGerman)));
    settle();

    // The same shell, not a new one after a restart, now reads the German file and formats
    // money the German way.
    EXPECT_EQ(localization_.locale(), QStringLiteral("de-DE"));
    EXPECT_EQ(homeLabel(), localization_.tr(LocalizationKeys::featureUxNavigationHome));
    EXPECT_NE(homeLabel(), englishHome);
    const QString germanPrice = formatCurrency("EUR", 1234.5);
    EXPECT_NE(germanPrice, englishPrice);
    // Worked example: 1234.5 in German reads with a dot between thousands and a comma before two
    // decimals, 1.234,50; the rest of the string is not checked.
    EXPECT_TRUE(germanPrice.startsWith(QStringLiteral("1.234,50"))) << germanPrice.toStdString();
}

TEST_F(LanguageSelectionTest, AFailingPersistLeavesTheLanguage)
{
    buildApp();
    int switches = 0;
    QObject::connect(&localization_, &Localization::localeChanged, app_.get(), [&switches] { ++switches; });
    // Arms the store to fail a write, so persisting the choice fails.
    store.failWrite(1);
    chooseFromTheSettingsTab(QStringLiteral("pt-BR"));
    // The choice shown and taken back within one turn never reaches the interface.
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(localization_.locale(), QStringLiteral("en-US"));
    // The stored value is still en-US, so nothing was left half-written.
    EXPECT_EQ(preferencesService->load().localeCode, std::optional<std::string>("en-US"));
    EXPECT_EQ(homeLabel(), QStringLiteral("Home"));
}

// A search by English name in any interface language, and one that finds nothing.
TEST_F(LanguageSelectionTest, ScreenshotsOfASearchByEnglishNameAndOfOneThatFindsNothing)
{
    const test::ScopedTheme theme;
    // The theme guard is held around the loops in which applyThemeMode changes the theme for each
    // shot.
    for (const char* locale : {"en-US", "ar-SA", "ja-JP"}) {
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(locale)));
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            for (const int width : {500, 1300}) {
                test::applyThemeMode(mode.mode);
                // Rebuilt for every locale, theme and width, so each shot comes from a screen
                // built in that combination.
                build(width);
                screen_->searchField()->setText(QStringLiteral("Japanese"));
                settle();
                ASSERT_EQ(shownNames(), QStringList{QStringLiteral("日本語")});
                // File names carry locale, width and theme: en-US at 500 gives
                // language_search-english-name_en-US_500_ followed by the theme's name.
                ASSERT_TRUE(navigator_->grab().save(
                    test::screenshotDirectory().filePath(QStringLiteral("language_search-english-name_%1_%2_%3.png")
                                                             .arg(QLatin1String(locale))
                                                             .arg(width)
                                                             .arg(QLatin1String(mode.name)))));
                screen_->searchField()->setText(QStringLiteral("Klingon"));
                settle();
                // The no-results panel must exist before the second shot is saved.
                ASSERT_NE(screen_->noResults(), nullptr);
                const QString name = QStringLiteral("language_no-results_%1_%2_%3.png")
                                         .arg(QLatin1String(locale))
                                         .arg(width)
                                         .arg(QLatin1String(mode.name));
                ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
            }
        }
    }
}

TEST_F(LanguageSelectionTest, Screenshots)
{
    const test::ScopedTheme theme;
    for (const char* locale : {"en-US", "pt-BR", "ar-SA", "ja-JP"}) {
        localization_.setLocale(QString::fromLatin1(locale));
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            for (const int width : {500, 1300}) {
                test::applyThemeMode(mode.mode);
                build(width);
                // For pt-BR at 1300 this gives language_pt-BR_1300_ followed by the theme's name
                // and .png.
                const QString name = QStringLiteral("language_%1_%2_%3.png")
                                         .arg(QLatin1String(locale))
                                         .arg(width)
                                         .arg(QLatin1String(mode.name));
                ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
