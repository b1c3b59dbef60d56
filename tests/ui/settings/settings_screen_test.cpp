/*
 * Checks the settings screen against the preferences, connections, update service and stores
 * behind it: what its controls show for stored or out-of-range values, how they read in other
 * languages, what happens when a write or a wipe fails, how the rail, the rebuilt sections and the
 * routed rows behave, which icons rows carry, and how the price-point row follows the connected
 * stores and a read. The fixture builds a fresh screen per call, counting calls of its start-over
 * callback in startOvers_, and finds widgets by object name. tap() clicks and then settles so the
 * reaction has run before a check. Scripted confirm answers go through AppOverlayAnswers, whose
 * state the destructor resets between tests.
 */
#include "ui/settings/settings_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "foundation/locale_format.h"
#include "logic/flag_emoji.h"
#include "logic/settings/language_options.h"
#include "models/app_connection.h"
#include "state/app_preferences_controller.h"
#include "state/connections_controller.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/settings/settings_controller.h"
#include "support/core_test_support.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/settings/settings_ui_fixture.h"
#include "ui/widgets/price_points_test_support.h"

namespace ferrolin {
namespace {

class SettingsScreenTest : public test::SettingsUiFixture {
protected:
    // AppOverlayAnswers is reached through static calls, so an answer queued by one test would
    // otherwise still be waiting in the next.
    ~SettingsScreenTest() override { AppOverlayAnswers::reset(); }

    SettingsScreen& build(int width, int height = 800)
    {
        // The start-over callback only counts, letting tests check that clearing the data started
        // over exactly once or not at all.
        screen_ = new SettingsScreen(context(), [this] { ++startOvers_; });
        return show(screen_, width, height);
    }

    template <typename T = QWidget>
    [[nodiscard]] T* find(const QString& name) const
    {
        return screen_->findChild<T*>(name);
    }

    void tap(const QString& name) const
    {
        auto* widget = find(name);
        // The ASSERT returns from this helper only; its message names the missing widget.
        ASSERT_NE(widget, nullptr) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, 8));
        settle();
    }

    [[nodiscard]] QString subtitleOf(const QString& row) const
    {
        QStringList texts;
        // Every label under the row joined by '|', so a title and a subtitle become
        // "title|subtitle"; tests use contains(), so order and extra labels don't matter.
        for (QLabel* label : find(row)->findChildren<QLabel*>()) {
            texts.append(label->text());
        }
        return texts.join(QLatin1Char('|'));
    }

    SettingsScreen* screen_ = nullptr;
    int startOvers_ = 0;
};

TEST_F(SettingsScreenTest, StoredValuesOutsideTheChoicesShowTheDefaultAndStayStored)
{
    // Each stored value lies outside the screen's choices: a country, a smoothing exponent and a
    // strategy key it doesn't offer.
    AppPreferences stored = preferencesService->load();
    stored.defaultBaseCountry = "CA";
    stored.defaultSmoothingExponent = 0.8;
    stored.defaultStrategyKey = "custom:x";
    preferencesService->persist(stored);
    build(1300);
    // The controls fall back to the defaults US, 1.00 and ppp.
    EXPECT_EQ(find<SettingsSelect>(QStringLiteral("settings-base-country"))->value().toString(), QStringLiteral("US"));
    EXPECT_EQ(find<SettingsSelect>(QStringLiteral("settings-smoothing"))->currentText(), QStringLiteral("1.00"));
    EXPECT_EQ(find<SettingsSelect>(QStringLiteral("settings-default-strategy"))->value().toString(),
              QStringLiteral("ppp"));
    // The stored preferences stay exactly as written, so showing a default writes nothing back.
    EXPECT_EQ(preferencesService->load(), stored);
}

