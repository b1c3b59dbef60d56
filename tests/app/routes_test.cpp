/*
 * Tests that a route table turns route names into pages. Every route and home tab of the
 * application table builds, and each pushed route shows a back button that pops it. An unknown
 * route, or a route missing a required argument, is refused with one error line, and a switch of
 * language redraws the shell and its tabs. The fixture builds an AppScope over its own preferences
 * and fake services, and each test wraps the table it checks in a ScreenContext. Pages go on a
 * navigator whose root page is depth one, so one pushed page makes depth two.
 */
#include "app/routes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <algorithm>

#include <gtest/gtest.h>

#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_platform_services.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_scope.h"
#include "state/home_navigation.h"
#include "state/settings/settings_services.h"
#include "state/state_test_support.h"
#include "support/offline_pricing.h"
#include "support/shipped_texts.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A route table's pages over a scope with in-memory preferences and database, stacked on a root
// page.
class RoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store-backed preferences are initialized before the scope is built over them.
        preferencesService_.initialize();
        AppScope::Overrides overrides;
        // An aliasing shared_ptr with an empty owner: it points at the fixture's member but owns
        // nothing, so the scope never deletes it. scope_ is declared after the member and so is
        // destroyed first.
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        test::giveOfflineWorkspace(overrides);
        // The pricing editor reads the product's store data.
        overrides.appleClient = std::make_shared<FakeAppleClient>();
        overrides.googleClient = std::make_shared<FakeGoogleClient>();
        overrides.clipboard = std::make_shared<FakeClipboard>();
        overrides.urlOpener = std::make_shared<FakeUrlOpener>();
        // The settings tab reads the database, the credential store and the update service.
        settingsServices_.give(overrides);
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        // The root page makes the navigator's depth one; the tests compare depths against it.
        navigator_.setRoot(new QWidget);
        navigator_.resize(900, 700);
    }

    // Bundles the fixture's scope, texts, notifications and navigator with the table under test,
    // so one fixture serves both the application table and a hand-built one.
    [[nodiscard]] ScreenContext contextWith(const ScreenRoutes& routes)
    {
        return {.scope = *scope_,
                .localization = texts_.localization(),
                .notifications = notifications_,
                .navigator = navigator_,
                .routes = routes};
    }

    test::ShippedTexts texts_;
    InMemoryKeyValueStore store_;
    // Reads and writes store_, which is declared above it and so is built first.
    PreferencesService preferencesService_{store_};
    test::SettingsServices settingsServices_;
    std::unique_ptr<AppScope> scope_;
    ManualSleeper sleeper_;
    // Built on the manual sleeper declared just above it.
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
};

TEST_F(RoutesTest, EveryRouteAndEveryTabOfTheApplicationBuilds)
{
    const Routes& table = Routes::application();
    const ScreenContext context = contextWith(table);
    // Guards the loop below: an empty table would otherwise pass without checking anything.
    ASSERT_FALSE(table.routes().empty());
    for (const RouteEntry& route : table.routes()) {
        SCOPED_TRACE(route.name.toStdString());
        // A sample of each argument the route needs (a builder reads a missing value as empty).
        RouteArguments arguments;
        for (const QString& required : route.requiredArguments) {
            arguments.insert(required, QStringLiteral("sample"));
        }
        // The unique_ptr owns the built page and deletes it before the next route is built.
        std::unique_ptr<QWidget> page(table.buildPage(route.name, context, arguments));
        EXPECT_NE(page, nullptr);
    }
    for (const HomeTab tab : kHomeTabs) {
        // Tabs carry no name, so the trace shows the tab's index instead.
        SCOPED_TRACE(indexOf(tab));
        std::unique_ptr<QWidget> page(table.buildTab(tab, context));
        EXPECT_NE(page, nullptr);
    }
    test::runOneTurn();
}

