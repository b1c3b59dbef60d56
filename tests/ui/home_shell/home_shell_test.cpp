/*
 * Checks the HomeShell built by the fixture at fixed widths. The checks cover which navigation
 * form each width gives and what it shows, selection across the tabs, the settings footer and the
 * two price entries, and keyboard focus rings. They also cover how the price preview and price
 * strategies pages open in the shell's own page stack and how each way back closes them, plus
 * theme toggling from the system theme, navigation intents, redrawing after a language switch, and
 * label widths in every language. Most tests call build() again for each width or theme; the
 * screenshot tests save grabs into the build's screenshot directory.
 */
#include "ui/home_shell/home_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/app_preferences_controller.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/system_appearance.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

class HomeShellTest : public test::HomeShellFixture {
protected:
    template <typename T = QWidget>
    T* find(const char* name) const
    {
        // findChild searches all descendants and returns the first match even if it is hidden, so
        // tests that care about visibility check isVisible as well.
        return shell_->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(HomeShellTest, TheNavigationTakesTheFormOfTheWidth)
{
    struct Case {
        int width;
        ShellNavigationForm form;
        int sidebarWidth;  // 0: no sidebar
        bool titleAndToggle;
    };
    // One width on each side of each breakpoint, each checked on a freshly built shell: 599 gives
    // bottomBar, 600 and 1279 give rail, and 1280 gives sidebar.
    const std::vector<Case> cases{
        {599, ShellNavigationForm::bottomBar, 0, false},
        {600, ShellNavigationForm::rail, kRailWidth, false},
        {1279, ShellNavigationForm::rail, kRailWidth, false},
        {1280, ShellNavigationForm::sidebar, kSidebarWidth, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.width);
        HomeShell& shell = build(entry.width);
        EXPECT_EQ(shell.controller().form(), entry.form);
        auto* sidebar = find<WorkspaceSidebar>("workspace-sidebar");
        auto* bar = find("workspace-bottom-bar");
        // A bar may exist while hidden, so only a visible one counts as shown.
        EXPECT_EQ(bar != nullptr && bar->isVisible(), entry.form == ShellNavigationForm::bottomBar);
        if (entry.sidebarWidth == 0) {
            // A sidebar left hidden by a bottom-bar layout is accepted as well as no sidebar.
            EXPECT_TRUE(sidebar == nullptr || !sidebar->isVisible());
        } else {
            ASSERT_NE(sidebar, nullptr);
            EXPECT_EQ(sidebar->width(), entry.sidebarWidth);
            // The workspace title, theme toggle and caption exist only in the wide sidebar form,
            // not in the rail.
            EXPECT_EQ(find("workspace-title") != nullptr, entry.titleAndToggle);
            EXPECT_EQ(find("workspace-theme-toggle") != nullptr, entry.titleAndToggle);
            auto* caption = find<QLabel>("workspace-caption");
            EXPECT_EQ(caption != nullptr, entry.titleAndToggle);
            if (caption != nullptr) {
                // The caption must already be in upper case, since upper-casing its text must
                // change nothing.
                EXPECT_EQ(caption->text(), caption->text().toUpper());
            }
            // The settings footer is present in both the rail and the sidebar forms.
            EXPECT_NE(find("workspace-settings-footer"), nullptr);
        }
        // All five tab pages stay in the tab stack whatever the form.
        EXPECT_EQ(shell.tabStack()->count(), 5);
    }
}

TEST_F(HomeShellTest, TheFooterAloneIsSelectedOnSettingsAndTheExtraEntriesNeverAre)
{
    build(1300);
    find<QAbstractButton>("workspace-settings-footer")->click();
    EXPECT_EQ(navigation_.homeTab.get(), HomeTab::settings);
    EXPECT_TRUE(find<WorkspaceFooter>("workspace-settings-footer")->isSelected());
    // Indexes 0 to 3 are the four tab entries; settings is reached only through the footer, so
    // none of them may show selected.
    for (int index = 0; index < 4; ++index) {
        EXPECT_FALSE(
            find<WorkspaceNavigationItem>(QStringLiteral("workspace-tab-%1").arg(index).toLatin1())->isSelected());
    }
    find<QAbstractButton>("workspace-tab-1")->click();
    EXPECT_EQ(navigation_.homeTab.get(), HomeTab::apps);
    EXPECT_TRUE(find<WorkspaceNavigationItem>("workspace-tab-1")->isSelected());
    EXPECT_FALSE(find<WorkspaceFooter>("workspace-settings-footer")->isSelected());
    // A tab click never selects either price entry.
    EXPECT_FALSE(find<WorkspaceNavigationItem>("workspace-price-preview")->isSelected());
    EXPECT_FALSE(find<WorkspaceNavigationItem>("workspace-price-strategies")->isSelected());
}

// Every entry of the sidebar and of the rail shows where the keyboard is when tabbed to, in
// either direction, and none after a click or once the keyboard moves on.
TEST_F(HomeShellTest, EveryNavigationEntryShowsTheFocusRingWhenTabbedTo)
{
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        AppTheme::instance().setMode(mode);
        for (int width : {900, 1300}) {
            SCOPED_TRACE(width);
            build(width);
            // Activating the window lets setFocus give real keyboard focus, so the focus reason
            // reaches the item.
            navigator_->activateWindow();
            QApplication::setActiveWindow(navigator_.get());
            const QList<WorkspaceNavigationItem*> items = shell_->findChildren<WorkspaceNavigationItem*>();
            // At least six navigation items must exist; hidden ones from another form are skipped
            // inside the loop.
            ASSERT_GE(items.size(), 6);
            for (WorkspaceNavigationItem* item : items) {
                if (!item->isVisible()) {
                    continue;
                }
                SCOPED_TRACE(item->objectName().toStdString());
                // An item that cannot take tab focus could never be reached from the keyboard.
                EXPECT_NE(item->focusPolicy() & Qt::TabFocus, 0);
                for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::BacktabFocusReason}) {
                    // Clearing focus first makes each setFocus a new focus-in event carrying that
                    // reason.
                    item->clearFocus();
                    item->setFocus(reason);
                    EXPECT_TRUE(item->showsFocusRing());
                }
                item->clearFocus();
                EXPECT_FALSE(item->showsFocusRing());
                // Focus gained by mouse must not show the ring.
                item->setFocus(Qt::MouseFocusReason);
                EXPECT_FALSE(item->showsFocusRing());
            }
            find<WorkspaceNavigationItem>("workspace-tab-1")->setFocus(Qt::TabFocusReason);
            // Processes pending events so that the ring on tab 1 is painted before the grab.
            QTest::qWait(0);
            ASSERT_TRUE(
                navigator_->grab().save(directory.filePath(QStringLiteral("home_shell_focus_%1_%2.png")
                                                               .arg(width)
                                                               .arg(mode == ThemeMode::dark ? "dark" : "light"))));
        }
    }
    AppTheme::instance().setMode(ThemeMode::light);
}

