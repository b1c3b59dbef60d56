/*
 * Drives the change-history screen through a fixture that stores audit entries in a fake database,
 * builds a navigator and screen context around the scope, and runs one task turn so the first read
 * lands before anything is checked. Entries are numbered, and the number fixes each entry's store,
 * app, account, time and summary, so counts and orders can be predicted. Each test opens the
 * screen at a width, acts through its controller, search field, buttons, list model or detail
 * body, then checks card counts, cells, sheets, toasts or the exported CSV. Search waits on the
 * scope's manual sleeper, so tests advance it by 200 ms and run a turn. Screenshot tests loop over
 * themes and widths, settle and dismiss each sheet, flush deferred deletes and reset the navigator
 * before the next open.
 */
#include "ui/change_history/audit_log_screen.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/bidi_text.h"
#include "foundation/csv.h"
#include "logic/connections/default_account_label.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "models/stored_user_text.h"
#include "models/write_outcome_codes.h"
#include "services/progress_service.h"
#include "state/app_metadata_notifier.h"
#include "state/audit_log_controller.h"
#include "state/change_history/audit_log_screen_controller.h"
#include "state/change_history/change_history_scope_fixture.h"
#include "state/connections_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/state_cell.h"
#include "state/state_test_support.h"
#include "ui/change_history/audit_log_list.h"
#include "ui/change_history/audit_log_widgets.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_list_model.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;
using test::runOneTurn;

// Builds one line for the fixed entity with no currency code and a written outcome by default.
// With no currency the screens take the territory's own, so change("DEU", 8.99, 7.99) previews as
// Germany -€1.00 and change("USA", 9.99, 12.49) as United States +$2.50.
AuditLogChange change(std::string code, double oldPrice, double newPrice,
                      WriteLineState state = WriteLineState::written)
{
    AuditLogChange value;
    value.countryCode = std::move(code);
    value.entityId = "app|pro.yearly";
    value.oldPrice = oldPrice;
    value.newPrice = newPrice;
    value.outcome = WriteLineOutcome{.state = state};
    return value;
}

// A line's prices as the sheet shows them in English, from the old to the new.
QString prices(const QString& oldPrice, const QString& newPrice = QString())
{
    // With no new price only the old text is returned, which is how a created line's sheet row
    // reads: prices("€0.99") gives "€0.99", while prices("$9.99", "$12.49") gives "$9.99 →
    // $12.49".
    return newPrice.isEmpty() ? oldPrice : oldPrice + QStringLiteral(" \u2192 ") + newPrice;
}

// Takes the line by value so it chains on change(...), and returns the copy carrying the currency
// code; the sheet then formats both amounts in that currency's decimals.
AuditLogChange inCurrency(AuditLogChange value, std::string currency)
{
    value.currencyCode = std::move(currency);
    return value;
}

// Entry `n` is written n minutes after the first, so the newest comes first; odd ones are of the
// App Store, even ones of Google Play.
AuditLogEntry entry(int n,
                    std::vector<AuditLogChange> changes = {change("USA", 9.99, 12.49), change("DEU", 8.99, 7.99)})
{
    // Parity picks the store: entry(2) is Google Play on com.example.beta through google-main,
    // entry(3) is App Store on com.example.alpha through apple-main. So storeNumbered(6) stores
    // three of each, and an Apple filter over 120 entries leaves the 60 odd ones.
    const bool google = n % 2 == 0;
    AuditLogEntry value;
    value.id = "e" + std::to_string(n);
    value.platform = google ? StorePlatform::google : StorePlatform::apple;
    value.appId = google ? "com.example.beta" : "com.example.alpha";
    // Each number adds one minute to a fixed base time, so a higher number is newer and the
    // newest-first list puts entry(count) on row 0.
    value.timestamp = DateTime::utc(2025, 5, 20, 9).addSeconds(60LL * n);
    // The number ends the summary so search results can be counted: "yearly 3" matches entry 3 and
    // entries 30 to 39.
    value.summary = "Updated prices for Pro yearly " + std::to_string(n);
    value.connectionId = google ? "google-main" : "apple-main";
    value.changes = std::move(changes);
    // Stored as a success; tests that need a failed, running or unknown write clear this and set
    // the status themselves.
    value.success = true;
    return value;
}

// Fixture over the change-history scope test that owns the shipped texts, a notification service
// timed by its own manual sleeper, and the navigator, context and screen that open() builds anew
// for each window.
class ChangeHistoryScreen : public test::ChangeHistoryScopeTest {
protected:
    void SetUp() override
    {
        ChangeHistoryScopeTest::SetUp();
        // Starting each test in light mode gives the non-screenshot tests one theme; the
        // screenshot tests switch modes themselves inside a test::ScopedTheme.
        AppTheme::instance().setMode(ThemeMode::light);
    }
    void TearDown() override
    {
        // The window is closed first, then the shared overlay answers are put back so the next
        // test does not inherit this one's.
        navigator.reset();
        AppOverlayAnswers::reset();
    }

    // Writes straight to the fake database. A screen opened afterwards reads them on its first
    // turn; a screen already open needs auditLogProvider().load(), as the empty-states test does.
    void store(const std::vector<AuditLogEntry>& entries)
    {
        for (const AuditLogEntry& value : entries) {
            database->saveAuditLog(value);
        }
    }
    // Numbers start at 1, so entry(count) is the newest and heads the list.
    void storeNumbered(int count)
    {
        for (int n = 1; n <= count; ++n) {
            database->saveAuditLog(entry(n));
        }
    }

    // Builds a fresh navigator, context and screen and shows them; any earlier navigator is
    // replaced, so tests that open twice reset the old one first or let this assignment drop it.
    AuditLogScreen& open(int width, int height = 820)
    {
        navigator = std::make_unique<Navigator>();
        // The context holds the scope, texts, notifications and the new navigator by reference, so
        // it is built after the navigator and replaced along with it.
        context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                .localization = texts.localization(),
                                                                .notifications = notifications,
                                                                .navigator = *navigator,
                                                                .routes = Routes::application()});
        // A raw pointer handed to the navigator as its root; the fixture keeps it only to reach
        // the screen's widgets and controller.
        screen = new AuditLogScreen(*context);
        navigator->setRoot(screen);
        navigator->resize(width, height);
        navigator->show();
        // One task turn lets the screen's first read of the audit log finish; processEvents then
        // applies the resulting layout before tests look at widgets. Skipping it leaves the
        // loading state, which the loading screenshot relies on.
        runOneTurn();
        QApplication::processEvents();
        return *screen;
    }

    // Counts rows of the list model, that is the cards left after filters, search, deep link and
    // paging; the first page holds at most 100.
    [[nodiscard]] int cardCount() const { return screen->entryList()->entries().rowCount(); }
    // The first toast under the window, or null when none is up; the export test deletes the one
    // it saw so a later null check is about the next click only.
    [[nodiscard]] AppToast* toast() const { return navigator->findChild<AppToast*>(); }

    void saveShot(const QString& state, int width, const char* theme)
    {
        QApplication::processEvents();
        // Names the file from state, width and theme, for example change_history_list_500_ plus
        // the theme's name, so each combination writes its own image.
        const QString name = QStringLiteral("change_history_%1_%2_%3.png").arg(state).arg(width).arg(theme);
        EXPECT_TRUE(navigator->grab().save(test::screenshotDirectory().filePath(name)));
    }

    test::ShippedTexts texts;
    // Declared before notifications because members are built in declaration order and the service
    // is constructed from this sleeper.
    ManualSleeper toastSleeper;
    NotificationService notifications{toastSleeper};
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<ScreenContext> context;
    // Set by open() and by the loading screenshot test; the fixture never deletes it itself.
    AuditLogScreen* screen = nullptr;
};

using ChangeHistoryScreenRightToLeft = ChangeHistoryScreen;

TEST_F(ChangeHistoryScreen, PagesOfAHundredAndAFailedPageKeepsTheCardsWithAToast)
{
    // 150 entries: the first page shows the newest 100 and offers a load-more button for the
    // remaining 50.
    storeNumbered(150);
    open(1300);
    EXPECT_EQ(cardCount(), 100);
    ASSERT_NE(screen->loadMoreButton(), nullptr);

    // Only the next read fails, so the first click below fails and the second one succeeds.
    database->failNextAuditLogReads(1);
    screen->loadMoreButton()->click();
    runOneTurn();
    // The failed page leaves the 100 cards in place, raises an error toast and keeps the button
    // enabled for another try.
    EXPECT_EQ(cardCount(), 100);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::error);
    ASSERT_NE(screen->loadMoreButton(), nullptr);
    EXPECT_TRUE(screen->loadMoreButton()->isEnabled());

    screen->loadMoreButton()->click();
    runOneTurn();
    // The retry brings in the last 50; with everything shown the button is removed and the caption
    // counts all 150.
    EXPECT_EQ(cardCount(), 150);
    EXPECT_EQ(screen->loadMoreButton(), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>("audit-shown-caption")->text(),
              texts.localization().tr(LocalizationKeys::featureUxAuditChangesShown, {{"count", "150"}}));
}