TEST_F(RoutesTest, EveryPushedRouteShowsTheBackButton)
{
    const Routes& table = Routes::application();
    const ScreenContext context = contextWith(table);
    navigator_.show();
    for (const QString& name :
         {kConnectionsRoute, kPricePreviewRoute, kPriceStrategiesRoute, kStrategyEditorRoute, kCompetitorAnalysisRoute,
          kCompetitorWatchlistRoute, kHelpRoute, kContactRoute, kPrivacyRoute, kTermsRoute}) {
        SCOPED_TRACE(name.toStdString());
        // The task stays pending while the pushed page is on the stack and completes when the page
        // is popped.
        QCoro::Task<QVariant> opened = pushRoute(context, name);
        // Depth two is the root plus the pushed page, so the push happened at once rather than
        // later in the event loop.
        ASSERT_EQ(navigator_.depth(), 2);
        auto* header = navigator_.currentPage()->findChild<AppPageHeader*>();
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(header->isBackButtonShown());
        // Clicking back pops without a value: the stack returns to the root and the push's result
        // is an invalid QVariant.
        header->backButton()->click();
        EXPECT_EQ(navigator_.depth(), 1);
        EXPECT_FALSE(waitFor(std::move(opened)).isValid());
    }
    test::runOneTurn();
}

TEST_F(RoutesTest, AnUnknownRouteIsRefusedAndLoggedAsAFault)
{
    const ScreenContext context = contextWith(Routes::application());
    ScopedLogCapture log;
    // The refused push completes at once with an invalid result and leaves only the root on the
    // stack.
    EXPECT_FALSE(waitFor(pushRoute(context, QStringLiteral("/nowhere"))).isValid());
    EXPECT_EQ(navigator_.depth(), 1);
    // Exactly one line, logged at error level by the "Routes" component, that names the missing
    // route.
    ASSERT_EQ(log.sink().lines().size(), 1U);
    EXPECT_EQ(log.sink().lines()[0].level, LogLevel::error);
    EXPECT_EQ(log.sink().lines()[0].component, "Routes");
    EXPECT_NE(log.sink().lines()[0].message.find("/nowhere"), std::string::npos);
}

// The English texts that read differently in `other` and that no text of `other` reads: shown
// after a switch to `other`, such a text was drawn before it. Texts with placeholders are left
// out, as their filled form is not in the file.
QSet<QString> englishOnlyTexts(const QString& other)
{
    // Both tables map a text key to its shipped text; only the values are compared.
    const QHash<QString, QString> english = test::shippedTexts(Localization::fallbackLocale());
    const QHash<QString, QString> translated = test::shippedTexts(other);
    QSet<QString> translatedValues;
    for (const QString& value : translated) {
        translatedValues.insert(value);
    }
    QSet<QString> only;
    for (auto it = english.begin(); it != english.end(); ++it) {
        // For example, an English text whose Japanese entry differs and which no Japanese entry
        // uses is kept. A text shared by both languages, such as a name left untranslated, is
        // dropped: seeing it after the switch would prove nothing.
        if (!it->contains(QLatin1Char('{')) && !it->trimmed().isEmpty() && translated.value(it.key()) != *it
            && !translatedValues.contains(*it)) {
            only.insert(*it);
        }
    }
    return only;
}

// The texts of the labels and buttons the page shows.
QStringList visibleTexts(const QWidget& page)
{
    QStringList texts;
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        // isVisibleTo judges visibility relative to the page, so hidden children are skipped even
        // before the page itself is shown.
        if (label->isVisibleTo(&page)) {
            texts << label->text();
        }
    }
    for (const QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&page)) {
            texts << button->text();
        }
    }
    return texts;
}

