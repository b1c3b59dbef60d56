/*
 * Tests of the dashboard page, run through a fixture that builds an AppScope of fakes and roots
 * the page in a Navigator. The scope gets a fixed dashboard clock at kNow, a manually advanced
 * store sleeper, and an App Store catalogue that waits on that sleeper. Each test stores accounts,
 * sync status, drafts, upcoming summaries or audit entries in the in-memory database, opens the
 * page and settles the event loop. It then finds widgets by object name and checks them against
 * the snapshot and the localized texts. Screenshots are saved across widths, themes and locales,
 * and saveAll puts locale, theme and size back afterwards.
 */
#include "ui/dashboard/dashboard_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "models/pricing_draft.h"
#include "models/upcoming_change_summary.h"
#include "models/user_text.h"
#include "services/progress_service.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/dashboard/dashboard_screen_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "ui/change_history/audit_log_list.h"
#include "ui/change_history/audit_log_screen.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/async_list_model.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::dashboard_test {
namespace {

// Navigator widths in pixels used for every screenshot set: one narrow and one wide layout.
constexpr int kWidths[] = {500, 1300};
// The scope fixture's clock reads this moment too.
const DateTime kNow = DateTime::utc(2025, 6, 1, 12);

// Builds a Google Play in-app purchase on connection g1 whose id ends in the given name. The
// tests' entity keys ("google::g1::" + id) and the product name taken by splitting the id on '|'
// both depend on this layout.
PricingEntity playProduct(const std::string& name)
{
    PricingEntity product;
    product.id = "com.example.notes|inAppPurchase|" + name;
    product.name = name;
    product.type = EntityType::inAppPurchase;
    product.platform = StorePlatform::google;
    product.connectionId = "g1";
    return product;
}

// An App Store catalogue that answers (with nothing) only once the test moves the store's clock.
class HeldAppleCatalogue : public AppleCatalogueSource {
public:
    // Each fetch waits this long on the store sleeper, so a test releases one fetch by advancing
    // that sleeper by exactly kHold.
    static constexpr std::chrono::milliseconds kHold{1};

    explicit HeldAppleCatalogue(Sleeper& sleeper)
        : sleeper_(sleeper)
    { }

    // Suspends on the shared ManualSleeper and resumes only when a test advances it. The app id
    // argument is ignored and the answer is an empty catalogue, so an Apple sync finishes without
    // adding any entities.
    [[nodiscard]] QCoro::Task<AppleCatalogue> fetchEntities(std::string) override
    {
        co_await sleeper_.sleep(kHold);
        co_return AppleCatalogue{};
    }

private:
    // Held by reference, not owned; the fixture's storeSleeper_ is declared before scope_ and so
    // is destroyed after it.
    Sleeper& sleeper_;
};

// The dashboard as the root of a page stack over a scope of fakes, its snapshot built from
// what the tests store in the in-memory database.
class DashboardScreen : public test::PricingScopeTest {
protected:
    // Also called again by freshScope, so it must work on a second run. storeSleeper_ is reused
    // rather than recreated, and the held catalogue of the new scope waits on the same sleeper.
    void SetUp() override
    {
        // The base fixture's overrides; the three assignments below are set on top of them before
        // the scope is built.
        AppScope::Overrides given = overrides();
        given.dashboardNow = std::make_shared<FixedClock>(kNow);
        given.sleeper = storeSleeper_;
        given.appleCatalogue = std::make_shared<HeldAppleCatalogue>(*storeSleeper_);
        scope_ = std::make_unique<AppScope>(std::move(given));
        // The context holds references into scope_ and the fixture's members, which is why
        // freshScope resets it before the scope.
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
        // Default size for tests that never resize; saveAll returns to it when it finishes.
        navigator_.resize(1300, 900);
    }

    // A scope of its own whose providers have read nothing yet; the page over the old one goes
    // first.
    void freshScope()
    {
        // An empty root widget replaces the dashboard, and settle runs its deferred delete. This
        // way the page, which refers to the scope, is gone before context_ and scope_ are reset.
        navigator_.setRoot(new QWidget);
        settle();
        context_.reset();
        scope_.reset();
        // Builds the new scope and context. The first test relies on the accounts it stored before
        // its loop still being read by the new providers.
        SetUp();
    }