TEST_F(ChangeHistoryScreen, ADeepLinkIsReleasedByTheFirstKeyAndTheSearchAppliesAfterThePause)
{
    storeNumbered(40);
    // Set before the screen opens, the deep link narrows the list to the one entry e33.
    scope->selectedAuditIdProvider().set(std::string("e33"));
    open(1300);
    EXPECT_EQ(cardCount(), 1);

    // The first key releases the deep link at once, before any search pause, so all 40 entries
    // show again.
    QTest::keyClick(screen->searchField(), 'y');
    EXPECT_EQ(cardCount(), 40);
    QTest::keyClicks(screen->searchField(), "early 3");
    // The search runs 200 ms after the last key on the scope's manual sleeper: 199 ms leaves the
    // 40 cards, one more millisecond fires it.
    sleeper->advance(199ms);
    EXPECT_EQ(cardCount(), 40);
    sleeper->advance(1ms);
    // The turn runs the filtered read that the elapsed pause queued.
    runOneTurn();
    // "yearly 3" is in the summaries of entries 3 and 30 to 39.
    EXPECT_EQ(cardCount(), 11);
}

// After the dashboard opened an entry, the page says the list holds that one alone and offers the
// way back to all of them.
TEST_F(ChangeHistoryScreen, TheEntryTheDashboardOpenedIsToldWithAWayBackToAllScreenshots)
{
    test::ScopedTheme theme;
    storeNumbered(12);
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            // Requested before each open because the show-all click below clears the selection the
            // next round needs again.
            scope->homeNavigationProvider().handle(OpenChanges{"e7"});
            open(width);
            EXPECT_EQ(cardCount(), 1);
            QWidget* notice = screen->singledOutNotice();
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->isVisible());
            auto* showAll = notice->findChild<QPushButton*>(QStringLiteral("audit-show-all"));
            ASSERT_NE(showAll, nullptr);
            EXPECT_EQ(showAll->text(), texts.localization().tr(LocalizationKeys::featureUxAuditSingleEntryShowAll));
            saveShot(QStringLiteral("singled-out"), width, mode.name);

            // Show all drops the single entry, hides the notice and clears the selected id in the
            // scope, so all 12 cards return.
            showAll->click();
            runOneTurn();
            EXPECT_FALSE(notice->isVisible());
            EXPECT_EQ(cardCount(), 12);
            EXPECT_EQ(scope->selectedAuditIdProvider().get(), std::nullopt);
            // Closed before the next width opens a fresh window.
            navigator.reset();
        }
    }
}

TEST_F(ChangeHistoryScreen, ExportOffersTheShownEntriesThroughTheSaveDialog)
{
    storeNumbered(4);
    open(1300);
    screen->platformDropdown()->comboBox()->setCurrentIndex(1);
    // Setting the index programmatically does not emit activated, which fires on user choice, so
    // the test emits it to make the screen apply the filter.
    emit screen->platformDropdown()->comboBox()->activated(1);  // Apple
    runOneTurn();
    // Apple keeps entries 1 and 3 of the four.
    EXPECT_EQ(cardCount(), 2);

    screen->exportButton()->click();
    runOneTurn();
    // The fake dialog records each request it gets, whether or not a path is chosen.
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    const SaveFileRequest& request = saveFileDialog->requests.front();
    // The suggested name is the app id of the shown Apple entries followed by .csv.
    EXPECT_EQ(request.suggestedName, "com.example.alpha.csv");
    EXPECT_EQ(request.title, texts.localization().tr(LocalizationKeys::featureUxAuditDownloadChanges).toStdString());
    // The file opens with a fixed three-byte prefix ahead of the CSV text; the Hebrew and Arabic
    // test strips it before parsing.
    EXPECT_EQ(request.bytes.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(),
              texts.localization().tr(LocalizationKeys::featureUxAuditDownloadedTo, {{"path", "/tmp/saved-file"}}));
    // Deleted so the null check after the cancelled save sees only a toast that click would raise.
    delete toast();

    // With no path chosen the dialog still gets a request, counted as the second, but no toast
    // follows.
    saveFileDialog->chosenPath = std::nullopt;
    screen->exportButton()->click();
    runOneTurn();
    EXPECT_EQ(saveFileDialog->requests.size(), 2U);
    EXPECT_EQ(toast(), nullptr);

    QTest::keyClicks(screen->searchField(), "nothing matches this");
    sleeper->advance(200ms);
    runOneTurn();
    EXPECT_EQ(cardCount(), 0);
    // Nothing is shown, so there is nothing to export and the button is disabled beside the
    // no-matches state.
    EXPECT_FALSE(screen->exportButton()->isEnabled());
    EXPECT_NE(screen->findChild<QWidget*>("audit-no-matches"), nullptr);
}