// Pages built before a language switch kept the words they were built with: a switch to Japanese
// with the shell or any of its tabs open leaves none of their English words on screen.
TEST_F(RoutesTest, ALanguageSwitchRedrawsTheShellAndEveryTab)
{
    const Routes& table = Routes::application();
    const ScreenContext context = contextWith(table);
    const QString japanese = QStringLiteral("ja-JP");
    const QSet<QString> englishOnly = englishOnlyTexts(japanese);
    // A floor of 100 texts keeps the check meaningful: a near-empty set would let any page pass.
    ASSERT_GT(englishOnly.size(), 100);
    // Takes ownership of the built page, shows it in English, switches to Japanese and then checks
    // that no English-only text is still visible.
    const auto check = [&](QWidget* built, const std::string& name, const QString& shotName = {}) {
        SCOPED_TRACE(name);
        ASSERT_NE(built, nullptr);
        std::unique_ptr<QWidget> page(built);
        page->resize(1000, 760);
        page->show();
        // The zero wait and the extra turn let the shown page lay out and run its queued work
        // before its texts are read.
        QTest::qWait(0);
        test::runOneTurn();
        // The page showed English words before the switch: the check below has something to find.
        const QStringList before = visibleTexts(*page);
        EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                                [&englishOnly](const QString& text) { return englishOnly.contains(text); }));
        ASSERT_TRUE(texts_.setLocale(japanese));
        QTest::qWait(0);
        test::runOneTurn();
        // After the switch, every visible label and button text is checked against the
        // English-only set.
        for (const QString& text : visibleTexts(*page)) {
            EXPECT_FALSE(englishOnly.contains(text)) << text.toStdString();
        }
        // Only the named pages are shot, at widths 500 and 1300 in each screenshot theme. For
        // example, "apps" at 500 gives apps_after_switch_ja-JP_500_ followed by the theme's name
        // and .png.
        if (!shotName.isEmpty()) {
            for (const int width : {500, 1300}) {
                page->resize(width, 900);
                for (const test::ThemeCase& mode : test::kScreenshotThemes) {
                    test::applyThemeMode(mode.mode);
                    QTest::qWait(0);
                    EXPECT_TRUE(page->grab().save(
                        test::screenshotDirectory().filePath(QStringLiteral("%1_after_switch_ja-JP_%2_%3.png")
                                                                 .arg(shotName)
                                                                 .arg(width)
                                                                 .arg(QLatin1String(mode.name)))));
                }
            }
            // Puts the theme back to light so the next page starts from the same theme.
            test::applyThemeMode(ThemeMode::light);
        }
        // Switches back to English so the next page is built, and first checked, in English.
        ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
        // The page is deleted before the turn runs, so its deferred work ends within this check.
        page.reset();
        test::runOneTurn();
    };
    // The shell itself is built from the home route and needs no arguments.
    check(table.buildPage(kHomeRoute, context, {}), kHomeRoute.toStdString());
    for (const HomeTab tab : kHomeTabs) {
        // The two pages that used to keep their words are also shot after the switch.
        const QString shot = tab == HomeTab::apps ? QStringLiteral("apps")
            : tab == HomeTab::workflows           ? QStringLiteral("workflows")
                                                  : QString();
        check(table.buildTab(tab, context), "tab " + std::to_string(indexOf(tab)), shot);
    }
}

// Labels the page with the "product" argument; an absent argument would read as empty text.
QWidget* buildProductPage(const ScreenContext&, const RouteArguments& arguments)
{
    return new QLabel(arguments.value(QStringLiteral("product")).toString());
}

TEST_F(RoutesTest, ARouteWithArgumentsBuildsFromThemAndIsRefusedWithoutThem)
{
    // A one-route table that requires "product" and gives no tab pages.
    const Routes table({{.name = QStringLiteral("/product"),
                         .requiredArguments = {QStringLiteral("product")},
                         .build = &buildProductPage}},
                       {});
    const ScreenContext context = contextWith(table);
    ScopedLogCapture log;

    // The argument value "p1" should come back as the text of the built label.
    QCoro::Task<QVariant> opened = pushRoute(context, QStringLiteral("/product"), {{QStringLiteral("product"), "p1"}});
    ASSERT_EQ(navigator_.depth(), 2);
    EXPECT_EQ(qobject_cast<QLabel*>(navigator_.currentPage())->text(), QStringLiteral("p1"));
    // Popping with a value completes the push's task with that same value.
    navigator_.pop(QStringLiteral("saved"));
    EXPECT_EQ(waitFor(std::move(opened)), QVariant(QStringLiteral("saved")));
    EXPECT_TRUE(log.sink().lines().empty());

    // The same route without its argument is refused: nothing is pushed, and one line is logged
    // that names the argument.
    EXPECT_FALSE(waitFor(pushRoute(context, QStringLiteral("/product"))).isValid());
    EXPECT_EQ(navigator_.depth(), 1);
    ASSERT_EQ(log.sink().lines().size(), 1U);
    EXPECT_NE(log.sink().lines()[0].message.find("product"), std::string::npos);
    // A table without a tab's page leaves the shell its placeholder.
    EXPECT_EQ(table.buildTab(HomeTab::apps, context), nullptr);
    test::runOneTurn();
}

}  // namespace
}  // namespace ferrolin