// Price strategies used to open over the whole window: the sidebar went with the page it left.
TEST_F(HomeShellTest, FaultSidebarPagesOpenBesideTheNavigationAndReturnToTheSameTab)
{
    for (const int width : {900, 1300}) {
        SCOPED_TRACE(width);
        HomeShell& shell = build(width);
        // Tab index 3 is Changes, which is why workspace-tab-3 is checked below.
        shell.select(indexOf(HomeTab::changes));
        QWidget* changesPage = shell.tabPage(HomeTab::changes);
        for (const char* entry : {"workspace-price-preview", "workspace-price-strategies"}) {
            SCOPED_TRACE(entry);
            find<QAbstractButton>(entry)->click();
            test::runOneTurn();
            // The navigator's own stack stays at the shell alone; the page is pushed onto the
            // shell's page stack instead, on top of the tab layer.
            EXPECT_EQ(navigator_->depth(), 1);
            EXPECT_EQ(navigator_->currentPage(), &shell);
            ASSERT_EQ(shell.pageStack()->depth(), 2);
            QWidget* page = shell.pageStack()->currentPage();
            EXPECT_TRUE(page->isVisible());
            EXPECT_TRUE(find("workspace-sidebar")->isVisible());
            // The sidebar stands beside the page, not over it.
            EXPECT_GE(page->mapTo(&shell, QPoint(0, 0)).x(), find("workspace-sidebar")->width());
            // The entry of the page shows selected, and no tab does.
            EXPECT_TRUE(find<WorkspaceNavigationItem>(entry)->isSelected());
            EXPECT_FALSE(find<WorkspaceNavigationItem>("workspace-tab-3")->isSelected());
            // Its own entry again keeps the page as it is.
            find<QAbstractButton>(entry)->click();
            test::runOneTurn();
            // A second click on the same entry must neither push a duplicate nor replace the page.
            EXPECT_EQ(shell.pageStack()->depth(), 2);
            EXPECT_EQ(shell.pageStack()->currentPage(), page);
            shell.pageStack()->pop();
            test::runOneTurn();
            EXPECT_EQ(shell.pageStack()->depth(), 1);
            // Popping returns to the Changes tab that was shown before the page opened, and its
            // entry shows selected again.
            EXPECT_EQ(shell.tabStack()->currentWidget(), changesPage);
            EXPECT_TRUE(changesPage->isVisible());
            EXPECT_TRUE(find<WorkspaceNavigationItem>("workspace-tab-3")->isSelected());
            EXPECT_FALSE(find<WorkspaceNavigationItem>(entry)->isSelected());
        }
    }
}

