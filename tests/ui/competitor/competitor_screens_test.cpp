/*
 * Drives the competitor analysis, watchlist and watch detail screens against fake store adapters
 * and a fake database. The fixture builds an AppScope whose assets add the shipped territory list,
 * pushes each page above a fresh root in a Navigator, and turns the event loop with settle().
 * Lookups wait on lookupSleeper until a test advances it, so loading states can be seen in
 * between. Toasts wait on sleeper_ through the NotificationService. Watch tests store items and
 * snapshots straight into the database and reload the provider where a page reads it. Tests that
 * change locale or theme set them back, so later tests start in English and light mode.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/fake_competitor_store_adapter.h"
#include "fakes/flaky_local_database.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "logic/competitor_watch_rules.h"
#include "logic/territory_names.h"
#include "models/competitor_snapshot.h"
#include "models/iso_mappings.h"
#include "state/app_scope.h"
#include "state/competitor/competitor_analysis_controller.h"
#include "state/competitor/competitor_watch_detail_controller.h"
#include "state/competitor_watch_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/competitor/competitor_analysis_screen.h"
#include "ui/competitor/competitor_watch_screens.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"

namespace ferrolin::test {
namespace {

using AnalysisPage = ::ferrolin::CompetitorAnalysisScreen;
using DetailPage = ::ferrolin::CompetitorWatchDetailScreen;
using ListPage = ::ferrolin::CompetitorWatchlistScreen;
using std::chrono::milliseconds;

// Every ISO 3166-1 region by its alpha-2 code, as a watch stored before it kept to storefronts.
std::vector<std::string> everyIsoRegion()
{
    // Every alpha-2 code in iso2ToIso3 is copied out, including regions without a storefront such
    // as AQ and BV. The watch tests use this list to check that those regions are dropped.
    std::vector<std::string> regions;
    for (const IsoCodePair& pair : iso2ToIso3) {
        regions.emplace_back(pair.iso2);
    }
    return regions;
}

CompetitorCountryResult priced(std::string country, double amount, std::string currency)
{
    // The code is copied into both countryCode fields, and only the currency is moved. All
    // successful prices belong to app "123".
    return {.countryCode = country,
            .status = CompetitorCountryFetchStatus::success,
            .price = CountryPrice{.countryCode = country, .price = amount, .currency = std::move(currency)},
            .app = CompetitorApp{.id = "123"}};
}

CompetitorCountryResult failing(std::string country)
{
    // A timeout is reported with the matching error code, the way FR fails in weatherPro().
    return {.countryCode = std::move(country), .status = CompetitorCountryFetchStatus::timeout, .errorCode = "timeout"};
}

// "Weather Pro": US 9.99 USD, GB 7.99 GBP, DE 8.99 EUR, FR failing; two in-app purchases.
CompetitorFetchResult weatherPro(bool appPrices = true, bool iaps = true)
{
    // Country results are listed DE, FR, GB, US. FR fails, so three of the four have prices, which
    // is the "(3)" the countries card is expected to show.
    CompetitorFetchResult result;
    result.app = CompetitorApp{.id = "123", .name = "Weather Pro", .developerName = "Cloudy Labs"};
    if (appPrices) {
        result.countryResults
            = {priced("DE", 8.99, "EUR"), failing("FR"), priced("GB", 7.99, "GBP"), priced("US", 9.99, "USD")};
        result.failures = {"FR:timeout"};
    }
    if (iaps) {
        // DE has no purchases, GB has one and US has two. The US "Gems " has a trailing space, so
        // the chooser test can check that names are trimmed and each offered once.
        result.iapCountryResults = {
            {.countryCode = "DE", .status = CompetitorCountryFetchStatus::success, .items = {}},
            {.countryCode = "GB",
             .status = CompetitorCountryFetchStatus::success,
             .items = {{.name = "Gems", .price = "£4.99", .priceAmount = 4.99, .currencyCode = "GBP"}}},
            {.countryCode = "US",
             .status = CompetitorCountryFetchStatus::success,
             .items = {{.name = "Gems ", .price = "$4.99", .priceAmount = 4.99, .currencyCode = "USD"},
                       {.name = "Pro", .price = "$19.99", .priceAmount = 19.99, .currencyCode = "USD"}}},
        };
    }
    result.fetchedAt = DateTime::utc(2026, 3, 1, 12);
    // The result is partial only when app prices are included, because of FR's timeout; an
    // in-app-only result reports success.
    result.overallStatus = appPrices ? CompetitorOverallFetchStatus::partial : CompetitorOverallFetchStatus::success;
    return result;
}

// A check of the watched app that prices GB at `gb`.
CompetitorFetchResult check(double gb, int hour)
{
    // Each check prices GB alone, stamped at the given hour, so two checks at hours 10 and 11 give
    // an ordered pair of snapshots for the change card.
    CompetitorFetchResult result;
    result.app = CompetitorApp{.id = "123", .name = "Weather Pro"};
    result.countryResults = {priced("GB", gb, "GBP")};
    result.fetchedAt = DateTime::utc(2026, 3, 1, hour);
    result.overallStatus = CompetitorOverallFetchStatus::success;
    return result;
}

// The fixture assets with the shipped territory list, so that lookups and watches cover the
// store's real storefronts.
class ShippedTerritoryListAssets : public AssetBundle {
public:
    // Every asset is served by the test fixture bundle except the territory list, which is read
    // from the shipped assets so storefront lookups see the real list.
    explicit ShippedTerritoryListAssets(std::shared_ptr<const AssetBundle> fixture)
        : fixture_(std::move(fixture))
    { }

    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        return key == "assets/data/apple_territories.json" ? shipped_.loadString(key) : fixture_->loadString(key);
    }

private:
    std::shared_ptr<const AssetBundle> fixture_;
    // The shipped bundle is rooted at the parent of FERROLIN_ASSETS_DIR, and the territory list
    // key is looked up from there.
    DirectoryAssetBundle shipped_{FERROLIN_ASSETS_DIR "/.."};
};

class CompetitorScreensFixture : public PricingScopeTest {
protected:
    // The theme and the queued overlay answers are global, so they are reset before each test. The
    // scope is built before the context because the context holds a reference to *scope_.
    void SetUp() override
    {
        AppTheme::instance().setMode(ThemeMode::light);
        AppOverlayAnswers::reset();
        AppScope::Overrides given = overrides();
        // The fixture's assets are wrapped here, so everything in this scope that reads the
        // territory list gets the shipped list.
        given.assets = std::make_shared<ShippedTerritoryListAssets>(given.assets);
        given.competitorLookupAdapter = lookups;
        given.competitorStoreAdapter = checks;
        scope_ = std::make_unique<AppScope>(given);
        navigator_ = std::make_unique<Navigator>();
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = *navigator_,
                                                                 .routes = Routes::application()});
    }
    // The navigator and its pages are destroyed, and the push tasks dropped, before the global
    // theme and overlay answers are reset for the next test.
    void TearDown() override
    {
        navigator_.reset();
        pushes_.clear();
        AppOverlayAnswers::reset();
        AppTheme::instance().setMode(ThemeMode::light);
    }

    // Shows `page` above a root page, so that it can close itself.
    template <typename Page>
    Page& show(Page* page, int width = 1000, int height = 900)
    {
        // A new root widget is set on each call, so a page pushed above it gives depth 2. A save
        // that closes the page brings the depth back to 1.
        navigator_->setRoot(new QWidget);
        navigator_->resize(width, height);
        navigator_->show();
        // The push task is kept in pushes_ so it stays alive while the page is shown.
        pushes_.push_back(navigator_->push(page));
        settle();
        return *page;
    }

    void settle()
    {
        // Six rounds of runOneTurn and processEvents let chained async steps and the widget
        // updates after them finish. A step needing more rounds would not be seen by the
        // assertions.
        for (int turn = 0; turn < 6; ++turn) {
            runOneTurn();
            QApplication::processEvents();
        }
    }

    void dismissToasts()
    {
        // Toasts are timed by sleeper_ through the NotificationService. Advancing it five seconds
        // lets the current toast go, so a later toast() finds the new one.
        sleeper_.advance(std::chrono::seconds(5));
        settle();
    }

    void lookUp(AnalysisPage& page, const QString& id = QStringLiteral("123"))
    {
        page.appIdInput()->setText(id);
        page.fetchButton()->click();
        // The lookup adapter waits on lookupSleeper, so the answer is only delivered once it moves
        // forward; one millisecond is enough here.
        lookupSleeper.advance(milliseconds(1));
        settle();
    }

    std::vector<CustomStrategy> strategies()
    {
        // The provider is loaded before it is read. A state with no value gives an empty list,
        // which is how a failed save shows up as "nothing stored".
        waitFor(scope_->customStrategiesProvider().load());
        const std::vector<CustomStrategy>* loaded = scope_->customStrategiesProvider().state().valueOrNull();
        return loaded == nullptr ? std::vector<CustomStrategy>{} : *loaded;
    }

    [[nodiscard]] AppToast* toast() const { return navigator_->findChild<AppToast*>(); }
    [[nodiscard]] QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().tr(key, args);
    }
    void screenshot(const QString& name) { EXPECT_TRUE(navigator_->grab().save(screenshotDirectory().filePath(name))); }

    ManualSleeper lookupSleeper;
    // Lookups wait on lookupSleeper so loading states can be observed. Watch checks use a second
    // adapter built without it.
    std::shared_ptr<FakeCompetitorStoreAdapter> lookups = std::make_shared<FakeCompetitorStoreAdapter>(&lookupSleeper);
    std::shared_ptr<FakeCompetitorStoreAdapter> checks = std::make_shared<FakeCompetitorStoreAdapter>();
    ShippedTexts texts_;
    ManualSleeper sleeper_;
    // NotificationService is given sleeper_, so sleeper_ has to be declared above it to be
    // constructed first.
    NotificationService notifications_{sleeper_};
    std::unique_ptr<AppScope> scope_;
    std::vector<QCoro::Task<QVariant>> pushes_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<ScreenContext> context_;
};

// The test suite is named after the screen; the screen class itself is used through the
// AnalysisPage alias.
class CompetitorAnalysisScreen : public CompetitorScreensFixture { };

TEST_F(CompetitorAnalysisScreen, ALookupWithAFailingCountryShowsProgressThenThePartialResult)
{
    lookups->answer(weatherPro());
    AnalysisPage& page = show(new AnalysisPage(*context_));
    // The spaces around the id test that input is trimmed: the request below must carry "123".
    page.appIdInput()->setText(QStringLiteral(" 123 "));
    page.fetchButton()->click();
    settle();
    // The sleeper has not moved yet, so the loading view should show and the fetch button should
    // be disabled until the answer comes.
    ASSERT_NE(page.findChild<QWidget*>(QStringLiteral("competitor-loading")), nullptr);
    EXPECT_FALSE(page.fetchButton()->isEnabled());
    lookupSleeper.advance(milliseconds(1));
    settle();

    ASSERT_EQ(lookups->calls().size(), 1U);
    EXPECT_EQ(lookups->calls()[0].appId, "123");
    // The store's storefronts, not every ISO region.
    EXPECT_EQ(lookups->calls()[0].markets, appStoreStorefronts(scope_->assets()));
    EXPECT_TRUE(page.fetchButton()->isEnabled());
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("competitor-partial")), nullptr);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("competitor-app-name"))->text(), QStringLiteral("Weather Pro"));
    auto* countries = page.findChild<QWidget*>(QStringLiteral("competitor-countries"));
    ASSERT_NE(countries, nullptr);
    EXPECT_TRUE(countries->findChildren<QLabel*>().first()->text().contains(QStringLiteral("(3)")));
    // A market is named, its code beside its currency.
    EXPECT_EQ(countries->findChildren<QLabel*>().at(1)->text(), QStringLiteral("Germany"));
    EXPECT_EQ(countries->findChildren<QLabel*>().at(2)->text(), QStringLiteral("DE \u00B7 EUR"));
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("iap-country-GB"))->findChild<QPushButton*>()->text(),
              QStringLiteral("United Kingdom"));
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("create-strategy-from-iap")), nullptr);
    const CompetitorFetchState state = page.controller().state();
    // Once the answer arrives, progress should have reached the total, failing countries included.
    EXPECT_EQ(state.progress, state.total);
}

TEST_F(CompetitorAnalysisScreen, OnlyInAppPurchasePricesListEveryLookedUpCountry)
{
    // With only in-app prices fetched, the countries card should be absent, yet each looked-up
    // country, DE included with no purchases, should still get a tile.
    lookups->answer(weatherPro(false, true));
    AnalysisPage& page = show(new AnalysisPage(*context_));
    page.appPricesOption()->setChecked(false);
    lookUp(page);

    ASSERT_EQ(lookups->calls().size(), 1U);
    EXPECT_FALSE(lookups->calls()[0].includeAppPrices);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("competitor-countries")), nullptr);
    for (const char* country : {"DE", "GB", "US"}) {
        EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("iap-country-") + QLatin1String(country)), nullptr)
            << country;
    }
    // Without an app price there is nothing to build a strategy from.
    EXPECT_FALSE(page.findChild<QPushButton*>(QStringLiteral("create-strategy-from-prices"))->isEnabled());
}

// The in-app purchase card reads as the countries card above it: its rows start at the card's
// edge, every count and price pill ends where the countries' pills end, and a market's purchases
// sit indented under it; a market without purchases has nothing to open.
TEST_F(CompetitorAnalysisScreen, TheInAppPurchaseCardLinesUpWithTheCountriesCard)
{
    // The layout is checked at a narrow and a wide width, with a new page for each, because the
    // rows can be laid out differently at each.
    for (const int width : {500, 1300}) {
        SCOPED_TRACE(width);
        lookups->answer(weatherPro());
        AnalysisPage& page = show(new AnalysisPage(*context_), width, 1500);
        lookUp(page);
        auto* countries = page.findChild<QWidget*>(QStringLiteral("competitor-countries"));
        auto* iaps = page.findChild<QWidget*>(QStringLiteral("competitor-iap-prices"));
        ASSERT_NE(countries, nullptr);
        ASSERT_NE(iaps, nullptr);
        // Only GB and US are opened; DE has no purchases, so its toggle should be disabled.
        for (const char* country : {"GB", "US"}) {
            auto* toggle = iaps->findChild<QWidget*>(QStringLiteral("iap-country-") + QLatin1String(country))
                               ->findChild<QPushButton*>();
            ASSERT_TRUE(toggle->isEnabled());
            toggle->click();
        }
        settle();
        EXPECT_FALSE(
            iaps->findChild<QWidget*>(QStringLiteral("iap-country-DE"))->findChild<QPushButton*>()->isEnabled());

        const auto left = [&page](const QWidget* widget) { return widget->mapTo(&page, QPoint(0, 0)).x(); };
        const auto right
            = [&page](const QWidget* widget) { return widget->mapTo(&page, QPoint(widget->width(), 0)).x(); };
        const QList<AppStatusBadge*> pricePills = countries->findChildren<AppStatusBadge*>();
        const QList<AppStatusBadge*> iapPills = iaps->findChildren<AppStatusBadge*>();
        ASSERT_EQ(pricePills.size(), 3);
        // There are three count pills for DE, GB and US, and three price pills for GB's Gems and
        // US's Gems and Pro.
        ASSERT_EQ(iapPills.size(), 6);  // three counts, three purchase prices
        for (qsizetype index = 0; index < iapPills.size(); ++index) {
            EXPECT_EQ(right(iapPills[index]), right(pricePills.first())) << "pill " << index;
        }
        // Label 0 is the card title and label 1 the first market's name, so the GB toggle must
        // start at the same x as that name.
        const QLabel* firstCode = countries->findChildren<QLabel*>().at(1);  // under the card's title
        const QPushButton* gb = iaps->findChild<QWidget*>(QStringLiteral("iap-country-GB"))->findChild<QPushButton*>();
        EXPECT_EQ(left(gb), left(firstCode));
        int purchases = 0;
        for (const QLabel* label : iaps->findChildren<QLabel*>()) {
            // Trimming matches both "Gems" and the US "Gems "; "Pro" is matched exactly. That
            // gives the three purchases counted below.
            if (label->text().trimmed() == QStringLiteral("Gems") || label->text() == QStringLiteral("Pro")) {
                ++purchases;
                // A purchase is indented when it starts to the right of the toggle's left edge
                // plus the width of its icon.
                EXPECT_GT(left(label), left(gb) + gb->iconSize().width()) << label->text().toStdString();
            }
        }
        EXPECT_EQ(purchases, 3);
    }
}

TEST_F(CompetitorAnalysisScreen, RefusedInputsShowTheirTextsWithoutARequest)
{
    AnalysisPage& page = show(new AnalysisPage(*context_));
    // With both kinds of price unchecked there is nothing to ask for, so a toast should show and
    // no request should be sent.
    page.appPricesOption()->setChecked(false);
    page.iapPricesOption()->setChecked(false);
    lookUp(page);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::selectDataToFetch));
    dismissToasts();

    page.appPricesOption()->setChecked(true);
    // The id "abc" is refused before any request is sent, and the page shows the app-not-found
    // text in its error view.
    lookUp(page, QStringLiteral("abc"));
    EXPECT_TRUE(lookups->calls().empty());
    auto* error = page.findChild<QWidget*>(QStringLiteral("competitor-error"));
    ASSERT_NE(error, nullptr);
    bool named = false;
    for (const QLabel* label : error->findChildren<QLabel*>()) {
        named = named || label->text() == tr(LocalizationKeys::featureUxCompetitorAppNotFound);
    }
    EXPECT_TRUE(named);
}

TEST_F(CompetitorAnalysisScreen, AStrategyFromPricesIsSavedBeforeThePageCloses)
{
    lookups->answer(weatherPro());
    lookups->answer(weatherPro());
    AnalysisPage& page = show(new AnalysisPage(*context_));
    lookUp(page);

    // A failed save is reported and the page stays.
    database->failNextCustomStrategyWrites(1);
    page.findChild<QPushButton*>(QStringLiteral("create-strategy-from-prices"))->click();
    settle();
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::error);
    EXPECT_TRUE(strategies().empty());
    // Depth 2 means the page is still above the root after the failed save.
    EXPECT_EQ(navigator_->depth(), 2);
    dismissToasts();

    page.findChild<QPushButton*>(QStringLiteral("create-strategy-from-prices"))->click();
    settle();
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::strategyCreated));
    const std::vector<CustomStrategy> stored = strategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].name, "Competitor: Weather Pro");
    // GBR's factor is expected to be 7.99 / 0.8 / 9.99, about 0.99975, and the page should close
    // once the strategy is stored.
    EXPECT_NEAR(stored[0].factors.at("GBR"), (7.99 / 0.8) / 9.99, 1e-9);
    EXPECT_EQ(navigator_->depth(), 1);
}

TEST_F(CompetitorAnalysisScreen, TheItemChooserOffersEachTrimmedNameOnce)
{
    lookups->answer(weatherPro());
    AnalysisPage& page = show(new AnalysisPage(*context_));
    lookUp(page);
    // The item sheet is answered with "Gems" in advance. asked() then shows that exactly one
    // sheet, the package chooser, was opened.
    AppOverlayAnswers::answerNextSheet(QVariant(QStringLiteral("Gems")));
    page.findChild<QPushButton*>(QStringLiteral("create-strategy-from-iap"))->click();
    settle();
    EXPECT_EQ(AppOverlayAnswers::asked(), QStringList{tr(LocalizationKeys::selectIapPackage)});
    const std::vector<CustomStrategy> stored = strategies();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].name, "Competitor: Weather Pro \u2013 Gems");
    // Here the factor uses the Gems prices, 4.99 / 0.8 / 4.99 = 1.25, and the name adds the chosen
    // item after an en dash.
    EXPECT_NEAR(stored[0].factors.at("GBR"), (4.99 / 0.8) / 4.99, 1e-9);
}

TEST_F(CompetitorAnalysisScreen, Screenshots)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 600, 1300}) {
            for (const char* state : {"result", "partial", "error"}) {
                const std::string_view shown(state);
                CompetitorFetchResult answer = weatherPro();
                if (shown == "result") {
                    answer.overallStatus = CompetitorOverallFetchStatus::success;
                    // For the "result" state, FR, at index 1, is removed and the status set to
                    // success, so the page shows no partial warning.
                    answer.countryResults.erase(answer.countryResults.begin() + 1);
                }
                // The "error" state queues no answer and looks up "abc", which is refused before
                // any request.
                if (shown != "error") {
                    lookups->answer(answer);
                }
                AnalysisPage& page = show(new AnalysisPage(*context_), width, 1500);
                lookUp(page, shown == "error" ? QStringLiteral("abc") : QStringLiteral("123"));
                if (shown != "error") {
                    // Open the first in-app purchase tile, to show its rows.
                    if (auto* tile = page.findChild<QWidget*>(QStringLiteral("iap-country-GB"))) {
                        tile->findChild<QPushButton*>()->click();
                    }
                }
                screenshot(QStringLiteral("competitor_analysis_%1_%2_%3.png")
                               .arg(QLatin1String(state))
                               .arg(width)
                               .arg(QLatin1String(theme.name)));
            }
        }
    }
}

// A result in Japanese: the countries named in the language, the prices in its formats.
TEST_F(CompetitorAnalysisScreen, JapaneseScreenshots)
{
    ScopedTheme restore;
    // The locale is set back to en-US at the end, so later tests in this process read English.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ja-JP")));
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            lookups->answer(weatherPro());
            AnalysisPage& page = show(new AnalysisPage(*context_), width, 1500);
            lookUp(page, QStringLiteral("123"));
            if (auto* tile = page.findChild<QWidget*>(QStringLiteral("iap-country-GB"))) {
                tile->findChild<QPushButton*>()->click();
            }
            screenshot(QStringLiteral("competitor_analysis_partial-ja-JP_%1_%2.png")
                           .arg(width)
                           .arg(QLatin1String(theme.name)));
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

class CompetitorWatchScreens : public CompetitorScreensFixture {
protected:
    // Watches the app and checks it twice, GB at `first` then at `second`.
    void watchAndCheckTwice(const std::string& id, double first, double second,
                            const std::string& displayName = "Weather Pro")
    {
        // The watch tracks GB only and is written straight to the database, so the provider is
        // loaded before the item is looked up.
        database->upsertCompetitorWatchItem({.id = id,
                                             .externalAppId = "123",
                                             .displayName = displayName,
                                             .countryCodes = {"GB"},
                                             .createdAt = DateTime::utc(2026, 3, 1)});
        waitFor(scope_->competitorWatchItemsProvider().load());
        // Each price is answered as its own check at hours 10 and 11, and only the item with the
        // given id is refreshed, giving two snapshots in order.
        for (const auto& [price, hour] : {std::pair{first, 10}, std::pair{second, 11}}) {
            checks->answer(check(price, hour));
            for (const CompetitorWatchItem& item : *scope_->competitorWatchItemsProvider().state().valueOrNull()) {
                if (item.id == id) {
                    waitFor(scope_->competitorWatchItemsProvider().refreshNow(item));
                }
            }
        }
        settle();
    }

    static QStringList trackedNames(const QWidget& page)
    {
        // An empty list is returned when the page shows no tracked-countries view.
        auto* list = page.findChild<QListView*>(QStringLiteral("tracked-countries"));
        if (list == nullptr) {
            return {};
        }
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            names << list->model()->index(row, 0).data().toString();
        }
        return names;
    }

    static QString pricesOf(const QWidget& page)
    {
        auto* card = page.findChild<CompetitorChangeCard*>();
        // An empty string is returned when there is no change card.
        return card == nullptr ? QString() : card->findChild<QLabel*>(QStringLiteral("change-prices"))->text();
    }
};

TEST_F(CompetitorWatchScreens, TwoChecksShowTheChangeWithItsPercent)
{
    struct Case {
        std::string id;
        double first;
        double second;
        QString prices;
    };
    // A rise from 10.00 to 12.50 is +25.0%. A rise from free has no base to divide by and is
    // expected to show 0.0%. Both should be marked as rising.
    for (const Case& c : {Case{"rise", 10.0, 12.5, QStringLiteral("\u00a310.00\n\u00a312.50 (+25.0%)")},
                          Case{"from-free", 0.0, 5.0, QStringLiteral("\u00a30.00\n\u00a35.00 (0.0%)")}}) {
        watchAndCheckTwice(c.id, c.first, c.second);
        DetailPage& page = show(new DetailPage(*context_, c.id));
        EXPECT_EQ(pricesOf(page), c.prices) << c.id;
        EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("trend-rising")), nullptr);
        EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("no-price-changes")), nullptr);
    }
}

// A competitor's name holding bidi controls (an end of isolate then a right-to-left override)
// shows beside its prices as the same name without them would, in either direction: the card's
// title and the summary it is read by leave the prices in their order.
TEST_F(CompetitorWatchScreens, ANameCannotTurnThePricesBesideIt)
{
    // The lambda returns the card's title and its accessible name, or an empty list when no card
    // is shown, so the comparison below still fails.
    const auto shown = [this](const std::string& id, const std::string& name) {
        watchAndCheckTwice(id, 10.0, 12.5, name);
        DetailPage& page = show(new DetailPage(*context_, id));
        auto* card = page.findChild<CompetitorChangeCard*>();
        EXPECT_NE(card, nullptr);
        return card == nullptr
            ? QStringList{}
            : QStringList{card->findChild<QLabel*>(QStringLiteral("change-title"))->text(), card->accessibleName()};
    };
    for (const char* locale : {"en-US", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        const QStringList plain = shown(std::string("plain-") + locale, "Weather Pro");
        // The name holds U+2069, U+202E and U+200F. Its readings must equal the plain name's, so
        // these controls cannot change the text around the name.
        const QStringList steered = shown(std::string("steered-") + locale, "Weather \u2069\u202ePro\u200f");
        ASSERT_EQ(plain.size(), 2);
        EXPECT_EQ(steered, plain);
        // The title should end with a middle dot and then the name wrapped between U+2068 and
        // U+2069, which keeps the name's direction from spreading into the prices.
        EXPECT_TRUE(plain[0].endsWith(QStringLiteral(" \u00b7 \u2068Weather Pro\u2069"))) << plain[0].toStdString();
        EXPECT_TRUE(plain[1].contains(QStringLiteral("Weather Pro"))) << plain[1].toStdString();
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(CompetitorWatchScreens, OneCheckShowsNoChanges)
{
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = {"GB"}});
    // A single check gives nothing to compare, so the page should say there are no price changes
    // and show no change card.
    checks->answer(check(10.0, 10));
    DetailPage& page = show(new DetailPage(*context_, "w"));
    waitFor(page.controller().refresh());
    settle();
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("no-price-changes")), nullptr);
    EXPECT_EQ(page.findChild<CompetitorChangeCard*>(), nullptr);
}

TEST_F(CompetitorWatchScreens, TheCountriesDialogSavesOnlyValidCodes)
{
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = {"GB"}});
    DetailPage& page = show(new DetailPage(*context_, "w"));
    struct Case {
        std::optional<QVariant> answer;  // none: cancelled
        QStringList shown;
    };
    // The markets are named, not coded, in alphabetical order.
    const QStringList four{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("United Kingdom"),
                           QStringLiteral("United States")};
    // The cases run in order on one page, so each starts from the list the previous one saved. The
    // first case mixes commas, semicolons and several spaces, and a cancelled sheet leaves the
    // list unchanged.
    for (const Case& c : {Case{QVariant(QStringLiteral("gb, de;  fr us")), four}, Case{std::nullopt, four},
                          Case{QVariant(QStringLiteral("germany de")), {QStringLiteral("Germany")}},
                          Case{QVariant(QStringLiteral("germany")), {QStringLiteral("Germany")}}}) {
        AppOverlayAnswers::answerNextSheet(c.answer);
        waitFor(page.editCountries());
        settle();
        EXPECT_EQ(trackedNames(page), c.shown);
    }
}

// A watch of every market lists the names compactly, in columns a few rows high with the rest
// scrolled to, under a count of them, instead of one long paragraph. A watch stored with every
// ISO region tracks the store's storefronts among them: no Antarctica, no Bouvet Island.
TEST_F(CompetitorWatchScreens, EveryMarketTrackedShowsACountAndACompactListOfNames)
{
    const std::vector<std::string> regions = everyIsoRegion();
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = regions});
    // The shipped list has 175 storefronts, and a watch stored with every ISO region is expected
    // to track exactly these.
    const std::vector<std::string> codes = appStoreStorefronts(scope_->assets());
    ASSERT_EQ(codes.size(), 175U);
    for (const char* locale : {"en-US", "ja-JP"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            DetailPage& page = show(new DetailPage(*context_, "w"), width);
            auto* count = page.findChild<QLabel*>(QStringLiteral("tracked-countries-count"));
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text(),
                      tr(LocalizationKeys::strategiesCountriesCount,
                         {{QStringLiteral("count"), QString::number(codes.size())}}));
            const QStringList names = trackedNames(page);
            ASSERT_EQ(names.size(), static_cast<qsizetype>(codes.size()));
            // Neighbouring names must be in order by the locale's sort key, so Japanese names are
            // checked by the Japanese order.
            for (qsizetype index = 1; index < names.size(); ++index) {
                EXPECT_LE(nameSortKey(names[index - 1].toStdString(), locale),
                          nameSortKey(names[index].toStdString(), locale));
            }
            auto* list = page.findChild<QListView*>(QStringLiteral("tracked-countries"));
            ASSERT_NE(list, nullptr);
            // A handful of rows of names, not a page of them.
            EXPECT_LE(list->height(), 8 * list->gridSize().height() + 2 * list->frameWidth());
            // The items sharing the first item's top edge are counted, which gives the width of
            // the first row: at least four columns at 1300 and two at 500.
            int firstRow = 0;
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                firstRow += list->visualRect(list->model()->index(row, 0)).top()
                        == list->visualRect(list->model()->index(0, 0)).top()
                    ? 1
                    : 0;
            }
            EXPECT_GE(firstRow, width > 1000 ? 4 : 2);
            // No label may join the first name to the next with a comma, which would mean the
            // names were written out as a paragraph.
            for (const QLabel* label : page.findChildren<QLabel*>()) {
                EXPECT_FALSE(label->text().contains(names.front() + QStringLiteral(", ")));
            }
            const std::string language = locale;
            for (const char* unsold : {"AQ", "BV", "IO"}) {
                EXPECT_FALSE(names.contains(QString::fromStdString(territoryNameOfCode(unsold, {}, language))))
                    << unsold;
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The last check of a watch stored with every ISO region failed in regions nothing is sold in:
// the warning names only the storefronts that should have had a price.
TEST_F(CompetitorWatchScreens, TheMissingPricesWarningNamesOnlyStorefronts)
{
    const std::vector<std::string> regions = everyIsoRegion();
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = regions});
    std::vector<CompetitorSnapshot> observed;
    for (const std::string& code : regions) {
        // AQ, BV, IO, UM and FR fail and every other region is priced. The banner is expected to
        // name France alone, so the four other failures are left out.
        const bool priced = code != "AQ" && code != "BV" && code != "IO" && code != "UM" && code != "FR";
        observed.push_back(
            CompetitorSnapshot{.id = "s-" + code,
                               .watchItemId = "w",
                               .countryCode = code,
                               .productKey = "app",
                               .fetchedAt = DateTime::utc(2026, 3, 1, 10),
                               .status = priced ? CompetitorFetchStatus::complete : CompetitorFetchStatus::failed});
    }
    database->saveCompetitorSnapshots(observed);
    DetailPage& page = show(new DetailPage(*context_, "w"));
    auto* banner = page.findChild<QWidget*>(QStringLiteral("failed-countries"));
    ASSERT_NE(banner, nullptr);
    QStringList texts;
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(tr(LocalizationKeys::featureUxCompetitorFailedCountries,
                                  {{QStringLiteral("countries"), QStringLiteral("France")}})))
        << texts.join(QStringLiteral(" | ")).toStdString();

    // Checked again, the watch asks the storefronts only and is stored so.
    checks->answer(check(7.99, 11));
    page.findChild<AppIconButton*>(QStringLiteral("refresh-watch-item"))->click();
    settle();
    ASSERT_EQ(checks->calls().size(), 1U);
    EXPECT_EQ(checks->calls()[0].markets, appStoreStorefronts(scope_->assets()));
    EXPECT_EQ(database->loadCompetitorWatchItems().at(0).countryCodes, appStoreStorefronts(scope_->assets()));
}

// A watch of every market whose last check failed everywhere names the markets once: the
// banner names a few and counts the rest.
TEST_F(CompetitorWatchScreens, EveryMarketFailingIsNamedOnceNotListedTwice)
{
    // Ten markets fail. Sorted by English name, the first five are Austria, Belgium, France,
    // Germany and Italy, and the other five are counted.
    const std::vector<std::string> codes{"AT", "BE", "CH", "DE", "ES", "FR", "GB", "IT", "JP", "US"};
    database->upsertCompetitorWatchItem(
        {.id = "w", .externalAppId = "123", .displayName = "Weather Pro", .countryCodes = codes});
    std::vector<CompetitorSnapshot> failed;
    for (const std::string& code : codes) {
        failed.push_back(CompetitorSnapshot{.id = "s-" + code,
                                            .watchItemId = "w",
                                            .countryCode = code,
                                            .productKey = "app",
                                            .fetchedAt = DateTime::utc(2026, 3, 1, 10),
                                            .status = CompetitorFetchStatus::failed});
    }
    database->saveCompetitorSnapshots(failed);
    DetailPage& page = show(new DetailPage(*context_, "w"));
    // All ten markets are still listed under the tracked countries, so the banner must not list
    // them a second time.
    EXPECT_EQ(trackedNames(page).size(), 10);
    auto* banner = page.findChild<QWidget*>(QStringLiteral("failed-countries"));
    ASSERT_NE(banner, nullptr);
    QStringList texts;
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        texts << label->text();
    }
    const QString names = texts_.localization().trKey(
        QStringLiteral("feature_ux.review.territories_and_more"),
        {{QStringLiteral("names"), QStringLiteral("Austria, Belgium, France, Germany, Italy")},
         {QStringLiteral("count"), QStringLiteral("5")}});
    EXPECT_TRUE(texts.contains(
        tr(LocalizationKeys::featureUxCompetitorFailedCountries, {{QStringLiteral("countries"), names}})))
        << texts.join(QStringLiteral(" | ")).toStdString();
    // The raw codes must not appear, so failed markets are named only through the shortened list
    // of names.
    EXPECT_FALSE(texts.join(QString()).contains(QStringLiteral("AT, BE")));
}

TEST_F(CompetitorWatchScreens, EveryMarketTrackedScreenshots)
{
    ScopedTheme restore;
    // The watch is stored with the storefront codes themselves, so the page shows the full list of
    // 175 in each locale, theme and width.
    database->upsertCompetitorWatchItem({.id = "w",
                                         .externalAppId = "123",
                                         .displayName = "Weather Pro",
                                         .countryCodes = appStoreStorefronts(scope_->assets())});
    for (const char* locale : {"en-US", "de-DE", "ja-JP", "ar-SA"}) {
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        for (const ThemeCase& theme : kScreenshotThemes) {
            applyThemeMode(theme.mode);
            for (const int width : {500, 1400}) {
                show(new DetailPage(*context_, "w"), width);
                screenshot(QStringLiteral("competitor_watch_detail_all-markets-%1_%2_%3.png")
                               .arg(QLatin1String(locale))
                               .arg(width)
                               .arg(QLatin1String(theme.name)));
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(CompetitorWatchScreens, ListRowsShowTheirCheckAndOnlyAppStoreItemsRefresh)
{
    // "never" has no last check, "nostatus" has a check time but no status, and "google" is a Play
    // Store item.
    database->upsertCompetitorWatchItem({.id = "never", .externalAppId = "1", .displayName = "Never"});
    database->upsertCompetitorWatchItem({.id = "nostatus",
                                         .externalAppId = "2",
                                         .displayName = "No status",
                                         .lastCheckedAt = DateTime::utc(2026, 3, 1)});
    database->upsertCompetitorWatchItem({.id = "google",
                                         .platform = CompetitorSourcePlatform::google,
                                         .externalAppId = "com.example",
                                         .displayName = "Google app"});
    ListPage& page = show(new ListPage(*context_));
    const QList<QWidget*> rows = page.findChildren<QWidget*>(QStringLiteral("watch-item"));
    ASSERT_EQ(rows.size(), 3);
    int never = 0;
    int dash = 0;
    for (QWidget* row : rows) {
        const QString caption = row->findChild<QLabel*>(QStringLiteral("watch-caption"))->text();
        // Both "never" and the Google item are expected to read as never checked. Only "nostatus"
        // should end with an em dash instead of a status.
        never += caption.endsWith(tr(LocalizationKeys::featureUxCompetitorNeverChecked)) ? 1 : 0;
        dash += caption.endsWith(QStringLiteral("\u2014")) ? 1 : 0;
        auto* refresh = row->findChild<AppIconButton*>(QStringLiteral("refresh-watch-item"));
        // A Play Store row's refresh button should be disabled, with a tooltip saying it is not
        // supported.
        if (caption.startsWith(tr(LocalizationKeys::playStore))) {
            EXPECT_FALSE(refresh->isEnabled());
            EXPECT_EQ(refresh->toolTip(), tr(LocalizationKeys::featureUxCompetitorNotSupported));
        }
    }
    EXPECT_EQ(never, 2);
    EXPECT_EQ(dash, 1);
}

TEST_F(CompetitorWatchScreens, AnEmptyWatchListScreenshots)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            ListPage& page = show(new ListPage(*context_), width);
            EXPECT_TRUE(page.findChildren<QWidget*>(QStringLiteral("watch-item")).isEmpty());
            screenshot(
                QStringLiteral("competitor_watchlist_empty_%1_%2.png").arg(width).arg(QLatin1String(theme.name)));
        }
    }
}

TEST_F(CompetitorWatchScreens, Screenshots)
{
    ScopedTheme restore;
    // One App Store watch is checked twice to give a change card. A Google watch is written
    // straight to the database, so the provider is loaded again before the pages read it.
    watchAndCheckTwice("watch::appStore::123", 10.0, 12.5);
    database->upsertCompetitorWatchItem({.id = "google",
                                         .platform = CompetitorSourcePlatform::google,
                                         .externalAppId = "com.example.weather",
                                         .displayName = "Weather for Android",
                                         .createdAt = DateTime::utc(2026, 2, 1)});
    waitFor(scope_->competitorWatchItemsProvider().load());
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 600, 1300}) {
            show(new ListPage(*context_), width);
            screenshot(QStringLiteral("competitor_watchlist_%1_%2.png").arg(width).arg(QLatin1String(theme.name)));
            show(new DetailPage(*context_, "watch::appStore::123"), width);
            screenshot(
                QStringLiteral("competitor_watch_detail_changes_%1_%2.png").arg(width).arg(QLatin1String(theme.name)));
        }
    }
}

}  // namespace
}  // namespace ferrolin::test