// A file is for machines: exported in Hebrew and in Arabic, the names the user typed read back
// from the CSV as typed, the program's own words (a default account's label, a strategy) as the
// language writes them, and no cell holds a bidi control or a word joiner the screens put around
// names (a filter on the account would match nothing).
TEST_F(ChangeHistoryScreen, AnExportInHebrewOrArabicReadsBackWithTheNamesAsTyped)
{
    // One locale with an account name, an app name and a product name as a user would type them in
    // that script.
    struct Case {
        const char* locale;
        std::string account;
        std::string app;
        std::string product;
    };
    for (const Case& c :
         {Case{"he-IL", "\u05d7\u05e9\u05d1\u05d5\u05df \u05e8\u05d0\u05e9\u05d9",
               "\u05de\u05e4\u05d5\u05ea \u05dc\u05d8\u05d9\u05d5\u05dc",
               "\u05de\u05e4\u05d5\u05ea 100 (\u05e9\u05e0\u05ea\u05d9)"},
          Case{"ar-SA", "\u0627\u0644\u062d\u0633\u0627\u0628 \u0627\u0644\u0631\u0626\u064a\u0633\u064a",
               "\u062e\u0631\u0627\u0626\u0637 \u0627\u0644\u0631\u062d\u0644\u0627\u062a",
               "\u062e\u0631\u0627\u0626\u0637 100 (\u0633\u0646\u0648\u064a)"}}) {
        SCOPED_TRACE(c.locale);
        // The window opened in the previous round uses the scope about to be replaced, so it is
        // closed first.
        navigator.reset();
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(c.locale)));
        // A fresh database and scope per locale keep the previous round's entries, accounts and
        // caches out of this one.
        database = std::make_shared<FlakyLocalDatabase>();
        AppScope::Overrides given = overrides();
        given.sleeper = sleeper;
        // The scope translates stored program texts with the translator of the locale just set.
        given.messageTranslator = texts.localization().messageTranslator();
        scope = std::make_unique<AppScope>(std::move(given));

        // The strategy label key is stored as program text rather than as typed words, so it is
        // translated on the way out.
        const std::string strategy(kStandardStrategies[1].labelKey);
        AuditLogEntry appleEntry = entry(1, {change("USA", 9.99, 12.49), change("ISR", 34.9, 44.9)});
        AuditLogEntry googleEntry = entry(2, {change("USA", 9.99, 12.49), change("SAU", 37.99, 46.99)});
        for (AuditLogEntry* written : {&appleEntry, &googleEntry}) {
            for (AuditLogChange& line : written->changes) {
                // The entity id joins the app id and the typed product name so it matches the
                // pricing entity cached below and the product name can be looked up.
                line.entityId = written->appId + "|" + c.product;
                // Each line stores the strategy key with no arguments, as storedUserText records
                // program words.
                line.indexName = storedUserText({.key = strategy, .args = {}});
            }
        }
        store({appleEntry, googleEntry});
        // The Apple account keeps the stored default label for the first account, a program text;
        // the Google one keeps the typed name, so both kinds of account text are checked.
        for (const auto& [id, platform, label] :
             {std::tuple{"apple-main", StorePlatform::apple, storedDefaultAccountLabel(1)},
              std::tuple{"google-main", StorePlatform::google, c.account}}) {
            AppConnection account;
            account.id = id;
            account.platform = platform;
            account.label = label;
            database->upsertConnection(account);
        }
        for (const AuditLogEntry* written : {&appleEntry, &googleEntry}) {
            // One cached entity per store carries the typed product name for that store's entity
            // id and connection.
            database->cachePricingEntities({PricingEntity{.id = written->changes.front().entityId,
                                                          .name = c.product,
                                                          .platform = written->platform,
                                                          .storeProductId = "pro.yearly",
                                                          .connectionId = written->connectionId}},
                                           written->platform);
            // App metadata gives each app id its typed display name for the App Name column.
            scope->appMetadataProvider().replaceForPlatform({{written->appId,
                                                              AppMetadata{.appId = written->appId,
                                                                          .displayName = c.app,
                                                                          .platform = written->platform,
                                                                          .connectionId = written->connectionId}}},
                                                            written->platform);
        }
        // Loading connections and entities before opening puts the account labels and product
        // names in the scope for the screen's first read.
        waitFor(scope->connectionsProvider().load());
        waitFor(scope->pricingEntitiesProvider().load());
        open(1300);
        ASSERT_EQ(cardCount(), 2);

        screen->exportButton()->click();
        runOneTurn();
        ASSERT_FALSE(saveFileDialog->requests.empty());
        const std::optional<std::vector<CsvRecord>> records
            = splitCsvRecords(saveFileDialog->requests.back().bytes.substr(3));
        ASSERT_TRUE(records.has_value());
        // A header plus four lines: two entries of two changes each.
        ASSERT_EQ(records->size(), 5U);
        const CsvRecord& header = records->front();
        // Gives the index of the header cell with that name; the assertions below use it to read
        // cells by column title.
        const auto column = [&](std::string_view name) {
            return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
        };
        // The expected Apple account is the default-account label translated with the Apple
        // platform word and count 1, with bidi controls removed since no cell may hold them.
        const std::string defaultAccount = withoutBidiControls(
            texts.localization()
                .tr(LocalizationKeys::connectionsDefaultAccountLabel,
                    {{QStringLiteral("platform"), texts.localization().trKey(QStringLiteral("apple"))},
                     {QStringLiteral("count"), QStringLiteral("1")}})
                .toStdString());
        // The strategy's words are its label key translated in this locale, with bidi controls
        // removed in the same way.
        const std::string strategyWords
            = withoutBidiControls(texts.localization().trKey(QString::fromStdString(strategy)).toStdString());
        // Row 0 is the header, so the data starts at row 1.
        for (std::size_t row = 1; row < records->size(); ++row) {
            const CsvRecord& line = (*records)[row];
            SCOPED_TRACE(line[column("Platform")] + " " + line[column("Country Code")]);
            // Every cell is checked, not just the named columns, for bidi controls and the word
            // joiner.
            for (const std::string& cell : line) {
                EXPECT_FALSE(holdsBidiControls(cell)) << cell;
                EXPECT_EQ(cell.find("\u2060"), std::string::npos) << cell;
            }
            const bool onApple = line[column("Platform")] == "apple";
            // Apple lines show the translated default label, Google lines the account name exactly
            // as typed.
            EXPECT_EQ(line[column("Account")], onApple ? defaultAccount : c.account);
            EXPECT_EQ(line[column("App Name")], c.app);
            EXPECT_EQ(line[column("Product Name")], c.product);
            EXPECT_EQ(line[column("Index Name")], strategyWords);
        }
    }
}

// An offer made where none was live stored 0 as a placeholder old price: the card and the sheet
// show it as new, never as "0.00 → 0.99 / +0.99".
TEST_F(ChangeHistoryScreen, ACreatedChangeShowsAsNewOnTheCardAndInTheSheet)
{
    // Stored old price 0 and new 0.99: without the created flag the card would show a rise of 0.99
    // from nothing.
    AuditLogChange created = change("FRA", 0, 0.99);
    created.created = true;
    store({entry(1, {change("USA", 9.99, 12.49), created})});
    open(1300);
    ASSERT_EQ(cardCount(), 1);
    const QString isNew = texts.localization().tr(LocalizationKeys::featureUxPricingCreatedChange);
    const QModelIndex preview = screen->entryList()->entries().index(0, static_cast<int>(AuditListColumn::preview));
    // Rows go by territory name, so France comes before United States; France shows the created
    // word instead of a difference, and two spaces part the rows.
    EXPECT_EQ(preview.data().toString(), QStringLiteral("France ") + isNew + QStringLiteral("  United States +$2.50"));

    // Built straight from the first card's view model, the detail body can be read without opening
    // a sheet.
    const auto body = std::make_unique<AuditDetailBody>(screen->entryList()->entry(0), texts.localization());
    QStringList shown;
    // Collects every label's text in the order findChildren returns them, which the expected list
    // below follows.
    for (const QLabel* label : body->findChildren<QLabel*>()) {
        shown << label->text();
    }
    // Each row also says how the store took it (its reason or note stays empty when it has none).
    const QString applied = texts.localization().tr(LocalizationKeys::featureUxAuditApplied);
    // Each row reads name, alpha-2 code, prices, store outcome and an empty note, then its
    // difference; the created row gives only its new price and says new in place of a difference.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("France"), QStringLiteral("FR"), prices("\u20ac0.99"), applied, QString(),
                           isNew, QStringLiteral("United States"), QStringLiteral("US"), prices("$9.99", "$12.49"),
                           applied, QString(), QStringLiteral("+$2.50")}));
}

// The sheet's amounts say their currency: each row's own, in that currency's decimals.
TEST_F(ChangeHistoryScreen, TheSheetShowsEachAmountInItsCurrency)
{
    // EUR has cents and JPY has none, so the same sheet shows two decimal rules.
    store({entry(1, {inCurrency(change("DEU", 8.99, 7.99), "EUR"), inCurrency(change("JPN", 1200, 1500), "JPY")})});
    open(1300);
    ASSERT_EQ(cardCount(), 1);
    const auto body = std::make_unique<AuditDetailBody>(screen->entryList()->entry(0), texts.localization());
    QStringList shown;
    for (const QLabel* label : body->findChildren<QLabel*>()) {
        shown << label->text();
    }
    const QString applied = texts.localization().tr(LocalizationKeys::featureUxAuditApplied);
    // Germany drops by €1.00 in two decimals; Japan rises by ¥300 with no decimals and 1,200
    // grouped by thousands.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Germany"), QStringLiteral("DE"), prices("\u20ac8.99", "\u20ac7.99"), applied,
                           QString(), QStringLiteral("-\u20ac1.00"), QStringLiteral("Japan"), QStringLiteral("JP"),
                           prices("\u00a51,200", "\u00a51,500"), applied, QString(), QStringLiteral("+\u00a5300")}));
}

// A write the program was stopped in the middle of: the card's badge and the sheet say in words
// that its outcome is unknown and advise reading the product again; a write still running is
// in progress, not failed.
TEST_F(ChangeHistoryScreen, AnEntryWhoseOutcomeIsUnknownSaysSoWithTheAdvice)
{
    // Entry 2 is newer than entry 1, so the unknown one heads the list as row 0.
    AuditLogEntry unknown = entry(2);
    unknown.success = false;
    unknown.status = AuditEntryStatus::outcomeUnknown;
    AuditLogEntry running = entry(1);
    running.success = false;
    running.status = AuditEntryStatus::inProgress;
    store({running, unknown});
    open(1300);
    ASSERT_EQ(cardCount(), 2);

    const Localization& localization = texts.localization();
    const AuditEntryViewModel& first = screen->entryList()->entry(0);
    ASSERT_EQ(first.entry.id, "e2");
    // The badge label comes from the outcome worked out from the stored entry, then translated.
    EXPECT_EQ(localization.trText(auditOutcomeStyle(writeOutcome(first.entry)).label),
              QStringLiteral("Outcome unknown"));
    // A write still running reads as in progress, not as failed.
    EXPECT_EQ(localization.trText(auditOutcomeStyle(writeOutcome(screen->entryList()->entry(1).entry)).label),
              QStringLiteral("In progress"));

    // The body for the unknown entry should carry the write-outcome banner with its title and the
    // advice.
    const auto body = std::make_unique<AuditDetailBody>(first, localization);
    const auto* banner = body->findChild<AppInlineBanner*>(QStringLiteral("writeOutcomeBanner"));
    ASSERT_NE(banner, nullptr);
    QStringList said;
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        said << label->text();
    }
    // The banner's title matches the outcome words for this entry's store.
    EXPECT_TRUE(
        said.contains(localization.trText(writeOutcomeWords(writeOutcome(first.entry), first.entry.platform).title)));
    EXPECT_TRUE(said.join(' ').contains(QStringLiteral("outcome unknown")));
    EXPECT_TRUE(said.contains(localization.tr(LocalizationKeys::featureUxAuditOutcomeUnknownAdvice)));
    EXPECT_TRUE(said.join(' ').contains(QStringLiteral("Open the product")));
    // Only an unknown outcome brings the banner.
    const auto other = std::make_unique<AuditDetailBody>(screen->entryList()->entry(1), localization);
    EXPECT_EQ(other->findChild<AppInlineBanner*>(), nullptr);
}