// The other entry takes the page's place, a tab closes it, and so does a tab chosen elsewhere.
TEST_F(HomeShellTest, ATabOrTheOtherEntryTakesThePlaceOfASidebarPage)
{
    HomeShell& shell = build(1300);
    find<QAbstractButton>("workspace-price-preview")->click();
    test::runOneTurn();
    // Opening the other entry while a page is shown replaces that page: the depth stays 2 and the
    // route name property names price strategies.
    find<QAbstractButton>("workspace-price-strategies")->click();
    test::runOneTurn();
    EXPECT_EQ(shell.pageStack()->depth(), 2);
    EXPECT_EQ(shell.pageStack()->currentPage()->property(kRouteNameProperty).toString(), kPriceStrategiesRoute);
    EXPECT_FALSE(find<WorkspaceNavigationItem>("workspace-price-preview")->isSelected());

    // The tab that was shown below the page, chosen again, shows again.
    find<QAbstractButton>("workspace-tab-0")->click();
    test::runOneTurn();
    EXPECT_EQ(shell.pageStack()->depth(), 1);
    EXPECT_TRUE(shell.tabPage(HomeTab::home)->isVisible());
    EXPECT_TRUE(find<WorkspaceNavigationItem>("workspace-tab-0")->isSelected());

    find<QAbstractButton>("workspace-price-strategies")->click();
    test::runOneTurn();
    // An intent from a separate controller over the same navigation state closes the page just as
    // a tab click does.
    HomeNavigationController(navigation_).handle(OpenChanges{});
    test::runOneTurn();
    EXPECT_EQ(shell.pageStack()->depth(), 1);
    EXPECT_TRUE(shell.tabPage(HomeTab::changes)->isVisible());
    EXPECT_FALSE(find<WorkspaceNavigationItem>("workspace-price-strategies")->isSelected());

    find<QAbstractButton>("workspace-price-strategies")->click();
    test::runOneTurn();
    // The footer also closes the page and becomes the only selection.
    find<QAbstractButton>("workspace-settings-footer")->click();
    test::runOneTurn();
    EXPECT_EQ(shell.pageStack()->depth(), 1);
    EXPECT_TRUE(find<WorkspaceFooter>("workspace-settings-footer")->isSelected());
}