// The base country reads as a country in the user's language, never as its stored code.
TEST_F(SettingsScreenTest, TheBaseCountryIsNamedInTheUsersLanguage)
{
    struct Case {
        const char* locale;
        QString shown;
    };
    for (const Case& c :
         {Case{"en-US", QStringLiteral("United States")}, Case{"de-DE", QStringLiteral("Vereinigte Staaten")},
          Case{"ja-JP", QStringLiteral("アメリカ合衆国")}}) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(c.locale)));
        build(1300);
        auto* country = find<SettingsSelect>(QStringLiteral("settings-base-country"));
        // The stored code stays US in every language; only the shown text changes.
        EXPECT_EQ(country->value().toString(), QStringLiteral("US"));
        EXPECT_EQ(country->currentText(), c.shown);
    }
}

// The smoothing values read in the language's number format, also after a switch of language on
// the page already built.
TEST_F(SettingsScreenTest, TheSmoothingValuesAreInTheLanguagesNumberFormat)
{
    // Built once in the default locale; each switch after it must reformat the existing options.
    build(1300);
    struct Case {
        const char* locale;
        QStringList shown;
    };
    for (const Case& c :
         {Case{"de-DE", {"0,50", "0,75", "1,00", "1,25"}}, Case{"ja-JP", {"0.50", "0.75", "1.00", "1.25"}},
          Case{"fr-FR", {"0,50", "0,75", "1,00", "1,25"}}}) {
        SCOPED_TRACE(c.locale);
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(c.locale)));
        settle();
        auto* smoothing = find<SettingsSelect>(QStringLiteral("settings-smoothing"));
        ASSERT_NE(smoothing, nullptr);
        QStringList options;
        for (int index = 0; index < smoothing->count(); ++index) {
            options.append(smoothing->itemText(index));
        }
        EXPECT_EQ(options, c.shown);
        // The third option, 1.00 in the current format, stays selected: the default exponent of
        // 1.0 survives the reformat.
        EXPECT_EQ(smoothing->currentText(), c.shown[2]);
    }
}

TEST_F(SettingsScreenTest, APersistFailingPutsTheControlBackWithoutAMessage)
{
    build(1300);
    auto* country = find<SettingsSelect>(QStringLiteral("settings-base-country"));
    // Arms the store to fail a write, so persisting the new country fails.
    store.failWrite(1);
    const int germany = country->findData(QStringLiteral("DE"));
    // The index is set and activated emitted by hand, as a user's pick would do both.
    country->setCurrentIndex(germany);
    emit country->activated(germany);
    settle();
    // The control, looked up again, reads US: the failed write put it back, and the store still
    // holds US.
    EXPECT_EQ(find<SettingsSelect>(QStringLiteral("settings-base-country"))->value().toString(), QStringLiteral("US"));
    EXPECT_EQ(preferencesService->load().defaultBaseCountry, "US");
    // No toast: a failed write here is silent.
    EXPECT_TRUE(toasts().isEmpty());

    // A change that is stored shows and stays.
    find<AppSwitch>(QStringLiteral("settings-confirm-sync"))->click();
    settle();
    EXPECT_FALSE(preferencesService->load().confirmBeforeSync);
    EXPECT_FALSE(find<AppSwitch>(QStringLiteral("settings-confirm-sync"))->isChecked());
}

TEST_F(SettingsScreenTest, ClearingConfirmedEmptiesEveryStoreAndStartsOver)
{
    // Seeds three connections and, by the expectations below, one secure value, along with keys in
    // the preference store.
    seedLocalData(3);
    build(1300);
    // A declined confirm leaves every store as it was and does not start over.
    AppOverlayAnswers::answerNextConfirm(false);
    tap(QStringLiteral("settings-clear-local-data"));
    EXPECT_FALSE(store.keys().empty());
    EXPECT_EQ(secureStore->values().size(), 1u);
    EXPECT_EQ(database->loadConnections().size(), 3u);
    EXPECT_EQ(startOvers_, 0);

    // Accepted: every store empties, the start-over runs once and one toast says so.
    AppOverlayAnswers::answerNextConfirm(true);
    tap(QStringLiteral("settings-clear-local-data"));
    EXPECT_TRUE(store.keys().empty());
    EXPECT_TRUE(secureStore->values().empty());
    EXPECT_TRUE(database->loadConnections().empty());
    EXPECT_EQ(startOvers_, 1);
    EXPECT_EQ(toasts(), QStringList{localization_.tr(LocalizationKeys::localDataCleared)});
}