TEST_F(ChangeHistoryScreen, OutcomeUnknownScreenshots)
{
    test::ScopedTheme theme;
    // The current reduce-motion setting is kept and restored at the end so later tests see it
    // unchanged.
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    // With reduced motion the sheet appears and leaves without sliding, so the shots catch it
    // settled.
    AccessibilitySettings::setReduceMotion(true);
    AuditLogEntry unknown
        = entry(3, {change("USA", 9.99, 12.49), change("DEU", 8.99, 7.99), change("FRA", 8.99, 9.49)});
    unknown.success = false;
    unknown.status = AuditEntryStatus::outcomeUnknown;
    AuditLogEntry running = entry(2);
    running.success = false;
    running.status = AuditEntryStatus::inProgress;
    // Three entries: a success, one still running, and the newest, 3, whose outcome is unknown and
    // spans three lines.
    store({entry(1), running, unknown});
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            open(width);
            saveShot(QStringLiteral("unknown_list"), width, mode.name);
            // Runs the screen's showDetail task for the first shown entry, the unknown one, under
            // the screen as owner.
            spawn(screen, screen->showDetail(screen->controller().view().dataOrNull()->shown.front()), "test");
            QApplication::processEvents();
            auto* sheet = navigator->findChild<AppDetailSheet*>();
            ASSERT_NE(sheet, nullptr);
            // Settled before the shot so it captures the sheet in its final place.
            sheet->settle();
            saveShot(QStringLiteral("unknown_detail"), width, mode.name);
            sheet->dismiss();
            // Flushing deferred deletes removes the dismissed sheet's layer before the next round
            // looks for a sheet.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            runOneTurn();
            navigator.reset();
        }
    }
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