    // Lays the shown page out without letting the event loop run the loads queued for its next
    // turn, as the first frame shows it.
    static void layOutWithoutLoading()
    {
        // Delivers only LayoutRequest events, so the loads the page queued stay pending, unlike in
        // settle(). Several rounds deliver layout requests that are posted while earlier ones are
        // handled.
        for (int round = 0; round < 5; ++round) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    void addAccount(const std::string& id, StorePlatform platform, std::optional<DateTime> syncedAt)
    {
        // Every account is stored connected and not primary. Its label "Account <id>" is what the
        // never-synced title quotes, e.g. "Account a2".
        database->upsertConnection({.id = id,
                                    .platform = platform,
                                    .label = "Account " + id,
                                    .createdAt = DateTime::utc(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = false});
        // Without syncedAt no sync status row is stored at all. The tests rely on this to make an
        // account count as never synced, as a2 does in addThreeAccounts.
        if (syncedAt) {
            ConnectionSyncStatus status;
            status.connectionId = id;
            status.platform = platform;
            status.lastAttemptAt = syncedAt;
            status.lastSuccessAt = syncedAt;
            database->upsertConnectionSyncStatus(status);
        }
    }

    // Two healthy accounts and one that never synced: one attention item.
    void addThreeAccounts()
    {
        // Synced one and two hours before kNow, so the health summary reads 2 healthy of 3 total.
        addAccount("g1", StorePlatform::google, kNow.addSeconds(-3600));
        addAccount("a1", StorePlatform::apple, kNow.addSeconds(-7200));
        addAccount("a2", StorePlatform::apple, std::nullopt);
    }

    void addDraft(int n)
    {
        PricingDraft draft;
        // Each draft targets a product "gone<n>" that no loaded catalogue contains, so each
        // becomes an orphan-draft item titled with that name, e.g. "gone0".
        draft.entityId = "com.example.notes|inAppPurchase|gone" + std::to_string(n);
        draft.platform = StorePlatform::google;
        draft.connectionId = "g1";
        draft.entityKey = "google::g1::" + draft.entityId;
        draft.id = "draft::" + draft.entityKey;
        // Created n+1 minutes before kNow: n=0 is 60 s old and n=4 is 300 s old.
        draft.createdAt = kNow.addSeconds(-60LL * (n + 1));
        draft.updatedAt = draft.createdAt;
        database->upsertPricingDraft(draft);
    }

    void addUpcoming(const PricingEntity& product, int changes)
    {
        // The upcoming tile reads the stored changeCount values; in the upcoming test, 2 for gems
        // and 1 for coins make the snapshot's count of 3.
        database->upsertUpcomingChangeSummary({.entityKey = "google::g1::" + product.id,
                                               .platform = StorePlatform::google,
                                               .connectionId = "g1",
                                               .entityId = product.id,
                                               .changeCount = changes,
                                               .nearestEffectiveAt = kNow.addDays(2),
                                               .fetchedAt = kNow.addSeconds(-600)});
    }

    void addAudit(int n, bool success)
    {
        AuditLogEntry entry;
        entry.id = "audit" + std::to_string(n);
        entry.platform = StorePlatform::apple;
        entry.appId = "com.example.notes";
        // Entry n is n hours older than kNow: audit1 is at 11:00 UTC and audit2 at 10:00 UTC.
        entry.timestamp = kNow.addSeconds(-3600LL * n);
        // Stored without a summary: the line is the count of its lines, in the language shown.
        for (const char* territory : {"FRA", "DEU", "JPN"}) {
            AuditLogChange change;
            change.countryCode = territory;
            // Each write is of a product of its own: a later write of the same product would
            // settle an earlier one's refused lines.
            change.entityId = "com.example.notes|inAppPurchase|" + std::to_string(n);
            change.oldPrice = 1.99;
            change.newPrice = 2.49;
            // Lines are written when success is true and refused otherwise. entry.success matches,
            // so only the failed entry adds an attention item.
            change.outcome = WriteLineOutcome{.state = success ? WriteLineState::written : WriteLineState::refused};
            entry.changes.push_back(change);
        }
        entry.success = success;
        database->saveAuditLog(entry);
    }

    // The Google catalogue with the products, loaded through a sync of the fake store.
    void loadCatalogue(const std::vector<PricingEntity>& products)
    {
        // The fake Google store answers its next fetch with these products. Touching
        // connectionsProvider and settling lets the stored accounts be read first, and waitFor
        // blocks until the Google refresh has completed.
        google->fetchResult = {.entities = products, .errors = {}};
        (void)scope_->connectionsProvider();
        settle();
        (void)waitFor(scope_->pricingEntitiesProvider().refresh(StorePlatform::google));
        settle();
    }

    // Creates a new page on every call and makes it the navigator's root in place of any earlier
    // one. Settling lets the snapshot load finish before the caller inspects widgets.
    ferrolin::DashboardScreen& open()
    {
        auto* screen = new ferrolin::DashboardScreen(*context_);
        navigator_.setRoot(screen);
        navigator_.show();
        settle();
        return *screen;
    }

    void settle()
    {
        // Ten event-loop turns, each followed by delivering DeferredDelete events, which
        // processEvents alone does not run. This is enough for the chains of queued loads and
        // resumed coroutines these tests trigger.
        for (int turn = 0; turn < 10; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    template <typename T>
    QList<T*> all(const char* name = nullptr)
    {
        // Searches the whole navigator tree, so widgets on any page in the stack count; with no
        // name, every T is returned.
        return name != nullptr ? navigator_.findChildren<T*>(QString::fromLatin1(name)) : navigator_.findChildren<T*>();
    }

    template <typename T>
    T* find(const char* name)
    {
        // Returns null when nothing matches, which the tests use to assert that a widget is not
        // shown.
        return navigator_.findChild<T*>(QString::fromLatin1(name));
    }

    static void tap(QWidget* widget)
    {
        // A failing ASSERT here only returns from tap, so the calling test records the failure and
        // goes on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    void save(const QString& name)
    {
        settle();
        // Grabs the whole navigator, not only the page, into the screenshot directory; a failed
        // write fails the test.
        EXPECT_TRUE(navigator_.grab().save(test::screenshotDirectory().filePath(name)));
    }

    // The page at both widths in both themes.
    void saveAll(const QString& state)
    {
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : kWidths) {
                navigator_.resize(width, 1000);
                // With state data3 at width 500, the file is named
                // dashboard_data3_500_<theme>.png.
                save(QStringLiteral("dashboard_%1_%2_%3.png").arg(state).arg(width).arg(QLatin1String(theme.name)));
            }
        }
        // The same page switched to each other language while shown: it is drawn again in it.
        for (const QString& locale : test::kScreenshotLocales) {
            // The locale is switched while the page is shown, so these shots check that the page
            // redraws in place without being reopened.
            EXPECT_TRUE(texts_.setLocale(locale));
            for (const test::ThemeCase& theme : test::kScreenshotThemes) {
                test::applyThemeMode(theme.mode);
                for (const int width : kWidths) {
                    navigator_.resize(width, 1000);
                    save(QStringLiteral("dashboard_%1_%2_%3_%4.png")
                             .arg(state)
                             .arg(width)
                             .arg(QLatin1String(theme.name), locale));
                }
            }
        }
        // Puts back the fallback locale, the light theme and the default size, so later steps see
        // the same page as before saveAll.
        EXPECT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
        test::applyThemeMode(ThemeMode::light);
        navigator_.resize(1300, 900);
        settle();
    }

    [[nodiscard]] const DashboardSnapshot& snapshot() const
    {
        // Dereferenced without a check, so it is valid only once the snapshot provider holds a
        // value, that is after open() has settled.
        return *scope_->dashboardSnapshotProvider().value().valueOrNull();
    }

    QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().tr(key, args);
    }

    // For keys the tests spell out as strings rather than as LocalizationKeys values.
    QString trKey(const char* key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().trKey(QString::fromLatin1(key), args);
    }

    test::ShippedTexts texts_;
    // Shared with the scope and the held catalogue, and gates every App Store fetch; sleeper_
    // below is separate and only drives the notification service.
    std::shared_ptr<ManualSleeper> storeSleeper_ = std::make_shared<ManualSleeper>();
    ManualSleeper sleeper_;
    // Initialised from sleeper_, which must therefore be declared before it.
    NotificationService notifications_{sleeper_};
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<ScreenContext> context_;
    // Declared after the scope so that the pages, which refer to it, go first.
    Navigator navigator_;
    test::ScopedTheme theme_;
};

// The first frame of a fresh start, before the accounts are read, shows the page loading, never
// the invitation to connect an account that the user already has.
TEST_F(DashboardScreen, TheFirstFrameShowsTheSnapshotLoading)
{
    // Stored once before the loop. Each freshScope keeps them, so every iteration starts with
    // unread providers over the same three accounts.
    addThreeAccounts();
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : kWidths) {
            SCOPED_TRACE(width);
            // The shot is taken for each theme and width in turn, with a new scope each time so
            // that nothing has been loaded yet.
            freshScope();
            navigator_.resize(width, 1000);
            // Built directly rather than through open(), whose settle would let the load finish
            // before the first frame is examined.
            auto* screen = new ferrolin::DashboardScreen(*context_);
            navigator_.setRoot(screen);
            navigator_.show();
            layOutWithoutLoading();
            // Nothing has been read yet, so the phase is skeleton and the no-connections empty
            // state must be absent.
            EXPECT_EQ(screen->view()->phase(), AsyncView::Phase::skeleton);
            EXPECT_EQ(find<AppEmptyState>("dashboard-no-connections"), nullptr);
            EXPECT_TRUE(navigator_.grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("dashboard_loading_%1_%2.png").arg(width).arg(QLatin1String(theme.name)))));
            settle();
            // Once settled, the load completes and shows three tiles for the three accounts.
            EXPECT_EQ(screen->view()->phase(), AsyncView::Phase::content);
            EXPECT_EQ(all<AppMetricTile>().size(), 3);
        }
    }
}