TEST_F(SettingsScreenTest, AFailingWipeLeavesTheDatabaseAndSaysTheDataIsPartlyCleared)
{
    seedLocalData(3);
    // The secure store's wipe is made to fail.
    secureStore->failWipe = true;
    build(1300);
    AppOverlayAnswers::answerNextConfirm(true);
    tap(QStringLiteral("settings-clear-local-data"));
    // The database keeps its three connections, so clearing stops at the failed wipe before the
    // database is emptied, and nothing starts over.
    EXPECT_EQ(database->loadConnections().size(), 3u);
    EXPECT_EQ(secureStore->values().size(), 1u);
    EXPECT_EQ(startOvers_, 0);
    // A locked keychain is said as such, not as a failed store sync.
    EXPECT_EQ(toasts(),
              QStringList{localization_.tr(LocalizationKeys::clearLocalDataPartlyFailed,
                                           {{QStringLiteral("error"), QStringLiteral("keychain_unavailable")}})});
}

TEST_F(SettingsScreenTest, TheRailShowsFrom900PixelsAndJumpsToASection)
{
    // At 899 pixels there is no rail and at 900 there is one, so the threshold is inclusive at
    // 900.
    build(899);
    EXPECT_FALSE(screen_->isRailShown());
    navigator_->resize(900, 800);
    settle();
    EXPECT_TRUE(screen_->isRailShown());
    EXPECT_NE(find(QStringLiteral("settings-category-legal")), nullptr);

    tap(QStringLiteral("settings-category-legal"));
    QScrollBar* bar = screen_->sectionList()->verticalScrollBar();
    const QWidget* legal = find(QStringLiteral("settings-section-legal"));
    // The list scrolls to the section's top, clamped to the scroll bar's maximum when the section
    // sits too low to reach the top; a positive value shows it moved at all.
    EXPECT_EQ(bar->value(), std::min(legal->y(), bar->maximum()));
    EXPECT_GT(bar->value(), 0);
}

// A change rebuilds the sections; the list never stands empty between the old ones going and
// the new ones coming (a frame drawn then showed a blank pane after a theme switch).
TEST_F(SettingsScreenTest, RebuiltSectionsShowInTheSameTurnAsTheOldOnesGo)
{
    build(1300);
    // The direct children of the list's content are the sections; the ones present before the
    // change are the old ones.
    QWidget* content = screen_->sectionList()->widget();
    const QList<QWidget*> before = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A faked controller change, which makes the screen rebuild its sections.
    emit screen_->controller().changed();
    // The rebuild alone, not the events it posts.
    QCoreApplication::sendPostedEvents(screen_, QEvent::MetaCall);
    int shown = 0;
    // In the same turn, every old section is already hidden and every new one visible.
    for (QWidget* section : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (before.contains(section)) {
            EXPECT_FALSE(section->isVisible()) << section->objectName().toStdString();
        } else {
            EXPECT_TRUE(section->isVisible()) << section->objectName().toStdString();
            ++shown;
        }
    }
    // One new section per category id.
    EXPECT_EQ(shown, static_cast<int>(SettingsScreen::categoryIds().size()));
}

TEST_F(SettingsScreenTest, LegalBeforeThePreferencesLoadStillComesIntoView)
{
    // Set as the navigator's root directly and given one processEvents, not settle(), so the
    // preferences have not loaded yet.
    screen_ = new SettingsScreen(context(), [] {});
    navigator_->setRoot(screen_);
    navigator_->resize(1300, 420);
    navigator_->show();
    QApplication::processEvents();
    // The preferences load one turn after they are first read: their sections are not built yet.
    ASSERT_EQ(find(QStringLiteral("settings-section-appearance")), nullptr);
    screen_->scrollToCategory(7);
    QScrollBar* bar = screen_->sectionList()->verticalScrollBar();
    // The legal section exists already, before the preference-based sections are built.
    const QWidget* legal = find(QStringLiteral("settings-section-legal"));
    ASSERT_NE(legal, nullptr);
    EXPECT_EQ(bar->value(), std::min(legal->y(), bar->maximum()));
    // Its top, moved up by the scroll offset, lies inside the viewport, so the section is in view.
    const QRect shown = legal->geometry().translated(0, -bar->value());
    EXPECT_LT(shown.top(), screen_->sectionList()->viewport()->height());
    // Lets the pending load finish before the test ends.
    settle();
}