// The cards are rows of a model that stays consistent while the filters, the search and the
// pages change what is shown, and that reads each card's texts without painting it.
TEST_F(ChangeHistoryScreen, TheCardsAreAModelThatStaysConsistentAsTheShownEntriesChange)
{
    storeNumbered(120);
    open(1300);
    AuditLogList& list = *screen->entryList();
    // The tester checks the model's rows and signals on every change below and fails the test at
    // the first inconsistency.
    QAbstractItemModelTester tester(&list.entries(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(cardCount(), 100);
    const auto cell = [&](int row, AuditListColumn column) {
        return list.entries().index(row, static_cast<int>(column)).data().toString();
    };
    // Row 0 is entry 120, the newest of the first page of 100.
    EXPECT_EQ(cell(0, AuditListColumn::summary), QStringLiteral("Updated prices for Pro yearly 120"));
    // The meta cell equals what auditMetaLine builds from the same view model.
    EXPECT_EQ(cell(0, AuditListColumn::meta), auditMetaLine(list.entry(0)));
    // Rows stored without a currency show their territory's.
    EXPECT_EQ(cell(0, AuditListColumn::preview), QStringLiteral("Germany -\u20ac1.00  United States +$2.50"));
    // The count cell is the number of change lines, two in each numbered entry.
    EXPECT_EQ(cell(0, AuditListColumn::count), QStringLiteral("2"));

    screen->loadMoreButton()->click();
    runOneTurn();
    // Load more adds the last 20 entries, bringing the list to 120.
    EXPECT_EQ(cardCount(), 120);
    screen->controller().setPlatformFilter("apple");
    // The Apple filter keeps the 60 odd entries, of which 119 is the newest.
    EXPECT_EQ(cardCount(), 60);
    EXPECT_EQ(cell(0, AuditListColumn::summary), QStringLiteral("Updated prices for Pro yearly 119"));
    QTest::keyClicks(screen->searchField(), "no such change");
    sleeper->advance(200ms);
    runOneTurn();
    EXPECT_EQ(cardCount(), 0);
    // An empty model hides the list and gives it no height, so no empty card area is left behind.
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(list.height(), 0);
}

// A click on a card, or Enter or Space on the current one, opens that entry; a click in the gap
// below a card opens nothing.
TEST_F(ChangeHistoryScreen, AClickOrAKeyOnACardOpensItAndTheGapBelowItDoesNot)
{
    // The sheet then opens and closes without sliding.
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    // The current reduce-motion setting is kept and restored at the end of the test.
    AccessibilitySettings::setReduceMotion(true);
    storeNumbered(3);
    open(1300);
    AuditLogList& list = *screen->entryList();
    ASSERT_EQ(cardCount(), 3);
    const AuditLogCardDelegate& delegate = list.cardDelegate();
    // As tall as its rows: no row reaches past the list, so none scrolls it.
    EXPECT_EQ(list.height(), 3 * (delegate.cardHeight() + delegate.gap()));
    // No auto scroll either, so the list does not move when a row becomes current.
    EXPECT_FALSE(list.hasAutoScroll());
    // The row's rectangle in the viewport, which covers a card and the gap below it.
    const auto rowRect = [&](int row) { return list.visualRect(list.entries().index(row, 0)); };
    struct Case {
        const char* name;
        std::function<void()> act;
        int opened;  // -1: none
    };
    const Case cases[] = {
        {"click on the second card",
         [&] { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowRect(1).center()); }, 1},
        {"click in the gap below the first",
         [&] {
             // Card top plus card height plus 2 lands inside the gap below the first card, inside
             // its row but outside the card.
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                               QPoint(rowRect(0).center().x(), rowRect(0).top() + delegate.cardHeight() + 2));
         },
         -1},
        {"Enter on the third",
         [&] {
             // Enter and Space act on the current index, so each key case sets it first.
             list.setCurrentIndex(list.entries().index(2, 0));
             QTest::keyClick(&list, Qt::Key_Return);
         },
         2},
        {"Space on the first",
         [&] {
             list.setCurrentIndex(list.entries().index(0, 0));
             QTest::keyClick(&list, Qt::Key_Space);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> opened;
        // A fresh connection per case records only the rows that case opened, and it is dropped
        // right after the action.
        const QMetaObject::Connection connection
            = QObject::connect(&list, &AuditLogList::entryOpened, [&opened](int row) { opened.push_back(row); });
        c.act();
        QObject::disconnect(connection);
        EXPECT_EQ(opened, c.opened < 0 ? std::vector<int>{} : std::vector<int>{c.opened});
        QApplication::processEvents();
        auto* sheet = navigator->findChild<AppDetailSheet*>();
        // A sheet should exist exactly when an entry was opened.
        EXPECT_EQ(sheet != nullptr, c.opened >= 0);
        if (sheet != nullptr) {
            sheet->settle();
            sheet->dismiss();
            // The dismissed sheet is deleted here so the next case does not find it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            runOneTurn();
        }
        // Opening and closing an entry, the last one included, leaves the first card in place.
        EXPECT_EQ(rowRect(0).top(), 0);
        // The scroll bar stays at zero as well as the first row's top.
        EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    }
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

// The window's operation cards stand clear of every card of the list in sight, or wait hidden
// where none is clear: at the top of a long list and scrolled to its end, read from the left and
// from the right.
TEST_F(ChangeHistoryScreen, NoOperationCardCoversARowOfTheListInSight)
{
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    storeNumbered(12);
    // Twenty rounds of events, deferred deletes and task turns let the overlay's cards and layout
    // come to rest.
    const auto settle = [] {
        for (int turn = 0; turn < 20; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            runOneTurn();
        }
    };
    // English and Arabic, so the overlay is checked when laid out from the left and from the
    // right.
    for (const char* locale : {"en-US", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(locale)));
        open(1300);
        ASSERT_EQ(cardCount(), 12);
        // Owned by the window, as the application's is.
        new BackgroundOperationsOverlay(navigator.get(), scope->progressServiceProvider(), texts.localization());
        ProgressService& progress = scope->progressServiceProvider();
        // Two background operations with progress make the overlay show two cards over the window.
        progress.startOperation("bulk_price_update_1", "Bulk update", {.totalSteps = 170, .isForeground = false});
        progress.updateProgress("bulk_price_update_1", 40, {.currentStepDescription = "Habits Pro"});
        progress.startOperation("price_points_read", "Reading price points",
                                {.totalSteps = 175, .isForeground = false});
        progress.updateProgress("price_points_read", 12, {.currentStepDescription = "Japan"});
        settle();
        const AuditLogList& list = *screen->entryList();
        auto* view = navigator->findChild<QScrollArea*>(QStringLiteral("audit-list"));
        ASSERT_NE(view, nullptr);
        // The list's viewport in window coordinates; only the parts of cards inside it count as in
        // sight.
        const QRect shown(view->viewport()->mapTo(navigator.get(), QPoint(0, 0)), view->viewport()->size());
        for (const bool atEnd : {false, true}) {
            SCOPED_TRACE(atEnd ? "scrolled to the end" : "at the top");
            // The first pass looks at the top, the second at the scroll bar's maximum.
            view->verticalScrollBar()->setValue(atEnd ? view->verticalScrollBar()->maximum() : 0);
            settle();
            const QWidget* column = navigator->findChild<QWidget*>(QStringLiteral("backgroundOperations"));
            ASSERT_NE(column, nullptr);
            // With the room the tray keeps at the view's end, the cards show there.
            if (atEnd) {
                EXPECT_TRUE(column->isVisible());
            }
            // A hidden column covers nothing, so at the top the check passes either way.
            if (!column->isVisible()) {
                continue;
            }
            int rowsInSight = 0;
            for (int row = 0; row < cardCount(); ++row) {
                const QRect rect = list.visualRect(list.entries().index(row, 0));
                // The card's height, not the row's, is used, since the gap below each card may lie
                // under the overlay.
                const QRect card(list.viewport()->mapTo(navigator.get(), rect.topLeft()),
                                 QSize(rect.width(), list.cardDelegate().cardHeight()));
                // Only the part of the card inside the viewport is compared with the overlay
                // column.
                if (const QRect visible = card & shown; !visible.isEmpty()) {
                    ++rowsInSight;
                    EXPECT_FALSE(visible.intersects(column->geometry()))
                        << "row " << row << " at " << visible.y() << "+" << visible.height();
                }
            }
            // At least one row must be in sight, or the overlap check above would prove nothing.
            EXPECT_GT(rowsInSight, 0);
        }
        // Removing every operation leaves the progress service empty for the next locale.
        for (const ProgressState& state : progress.operations()) {
            progress.removeOperation(state.id);
        }
        navigator.reset();
        settle();
    }
    // The locale goes back to the fallback so later tests read their texts in it.
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

TEST_F(ChangeHistoryScreen, ChangingThePlatformResetsAnAccountOfTheOtherStore)
{
    storeNumbered(6);
    open(1300);
    AuditLogScreenController& controller = screen->controller();
    // Apple and apple-main keep entries 1, 3 and 5.
    controller.setPlatformFilter("apple");
    controller.setAccountFilter("apple-main");
    EXPECT_EQ(cardCount(), 3);
    // Switching to Google resets the Apple account, so the three Google entries show and the
    // dropdown reads its all value.
    controller.setPlatformFilter("google");
    EXPECT_EQ(cardCount(), 3);
    EXPECT_EQ(screen->accountDropdown()->shownValue(), "__all__");
}

// Each empty list says why it is empty: a history without a single entry is not one whose entries
// the filters hide, and a failed read is neither.
TEST_F(ChangeHistoryScreen, NoEntriesNoMatchesAndAFailedReadEachHaveTheirOwnState)
{
    // Nothing stored: the read succeeds with no entries.
    open(1300);
    auto* view = screen->findChild<AsyncView*>();
    ASSERT_NE(view, nullptr);
    // An empty history is content, not a failure.
    EXPECT_EQ(view->phase(), AsyncView::Phase::content);
    auto* none = screen->findChild<AppEmptyState*>(QStringLiteral("audit-no-entries"));
    ASSERT_NE(none, nullptr);
    QStringList shown;
    for (QLabel* label : none->findChildren<QLabel*>()) {
        shown.append(label->text());
    }
    EXPECT_TRUE(shown.contains(texts.localization().tr(LocalizationKeys::auditLogEmpty)));
    EXPECT_FALSE(shown.contains(texts.localization().tr(LocalizationKeys::featureUxAuditNoFilterMatches)));
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("audit-no-matches")), nullptr);
    // With no entries there is nothing to filter, so the filter panel stays hidden.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("audit-filter-panel"))->isHidden());

    // Entries the filters hide: the no-match state, whose button brings them back.
    storeNumbered(3);
    // Reloading the scope's audit log lets the open screen see the three stored entries.
    waitFor(scope->auditLogProvider().load());
    runOneTurn();
    EXPECT_EQ(cardCount(), 3);
    // Entries exist now, so the filters show.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("audit-filter-panel"))->isHidden());
    QTest::keyClicks(screen->searchField(), "nothing like this");
    sleeper->advance(200ms);
    runOneTurn();
    EXPECT_EQ(cardCount(), 0);
    // The no-entries state gives way to no-matches, since the entries exist but the search hides
    // them.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("audit-no-entries")), nullptr);
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("audit-no-matches")), nullptr);
    auto* clear = screen->findChild<QPushButton*>(QStringLiteral("audit-clear-filters"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    runOneTurn();
    QApplication::processEvents();
    EXPECT_TRUE(screen->searchField()->text().isEmpty());
    // Clearing empties the search field and puts every filter back to its default value.
    EXPECT_EQ(screen->controller().filters(), AuditFilters{});
    EXPECT_EQ(cardCount(), 3);

    // An entry the dashboard singled out that the list no longer holds: the button lets it go.
    scope->selectedAuditIdProvider().set(std::string("gone"));
    runOneTurn();
    EXPECT_EQ(cardCount(), 0);
    clear = screen->findChild<QPushButton*>(QStringLiteral("audit-clear-filters"));
    ASSERT_NE(clear, nullptr);
    clear->click();
    runOneTurn();
    QApplication::processEvents();
    // The selection is cleared in the scope, not only on screen, so all three come back.
    EXPECT_EQ(scope->selectedAuditIdProvider().get(), std::nullopt);
    EXPECT_EQ(cardCount(), 3);

    // A read that fails is neither: the sanitised error with a retry, which reads again.
    database->failNextAuditLogReads(1);
    waitFor(scope->auditLogProvider().load());
    runOneTurn();
    EXPECT_EQ(view->phase(), AsyncView::Phase::failure);
    ASSERT_NE(view->retryButton(), nullptr);
    // Retry reads again; that read succeeds and the three cards return.
    view->retryButton()->click();
    runOneTurn();
    QApplication::processEvents();
    EXPECT_EQ(view->phase(), AsyncView::Phase::content);
    EXPECT_EQ(cardCount(), 3);
}

// The list's own states: loading (the first frame, before the first read runs), a failed read
// and a history without a single entry.
TEST_F(ChangeHistoryScreen, LoadingFailedAndEmptyScreenshots)
{
    test::ScopedTheme theme;
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            // The screen is built by hand rather than through open(), which would run a turn and
            // finish the first read before the shot.
            navigator = std::make_unique<Navigator>();
            context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                    .localization = texts.localization(),
                                                                    .notifications = notifications,
                                                                    .navigator = *navigator,
                                                                    .routes = Routes::application()});
            screen = new AuditLogScreen(*context);
            navigator->setRoot(screen);
            navigator->resize(width, 820);
            navigator->show();
            // Layout requests only, no task turn, so the first frame is laid out while the read
            // has not yet run; several rounds let nested layouts settle.
            for (int round = 0; round < 5; ++round) {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            EXPECT_TRUE(navigator->grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("change_history_loading_%1_%2.png").arg(width).arg(mode.name))));
            // Now the read runs and, with nothing stored, the screen shows the no-entries state.
            runOneTurn();
            QApplication::processEvents();
            saveShot(QStringLiteral("no-entries"), width, mode.name);
            navigator.reset();

            // The history read again, and that read failing: the scope keeps what it read before.
            database->failNextAuditLogReads(1);
            // The failing reload happens before opening, so the screen opens on a failed read
            // while the scope keeps what it read before.
            waitFor(scope->auditLogProvider().load());
            open(width);
            ASSERT_EQ(screen->findChild<AsyncView*>()->phase(), AsyncView::Phase::failure);
            saveShot(QStringLiteral("failed"), width, mode.name);
            navigator.reset();
            // A successful load resets the failure so the next round's screenshots start from a
            // working read.
            waitFor(scope->auditLogProvider().load());
        }
    }
}

