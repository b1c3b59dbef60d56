/*
 * Widget tests for the apps list, the app detail page and the app price page, each run in a real
 * Navigator window over a scope of fake store clients. The AppsScreens fixture builds the scope
 * and a ScreenContext in SetUp. Its helpers open a page as the navigator's root, settle the event
 * loop, find widgets by object name, click them and save screenshots at two widths in each theme.
 * seedCatalogue writes accounts to the database, sets what the fake Google client answers, then
 * loads the providers and waits for a refresh, so it runs after SetUp and before a page is opened.
 * AppListControls swaps in a Google client that can hold a catalogue read at a gate and a store
 * sleeper the test advances, so a sync can be caught while it runs.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/fake_http_client.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "services/support/completer.h"
#include "state/app_metadata_notifier.h"
#include "state/apps/app_detail_controller.h"
#include "state/apps/app_list_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/package_list_model.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_cell.h"
#include "support/png_bytes.h"
#include "support/time_scale.h"
#include "ui/apps/app_detail_screen.h"
#include "ui/apps/app_icon_client.h"
#include "ui/apps/app_list_screen.h"
#include "ui/apps/app_tile.h"
#include "ui/connections/connections_screen.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/painted_region.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "ui/widgets/google_package_manager_card.h"
#include "ui/widgets/network_image.h"
#include "ui/widgets/platform_logo.h"
#include "utils/localization.h"

namespace ferrolin::apps_test {
namespace {

// Screenshot and layout widths: at 500 the filter bar falls under its narrow layout, at 1300 it
// takes the wide one.
constexpr int kWidths[] = {500, 1300};

// The id's first part is the package, so every product made here belongs to the one app
// com.example.notes unless its id is replaced afterwards, as seedCatalogue does for its paid apps.
PricingEntity playProduct(const std::string& name, EntityType type)
{
    PricingEntity product;
    product.id = "com.example.notes|" + std::string(ferrolin::name(type)) + "|" + name;
    product.name = name;
    product.type = type;
    product.platform = StorePlatform::google;
    return product;
}

// A window with the page stack over a scope of fake store clients and two Google Play accounts.
class AppsScreens : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Starts from the base fixture's fake clients and database, then replaces only what these
        // pages need.
        AppScope::Overrides given = overrides();
        // Where the package card of a Google account keeps its names.
        given.secureStore = std::make_shared<InMemorySecureTokenStore>();
        // Set only by a subclass, before it calls this SetUp; otherwise the scope keeps the base
        // fixture's sleeper.
        if (storeSleeper_) {
            given.sleeper = storeSleeper_;
        }
        // The scope is built before the context, which holds a reference to it; freshScope resets
        // them in the opposite order.
        scope_ = std::make_unique<AppScope>(std::move(given));
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
        // The wide screenshot width, which saveAll and saveFirstFrames also restore when they
        // finish.
        navigator_.resize(1300, 900);
    }

    void addAccount(const std::string& id, const std::string& label)
    {
        // Writes straight to the database; a page that is already open sees the account only once
        // the connections provider loads again.
        database->upsertConnection({.id = id,
                                    .platform = StorePlatform::google,
                                    .label = label,
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = false});
    }

    // Every account holds the same apps: Notes with its products, and `moreApps` paid apps.
    void seedCatalogue(int extraAccounts = 0, int moreApps = 0)
    {
        // Every account is answered by the same fake Google client, so each one lists the same
        // apps: with extraAccounts of 28 there are 30 accounts and 30 groups on the list.
        addAccount("g1", "Play");
        addAccount("g2", "Studio");
        for (int extra = 0; extra < extraAccounts; ++extra) {
            // Extra accounts are x0, x1, … labelled Team 100, Team 101, …, which keeps their
            // labels apart from Play and Studio.
            addAccount("x" + std::to_string(extra), "Team " + std::to_string(100 + extra));
        }
        PricingEntity monthly = playProduct("monthly", EntityType::subscription);
        monthly.basePlanId = "p1m-auto";
        PricingEntity coins = playProduct("coins", EntityType::inAppPurchase);
        coins.purchaseOptionId = "legacy-buy";
        // The app's own price entry, marked free; the detail page shows it as the one product-free
        // tile.
        PricingEntity price = playProduct("Notes", EntityType::appPrice);
        price.isFreeApp = true;
        google->fetchResult = {.entities = {monthly, coins, price}, .errors = {}};
        for (int app = 0; app < moreApps; ++app) {
            PricingEntity paid = playProduct("App " + std::to_string(app), EntityType::appPrice);
            // A package of its own for each paid app, e.g. com.example.app0, so every added app
            // forms a separate tile in each account's group.
            paid.id = "com.example.app" + std::to_string(app) + "|app_price|paid";
            google->fetchResult.entities.push_back(paid);
        }
        // Chosen before the providers are first read, so the list opens on the Google tab.
        scope_->selectedPlatformProvider().set(StorePlatform::google);
        (void)scope_->connectionsProvider();
        (void)scope_->appCatalogProvider();
        // Lets the providers' first loads finish before the refresh is awaited, then once more so
        // the pages see its result.
        settle();
        (void)waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google));
        settle();
    }

    void settle()
    {
        // Several rounds, so that work queued by the round before also runs; the explicit
        // DeferredDelete pass runs deleteLater deletions, which processEvents leaves pending, so
        // findChild no longer returns widgets of a replaced page.
        for (int turn = 0; turn < 6; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename Screen, typename... Args>
    Screen& open(Args&&... args)
    {
        // Each call replaces the navigator's root, so a reference from an earlier call is no
        // longer the page on show.
        auto* screen = new Screen(*context_, std::forward<Args>(args)...);
        navigator_.setRoot(screen);
        navigator_.show();
        settle();
        return *screen;
    }

    void save(const QString& name)
    {
        // Settles first so the image shows what the queued loads produced, not a half-built page.
        settle();
        EXPECT_TRUE(navigator_.grab().save(test::screenshotDirectory().filePath(name)));
    }

    // Saves the page at both widths in both themes.
    void saveAll(const QString& prefix)
    {
        // Each theme at each width gives one file, e.g. prefix apps_list_empty at 500 gives
        // apps_list_empty_500_<theme name>.png.
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : kWidths) {
                navigator_.resize(width, 900);
                save(QStringLiteral("%1_%2_%3.png").arg(prefix).arg(width).arg(QLatin1String(theme.name)));
            }
        }
        // Back to the light theme and the wide width, so later steps of the test see the same
        // window as before.
        test::applyThemeMode(ThemeMode::light);
        navigator_.resize(1300, 900);
    }

    // A scope of its own whose providers have read nothing yet; the page over the old one goes
    // first.
    void freshScope()
    {
        // A blank root replaces the page first and is settled, so the page that refers to the old
        // context and scope is gone before they are reset.
        navigator_.setRoot(new QWidget);
        settle();
        context_.reset();
        scope_.reset();
        SetUp();
    }

    // The page's first frame at each width in each theme, each from a fresh scope: laid out
    // without letting the event loop run the loads queued for its next turn.
    template <typename Screen, typename... Args>
    void saveFirstFrames(const QString& prefix, const Args&... args)
    {
        // A fresh scope for every theme and width, so each first frame starts with providers that
        // have loaded nothing.
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : kWidths) {
                SCOPED_TRACE(width);
                freshScope();
                navigator_.resize(width, 900);
                // The arguments are copied rather than forwarded because the same ones build a
                // page on every pass.
                navigator_.setRoot(new Screen(*context_, args...));
                navigator_.show();
                // Only layout requests are dispatched, in several rounds for nested layouts; the
                // loads queued for the next turn stay queued, so the async view must still show
                // its skeleton.
                for (int round = 0; round < 5; ++round) {
                    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                }
                auto* view = navigator_.window()->findChild<AsyncView*>();
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(view->phase(), AsyncView::Phase::skeleton);
                EXPECT_TRUE(navigator_.grab().save(test::screenshotDirectory().filePath(
                    QStringLiteral("%1_%2_%3.png").arg(prefix).arg(width).arg(QLatin1String(theme.name)))));
                // Letting the queued loads run must turn the same view from skeleton to content.
                settle();
                EXPECT_EQ(view->phase(), AsyncView::Phase::content);
            }
        }
        test::applyThemeMode(ThemeMode::light);
        navigator_.resize(1300, 900);
    }

    template <typename T>
    T* find(const char* name)
    {
        // Returns the first widget of that object name anywhere in the window, or nullptr when
        // there is none.
        return navigator_.window()->findChild<T*>(QString::fromLatin1(name));
    }

    void click(const char* name)
    {
        auto* button = find<QAbstractButton>(name);
        // A failed ASSERT here leaves only this helper; the test goes on and its next step fails
        // on the missing widget.
        ASSERT_NE(button, nullptr) << name;
        button->click();
        settle();
    }

    QString toastText()
    {
        AppToast* toast = navigator_.window()->findChild<AppToast*>();
        // An empty string when no toast is on screen, which the dialog cases compare against.
        return toast != nullptr ? toast->message() : QString();
    }

    QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        // Texts in the locale texts_ is set to, so expectations follow a setLocale call as the
        // page does.
        return texts_.localization().tr(key, args);
    }

    test::ShippedTexts texts_;
    // The scope's waits (the stores' time limits) when set; otherwise they end at once.
    std::shared_ptr<ManualSleeper> storeSleeper_;
    // The notifications' clock: a toast's time passes only when the test advances it.
    ManualSleeper sleeper_;
    // Declared after sleeper_ so that the sleeper exists when the service is built from it.
    NotificationService notifications_{sleeper_};
    // The window whose page stack holds every page a test opens, and the root of every find.
    Navigator navigator_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<ScreenContext> context_;
    test::ScopedTheme theme_;
};

// A Google Play client that counts its catalogue reads and holds them at a gate while one is set.
class GatedGoogleClient : public FakeGoogleClient {
public:
    [[nodiscard]] QCoro::Task<GoogleFetchResult> fetchEntities(std::string connectionId) override
    {
        // Counted before the gate, so a read held at the gate already shows in fetches.
        ++fetches;
        if (gate) {
            // Copied, so the test can reset gate while this read stays suspended; only completing
            // the copy releases it.
            const Completer<bool> held = *gate;
            (void)co_await held.result();
        }
        // The answer is whatever fetchResult holds when the gate opens, not when the read began.
        co_return co_await FakeGoogleClient::fetchEntities(std::move(connectionId));
    }

    int fetches = 0;
    // Empty lets reads through at once; emplace it to hold every read that starts from then on.
    std::optional<Completer<bool>> gate;
};

class AppListControls : public AppsScreens {
protected:
    void SetUp() override
    {
        // Set before the base SetUp so the scope it builds uses the gated client.
        google = gated_;
        // A held read stays held: its time limit passes only when the test says so.
        storeSleeper_ = std::make_shared<ManualSleeper>();
        AppsScreens::SetUp();
    }

    void TearDown() override
    {
        // The time limits of reads that ended in time end too, so that nothing waits on.
        storeSleeper_->advance(std::chrono::hours(1));
    }

    // Whether a label under `holder` shows `text`.
    static bool shows(const QWidget* holder, const QString& text)
    {
        const QList<QLabel*> labels = holder->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [&text](const QLabel* label) {
            // Counts a label only when it is shown within its window; a label built but hidden
            // does not count.
            return label->isVisibleTo(label->window()) && label->text() == text;
        });
    }

    // The texts of the toasts shown from now on, one after another, as each one's time passes.
    QStringList toastsInTurn()
    {
        QStringList shown;
        const AppToast* last = nullptr;
        // Thirty one-second steps of the notifications' clock; each toast is recorded once, on the
        // first step where a different toast is found, so two toasts shown in turn give two
        // entries.
        for (int second = 0; second < 30; ++second) {
            const AppToast* toast = navigator_.window()->findChild<AppToast*>();
            if (toast != nullptr && toast != last) {
                shown.push_back(toast->message());
            }
            last = toast;
            sleeper_.advance(std::chrono::seconds(1));
            settle();
        }
        return shown;
    }

    std::shared_ptr<GatedGoogleClient> gated_ = std::make_shared<GatedGoogleClient>();
};

// Fixture names for grouping the tests; inside this namespace AppListScreen and AppDetailScreen
// name these fixtures, so the pages are written ferrolin::AppListScreen and
// ferrolin::AppDetailScreen.
class AppListScreen : public AppsScreens { };
class AppDetailScreen : public AppsScreens { };
class AppPriceDetail : public AppsScreens { };

TEST_F(AppListScreen, RefreshReportsSuccessOrFailureByStore)
{
    // One Google account and none for the App Store, so the two tabs give one failure and one
    // success.
    addAccount("g1", "Play");
    google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase)}, .errors = {}};
    auto& screen = open<ferrolin::AppListScreen>();
    click("apps-tab-apple");

    screen.refresh();  // the Apple tab has no account
    settle();
    // A refresh of a store without accounts reports a failure that names the store.
    EXPECT_EQ(toastText(), tr(LocalizationKeys::appListRefreshFailed, {{"platform", tr(LocalizationKeys::appStore)}}));

    // Moves the notifications' clock on before the next refresh, after which the success toast is
    // the one found.
    sleeper_.advance(std::chrono::seconds(5));
    click("apps-tab-google");
    screen.refresh();
    settle();
    EXPECT_EQ(toastText(), tr(LocalizationKeys::refreshedApps, {{"platform", tr(LocalizationKeys::playStore)}}));
    // A refresh without errors opens no errors dialog.
    EXPECT_EQ(find<QWidget>("sync-errors-dialog"), nullptr);
}

TEST_F(AppListScreen, ADisabledApiOpensTheDialogWhoseButtonOpensTheConsole)
{
    addAccount("g1", "Play");
    struct Case {
        std::string error;
        std::vector<std::string> opened;
    };
    // The %1 is filled with a project number, as a store's message about a disabled API carries
    // one.
    const std::string disabled = "Google Play Android Developer API has not been used in project %1 before or it is "
                                 "disabled. Visit https://androidpublisher.googleapis.com";
    // With a project number the dialog offers the console page for that project; the second
    // message names no project, so it gets no console button and nothing is opened.
    const std::vector<Case> cases{
        {QString::fromStdString(disabled).arg(QStringLiteral("123")).toStdString(),
         {"https://console.cloud.google.com/apis/library/androidpublisher.googleapis.com?project=123"}},
        {"Google Play Android Developer API is disabled at androidpublisher.googleapis.com", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Cleared for each case, so each compares only what its own click opened.
        urlOpener->opened.clear();
        google->fetchResult = {.entities = {}, .errors = {c.error}};
        auto& screen = open<ferrolin::AppListScreen>();
        screen.controller().setPlatform(StorePlatform::google);
        screen.refresh();
        settle();
        ASSERT_NE(find<QWidget>("sync-errors-dialog"), nullptr);
        // While the errors dialog shows, no toast is shown beside it.
        EXPECT_EQ(toastText(), QString());
        auto* console = find<QAbstractButton>("sync-errors-console");
        EXPECT_EQ(console != nullptr, !c.opened.empty());
        if (console != nullptr) {
            // Only the case with a console button is saved as a screenshot.
            if (c.opened.size() == 1) {
                saveAll(QStringLiteral("apps_list_dialog"));
            }
            console->click();
            settle();
            // Opening the console leaves the dialog up; only its OK button closes it.
            EXPECT_NE(find<QWidget>("sync-errors-dialog"), nullptr);  // the dialog stays
        }
        EXPECT_EQ(urlOpener->opened, c.opened);
        click("sync-errors-ok");
        EXPECT_EQ(find<QWidget>("sync-errors-dialog"), nullptr);
    }
}

TEST_F(AppListScreen, EmptyStatesLeadToConnectionsOrSyncAndASearchCanBeCleared)
{
    auto& screen = open<ferrolin::AppListScreen>();
    // With no accounts the list offers a way to connect one, and the filter bar is hidden since
    // there is nothing to filter.
    EXPECT_NE(find<QWidget>("apps-connect"), nullptr);
    EXPECT_FALSE(find<QWidget>("apps-filter-bar")->isVisibleTo(&screen));
    saveAll(QStringLiteral("apps_list_empty"));

    // The button leads to the tab of the store the page asks for.
    for (const auto& [store, tab] : {std::pair{"apps-tab-google", 1}, std::pair{"apps-tab-apple", 0}}) {
        SCOPED_TRACE(store);
        click(store);
        click("apps-connect");
        QWidget* page = navigator_.currentPage();
        ASSERT_NE(page, nullptr);
        // The page on top may be the connections page itself or a widget holding one, so both are
        // checked.
        auto* connections = qobject_cast<ferrolin::ConnectionsScreen*>(page);
        if (connections == nullptr) {
            connections = page->findChild<ferrolin::ConnectionsScreen*>();
        }
        ASSERT_NE(connections, nullptr);
        EXPECT_EQ(connections->selectedTab(), tab);
        navigator_.pop();
        settle();
    }

    addAccount("g1", "Play");
    (void)waitFor(scope_->connectionsProvider().load());
    // With an account, the store's empty state offers a sync in place of a connection.
    screen.controller().setPlatform(StorePlatform::google);
    settle();
    EXPECT_NE(find<QWidget>("apps-sync"), nullptr);

    google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase)}, .errors = {}};
    screen.refresh();
    settle();
    // A search that matches no app shows the no-match state, whose button clears the search and
    // brings the tiles back.
    find<AppFilterBar>("apps-filter-bar")->searchField()->setText(QStringLiteral("no such app"));
    settle();
    EXPECT_NE(find<QWidget>("apps-no-match"), nullptr);
    click("apps-clear-search");
    EXPECT_EQ(find<QWidget>("apps-no-match"), nullptr);
    EXPECT_NE(find<QWidget>("app-tile"), nullptr);
}

// A user of Google Play alone finds the page on Google Play, never asked first for an App Store
// account; the App Store stays one click away.
TEST_F(AppListScreen, WithOnlyGooglePlayConnectedThePageOpensOnItScreenshots)
{
    addAccount("g1", "Play");
    google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase)}, .errors = {}};
    auto& screen = open<ferrolin::AppListScreen>();
    // The only store with an account is chosen on opening, so the App Store's connect prompt never
    // shows first.
    EXPECT_EQ(screen.controller().platform(), StorePlatform::google);
    EXPECT_EQ(find<QWidget>("apps-connect"), nullptr);
    EXPECT_NE(find<QWidget>("apps-sync"), nullptr);
    saveAll(QStringLiteral("apps_list_google-only"));
    click("apps-tab-apple");
    EXPECT_EQ(screen.controller().platform(), StorePlatform::apple);
    EXPECT_NE(find<QWidget>("apps-connect"), nullptr);
}

// Every control of the page's empty states does what it says: "Sync apps" syncs the shown store
// whenever it is pressed (while a sync runs it waits and says why, and package names saved
// meanwhile are synced after it), and in a store without accounts the button leads to the
// connections.
TEST_F(AppListControls, EachEmptyStateControlDoesWhatItSays)
{
    // The text each successful Google sync shows as a toast, counted below.
    const QString refreshed = tr(LocalizationKeys::refreshedApps, {{"platform", tr(LocalizationKeys::playStore)}});
    addAccount("g1", "Play");
    auto& screen = open<ferrolin::AppListScreen>();
    click("apps-tab-google");
    ASSERT_NE(find<QPushButton>("apps-sync"), nullptr);
    EXPECT_TRUE(find<QPushButton>("apps-sync")->isEnabled());
    saveAll(QStringLiteral("apps_list_empty_google"));

    // Pressed: the shown store syncs; while it runs the button waits and says why.
    gated_->gate.emplace();
    // The gate is set, so this sync starts one read and stays running until the gate opens.
    click("apps-sync");
    EXPECT_EQ(gated_->fetches, 1);
    ASSERT_TRUE(screen.controller().isSyncing());
    auto* waiting = find<QPushButton>("apps-sync");
    ASSERT_NE(waiting, nullptr);
    // While it runs the button is disabled, and the empty state says every account is syncing.
    EXPECT_FALSE(waiting->isEnabled());
    EXPECT_TRUE(shows(find<QWidget>("apps-empty"), tr(LocalizationKeys::syncingAllAccounts)));
    saveAll(QStringLiteral("apps_list_empty_syncing"));

    // Package names saved meanwhile are synced once the running sync ends.
    auto* card = find<GooglePackageManagerCard>("google-package-card");
    ASSERT_NE(card, nullptr);
    // Saving a package name during the sync does not start a read of its own (fetches stays 1); it
    // is kept for after the running sync.
    card->input()->setText(QStringLiteral("com.example.fresh"));
    card->addTyped();
    waitFor(card->save());
    settle();
    EXPECT_EQ(gated_->fetches, 1);
    // The gate is cleared before it is opened, so the sync that follows is not held in turn; the
    // held read waits on its own copy.
    const Completer<bool> gate = *gated_->gate;
    gated_->gate.reset();
    gate.complete(true);
    settle();
    settle();
    // One read for the held sync and one for the sync of the saved name.
    EXPECT_EQ(gated_->fetches, 2);
    EXPECT_FALSE(screen.controller().isSyncing());
    // The sync that ran and the one that followed it each report.
    EXPECT_EQ(toastsInTurn().count(refreshed), 2);

    // Idle again: a press syncs and shows what the store now holds.
    ASSERT_NE(find<QPushButton>("apps-sync"), nullptr);
    EXPECT_TRUE(find<QPushButton>("apps-sync")->isEnabled());
    // The store now lists a product, so the sync pressed next must put a tile on the page.
    google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase)}, .errors = {}};
    click("apps-sync");
    EXPECT_EQ(gated_->fetches, 3);
    EXPECT_EQ(toastsInTurn(), QStringList{refreshed});
    EXPECT_NE(find<QWidget>("app-tile"), nullptr);

    // A store without accounts: the button leads to the connections.
    click("apps-tab-apple");
    click("apps-connect");
    // The connections page is pushed over the list, two pages deep.
    ASSERT_EQ(navigator_.depth(), 2);
    const QWidget* page = navigator_.currentPage();
    EXPECT_TRUE(page->objectName() == QStringLiteral("connections-page")
                || page->findChild<QWidget*>(QStringLiteral("connections-page")) != nullptr);
}

TEST_F(AppListScreen, TheFirstFrameShowsTheAppsLoading)
{
    // Two accounts, so the skeleton stands for a list with more than one group.
    addAccount("g1", "Play");
    addAccount("g2", "Studio");
    saveFirstFrames<ferrolin::AppListScreen>(QStringLiteral("apps_list_loading"));
}

// A sync the store answers with an error names the account and says what went wrong in the
// user's words.
TEST_F(AppListScreen, AFailedSyncShowsItsErrorsScreenshots)
{
    addAccount("g1", "Play");
    // An error that names no disabled API: the dialog opens without a console button.
    google->fetchResult = {.entities = {}, .errors = {"The request timed out."}};
    auto& screen = open<ferrolin::AppListScreen>();
    screen.controller().setPlatform(StorePlatform::google);
    screen.refresh();
    settle();
    ASSERT_NE(find<QWidget>("sync-errors-dialog"), nullptr);
    EXPECT_EQ(find<QAbstractButton>("sync-errors-console"), nullptr);
    saveAll(QStringLiteral("apps_list_error"));
    click("sync-errors-ok");
}

// The list and an app's products in German, the language with the longest words.
TEST_F(AppListScreen, GermanScreenshotsOfTheListAndAnApp)
{
    // German pages are saved under their own names; the locale goes back to the fallback at the
    // end so later steps use the usual texts.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    seedCatalogue();
    (void)open<ferrolin::AppListScreen>();
    saveAll(QStringLiteral("apps_list_grouped-de-DE"));
    (void)open<ferrolin::AppDetailScreen>(std::string("com.example.notes"));
    saveAll(QStringLiteral("app_detail_products-de-DE"));
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

TEST_F(AppListScreen, GroupsFoldAndTheFoldButtonShowsOnlyWithSeveralAccounts)
{
    seedCatalogue();
    auto& screen = open<ferrolin::AppListScreen>();
    // One group per account, so the two seeded accounts give two.
    EXPECT_EQ(navigator_.window()->findChildren<QWidget*>(QStringLiteral("apps-group")).size(), 2);
    EXPECT_TRUE(find<QWidget>("apps-fold-all")->isVisibleTo(&screen));
    saveAll(QStringLiteral("apps_list_grouped"));

    // Folding all hides every tile; a second press opens them again.
    click("apps-fold-all");
    EXPECT_EQ(find<QWidget>("app-tile"), nullptr);
    click("apps-fold-all");
    EXPECT_NE(find<QWidget>("app-tile"), nullptr);

    (void)waitFor(scope_->connectionsProvider().deleteConnection("g2"));
    settle();
    EXPECT_FALSE(find<QWidget>("apps-fold-all")->isVisibleTo(&screen));
    EXPECT_FALSE(find<QWidget>("apps-account-search")->isVisibleTo(&screen));
}

TEST_F(AppListScreen, FieldsTakeARowEachOnANarrowBarAndTheirOwnWidthsOnAWideOne)
{
    seedCatalogue();
    auto& screen = open<ferrolin::AppListScreen>();
    auto* bar = find<AppFilterBar>("apps-filter-bar");
    QLineEdit* accounts = find<QLineEdit>("apps-account-search");
    for (const int width : kWidths) {
        SCOPED_TRACE(width);
        navigator_.resize(width, 900);
        settle();
        // The bar at 500 is under 760 wide and stacks its fields a row each; at 1300 the fields
        // take widths of their own, 280 and 250.
        const bool narrow = bar->width() < 760;
        EXPECT_EQ(narrow, width == 500);
        EXPECT_EQ(bar->searchField()->width(), narrow ? bar->width() : 280);
        EXPECT_EQ(accounts->width(), narrow ? bar->width() : 250);
        // The fold button keeps its size and sits beside nothing wider than the bar.
        EXPECT_LT(find<QWidget>("apps-fold-all")->width(), bar->width());
        EXPECT_LE(bar->searchField()->geometry().right(), bar->width());
    }
    (void)screen;
}

TEST_F(AppListScreen, GroupCardsAreBuiltAsTheyScrollIntoView)
{
    // 28 extra accounts and the two seeded ones give 30 groups, more than the first screen builds.
    constexpr int kExtra = 28;
    seedCatalogue(kExtra);
    auto& screen = open<ferrolin::AppListScreen>();
    const auto built
        = [this] { return navigator_.window()->findChildren<QWidget*>(QStringLiteral("apps-group")).size(); };
    const qsizetype first = built();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, kExtra + 2);
    QScrollBar* bar = find<QScrollArea>("apps-groups")->verticalScrollBar();
    // At most one scroll to the bottom per group, stopping once all 30 are built.
    for (int scroll = 0; scroll < kExtra + 2 && built() < kExtra + 2; ++scroll) {
        bar->setValue(bar->maximum());
        settle();
    }
    EXPECT_EQ(built(), kExtra + 2);
    (void)screen;
}

// Counts how often the group cards already shown change size.
class GroupResizes : public QObject {
public:
    // Watches only the groups built when it is made, so groups added later are not counted.
    explicit GroupResizes(QWidget& list)
    {
        for (QWidget* group : list.findChildren<QWidget*>(QStringLiteral("apps-group"))) {
            group->installEventFilter(this);
        }
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Resize ? 1 : 0;
        // Returns false so every event still reaches the group.
        return false;
    }
    int count = 0;
};

// A group built as the list scrolls lengthens the list below what shows: the groups shown keep
// their size, and a step of the wheel paints only the strip it brings into sight.
TEST_F(AppListScreen, GroupsBuiltWhileScrollingLeaveTheShownOnesAsTheyAre)
{
    constexpr int kExtra = 28;
    constexpr int kStep = 120;
    seedCatalogue(kExtra);
    (void)open<ferrolin::AppListScreen>();
    auto* list = find<QScrollArea>("apps-groups");
    QScrollBar* bar = list->verticalScrollBar();
    const auto built = [list] { return list->findChildren<QWidget*>(QStringLiteral("apps-group")).size(); };
    const qsizetype first = built();
    // Steps down 120 pixels at a time until a new group is built or the bottom is reached, with
    // fresh counters for each step.
    while (built() == first && bar->value() < bar->maximum()) {
        GroupResizes resizes(*list);
        test::PaintedRegion painted(*list->widget());
        bar->setValue(bar->value() + kStep);
        settle();
        // The shown groups must not resize, and the repainted strip must be no taller than the
        // step.
        EXPECT_EQ(resizes.count, 0);
        EXPECT_LE(painted.region.boundingRect().height(), kStep);
    }
    EXPECT_GT(built(), first);
}

// A card of many apps is more work than a scroll step may take: the next one is built a header or
// tile at a time, two a step at most, as the list scrolls. Every open group ends up whole.
TEST_F(AppListScreen, TheNextCardIsBuiltAtMostTwoTilesAStepAndEndsWhole)
{
    // 12 accounts whose groups each hold 8 app tiles, Notes and the 7 paid apps, so a card is too
    // big to build in one step.
    constexpr int kExtra = 10;
    constexpr int kMoreApps = 7;
    constexpr int kStep = 120;
    seedCatalogue(kExtra, kMoreApps);
    auto& screen = open<ferrolin::AppListScreen>();
    auto* list = find<QScrollArea>("apps-groups");
    QScrollBar* bar = list->verticalScrollBar();
    // A header or an app tile each counts as one piece of the card being built.
    const auto pieces = [list] {
        return list->findChildren<QWidget*>(QStringLiteral("app-tile")).size()
            + list->findChildren<QWidget*>(QStringLiteral("apps-group-header")).size();
    };
    const auto shown = [list] { return list->findChildren<QWidget*>(QStringLiteral("apps-group")).size(); };
    int steps = 0;
    int stepsThatShowedACard = 0;
    while (bar->value() < bar->maximum()) {
        const qsizetype piecesBefore = pieces();
        const qsizetype shownBefore = shown();
        bar->setValue(bar->value() + kStep);
        settle();
        ++steps;
        stepsThatShowedACard += shown() > shownBefore ? 1 : 0;
        // No step may add more than two pieces, however much of a card is left.
        EXPECT_LE(pieces() - piecesBefore, 2) << "step " << steps;
    }
    // Cards must appear over several steps, not all in the first.
    EXPECT_GT(stepsThatShowedACard, 2);
    ASSERT_EQ(shown(), kExtra + 2);
    const std::string defaultAccount = tr(LocalizationKeys::defaultAccount).toStdString();
    int open = 0;
    for (QWidget* group : list->findChildren<QWidget*>(QStringLiteral("apps-group"))) {
        // An open group holds all 8 tiles, a folded one none; no group is left part-built.
        const bool isOpen = screen.controller().isGroupOpen(group->accessibleName().toStdString(), defaultAccount);
        open += isOpen ? 1 : 0;
        EXPECT_EQ(group->findChildren<QWidget*>(QStringLiteral("app-tile")).size(), isOpen ? kMoreApps + 1 : 0)
            << group->accessibleName().toStdString();
    }
    EXPECT_GT(open, 2);
}

TEST_F(AppListScreen, TheGoogleTabCarriesThePackageCardOfTheChosenAccountAndSavingSyncs)
{
    seedCatalogue();
    auto& screen = open<ferrolin::AppListScreen>();
    auto* card = find<GooglePackageManagerCard>("google-package-card");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(&screen));
    // The card follows the account chosen on the list, g1 at first and then g2.
    EXPECT_EQ(card->model().account().id, "g1");
    screen.controller().selectAccount("g2");
    settle();
    EXPECT_EQ(card->model().account().id, "g2");
    saveAll(QStringLiteral("apps_list_packages"));

    card->input()->setText(QStringLiteral("com.example.fresh"));
    card->addTyped();
    // Saving a package name syncs the store, here answered with one product, and reports the
    // refresh.
    google->fetchResult = {.entities = {playProduct("coins", EntityType::inAppPurchase)}, .errors = {}};
    waitFor(card->save());
    settle();
    EXPECT_EQ(toastText(), tr(LocalizationKeys::refreshedApps, {{"platform", tr(LocalizationKeys::playStore)}}));

    click("apps-tab-apple");
    // The card belongs to the Google tab alone.
    EXPECT_FALSE(card->isVisibleTo(&screen));
}

TEST_F(AppDetailScreen, FiltersProductsCopiesIdsAndOpensTheAppPrice)
{
    seedCatalogue();
    auto& screen = open<ferrolin::AppDetailScreen>(std::string("com.example.notes"));
    // Both accounts list com.example.notes; the page opens it under g1.
    ASSERT_EQ(screen.controller().entry().connectionId, "g1");
    // Three tiles: the subscription, the purchase and the app price; the app price alone is marked
    // free.
    EXPECT_EQ(navigator_.window()->findChildren<QWidget*>(QStringLiteral("product-tile")).size(), 3);
    EXPECT_EQ(navigator_.window()->findChildren<QWidget*>(QStringLiteral("product-tag")).size(), 2);
    EXPECT_EQ(navigator_.window()->findChildren<QWidget*>(QStringLiteral("product-free")).size(), 1);
    saveAll(QStringLiteral("app_detail_products"));

    // The first copy button on the page is the subscription's.
    click("product-copy-id");
    // The store's id of the product, not the program's own key for it.
    EXPECT_EQ(clipboard->text, "monthly");
    EXPECT_EQ(toastText(), tr(LocalizationKeys::appDetailProductIdCopied));

    // In-app purchases leave a product to show, so the toolbar's clear button is visible.
    screen.controller().selectGroup(ProductGroupType::inAppPurchases);
    settle();
    // A filter that leaves products to show resets from the toolbar.
    EXPECT_TRUE(screen.toolbar()->clearButton()->isVisibleTo(&screen));
    // A search for the subscription finds nothing among in-app purchases, so the reset moves from
    // the toolbar to the empty state.
    screen.toolbar()->searchField()->setText(QStringLiteral("monthly"));
    settle();
    EXPECT_FALSE(screen.toolbar()->clearButton()->isVisibleTo(&screen));
    EXPECT_NE(find<QWidget>("app-detail-no-matches"), nullptr);
    // The reset clears both the search and the group, so all three tiles return.
    click("app-detail-reset");
    EXPECT_TRUE(screen.toolbar()->searchField()->text().isEmpty());
    EXPECT_EQ(navigator_.window()->findChildren<QWidget*>(QStringLiteral("product-tile")).size(), 3);

    // The app price opens its status page, never the editor.
    const auto tiles = navigator_.window()->findChildren<QWidget*>(QStringLiteral("product-tile"));
    for (QWidget* tile : tiles) {
        // Only the app price tile carries the free mark; Return on its surface opens it.
        if (tile->findChild<QWidget*>(QStringLiteral("product-free")) != nullptr) {
            tile->findChild<AppSurface*>()->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(tile->findChild<AppSurface*>(), &press);
        }
    }
    settle();
    ASSERT_EQ(navigator_.depth(), 2);
    // The app price opens the app price page, one page over the detail.
    EXPECT_EQ(navigator_.currentPage()->objectName(), QStringLiteral("app-price-page"));
}

TEST_F(AppDetailScreen, TheFirstFrameShowsTheAppLoading)
{
    seedCatalogue();
    // The key is the account and the package joined by "::", as the catalogue keys apps.
    saveFirstFrames<ferrolin::AppDetailScreen>(QStringLiteral("app_detail_loading"),
                                               std::string("g1::com.example.notes"));
}

TEST_F(AppDetailScreen, EmptyAndUnmatchedStatesScreenshots)
{
    seedCatalogue();
    // An app the store lists without a single product.
    AppMetadataMap apps;
    // Every Google app already in the catalogue is kept, since replaceForPlatform takes the whole
    // set for the store.
    for (const auto& [key, app] : scope_->appMetadataProvider().get()) {
        if (app.platform == StorePlatform::google) {
            apps.insertOrAssign(key, app);
        }
    }
    apps.insertOrAssign("g1::com.example.empty",
                        AppMetadata{.appId = "com.example.empty",
                                    .displayName = "Empty Notes",
                                    .bundleId = "com.example.empty",
                                    .platform = StorePlatform::google,
                                    .iconAsset = std::nullopt,
                                    .connectionId = "g1",
                                    .connectionLabel = "Play"});
    scope_->appMetadataProvider().replaceForPlatform(apps, StorePlatform::google);
    settle();
    auto& empty = open<ferrolin::AppDetailScreen>(std::string("g1::com.example.empty"));
    EXPECT_EQ(empty.controller().entry().metadata.displayName, "Empty Notes");
    EXPECT_EQ(find<QWidget>("product-tile"), nullptr);
    // An app without products shows a count of 0 and no tiles.
    EXPECT_EQ(find<AppStatusBadge>("app-detail-total")->label(),
              tr(LocalizationKeys::appListProductsCount, {{"count", "0"}}));
    saveAll(QStringLiteral("app_detail_no_products"));

    // A search that finds nothing offers to reset it.
    auto& products = open<ferrolin::AppDetailScreen>(std::string("g1::com.example.notes"));
    products.toolbar()->searchField()->setText(QStringLiteral("no such product"));
    settle();
    ASSERT_NE(find<QWidget>("app-detail-no-matches"), nullptr);
    // One reset on the page, the empty state's; none in the toolbar above it.
    ASSERT_NE(products.toolbar()->clearButton(), nullptr);
    // The empty state's reset is the only one on the page; the toolbar's is present but hidden.
    EXPECT_FALSE(products.toolbar()->clearButton()->isVisibleTo(&products));
    EXPECT_TRUE(find<QWidget>("app-detail-reset")->isVisibleTo(&products));
    saveAll(QStringLiteral("app_detail_no_match"));

    // An app no longer in the catalogue (removed from the store since the link was made) says
    // so, headed by its store id, never by the key with its account.
    open<ferrolin::AppDetailScreen>(std::string("g9::com.unknown"));
    ASSERT_NE(find<AppEmptyState>("app-detail-not-found"), nullptr);
    EXPECT_EQ(find<QWidget>("app-detail-header"), nullptr);
    QStringList shown;
    // Every label's text, so the header can be checked for the store id and against the account
    // id.
    for (const QLabel* label : navigator_.window()->findChildren<QLabel*>()) {
        shown << label->text();
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("com.unknown"))) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(shown.join(QLatin1Char('|')).contains(QStringLiteral("g9")))
        << shown.join(QLatin1Char('|')).toStdString();
    saveAll(QStringLiteral("app_detail_unknown"));
}

TEST_F(AppDetailScreen, AnUnknownKeyShowsTheKeyAndNoProducts)
{
    seedCatalogue();
    auto& screen = open<ferrolin::AppDetailScreen>(std::string("g9::com.unknown"));
    // The controller falls back to the whole key as the name, but the page shows only the store
    // id; the toolbar is hidden as there is nothing to filter.
    EXPECT_EQ(screen.controller().entry().metadata.displayName, "g9::com.unknown");
    EXPECT_FALSE(screen.toolbar()->isVisibleTo(&screen));
    EXPECT_EQ(find<QWidget>("product-tile"), nullptr);
}

TEST_F(AppPriceDetail, TheFreeAppFlagDecidesThePage)
{
    struct Case {
        std::optional<bool> free;
        LocalizationKeys badge;
        const char* name;
    };
    // isFreeApp decides the badge: true free, false paid, and no value unknown.
    for (const Case& c : {Case{true, LocalizationKeys::appDetailAppPriceFreeStatus, "free"},
                          Case{false, LocalizationKeys::appDetailAppPricePaidStatus, "paid"},
                          Case{std::nullopt, LocalizationKeys::appDetailAppPriceUnknownStatus, "unknown"}}) {
        PricingEntity price = playProduct("Notes", EntityType::appPrice);
        price.isFreeApp = c.free;
        open<AppPriceDetailScreen>(price);
        auto* badge = find<AppStatusBadge>("app-price-status");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->label(), tr(c.badge));
        saveAll(QStringLiteral("app_price_%1").arg(QLatin1String(c.name)));
    }
}

TEST_F(AppPriceDetail, AnAppIconShowsOnceLoadedAndTheStoreLogoOtherwise)
{
    struct Case {
        const char* name;
        std::optional<std::string> address;
        std::optional<HttpResponse> answer;  // none: nothing is asked for
        bool iconShown;
    };
    // No address asks for nothing and keeps the store logo; a 404 keeps the logo; a PNG replaces
    // it.
    const std::vector<Case> cases{
        {"no address", std::nullopt, std::nullopt, false},
        {"missing icon", "https://play.example/missing.png", HttpResponse{.status = 404, .body = "Not Found"}, false},
        {"icon", "https://play.example/icon.png", HttpResponse{.status = 200, .body = test::pngBytes()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpClient network;
        if (c.answer) {
            // Without a handler no answer is set, which the first case leaves that way since it
            // asks for nothing.
            network.setHandler([&c](const HttpRequest&) { return *c.answer; });
        }
        AppIconClient icons(network);
        AppCatalogEntry entry;
        entry.platform = StorePlatform::google;
        entry.metadata.iconAsset = c.address;
        // The list is built again on every keystroke of its search; an icon that arrived is not
        // asked for again.
        for (int build = 0; build < 2; ++build) {
            // Each pass builds a fresh tile; only the icon client carries over between passes.
            AppTile tile(entry, texts_.localization(), &icons, [] {});
            tile.show();
            auto* logo = tile.findChild<PlatformLogo*>(QStringLiteral("app-icon-fallback"));
            ASSERT_NE(logo, nullptr);
            EXPECT_EQ(logo->type(), PlatformLogoType::google);
            auto* image = tile.findChild<NetworkImage*>(QStringLiteral("app-icon-image"));
            // An image widget exists only when there is an address to load.
            ASSERT_EQ(image != nullptr, c.answer.has_value());
            if (image != nullptr) {
                // Waits until the load ends either way, with a bound scaled for the build.
                ASSERT_TRUE(QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; },
                                            test::scaledMs(std::chrono::seconds(5))));
            }
            EXPECT_EQ(logo->isVisible(), !c.iconShown);
        }
        // A loaded icon is asked for once and reused; a failed one is asked for again on each
        // build, so 2; no address, 0.
        const std::size_t asked = c.iconShown ? 1 : (c.answer ? 2 : 0);
        EXPECT_EQ(network.requests().size(), asked);
    }
}

TEST(AppIconClient, EveryRequestForAKeptIconGetsTheSameBytes)
{
    FakeHttpClient network;
    const std::string png = test::pngBytes();
    network.setHandler([&png](const HttpRequest&) { return HttpResponse{.status = 200, .body = png}; });
    AppIconClient icons(network);
    for (int request = 1; request <= 3; ++request) {
        SCOPED_TRACE(request);
        // Three requests for the same address; the first fetches and the others get the kept
        // bytes.
        const HttpResponse answer
            = waitFor(icons.send(HttpRequest{.method = "GET", .url = "https://play.example/icon.png"}));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, png);
    }
    // One request reached the network for all three answers.
    EXPECT_EQ(network.requests().size(), 1U);
}

}  // namespace
}  // namespace ferrolin::apps_test