TEST_F(SettingsScreenTest, TheConnectionsRowCountsTheAccounts)
{
    build(1300);
    // With no accounts the row offers to manage connections.
    EXPECT_TRUE(subtitleOf(QStringLiteral("settings-connections"))
                    .contains(localization_.tr(LocalizationKeys::manageStoreConnections)));
    seedLocalData(3);
    // The provider is invalidated so the screen reloads the seeded accounts and counts them.
    scope().connectionsProvider().invalidate();
    settle();
    EXPECT_TRUE(subtitleOf(QStringLiteral("settings-connections"))
                    .contains(localization_.tr(LocalizationKeys::connectionsConnectedCount,
                                               {{QStringLiteral("count"), QStringLiteral("3")}})));
}

// A user of Google Play alone sees Google Play as the default platform and is offered no App
// Store; once both stores are connected the stored choice is offered again, never overwritten.
TEST_F(SettingsScreenTest, TheDefaultPlatformFollowsTheConnectedStoresScreenshots)
{
    const test::ScopedTheme theme;
    AppPreferences stored = preferencesService->load();
    // The stored default platform is apple before any store is connected.
    ASSERT_EQ(stored.defaultPlatform, "apple");
    // Only a Google Play account is connected, before any screen is built.
    waitFor(scope().connectionsProvider().upsert(test::googlePlayAccount("g1", "Play")));
    settle();
    const auto select = [this] { return find<SettingsSelect>(QStringLiteral("settings-default-platform")); };
    const auto items = [&select] {
        QStringList texts;
        for (int index = 0; index < select()->count(); ++index) {
            texts << select()->itemText(index);
        }
        return texts;
    };
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        for (const int width : {500, 1400}) {
            test::applyThemeMode(mode.mode);
            build(width, 900);
            // The select shows Play, offers only Play and is disabled, and the pricing section's
            // subtitle says why.
            EXPECT_EQ(select()->currentText(), localization_.tr(LocalizationKeys::playStore));
            EXPECT_EQ(items(), QStringList{localization_.tr(LocalizationKeys::playStore)});
            EXPECT_FALSE(select()->isEnabled());
            EXPECT_TRUE(subtitleOf(QStringLiteral("settings-section-pricing"))
                            .contains(localization_.tr(
                                LocalizationKeys::featureUxPreferencesDefaultPlatformSubtitleGooglePlayOnly)));
            screen_->scrollToCategory(1);
            settle();
            ASSERT_TRUE(navigator_->grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("settings_default_platform_google-only_%1_%2.png")
                                                         .arg(width)
                                                         .arg(QLatin1String(mode.name)))));
        }
    }
    // After every shot the stored choice is still apple: the screen showed Play without writing
    // it.
    EXPECT_EQ(preferencesService->load().defaultPlatform, "apple");

    // Both stores: the stored choice, and both offered.
    waitFor(scope().connectionsProvider().upsert(test::appStoreAccount("a1", "Acme")));
    settle();
    EXPECT_EQ(select()->currentText(), localization_.tr(LocalizationKeys::appStore));
    EXPECT_EQ(
        items(),
        (QStringList{localization_.tr(LocalizationKeys::appStore), localization_.tr(LocalizationKeys::playStore)}));
    EXPECT_TRUE(select()->isEnabled());
    EXPECT_TRUE(subtitleOf(QStringLiteral("settings-section-pricing"))
                    .contains(localization_.tr(LocalizationKeys::featureUxPreferencesDefaultPlatformSubtitle)));
}