TEST_F(DashboardScreen, WithoutConnectionsOnlyTheEmptyStateLeadsToTheAccounts)
{
    ferrolin::DashboardScreen& screen = open();
    // The first load of the snapshot offers no refresh; once it is shown, it does.
    ASSERT_NE(find<AppEmptyState>("dashboard-no-connections"), nullptr);
    EXPECT_TRUE(all<AppMetricTile>().isEmpty());
    EXPECT_EQ(find<QWidget>("dashboard-attention"), nullptr);
    EXPECT_EQ(find<QWidget>("dashboard-recent-changes"), nullptr);
    EXPECT_TRUE(screen.refreshButton()->isEnabled());
    saveAll(QStringLiteral("no_connections"));

    // The connect button switches the home tab to settings and pushes the connections page over
    // the dashboard, hence depth 2.
    find<QAbstractButton>("dashboard-connect")->click();
    settle();
    EXPECT_EQ(scope_->homeNavigationState().homeTab.get(), HomeTab::settings);
    ASSERT_EQ(navigator_.depth(), 2);
    EXPECT_EQ(navigator_.currentPage()->objectName(), QStringLiteral("connections-page"));
}

TEST_F(DashboardScreen, ShowsThreeTilesFiveAttentionRowsAndTheHealthSummary)
{
    addThreeAccounts();
    // Gives seven items: never-synced a2, five orphan drafts and audit2's refused write; audit1
    // succeeded and adds none.
    for (int n = 0; n < 5; ++n) {
        addDraft(n);
    }
    addAudit(1, true);
    addAudit(2, false);
    open();
    // The account never synced, five drafts and the failed change.
    ASSERT_EQ(snapshot().actionItems.size(), 7U);

    // No upcoming summaries are stored, so the upcoming tile is absent while the apps tile shows.
    EXPECT_EQ(all<AppMetricTile>().size(), 3);
    EXPECT_NE(find<AppMetricTile>("dashboard-apps-metric"), nullptr);
    EXPECT_EQ(find<AppMetricTile>("dashboard-upcoming-metric"), nullptr);

    const QList<AppSurface*> rows = all<AppSurface>("dashboard-attention-row");
    // Only five of the seven items get rows. Each row's itemId and label are compared with the
    // snapshot item at the same index, so the rows show the first five in snapshot order.
    ASSERT_EQ(rows.size(), 5);
    for (int index = 0; index < rows.size(); ++index) {
        const DashboardActionItem& item = snapshot().actionItems[static_cast<std::size_t>(index)];
        EXPECT_EQ(rows[index]->property("itemId").toString().toStdString(), item.id);
        EXPECT_EQ(rows[index]->semanticLabel(),
                  texts_.localization().trText(UserText{.key = item.titleKey, .args = item.localizationArgs}));
    }

    EXPECT_EQ(find<AppStatusBadge>("dashboard-health-badge")->label(),
              tr(LocalizationKeys::featureUxDashboardNeedsAttention));
    // Two of the three accounts are healthy because a2 never synced.
    EXPECT_EQ(find<QLabel>("dashboard-health-summary")->text(),
              tr(LocalizationKeys::featureUxDashboardConnectionSummary, {{"healthy", "2"}, {"total", "3"}}));
    // Both audit entries, successful or failed, appear as recent changes.
    EXPECT_EQ(all<QWidget>("dashboard-recent-change").size(), 2);
    // Each row names what it is about: the account never synced and each draft's product.
    QStringList titles;
    for (const AppSurface* row : rows) {
        titles << row->semanticLabel();
    }
    EXPECT_TRUE(titles.contains(trKey("feature_ux.dashboard.never_synced.title", {{"account", "Account a2"}})))
        << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(titles.contains(trKey("feature_ux.dashboard.orphan_draft.title", {{"product", "gone0"}})))
        << titles.join(QLatin1Char('|')).toStdString();
    saveAll(QStringLiteral("data3"));

    // Counts, dates and times in three other languages: one digit system, Gregorian dates.
    for (const char* locale : {"de-DE", "ja-JP", "ar-SA"}) {
        // Each locale reopens the page. The summary must still show the ASCII digits 2 and 3, in
        // ar-SA too.
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
        open();
        for (const int width : {500, 1300}) {
            navigator_.resize(width, 1000);
            save(QStringLiteral("dashboard_data3_%1_%2_light.png").arg(QLatin1String(locale)).arg(width));
        }
        const QString summary = find<QLabel>("dashboard-health-summary")->text();
        EXPECT_TRUE(summary.contains(QLatin1Char('2')) && summary.contains(QLatin1Char('3'))) << summary.toStdString();
    }
    // Back to en-US and reopened, so the tile tap acts on a page in the default language.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
    open();

    // The apps tile shows the Apps tab.
    tap(find<AppMetricTile>("dashboard-apps-metric")->surface());
    EXPECT_EQ(scope_->homeNavigationState().homeTab.get(), HomeTab::apps);
}