// Price preview and price strategies used to open as dead ends: no back control, and none of
// the platform's ways back did anything.
TEST_F(HomeShellTest, FaultSidebarPagesHaveTheBackButtonAndTheWaysBack)
{
    enum class WayBack { headerButton, escape, altLeft, mouseBackButton };
    struct Case {
        const char* entry;
        WayBack way;
    };
    const std::vector<Case> cases{
        {"workspace-price-preview", WayBack::headerButton},
        {"workspace-price-preview", WayBack::escape},
        {"workspace-price-strategies", WayBack::altLeft},
        {"workspace-price-strategies", WayBack::mouseBackButton},
    };
    HomeShell& shell = build(1300);
    navigator_->activateWindow();
    // Key and mouse events are sent only after the window is active, so every way back sees the
    // same focus state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(navigator_.get()));
    for (const Case& entry : cases) {
        SCOPED_TRACE(std::string(entry.entry) + " " + std::to_string(static_cast<int>(entry.way)));
        find<QAbstractButton>(entry.entry)->click();
        test::runOneTurn();
        ASSERT_EQ(shell.pageStack()->depth(), 2);
        QWidget* page = shell.pageStack()->currentPage();
        auto* header = page->findChild<AppPageHeader*>();
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(header->isBackButtonShown());
        auto* title = page->findChild<QLabel*>(QStringLiteral("pageHeaderTitle"));
        ASSERT_NE(title, nullptr);
        switch (entry.way) {
        case WayBack::headerButton:
            header->backButton()->click();
            break;
        case WayBack::escape:
            // The key goes to the title label; a key a widget does not handle is passed up to its
            // parents, so a handler on the page or above it receives it.
            QTest::keyClick(title, Qt::Key_Escape);
            break;
        case WayBack::altLeft:
            QTest::keyClick(title, Qt::Key_Left, Qt::AltModifier);
            break;
        case WayBack::mouseBackButton:
            // Qt::BackButton is the mouse's extra back button, not the left button.
            QTest::mouseClick(title, Qt::BackButton);
            break;
        }
        test::runOneTurn();
        EXPECT_EQ(shell.pageStack()->depth(), 1);
        EXPECT_EQ(navigator_->currentPage(), &shell);
    }
    // On the shell itself there is nothing to go back to.
    QTest::keyClick(shell.tabPage(HomeTab::home), Qt::Key_Escape);
    EXPECT_EQ(navigator_->currentPage(), &shell);
}

TEST_F(HomeShellTest, FromTheSystemThemeTheToggleStoresTheOppositeOfWhatIsShown)
{
    AppTheme::instance().setSystemAppearance(fixedSystemAppearance(AppBrightness::dark));
    AppTheme::instance().setMode(ThemeMode::system);
    // Preferences are loaded before the shell is built, so preferences_.state() has a value for
    // requireValue.
    waitFor(preferences_.load());
    build(1300);
    ASSERT_EQ(AppTheme::instance().brightness(), AppBrightness::dark);

    find<QAbstractButton>("workspace-theme-toggle")->click();
    test::runOneTurn();
    // With the system showing dark, the toggle stores light, the opposite of what is shown, rather
    // than leaving the mode at system.
    EXPECT_EQ(preferences_.state().requireValue().themeMode, ThemeMode::light);
    // The stored mode is applied by hand, as the root view would, so the second click starts from
    // a light display and must store dark.
    AppTheme::instance().setMode(ThemeMode::light);
    test::runOneTurn();
    find<QAbstractButton>("workspace-theme-toggle")->click();
    test::runOneTurn();
    EXPECT_EQ(preferences_.state().requireValue().themeMode, ThemeMode::dark);
}

TEST_F(HomeShellTest, ANavigationIntentShowsItsTab)
{
    HomeShell& shell = build(900);
    HomeNavigationController controller(navigation_);
    // An OpenChanges intent with an id switches to Changes and records that id as the selected
    // audit entry.
    controller.handle(OpenChanges{"a1"});
    EXPECT_EQ(shell.tabStack()->currentWidget(), shell.tabPage(HomeTab::changes));
    EXPECT_EQ(navigation_.selectedAuditId.get(), "a1");
    // Leaving the Changes tab lets the entry go, through an intent or the shell's own navigation.
    controller.handle(OpenApps{});
    EXPECT_EQ(navigation_.selectedAuditId.get(), std::nullopt);
    controller.handle(OpenChanges{"a1"});
    shell.controller().select(indexOf(HomeTab::home));
    EXPECT_EQ(navigation_.selectedAuditId.get(), std::nullopt);
    // OpenChanges without an id leaves no entry selected.
    controller.handle(OpenChanges{});
    EXPECT_EQ(navigation_.selectedAuditId.get(), std::nullopt);
    controller.handle(OpenSettings{true});
    EXPECT_EQ(shell.tabStack()->currentWidget(), shell.tabPage(HomeTab::settings));
}