TEST_F(SettingsScreenTest, ACheckOnThisBuildSaysTheVersion)
{
    build(1300);
    tap(QStringLiteral("settings-check-updates"));
    // The fixture's default environment gives version 2.3.0 and build 41, shown as "2.3.0 (41)";
    // the result goes both to a toast and into the row's subtitle.
    const QString version = localization_.trKey(QStringLiteral("feature_ux.settings_updates.current_version"),
                                                {{QStringLiteral("version"), QStringLiteral("2.3.0 (41)")}});
    EXPECT_EQ(toasts(), QStringList{version});
    EXPECT_TRUE(subtitleOf(QStringLiteral("settings-check-updates")).contains(version));
}

TEST_F(SettingsScreenTest, WhileACheckRunsTheRowSpinsAndIgnoresTapsAndATimeOutIsSaidInItsOwnWords)
{
    // An environment with a feed, so a check reaches the fake updater, which counts it.
    environment = AppUpdateEnvironment{.distribution = AppDistribution::direct,
                                       .isMacOS = true,
                                       .feedUrl = "https://updates.example.com/appcast.xml",
                                       .version = "2.3.0",
                                       .buildNumber = "41"};
    build(1300);
    tap(QStringLiteral("settings-check-updates"));
    EXPECT_NE(find(QStringLiteral("settings-update-spinner")), nullptr);
    // A second tap while the spinner shows is ignored: the updater saw one check.
    tap(QStringLiteral("settings-check-updates"));
    EXPECT_EQ(updater.checkCount(), 1);

    // Advancing the fake sleeper by the check timeout ends the wait: the spinner goes and the
    // timeout gets its own toast.
    sleeper.advance(AppUpdateService::kCheckTimeout);
    settle();
    EXPECT_EQ(find(QStringLiteral("settings-update-spinner")), nullptr);
    EXPECT_EQ(toasts(), QStringList{localization_.tr(LocalizationKeys::featureUxSettingsTimeout)});
}

TEST_F(SettingsScreenTest, RowsOpenTheirPagesByRoute)
{
    build(1300);
    tap(QStringLiteral("settings-language"));
    // Rows open pages by route; the page is known by its object name.
    EXPECT_EQ(navigator_->currentPage()->objectName(), QStringLiteral("language-selection-page"));
    // Popped and settled before the next row is tapped.
    navigator_->pop();
    settle();
    tap(QStringLiteral("settings-connections"));
    EXPECT_EQ(navigator_->currentPage()->objectName(), QStringLiteral("connections-page"));
}