TEST_F(ChangeHistoryScreen, Screenshots)
{
    test::ScopedTheme theme;
    // The sheet then opens and closes without sliding.
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    // A created line in euros with a 0 placeholder old price, so it shows as new.
    AuditLogChange created = inCurrency(change("ITA", 0, 0.99), "EUR");
    created.created = true;
    // Entry 3 mixes outcomes and currencies: a written rise, a refused line, the created line, an
    // unchanged JPY line and a written rise in euros.
    AuditLogEntry partial
        = entry(3,
                {inCurrency(change("USA", 9.99, 12.49), "USD"),
                 inCurrency(change("DEU", 8.99, 7.99, WriteLineState::refused), "EUR"), created,
                 inCurrency(change("JPN", 1200, 1200), "JPY"), inCurrency(change("FRA", 8.99, 9.49), "EUR")});
    // Entry 2 is a failed write of one refused line with a long summary to test wrapping.
    AuditLogEntry failed = entry(2, {inCurrency(change("GBR", 7.99, 8.49, WriteLineState::refused), "GBP")});
    failed.success = false;
    failed.summary = "A very long summary of a price update that did not reach the store because the token expired";
    store({entry(1), failed, partial});
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            open(width);
            // The filters sit in one row from 900 pixels up, so 1300 gets one row and 500 does
            // not.
            EXPECT_EQ(screen->filtersInOneRow(), width >= 900);
            saveShot(QStringLiteral("list"), width, mode.name);

            // Opens the sheet of the first shown entry, entry 3, the newest.
            spawn(screen, screen->showDetail(screen->controller().view().dataOrNull()->shown.front()), "test");
            QApplication::processEvents();
            auto* sheet = navigator->findChild<AppDetailSheet*>();
            ASSERT_NE(sheet, nullptr);
            sheet->settle();
            saveShot(QStringLiteral("detail"), width, mode.name);
            sheet->dismiss();
            // The closed sheet's layer goes with a deferred delete.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            runOneTurn();
            // After the flush the sheet is gone from the window.
            EXPECT_EQ(navigator->findChild<AppDetailSheet*>(), nullptr);

            // A search that matches nothing fills the third shot with the no-matches state.
            QTest::keyClicks(screen->searchField(), "no such change");
            sleeper->advance(200ms);
            runOneTurn();
            saveShot(QStringLiteral("empty"), width, mode.name);
            navigator.reset();
        }
    }
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

// A card's meta line and preview mix directions (an English app name, an Arabic date, signed
// amounts): each run is set apart by first-strong isolates, so that a right-to-left line keeps
// the day with its month and every sign before its amount.
TEST_F(ChangeHistoryScreenRightToLeft, EachRunOfTheMetaLineAndThePreviewIsIsolatedScreenshots)
{
    test::ScopedTheme theme;
    // Arabic lays the card out right to left while the app name, amounts and signs stay left to
    // right.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    store({entry(1, {inCurrency(change("USA", 9.99, 12.49), "USD"), inCurrency(change("DEU", 8.99, 7.99), "EUR")})});
    open(1300);
    ASSERT_EQ(cardCount(), 1);
    const AuditEntryViewModel& model = screen->entryList()->entry(0);
    // First-strong isolate and pop directional isolate, the opening and closing marks each run
    // should sit between.
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    // Each run set apart once: a name the translations already set apart is not wrapped again.
    const auto run = [](const std::string& text) { return QString::fromStdString(isolated(text)); };
    // The product name comes back wrapped once, opening with the isolate and closing with the pop.
    EXPECT_TRUE(run(model.productName).startsWith(fsi) && run(model.productName).endsWith(pdi));
    // The meta line is product, app, account and date, each isolated, joined by bullets with
    // spaces.
    EXPECT_EQ(auditMetaLine(model),
              run(model.productName) + QStringLiteral(" \u2022 ") + run(model.appName) + QStringLiteral(" \u2022 ")
                  + run(model.accountLabel) + QStringLiteral(" \u2022 ") + run(model.dateText));
    // The preview is built with the Arabic translator, so amounts may come back with isolates of
    // their own.
    const QString preview = auditPreviewLine(model, texts.localization().messageTranslator());
    // The left-to-right isolate that each amount should open with.
    const QString lri = QStringLiteral("\u2066");
    // Germany first in Arabic too (ألمانيا), its name in its own direction.
    EXPECT_TRUE(preview.startsWith(fsi + QString::fromStdString(model.territoryNames.front()) + pdi + QLatin1Char(' ')
                                   + lri + QLatin1Char('-')))
        << preview.toStdString();
    // A name and an amount for each of the first three rows, every isolate closed (those the
    // translated amounts bring with them included).
    const auto runs = static_cast<qsizetype>(2 * std::min<std::size_t>(3, model.entry.changes.size()));
    EXPECT_GE(preview.count(lri) + preview.count(fsi), runs);
    // Every opening isolate, whether left-to-right, first-strong or right-to-left (0x2067), has
    // its own closing pop.
    EXPECT_EQ(preview.count(pdi), preview.count(lri) + preview.count(fsi) + preview.count(QChar(0x2067)));
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            // Each width and theme gets its own window for the Arabic list shot.
            open(width);
            saveShot(QStringLiteral("list_ar-SA"), width, mode.name);
            navigator.reset();
        }
    }
    // The locale goes back to the fallback for the tests after this one.
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
}

// The list switched to each other language while shown: its title, filters, search and cards are
// drawn again in that language.
TEST_F(ChangeHistoryScreen, ALanguageSwitchRedrawsTheOpenList)
{
    test::ScopedTheme theme;
    // Stored without a summary, the cards' titles are translated too.
    AuditLogEntry first = entry(1);
    AuditLogEntry second = entry(2);
    first.summary.clear();
    second.summary.clear();
    store({first, second});
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1300}) {
            open(width);
            // The locale changes while the window stays open, so the screen must redraw what it
            // already shows.
            for (const QString& locale : test::kScreenshotLocales) {
                ASSERT_TRUE(texts.setLocale(locale));
                // A turn and an event pass let the screen pick up the new language before it is
                // checked.
                runOneTurn();
                QApplication::processEvents();
                // The search placeholder follows the new locale's text.
                EXPECT_EQ(screen->searchField()->placeholderText(),
                          texts.localization().tr(LocalizationKeys::featureUxAuditSearch));
                // Switching language neither reloads nor drops cards: both stay.
                EXPECT_EQ(cardCount(), 2);
                // The locale joins the theme name in the file name so each language's shot is kept
                // apart.
                saveShot(QStringLiteral("list"), width,
                         (QLatin1String(mode.name) + QLatin1Char('_') + locale).toUtf8().constData());
            }
            ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
            navigator.reset();
        }
    }
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

// A subscription write cut off after the store took part of it: some lines written but not read
// back, one refused, the rest never reached.
AuditLogEntry partlyWrittenEntry()
{
    std::vector<AuditLogChange> changes;
    // Eight territories, all in euros and all asked to go from 9.99 to 10.99.
    const std::vector<std::string> codes{"AUS", "BRA", "CAN", "DEU", "ESP", "FRA", "GBR", "ITA"};
    for (std::size_t index = 0; index < codes.size(); ++index) {
        AuditLogChange line = inCurrency(change(codes[index], 9.99, 10.99), "EUR");
        // The first four (AUS, BRA, CAN, DEU) are taken but not read back, ESP is refused and FRA,
        // GBR and ITA are not sent after a timeout.
        if (index < 4) {
            line.outcome = WriteLineOutcome{.state = WriteLineState::writtenNotConfirmed};
        } else if (index == 4) {
            line.outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "store_refused"};
        } else {
            line.outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = "timeout"};
        }
        changes.push_back(line);
    }
    // BRA is then set to written with a note, so the counts end as 1 written, 3 not read back, 1
    // refused, 3 not sent.
    changes[1].outcome = WriteLineOutcome{.state = WriteLineState::written,
                                          .note = WriteLineNote{.code = std::string(kMonthlyPriceRefusedCode)}};
    // Entry 3 is odd, so this is an App Store write.
    AuditLogEntry value = entry(3, changes);
    // With no stored summary, the list line is built from the lines' states.
    value.summary.clear();
    // Marked unsuccessful, yet the outcome worked out from its lines is partly written rather than
    // failed.
    value.success = false;
    return value;
}