// Every text a page shows, labels, buttons and field hints.
QStringList shownTexts(const QWidget& page)
{
    // findChildren does not filter by visibility, so texts of hidden widgets are collected too.
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        texts << button->text();
    }
    for (const QLineEdit* field : page.findChildren<QLineEdit*>()) {
        texts << field->placeholderText();
    }
    return texts;
}

// Pages built before a language switch used to keep their English texts until the application
// started again.
TEST_F(HomeShellTest, ALanguageSwitchRedrawsThePagesAlreadyBuilt)
{
    HomeShell& shell = build(1300);
    // Visiting Changes and then Apps builds both pages before the switch, so the test covers pages
    // that already exist.
    HomeNavigationController(navigation_).handle(OpenChanges{});
    test::runOneTurn();
    HomeNavigationController(navigation_).handle(OpenApps{});
    test::runOneTurn();
    const Localization& localization = texts_.localization();
    // The offline workspace has no accounts: the dashboard shows its header and its empty state.
    const std::vector<LocalizationKeys> dashboardKeys{
        LocalizationKeys::featureUxDashboardTitle, LocalizationKeys::featureUxDashboardSubtitle,
        LocalizationKeys::featureUxDashboardTryCalculator, LocalizationKeys::featureUxDashboardNoConnections};
    const std::vector<LocalizationKeys> historyKeys{LocalizationKeys::featureUxAuditChangeHistory,
                                                    LocalizationKeys::featureUxAuditSearch};
    std::map<LocalizationKeys, QString> english;
    // The English texts are recorded before the switch, because the same localization returns
    // German afterwards.
    for (const auto& keys : {dashboardKeys, historyKeys}) {
        for (const LocalizationKeys key : keys) {
            english[key] = localization.tr(key);
        }
    }

    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    test::runOneTurn();
    for (const auto& [page, keys] : {std::pair{shell.tabPage(HomeTab::home), dashboardKeys},
                                     std::pair{shell.tabPage(HomeTab::changes), historyKeys}}) {
        const QStringList shown = shownTexts(*page);
        for (const LocalizationKeys key : keys) {
            SCOPED_TRACE(std::string(dottedKey(key)));
            const QString german = localization.tr(key);
            // A key whose German text equals the English one could not show a stale page, so it
            // stops the test.
            ASSERT_NE(german, english[key]);
            EXPECT_TRUE(shown.contains(german));
            EXPECT_FALSE(shown.contains(english[key]));
        }
    }
}