// Each row's icon says what the row is about: the language row shows the flag of the language in
// use, not a magnifier, the legal pages no check mark, the country flags a flag.
TEST_F(SettingsScreenTest, IconsMatchTheirRows)
{
    build(1300);
    // The leading icon: the first one a row holds (a chevron comes after it).
    const auto iconOf = [this](const QString& row) -> std::optional<AppIconRole> {
        const QList<AppIconView*> views = find(row)->findChildren<AppIconView*>();
        if (views.isEmpty() || views.front()->role() == AppIconRole::chevronRight) {
            return std::nullopt;
        }
        return views.front()->role();
    };
    // The language row shows no icon but a flag label, that of the first language option, the
    // language in use here.
    EXPECT_EQ(iconOf(QStringLiteral("settings-language")), std::nullopt);
    auto* flag
        = find(QStringLiteral("settings-language"))->findChild<QLabel*>(QStringLiteral("settings-language-flag"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->text(), QString::fromStdString(languageOptions().front().flag()));
    struct Case {
        const char* row;
        AppIconRole icon;
    };
    for (const Case& c : {Case{"settings-terms", AppIconRole::info}, Case{"settings-privacy", AppIconRole::info},
                          Case{"settings-contact", AppIconRole::mail}, Case{"settings-help-row", AppIconRole::help},
                          Case{"settings-connections", AppIconRole::link}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(iconOf(QString::fromLatin1(c.row)), c.icon);
    }
    // The rows of a control: a check mark only where the row confirms something, an eye only
    // where it shows something, the sliders where a value is tuned.
    const auto rowOf = [this](const char* control) -> QWidget* {
        QWidget* widget = find(QString::fromLatin1(control));
        while (widget != nullptr && widget->objectName() != QStringLiteral("settingsItem")) {
            widget = widget->parentWidget();
        }
        return widget;
    };
    for (const Case& c :
         {Case{"settings-confirm-sync", AppIconRole::check}, Case{"settings-percentages", AppIconRole::preview},
          Case{"settings-smoothing", AppIconRole::strategies}, Case{"settings-nearest-rank", AppIconRole::workflows},
          Case{"settings-theme", AppIconRole::themeDark}}) {
        SCOPED_TRACE(c.row);
        QWidget* row = rowOf(c.row);
        ASSERT_NE(row, nullptr);
        const QList<AppIconView*> views = row->findChildren<AppIconView*>();
        ASSERT_FALSE(views.isEmpty());
        EXPECT_EQ(views.front()->role(), c.icon);
    }
    // Country flags: a flag, the base country's, not a check mark.
    QWidget* flagsRow = rowOf("settings-flags");
    ASSERT_NE(flagsRow, nullptr);
    EXPECT_TRUE(flagsRow->findChildren<AppIconView*>().isEmpty());
    auto* baseFlag = flagsRow->findChild<QLabel*>(QStringLiteral("settings-flags-flag"));
    ASSERT_NE(baseFlag, nullptr);
    EXPECT_EQ(baseFlag->text(), QString::fromStdString(flagEmoji("US")));
    // The rail: no category borrows the magnifier or the check mark.
    for (const QString& id : SettingsScreen::categoryIds()) {
        auto* button = find<QPushButton>(QStringLiteral("settings-category-") + id);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull()) << id.toStdString();
        for (const AppIconRole wrong : {AppIconRole::search, AppIconRole::check}) {
            EXPECT_NE(button->icon().name(), AppIcon::name(wrong)) << id.toStdString();
        }
    }
}

TEST_F(SettingsScreenTest, Screenshots)
{
    const test::ScopedTheme theme;
    seedLocalData(3);
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        // The rail layout at 1300 and the narrow one at 500.
        for (const auto& [width, state] : {std::pair{1300, "rail"}, std::pair{500, "narrow"}}) {
            test::applyThemeMode(mode.mode);
            build(width, 900);
            // Gives, for the rail at 1300, settings_rail_1300_ followed by the theme name and
            // .png.
            const QString name = QStringLiteral("settings_%1_%2_%3.png")
                                     .arg(QLatin1String(state))
                                     .arg(width)
                                     .arg(QLatin1String(mode.name));
            ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
            // The rows further down, with their icons: from the workflow section on.
            screen_->scrollToCategory(2);
            settle();
            const QString lower = QStringLiteral("settings_%1-lower_%2_%3.png")
                                      .arg(QLatin1String(state))
                                      .arg(width)
                                      .arg(QLatin1String(mode.name));
            ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(lower)));
        }
    }
}

// The page built in each other language: its rail, rows and their values in that language, right
// to left in Arabic.
TEST_F(SettingsScreenTest, ScreenshotsInOtherLanguages)
{
    const test::ScopedTheme theme;
    seedLocalData(3);
    // Each shot gives a locale, a theme and a width.
    for (const test::LocaleShot& shot : test::kLocaleShots) {
        SCOPED_TRACE(shot.locale);
        const QString locale = QString::fromLatin1(shot.locale);
        ASSERT_TRUE(localization_.setLocale(locale));
        test::applyThemeMode(shot.theme.mode);
        build(shot.width, 900);
        // The rail shows from 900 pixels on, as in the rail test.
        EXPECT_EQ(screen_->isRailShown(), shot.width >= 900);
        // The two-string arg() fills %3 with the theme name and %4 with the locale.
        const QString name = QStringLiteral("settings_%1_%2_%3_%4.png")
                                 .arg(QLatin1String(shot.width >= 900 ? "rail" : "narrow"))
                                 .arg(shot.width)
                                 .arg(QLatin1String(shot.theme.name), locale);
        ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
    }
}