// A write the store took part of, lost the answers of some prices of, and never sent two of, beside
// a product with scheduled changes: the write's row tells each count in the one table's words,
// and it, the scheduled changes and the recent change name their product.
TEST_F(DashboardScreen, AMixedWriteTellsEachCountAndEveryRowNamesItsProduct)
{
    addThreeAccounts();
    PricingEntity gems = playProduct("Gem Pack");
    // Loaded so that the product id resolves to the name "Gem Pack" in the rows.
    loadCatalogue({gems});
    addUpcoming(gems, 2);
    AuditLogEntry entry;
    entry.id = "mixed";
    entry.platform = StorePlatform::google;
    entry.appId = "com.example.notes";
    entry.connectionId = "g1";
    entry.timestamp = kNow.addSeconds(-600);
    const auto lines = [&entry, &gems](int count, WriteLineOutcome outcome) {
        for (int n = 0; n < count; ++n) {
            AuditLogChange change;
            // Codes run T0, T1 and onward from the current number of lines, so all 130 + 38 + 2 =
            // 170 lines get distinct territories.
            change.countryCode = "T" + std::to_string(entry.changes.size());
            change.entityId = gems.id;
            change.oldPrice = 1.99;
            change.newPrice = 2.49;
            change.outcome = outcome;
            entry.changes.push_back(change);
        }
    };
    lines(130, WriteLineOutcome{.state = WriteLineState::writtenNotConfirmed});
    lines(38, WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = "network_unavailable"});
    lines(2, WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = "store_sync_failed"});
    database->saveAuditLog(entry);
    open();

    QStringList shown;
    for (const AppSurface* row : all<AppSurface>("dashboard-attention-row")) {
        shown << row->semanticLabel();
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            shown << label->text();
        }
    }
    // The expected texts are the en-US strings, the locale in force when the page opens.
    EXPECT_TRUE(shown.contains(QStringLiteral("Gem Pack: Google Play update partly applied")))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("130 prices were taken but not read back yet. It is not known whether the "
                                      "store took 38 prices. 2 prices were not sent. Open the product to "
                                      "check its prices.")))
        << shown.join(QLatin1Char('|')).toStdString();
    const QString product = QStringLiteral("Gem Pack");
    EXPECT_TRUE(shown.contains(QStringLiteral("Scheduled price changes: ") + product))
        << shown.join(QLatin1Char('|')).toStdString();
    QStringList recent;
    for (const QWidget* row : all<QWidget>("dashboard-recent-change")) {
        for (const AppElidedLabel* label : row->findChildren<AppElidedLabel*>()) {
            recent << label->text();
        }
    }
    // The line names every state its lines ended in, none counted for another.
    EXPECT_EQ(recent,
              QStringList{product + QStringLiteral(": 130 taken, not read back \u00b7 38 unknown \u00b7 2 not sent")});
    saveAll(QStringLiteral("mixed_write"));
}