// Every sidebar label reads whole in every language: a longer one widens the sidebar, as far as
// its cap, rather than being cut.
TEST_F(HomeShellTest, EverySidebarLabelReadsWholeInEveryLanguage)
{
    // 2560 is the widest test width, so any cap on the sidebar width, not the window, limits the
    // labels.
    HomeShell& shell = build(2560);
    for (const QString& locale : Localization::supportedLocales()) {
        SCOPED_TRACE(locale.toStdString());
        ASSERT_TRUE(texts_.setLocale(locale));
        test::runOneTurn();
        // A second turn lets work queued during the first one also run before labels are measured.
        test::runOneTurn();
        for (const WorkspaceNavigationItem* item : shell.findChildren<WorkspaceNavigationItem*>()) {
            // Items no wider than the rail show no text to check, and hidden items from other
            // forms are skipped too.
            if (!item->isVisible() || item->width() <= kRailWidth) {
                continue;
            }
            EXPECT_LE(item->wholeLabelWidth(), item->width()) << item->label().toStdString();
        }
    }
    // Sets the locale back to en-US before the test ends.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(HomeShellTest, ScreenshotsAtThreeWidthsInBothThemes)
{
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        AppTheme::instance().setMode(mode);
        // 500 gives the bottom bar, 600 and 900 the rail, and 1300 the sidebar.
        for (int width : {500, 600, 900, 1300}) {
            build(width);
            // A zero wait processes pending events, so layout and painting are done before the
            // grab.
            QTest::qWait(0);
            const QString file = directory.filePath(
                QStringLiteral("home_shell_%1_%2.png").arg(width).arg(mode == ThemeMode::dark ? "dark" : "light"));
            ASSERT_TRUE(navigator_->grab().save(file));
        }
    }
    // The pages the navigation opens beside it, with their way back.
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        AppTheme::instance().setMode(mode);
        for (int width : {500, 1300}) {
            for (const bool strategies : {false, true}) {
                build(width);
                if (strategies) {
                    // These pages are opened through the shell's calls rather than the entries,
                    // because no price entry is visible in the bottom-bar layout at 500.
                    shell_->openPriceStrategies();
                } else {
                    shell_->openPricePreview();
                }
                QTest::qWait(0);
                const QString file = directory.filePath(QStringLiteral("home_shell_%1_%2_%3.png")
                                                            .arg(strategies ? "price_strategies" : "price_preview")
                                                            .arg(width)
                                                            .arg(mode == ThemeMode::dark ? "dark" : "light"));
                ASSERT_TRUE(navigator_->grab().save(file));
            }
        }
    }
    // A shell built light and switched to dark while shown.
    AppTheme::instance().setMode(ThemeMode::light);
    build(1300);
    // The mode is switched only after the build, so this grab shows a shell restyled while shown.
    AppTheme::instance().setMode(ThemeMode::dark);
    QTest::qWait(0);
    ASSERT_TRUE(navigator_->grab().save(directory.filePath(QStringLiteral("home_shell_1300_switched_dark.png"))));

    // The wide light shell in each other language shipped so far: the sidebar keeps its width
    // and every label is drawn whole beside its icon (12 px inset, 18 px icon, 12 px gap, 12 px
    // inset on the far side), in the selected weight, the widest it is drawn in.
    AppTheme::instance().setMode(ThemeMode::light);
    QFont widest = AppTheme::instance().appBody().font;
    // Labels are measured at DemiBold, the selected weight, so a label that fits here also fits in
    // every state.
    widest.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(widest);
    for (const QString& locale : test::kScreenshotLocales) {
        // Locales that ship no translation are skipped.
        if (!test::shipsTranslation(locale)) {
            continue;
        }
        SCOPED_TRACE(locale.toStdString());
        ASSERT_TRUE(texts_.setLocale(locale));
        build(1300);
        QTest::qWait(0);
        auto* sidebar = find<WorkspaceSidebar>("workspace-sidebar");
        ASSERT_NE(sidebar, nullptr);
        // A translated label must not widen the sidebar at 1300.
        EXPECT_EQ(sidebar->width(), kSidebarWidth);
        const auto items = sidebar->findChildren<WorkspaceNavigationItem*>();
        ASSERT_FALSE(items.isEmpty());
        for (const WorkspaceNavigationItem* item : items) {
            SCOPED_TRACE(item->label().toStdString());
            // 54 is the label's horizontal overhead: 12 px inset, 18 px icon, 12 px gap and 12 px
            // far inset.
            EXPECT_LE(metrics.horizontalAdvance(item->label()), item->width() - 54);
        }
        EXPECT_EQ(find<WorkspaceNavigationItem>("workspace-tab-0")->label(),
                  texts_.localization().tr(LocalizationKeys::featureUxNavigationHome));
        const QString file = directory.filePath(QStringLiteral("home_shell_%1_1300_light.png").arg(locale));
        ASSERT_TRUE(navigator_->grab().save(file));
        // Price strategies beside the sidebar, on its side of the window in either direction.
        shell_->openPriceStrategies();
        QTest::qWait(0);
        ASSERT_TRUE(navigator_->grab().save(
            directory.filePath(QStringLiteral("home_shell_price_strategies_%1_1300_light.png").arg(locale))));
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

}  // namespace
}  // namespace ferrolin