// Clearing the local data asks first, in a dialog over the page.
TEST_F(SettingsScreenTest, ScreenshotsOfTheClearDataConfirmation)
{
    const test::ScopedTheme theme;
    seedLocalData(3);
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            test::applyThemeMode(mode.mode);
            build(width, 900);
            // The accounts section, whose last row clears the data, in view behind the dialog.
            screen_->scrollToCategory(4);
            settle();
            tap(QStringLiteral("settings-clear-local-data"));
            // The dialog is looked up in the whole window, as it sits over the page rather than
            // inside it.
            auto* dialog = navigator_->window()->findChild<AppConfirmDialog*>();
            ASSERT_NE(dialog, nullptr);
            const QString name
                = QStringLiteral("settings_clear_data_dialog_%1_%2.png").arg(width).arg(QLatin1String(mode.name));
            ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
            // Answering no closes it without clearing: no start-over, and the three connections
            // remain.
            emit dialog->chosen(false);
            settle();
            EXPECT_EQ(startOvers_, 0);
            EXPECT_EQ(database->loadConnections().size(), 3u);
        }
    }
}

// The settings with a data folder for read price points and an App Store account to read them from.
class SettingsPricePointsTest : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first; the ladder folder then points at this test's temporary
        // folder, and the fake App Store returns the test support's account ladders.
        SettingsScreenTest::SetUp();
        ladderFolder = folder_.path();
        apple->pricePointLadders = test::accountLadders();
    }

    // Upserts the App Store account a1 and settles so the screen has reacted.
    void connectAccount()
    {
        waitFor(scope().connectionsProvider().upsert(test::appStoreAccount("a1", "Acme")));
        settle();
    }

    // The pricing row's subtitle label; the tests compare it to whole translated texts.
    [[nodiscard]] QString subtitle() const
    {
        return find<QLabel>(QStringLiteral("settings-price-points-subtitle"))->text();
    }

    [[nodiscard]] QPushButton* readButton() const
    {
        return find<QPushButton>(QStringLiteral("settings-price-points-read"));
    }

    // The pricing section at the top of the list, in every theme at both widths.
    void savePricingSection(const char* state)
    {
        // Rebuilds the screen for each theme and width and saves it as
        // settings_price_points_<state>_<width>_<theme>.png.
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            for (const int width : {500, 1300}) {
                test::applyThemeMode(mode.mode);
                build(width, 900);
                screen_->scrollToCategory(1);
                settle();
                const QString name = QStringLiteral("settings_price_points_%1_%2_%3.png")
                                         .arg(QLatin1String(state))
                                         .arg(width)
                                         .arg(QLatin1String(mode.name));
                ASSERT_TRUE(navigator_->grab().save(test::screenshotDirectory().filePath(name)));
            }
        }
    }

    // A member, so it exists before SetUp reads its path and lives until the test ends.
    const test::TemporaryDirectory folder_;
};