// A write whose outcome is not known offers to dismiss its item by a button named in the language
// shown, beside the item; no other item does. A dismissal opens nothing: the item goes and stays
// gone on the page built again, while the recent changes still list the write and its lines stay
// unknown.
TEST_F(DashboardScreen, AnUnknownWritesItemIsDismissedByItsNamedButtonAndStaysGone)
{
    addThreeAccounts();
    const PricingEntity gems = playProduct("Gem Pack");
    loadCatalogue({gems});
    AuditLogEntry entry;
    entry.id = "open";
    entry.platform = StorePlatform::google;
    entry.appId = "com.example.notes";
    entry.connectionId = "g1";
    entry.timestamp = kNow.addSeconds(-600);
    for (const char* territory : {"FRA", "DEU", "JPN"}) {
        AuditLogChange change;
        change.countryCode = territory;
        change.entityId = gems.id;
        change.oldPrice = 1.99;
        change.newPrice = 2.49;
        // All three lines are unknown, so the write's item is the only one offered a dismiss
        // button.
        change.outcome = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = "network_unavailable"};
        entry.changes.push_back(change);
    }
    database->saveAuditLog(entry);
    open();
    // The account never synced, then the write.
    ASSERT_EQ(all<AppSurface>("dashboard-attention-row").size(), 2);
    ASSERT_EQ(all<AppIconButton>("dashboard-attention-dismiss").size(), 1);
    EXPECT_EQ(all<AppIconButton>("dashboard-attention-dismiss").front()->accessibleName(),
              tr(LocalizationKeys::featureUxDashboardDismiss));
    saveAll(QStringLiteral("open_outcome"));
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("he-IL")));
    settle();
    ASSERT_EQ(all<AppIconButton>("dashboard-attention-dismiss").size(), 1);
    // After settling in he-IL, the button's accessible name must come from the Hebrew texts, not
    // the English wording.
    const QString hebrew = all<AppIconButton>("dashboard-attention-dismiss").front()->accessibleName();
    EXPECT_EQ(hebrew, tr(LocalizationKeys::featureUxDashboardDismiss));
    EXPECT_NE(hebrew, QStringLiteral("Dismiss from the dashboard"));
    for (const int width : kWidths) {
        navigator_.resize(width, 1000);
        save(QStringLiteral("dashboard_open_outcome_%1_light_he-IL.png").arg(width));
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
    navigator_.resize(1300, 900);
    settle();

    // Taps the dismiss button, back in en-US at the default size.
    tap(all<AppIconButton>("dashboard-attention-dismiss").front());
    settle();

    // Only a2's row is left, and the home tab did not change. The stored dismissal set holds the
    // write's id "open".
    EXPECT_EQ(all<AppSurface>("dashboard-attention-row").size(), 1);
    EXPECT_TRUE(all<AppIconButton>("dashboard-attention-dismiss").empty());
    EXPECT_EQ(scope_->homeNavigationState().homeTab.get(), HomeTab::home);
    EXPECT_EQ(database->loadDismissedAuditOutcomes(), std::set<std::string>{"open"});
    // The stored entry is compared in full, so its lines are still unknown and it still shows as
    // one recent change.
    EXPECT_EQ(database->loadAuditLogs(1), std::vector<AuditLogEntry>{entry});
    EXPECT_EQ(all<QWidget>("dashboard-recent-change").size(), 1);
    saveAll(QStringLiteral("open_outcome_dismissed"));
    // A new page built from the database still leaves the dismissed item out.
    open();
    EXPECT_EQ(all<AppSurface>("dashboard-attention-row").size(), 1);
}