// The list's badge and line, the entry's sheet and each of its rows read the one record: partly
// written, never failed, with each line's own outcome.
TEST_F(ChangeHistoryScreen, APartlyWrittenEntryReadsAsPartlyWrittenInTheListAndItsSheet)
{
    store({partlyWrittenEntry()});
    open(1300);
    ASSERT_EQ(cardCount(), 1);
    const Localization& localization = texts.localization();
    const AuditEntryViewModel& model = screen->entryList()->entry(0);
    const WriteOutcome outcome = writeOutcome(model.entry);
    // The outcome is derived from the line states, not from the success flag.
    EXPECT_EQ(outcome.kind, WriteOutcomeKind::partlyWritten);
    EXPECT_EQ(localization.trText(auditOutcomeStyle(outcome).label),
              localization.tr(LocalizationKeys::featureUxAuditPartial));
    // Partly written carries the warning tone on the badge.
    EXPECT_EQ(auditOutcomeStyle(outcome).tone, AppStatusTone::warning);
    // The line names every state its lines ended in, none counted for another.
    EXPECT_EQ(model.summary, "1 written \u00b7 3 taken, not read back \u00b7 1 refused \u00b7 3 not sent");

    // The body built for the entry shows its outcome banner with the App Store partly-written
    // words.
    const auto body = std::make_unique<AuditDetailBody>(model, localization);
    ASSERT_NE(body->outcomeBanner(), nullptr);
    QStringList said;
    for (const QLabel* label : body->outcomeBanner()->findChildren<QLabel*>()) {
        said << label->text();
    }
    EXPECT_TRUE(said.contains(localization.tr(LocalizationKeys::writeOutcomeAppStorePartlyWritten)));
    // One state label per line, all eight, none dropped.
    ASSERT_EQ(body->lineStates().size(), 8U);
    const MessageTranslator translate = localization.messageTranslator();
    // Builds the expected text: the state key translated, then, when there is one, a middle dot
    // and the translated reason or note.
    const auto lineText = [&](const char* key, std::optional<std::string> reason = std::nullopt) {
        QString text = localization.trKey(QString::fromLatin1(key));
        if (reason) {
            text += QStringLiteral(" \u00b7 ") + localization.trKey(QString::fromStdString(*reason));
        }
        return text;
    };
    // By English name Australia comes first, one of the lines taken but not read back.
    EXPECT_EQ(body->lineStates()[0]->text(), lineText("feature_ux.audit.status.not_confirmed"));
    // Brazil is written and shows the monthly price note after its state.
    EXPECT_EQ(body->lineStates()[1]->text(),
              lineText("feature_ux.audit.status.applied", "write_outcome.notes.monthly_price_refused"));
    // Lines by territory name: Spain, the refused one, is the seventh.
    EXPECT_EQ(body->lineStates()[6]->text(), lineText("feature_ux.audit.status.failed", "errors.store_refused"));
    // United Kingdom, last by name, was not sent and shows the timeout reason.
    EXPECT_EQ(body->lineStates()[7]->text(), lineText("feature_ux.audit.status.not_applied", "errors.timeout"));
    // An App Store write offers no rollback.
    EXPECT_EQ(body->rollbackButton(), nullptr);
}

TEST_F(ChangeHistoryScreen, PartlyWrittenScreenshots)
{
    test::ScopedTheme theme;
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    store({entry(1), partlyWrittenEntry()});
    for (const char* locale : {"en-US", "ar-SA"}) {
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(locale)));
        // English shots keep the plain name; other locales add the locale as a suffix.
        const QString suffix = QString::fromLatin1(locale) == QStringLiteral("en-US")
            ? QString()
            : QStringLiteral("_") + QString::fromLatin1(locale);
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(width);
                open(width);
                saveShot(QStringLiteral("partial_list") + suffix, width, mode.name);
                // Opens the sheet of the newest entry, the partly written one.
                spawn(screen, screen->showDetail(screen->controller().view().dataOrNull()->shown.front()), "test");
                QApplication::processEvents();
                auto* sheet = navigator->findChild<AppDetailSheet*>();
                ASSERT_NE(sheet, nullptr);
                sheet->settle();
                saveShot(QStringLiteral("partial_detail") + suffix, width, mode.name);
                sheet->dismiss();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                runOneTurn();
                navigator.reset();
            }
        }
    }
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

// Cached for Google Play so entries whose lines point at app|pro.yearly on google-main show the
// product's name.
const PricingEntity kProYearly{
    .id = "app|pro.yearly", .name = "Pro yearly", .platform = StorePlatform::google, .connectionId = "google-main"};

// A Google Play write of regions in currencies with and without minor units, one region left out.
AuditLogEntry namedEntry()
{
    // A left-out region stores 0 for both prices and carries its name for the left-out sentence.
    AuditLogChange leftOut = change("BRA", 0, 0, WriteLineState::leftOut);
    leftOut.countryName = "Brazil";
    // Entry 2 is a Google Play write, so the cached product name applies.
    return entry(2,
                 {inCurrency(change("KAZ", 990, 882), "KZT"), inCurrency(change("IDN", 29000, 24879), "IDR"),
                  inCurrency(change("JPN", 500, 486), "JPY"), inCurrency(change("ARE", 16.99, 18.99), "AED"),
                  inCurrency(change("ITA", 9.99, 8.99), "EUR"), inCurrency(change("ATG", 4.99, 5.49), "USD"), leftOut});
}

// Regions of an earlier write rolled back from its sheet.
AuditLogEntry rollbackEntry()
{
    std::vector<AuditLogChange> lines{inCurrency(change("FRA", 9.49, 8.99), "EUR"),
                                      inCurrency(change("DEU", 8.49, 7.99), "EUR")};
    for (AuditLogChange& line : lines) {
        // Marking each line with the rollback key is what makes the entry a rollback.
        line.indexName = storedUserText({.key = "pricing.rollback_selected", .args = {}});
    }
    // Entry 4 is the newest, so the rollback heads the list.
    AuditLogEntry value = entry(4, lines);
    // No summary, so the card title is the translated rollback wording around the count of
    // changes.
    value.summary.clear();
    return value;
}

// Collects the labels' texts in the given order.
QStringList labelTexts(const std::vector<QLabel*>& labels)
{
    QStringList shown;
    for (const QLabel* label : labels) {
        shown << label->text();
    }
    return shown;
}