TEST_F(SettingsPricePointsTest, TheRowSaysWhereThePricePointsComeFromAndFollowsAReadStartedFromIt)
{
    build(1300);
    // Before any account: the no-account text and a disabled read button.
    EXPECT_EQ(subtitle(), localization_.tr(LocalizationKeys::pricePointsSettingsNoAccount));
    EXPECT_EQ(readButton()->text(), localization_.tr(LocalizationKeys::pricePointsSettingsReadNow));
    EXPECT_FALSE(readButton()->isEnabled());

    // With an App Store account the row speaks of the shipped points and the read can start.
    connectAccount();
    EXPECT_EQ(subtitle(), localization_.tr(LocalizationKeys::pricePointsSettingsShipped));
    ASSERT_TRUE(readButton()->isEnabled());

    // The row as it follows each step: the same label, changed in place.
    const QLabel* label = find<QLabel>(QStringLiteral("settings-price-points-subtitle"));
    int steps = 0;
    // Runs on each status change; those outside a read are skipped, and each one during the read
    // must show done of total with the button disabled.
    QObject::connect(&screen_->controller(), &SettingsController::pricePointsChanged, screen_, [&] {
        const PricePointLaddersStatus& status = screen_->controller().pricePointsStatus();
        if (!status.reading) {
            return;
        }
        ++steps;
        EXPECT_EQ(find<QLabel>(QStringLiteral("settings-price-points-subtitle")), label);
        EXPECT_EQ(subtitle(),
                  localization_.tr(LocalizationKeys::pricePointsSettingsReading,
                                   {{QStringLiteral("done"), QString::number(status.done)},
                                    {QStringLiteral("total"), QString::number(status.total)}}));
        EXPECT_FALSE(readButton()->isEnabled());
    });
    QTest::mouseClick(readButton(), Qt::LeftButton);
    settle();

    // Only the connected account a1 was read.
    EXPECT_EQ(apple->ladderReadConnections, std::vector<std::string>{"a1"});
    // More than 100 steps, one per territory of the shipped list.
    EXPECT_GT(steps, 100) << "one step per territory of the shipped list";
    const PricePointLaddersStatus& status = screen_->controller().pricePointsStatus();
    ASSERT_TRUE(status.readAt.has_value());
    // After the read the row names the account, the read date in the en-US short format of local
    // time, and the count of points read, and the button reads Read again.
    EXPECT_EQ(subtitle(),
              localization_.tr(
                  LocalizationKeys::pricePointsSettingsAccount,
                  {{QStringLiteral("account"), QStringLiteral("Acme")},
                   {QStringLiteral("date"), QString::fromStdString(formatShortDate(status.readAt->toLocal(), "en-US"))},
                   {QStringLiteral("count"), QStringLiteral("11")}}));
    EXPECT_EQ(readButton()->text(), localization_.tr(LocalizationKeys::pricePointsSettingsReadAgain));
    EXPECT_TRUE(readButton()->isEnabled());
}

// With Google Play alone, whose prices no ladder limits, the row says what the App Store's points
// mean for the user and offers nothing to read; it never asks for an App Store account.
TEST_F(SettingsPricePointsTest, WithOnlyGooglePlayConnectedTheRowDoesNotAskForAnAppStoreAccountScreenshots)
{
    const test::ScopedTheme theme;
    waitFor(scope().connectionsProvider().upsert(test::googlePlayAccount("g1", "Play")));
    settle();
    build(1300);
    // With Play alone the row shows its own text, not the no-account one, and hides the read
    // button.
    EXPECT_EQ(subtitle(), localization_.tr(LocalizationKeys::pricePointsSettingsGoogleOnly));
    EXPECT_NE(subtitle(), localization_.tr(LocalizationKeys::pricePointsSettingsNoAccount));
    EXPECT_TRUE(readButton()->isHidden());
    savePricingSection("google_only");

    // An App Store account joins: the row offers to read its points.
    connectAccount();
    EXPECT_EQ(subtitle(), localization_.tr(LocalizationKeys::pricePointsSettingsShipped));
    EXPECT_FALSE(readButton()->isHidden());
    EXPECT_TRUE(readButton()->isEnabled());
}

TEST_F(SettingsPricePointsTest, Screenshots)
{
    const test::ScopedTheme theme;
    connectAccount();
    savePricingSection("shipped");
    // The read is started on the provider directly, and must end with points whose origin is the
    // account.
    scope().pricePointLaddersProvider().readNow();
    settle();
    ASSERT_EQ(scope().pricePointLaddersProvider().status().origin, PricePointOrigin::account);
    savePricingSection("read");

    // German, whose words run longest.
    test::applyThemeMode(ThemeMode::light);
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("de-DE")));
    build(500, 900);
    screen_->scrollToCategory(1);
    settle();
    ASSERT_TRUE(navigator_->grab().save(
        test::screenshotDirectory().filePath(QStringLiteral("settings_price_points_read_de_500_light.png"))));
}

}  // namespace
}  // namespace ferrolin