TEST_F(DashboardScreen, UpcomingTileOpensTheOnlyScheduledProductElseTheApps)
{
    addThreeAccounts();
    const PricingEntity gems = playProduct("gems");
    const PricingEntity coins = playProduct("coins");
    loadCatalogue({gems, coins});
    addUpcoming(gems, 2);
    addUpcoming(coins, 1);
    addAudit(1, true);
    // A running operation makes the operations banner appear along with four tiles.
    scope_->progressServiceProvider().startOperation("bulk::1", "Bulk", {.totalSteps = 10});
    open();
    // Two scheduled products hold 2 + 1 changes.
    ASSERT_EQ(snapshot().upcomingChangeCount, 3);
    EXPECT_EQ(all<AppMetricTile>().size(), 4);
    EXPECT_NE(find<AppInlineBanner>("dashboard-operations"), nullptr);
    saveAll(QStringLiteral("data4"));

    // With more than one scheduled product, the tile only switches to the Apps tab and pushes no
    // page.
    tap(find<AppMetricTile>("dashboard-upcoming-metric")->surface());
    settle();
    EXPECT_EQ(scope_->homeNavigationState().homeTab.get(), HomeTab::apps);
    EXPECT_EQ(navigator_.depth(), 1);

    // The tab is reset to home so the second tap's effect is visible. Only gems' summary is kept,
    // and invalidating rebuilds the snapshot with a count of 2 from one product.
    scope_->homeNavigationState().homeTab.set(HomeTab::home);
    database->deleteUpcomingChangeSummariesExcept({"google::g1::" + gems.id});
    scope_->dashboardSnapshotProvider().invalidate();
    settle();
    ASSERT_EQ(snapshot().upcomingChangeCount, 2);
    // With a single scheduled product, the tile opens that product's pricing editor over the
    // dashboard, hence depth 2.
    tap(find<AppMetricTile>("dashboard-upcoming-metric")->surface());
    settle();
    EXPECT_EQ(scope_->homeNavigationState().homeTab.get(), HomeTab::apps);
    ASSERT_EQ(navigator_.depth(), 2);
    EXPECT_EQ(navigator_.currentPage()->objectName(), QStringLiteral("pricing-editor-page"));
}