// A card says which product it wrote, names its territories as the language does (never by an
// alpha-3 code) and says a rollback is one; its sheet lists the territories by name in the
// language's order, each with its alpha-2 code beneath, every amount in its currency's shown
// decimals, and the regions the write left out above the lines.
TEST_F(ChangeHistoryScreen, ACardAndItsSheetNameTheProductTheTerritoriesAndARollback)
{
    // The cached entity gives the Google lines the name Pro yearly.
    database->cachePricingEntities({kProYearly}, StorePlatform::google);
    store({namedEntry(), rollbackEntry()});
    open(1300);
    ASSERT_EQ(cardCount(), 2);
    const Localization& localization = texts.localization();
    const auto cell = [&](int row, AuditListColumn column) {
        return screen->entryList()->entries().index(row, static_cast<int>(column)).data().toString();
    };

    // Row 0 is the rollback, entry 4.
    const AuditEntryViewModel& rollback = screen->entryList()->entry(0);
    EXPECT_EQ(rollback.kind, AuditEntryKind::rollback);
    // The title wraps the translated two-change summary in the rollback wording.
    EXPECT_EQ(cell(0, AuditListColumn::summary),
              localization.tr(LocalizationKeys::featureUxAuditKindsRollback,
                              {{QStringLiteral("summary"),
                                localization.tr(LocalizationKeys::featureUxPricingAuditPriceChanges,
                                                {{QStringLiteral("count"), QStringLiteral("2")}})}}));
    // France 9.49 to 8.99 and Germany 8.49 to 7.99 both fall by €0.50.
    EXPECT_EQ(cell(0, AuditListColumn::preview), QStringLiteral("France -\u20ac0.50  Germany -\u20ac0.50"));

    const AuditEntryViewModel& named = screen->entryList()->entry(1);
    EXPECT_EQ(named.kind, AuditEntryKind::change);
    // The meta line starts with the cached product name, isolated, then a bullet.
    EXPECT_TRUE(cell(1, AuditListColumn::meta).startsWith(QStringLiteral("\u2068Pro yearly\u2069 \u2022 ")));
    // The first three by name: Antigua & Barbuda rises $0.50, Indonesia falls 4,121 in whole
    // rupiah with a no-break space after its code, Italy falls €1.00.
    EXPECT_EQ(cell(1, AuditListColumn::preview),
              QStringLiteral("Antigua & Barbuda +$0.50  Indonesia -IDR\u00a04,121  Italy -\u20ac1.00"));

    const auto body = std::make_unique<AuditDetailBody>(named, localization);
    // Six lines sorted by English name; Brazil, left out, is not among them.
    EXPECT_EQ(
        labelTexts(body->lineNames()),
        (QStringList{QStringLiteral("Antigua & Barbuda"), QStringLiteral("Indonesia"), QStringLiteral("Italy"),
                     QStringLiteral("Japan"), QStringLiteral("Kazakhstan"), QStringLiteral("United Arab Emirates")}));
    QStringList codes;
    QStringList shownPrices;
    for (const QLabel* label : body->findChildren<QLabel*>()) {
        if (label->objectName() == QStringLiteral("auditLineCode")) {
            codes << label->text();
        } else if (label->objectName() == QStringLiteral("auditLinePrices")) {
            shownPrices << label->text();
        }
    }
    // Each line's code is the alpha-2 form of its stored alpha-3 code.
    EXPECT_EQ(codes, (QStringList{"AG", "ID", "IT", "JP", "KZ", "AE"}));
    // The prices follow the same order as the names, each in its currency's decimals.
    EXPECT_EQ(shownPrices,
              (QStringList{prices("$4.99", "$5.49"), prices("IDR\u00a029,000", "IDR\u00a024,879"),
                           prices("\u20ac9.99", "\u20ac8.99"), prices("\u00a5500", "\u00a5486"),
                           prices("KZT\u00a0990", "KZT\u00a0882"), prices("AED\u00a016.99", "AED\u00a018.99")}));
    const auto* leftOut = body->findChild<QLabel*>(QStringLiteral("auditLeftOut"));
    ASSERT_NE(leftOut, nullptr);
    // The left-out label names Brazil through the translated left-out sentence.
    EXPECT_EQ(leftOut->text(),
              localization.tr(LocalizationKeys::featureUxPricingLeftOutRegions,
                              {{QStringLiteral("territories"), QStringLiteral("Brazil")}}));
    // Above the lines, where a long write does not push it out of sight.
    body->resize(600, body->sizeHint().height());
    body->layout()->activate();
    // The left-out label sits above the first line name.
    EXPECT_LT(leftOut->mapTo(body.get(), QPoint()).y(), body->lineNames().front()->mapTo(body.get(), QPoint()).y());
}

// The list and an entry's sheet with names, whole-unit amounts, a left-out region and a
// rollback, in English, Arabic and Japanese.
TEST_F(ChangeHistoryScreen, NamedTerritoriesScreenshots)
{
    test::ScopedTheme theme;
    const bool reducedMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    database->cachePricingEntities({kProYearly}, StorePlatform::google);
    store({entry(1), namedEntry(), rollbackEntry()});
    for (const char* locale : {"en-US", "ar-SA", "ja-JP"}) {
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(locale)));
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(locale);
        for (const test::ThemeCase& mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(width);
                open(width);
                saveShot(QStringLiteral("named_list") + suffix, width, mode.name);
                // Rows are entry 4, entry 2 and entry 1, so shown[1] is the named entry.
                const std::vector<AuditEntryViewModel>& shown = screen->controller().view().dataOrNull()->shown;
                ASSERT_EQ(shown.size(), 3U);
                spawn(screen, screen->showDetail(shown[1]), "test");
                QApplication::processEvents();
                auto* sheet = navigator->findChild<AppDetailSheet*>();
                ASSERT_NE(sheet, nullptr);
                sheet->settle();
                saveShot(QStringLiteral("named_detail") + suffix, width, mode.name);
                sheet->dismiss();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                runOneTurn();
                navigator.reset();
            }
        }
    }
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
    AccessibilitySettings::setReduceMotion(reducedMotion);
}

// A narrow card shows the rows of its preview that fit whole and "…" for the rest: no amount is
// cut, so none loses its sign or currency. Its product, named with a number first, keeps its
// order in the meta line. In Arabic, with the list and an entry's sheet at 500 and 1400 pixels.
TEST_F(ChangeHistoryScreenRightToLeft, ANarrowCardShowsWholeRowsOfItsPreviewScreenshots)
{
    test::ScopedTheme theme;
    const QString lri = QStringLiteral("\u2066");
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    // A product name that starts with a number, to check it keeps its order inside a right-to-left
    // meta line.
    PricingEntity coach = kProYearly;
    coach.name = "100 Coach Tokens";
    database->cachePricingEntities({coach}, StorePlatform::google);
    store({entry(1), namedEntry(), rollbackEntry()});
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    open(500);
    ASSERT_EQ(cardCount(), 3);
    // Row 1 is the named entry, whose lines point at the renamed product.
    const AuditEntryViewModel& model = screen->entryList()->entry(1);
    EXPECT_TRUE(auditMetaLine(model).startsWith(fsi + QStringLiteral("100 Coach Tokens") + pdi))
        << auditMetaLine(model).toStdString();
    const MessageTranslator translate = texts.localization().messageTranslator();
    // Split on the preview gap, the full preview gives its rows; the named entry's preview holds
    // three.
    const QStringList rows = auditPreviewLine(model, translate).split(kAuditPreviewGap);
    ASSERT_EQ(rows.size(), 3);
    for (const QString& row : rows) {
        // A name in its own direction, then an amount left to right, its sign first.
        EXPECT_TRUE(row.startsWith(fsi)) << row.toStdString();
        EXPECT_TRUE(row.contains(pdi + QLatin1Char(' ') + lri + QLatin1Char('+'))
                    || row.contains(pdi + QLatin1Char(' ') + lri + QLatin1Char('-')))
            << row.toStdString();
    }
    // The first row's amount: what follows the closing isolate and the space after the name.
    const QString firstAmount = rows[0].mid(rows[0].indexOf(pdi + QLatin1Char(' ')) + 2);
    // The gap and an ellipsis mark that rows were left out.
    const QString more = kAuditPreviewGap + QStringLiteral("\u2026");
    // Measured with the numeric text style, the font the card draws its preview in.
    const QFontMetrics metrics(
        AppTextRole{.style = &AppTypography::numeric}.resolve(AppTheme::instance().appColors()).font);
    // Sweeps widths from 40 to 700 pixels in steps of 10.
    for (int width = 40; width <= 700; width += 10) {
        const QString shown = auditPreviewLine(model, translate, metrics, width);
        SCOPED_TRACE(width);
        bool whole = false;
        for (qsizetype count = 1; count <= rows.size(); ++count) {
            // The shown line may be the first count rows, with the more marker when some rows are
            // left off.
            whole = whole
                || shown == rows.mid(0, count).join(kAuditPreviewGap) + (count < rows.size() ? more : QString());
        }
        // Too narrow for the first row: its name gives way, its amount stays whole.
        whole = whole || shown.endsWith(QLatin1Char(' ') + firstAmount + more);
        EXPECT_TRUE(whole) << shown.toStdString();
        // Only where that shortest fallback fits is the line required to stay within the width;
        // below that nothing shown can fit.
        if (metrics.horizontalAdvance(QLatin1Char(' ') + firstAmount + more) <= width) {
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << shown.toStdString();
        }
    }
    navigator.reset();
    for (const test::ThemeCase& mode : test::kScreenshotThemes) {
        test::applyThemeMode(mode.mode);
        for (const int width : {500, 1400}) {
            open(width);
            saveShot(QStringLiteral("rtl_rows_list_ar-SA"), width, mode.name);
            // Row 1 is the named entry whose sheet each shot shows.
            spawn(screen, screen->showDetail(screen->entryList()->entry(1)), "test");
            QApplication::processEvents();
            auto* sheet = navigator->findChild<AppDetailSheet*>();
            ASSERT_NE(sheet, nullptr);
            sheet->settle();
            saveShot(QStringLiteral("rtl_rows_detail_ar-SA"), width, mode.name);
            sheet->dismiss();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            runOneTurn();
            navigator.reset();
        }
    }
    // The locale goes back to the fallback for the tests after this one.
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
}

}  // namespace
}  // namespace ferrolin