TEST_F(DashboardScreen, RefreshShowsItsBannerAndDisablesTheButton)
{
    addThreeAccounts();
    ferrolin::DashboardScreen& screen = open();
    // The App Store sync is held, so the refresh stays running.
    screen.refresh();
    settle();
    EXPECT_TRUE(screen.controller().isRefreshing());
    EXPECT_FALSE(screen.refreshButton()->isEnabled());
    EXPECT_NE(find<AppInlineBanner>("dashboard-refreshing"), nullptr);
    saveAll(QStringLiteral("refreshing"));
    // Each App Store account's fetch is held in turn.
    for (int account = 0; account < 2; ++account) {
        storeSleeper_->advance(HeldAppleCatalogue::kHold);
        settle();
    }
    EXPECT_FALSE(screen.controller().isRefreshing());
    EXPECT_TRUE(screen.refreshButton()->isEnabled());
    EXPECT_EQ(find<AppInlineBanner>("dashboard-refreshing"), nullptr);
}

TEST_F(DashboardScreen, AFailedSnapshotOffersRetryInsteadOfRefresh)
{
    addThreeAccounts();
    // Every build of the snapshot fails while the reads do.
    database->failNextAuditLogReads(1000);
    ferrolin::DashboardScreen& screen = open();
    EXPECT_EQ(screen.view()->phase(), AsyncView::Phase::failure);
    // In the failure phase the refresh button is disabled and the view offers its own retry button
    // instead.
    EXPECT_FALSE(screen.refreshButton()->isEnabled());
    saveAll(QStringLiteral("error"));

    // Retry runs the full refresh, which builds the snapshot again.
    database->failNextAuditLogReads(0);
    ASSERT_NE(screen.view()->retryButton(), nullptr);
    screen.view()->retryButton()->click();
    // Retry runs the full refresh, so both held Apple fetches must be released before the snapshot
    // is built again.
    for (int account = 0; account < 2; ++account) {
        storeSleeper_->advance(HeldAppleCatalogue::kHold);
        settle();
    }
    EXPECT_EQ(screen.view()->phase(), AsyncView::Phase::content);
    EXPECT_TRUE(screen.refreshButton()->isEnabled());
}

// History written in one language read in another: the entry stores its count, not the sentence
// of the language it was written in; an entry stored with its sentence keeps that sentence.
TEST_F(DashboardScreen, HistoryWrittenInJapaneseReadsInGermanAfterASwitch)
{
    addThreeAccounts();
    // The entry is built while ja-JP is active, to show that its stored form does not hold that
    // language.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ja-JP")));
    PricingEntity product = playProduct("gems");
    product.platform = StorePlatform::apple;
    product.connectionId = "a1";
    std::vector<AuditLogChange> changes;
    for (const char* territory : {"FRA", "DEU"}) {
        AuditLogChange change;
        change.countryCode = territory;
        change.entityId = product.id;
        change.oldPrice = 1.99;
        change.newPrice = 2.49;
        changes.push_back(change);
    }
    // A successful two-line write of the gems product, stamped one minute before kNow.
    const std::optional<AuditLogEntry> written = buildStoreWriteAuditEntryOfChanges(
        {.entity = product, .strategyLabel = "PPP", .success = true, .now = kNow.addSeconds(-60)}, changes);
    ASSERT_TRUE(written);
    database->saveAuditLog(*written);
    // A copy with its own id, two minutes old, that carries a stored summary sentence instead of a
    // count.
    AuditLogEntry old = *written;
    old.id = "stored-with-its-sentence";
    old.timestamp = kNow.addSeconds(-120);
    old.summary = "価格を手動で更新しました";
    database->saveAuditLog(old);

    open();
    // Renders the two-line count summary in the current locale. It is rendered once in Japanese
    // and once in German, and the two must differ for the checks below to mean anything.
    const auto countIn = [this] { return trKey(kAuditCountSummaryKey.data(), {{"count", QStringLiteral("2")}}); };
    const QString japanese = countIn();
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    settle();
    const QString german = countIn();
    ASSERT_NE(german, japanese);

    QStringList recent;
    for (const QWidget* row : all<QWidget>("dashboard-recent-change")) {
        for (const AppElidedLabel* label : row->findChildren<AppElidedLabel*>()) {
            recent << label->text();
        }
    }
    // Each row names the product it wrote, then what it did.
    const QString productId = QString::fromStdString(split(product.id, "|").back());
    const auto named = [&](const QString& summary) {
        return trKey("feature_ux.dashboard.recent_change", {{"product", productId}, {"summary", summary}});
    };
    // The written entry's line now reads in German and the copy keeps its stored sentence; the
    // Japanese count sentence appears in no row.
    EXPECT_TRUE(recent.contains(named(german))) << recent.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(recent.contains(named(QString::fromStdString(old.summary))))
        << recent.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(recent.contains(named(japanese)));
    for (const int width : {500, 1300}) {
        navigator_.resize(width, 1000);
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            save(QStringLiteral("dashboard_history_after_switch_de-DE_%1_%2.png")
                     .arg(width)
                     .arg(QLatin1String(mode.name)));
        }
    }
    test::applyThemeMode(ThemeMode::light);

    // The change-history page replaces the dashboard as root over the same context.
    auto* history = new AuditLogScreen(*context_);
    navigator_.setRoot(history);
    settle();
    QStringList listed;
    for (int row = 0; row < history->entryList()->entries().rowCount(); ++row) {
        listed << QString::fromStdString(history->entryList()->entry(row).summary);
    }
    // Listed newest first: the written entry from 60 s ago, with its summary rendered in German,
    // then the copy from 120 s ago with its own sentence.
    EXPECT_EQ(listed, (QStringList{german, QString::fromStdString(old.summary)}));
    for (const int width : {500, 1300}) {
        navigator_.resize(width, 900);
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            save(
                QStringLiteral("change_history_after_switch_de-DE_%1_%2.png").arg(width).arg(QLatin1String(mode.name)));
        }
    }
    test::applyThemeMode(ThemeMode::light);
    // Back to en-US so the fixture ends in the default language.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

}  // namespace
}  // namespace ferrolin::dashboard_test
