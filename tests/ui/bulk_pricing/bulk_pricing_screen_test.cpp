/*
 * Widget tests for the bulk pricing workspace. The BulkPricingWorkspace fixture seeds a catalogue,
 * builds an AppScope with offline remote config, lets a subclass change the overrides through
 * adjust(), and opens a BulkPricingScreen inside a WorkflowScreen at a chosen width. Tests drive
 * the screen mostly through its BulkPricingScreenController (export scope, typed prices, warnings,
 * previews, imports and applies), settle the event loop, and then read widgets, the product model
 * and toasts. They cover width thresholds, right-to-left mirroring, localized messages and number
 * formats across live language switches, focus order and the strategy picker, and they save
 * screenshots per theme. Two subclasses swap in the shipped ladders or a Google client that
 * refuses chosen products.
 */
#include "ui/bulk_pricing/bulk_pricing_screen.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/bulk_pricing_template_service.h"
#include "models/bulk_pricing_preview.h"
#include "services/support/task_helpers.h"
#include "state/bulk_pricing/bulk_pricing_catalogue.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/bulk_pricing/refusing_google_client.h"
#include "state/pricing_scope_fixture.h"
#include "support/core_test_support.h"
#include "support/time_scale.h"
#include "ui/bulk_pricing/sections/bulk_workspace_sections.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"
#include "ui/bulk_pricing/sections/product_table.h"
#include "ui/bulk_pricing/sections/product_table_model.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "ui/widgets/price_ending_select.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/price_points_test_support.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The workflows tab over the seeded catalogue of two accounts and three apps.
class BulkPricingWorkspace : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // The catalogue is seeded before the scope is built, so the screen's first load finds the
        // seeded accounts and apps.
        test::BulkPricingCatalogue::seed(*database);
        AppScope::Overrides given = overrides();
        given.remoteConfigService = test::offlineRemoteConfig();
        // adjust() runs after the offline remote config is set, so a subclass can replace any
        // override, that one included, before the scope exists.
        adjust(given);
        scope_ = std::make_unique<AppScope>(given);
        // The context refers to scope_ and to the member services, so it is built after them and
        // must not be used once they are gone.
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = texts_.localization(),
                                                                 .notifications = notifications_,
                                                                 .navigator = navigator_,
                                                                 .routes = Routes::application()});
    }

    void TearDown() override
    {
        // The window goes first, so the screen is destroyed while the scope and context it refers
        // to still exist; settle() then runs its deferred deletions.
        window_.reset();
        settle();
    }

    static void settle()
    {
        // Forty rounds of event processing and deferred deletion let chains of posted events, such
        // as a relayout that posts another, finish before a test reads geometry or text.
        for (int turn = 0; turn < 40; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // What a fixture of its own changes in the scope before it is built.
    virtual void adjust(AppScope::Overrides&) { }

    BulkPricingScreen& open(int width)
    {
        // Any earlier window is destroyed and flushed first, so two screens never share the scope
        // at once.
        window_.reset();
        settle();
        // The returned reference is only good while window_ holds this screen, up to the next
        // open(), a reset of window_ or TearDown().
        auto* screen = new BulkPricingScreen(*context_);
        window_ = std::make_unique<WorkflowScreen>(texts_.localization(), screen);
        // The height stays at 900; the width alone picks narrow or wide layouts.
        window_->resize(width, 900);
        window_->show();
        settle();
        return *screen;
    }

    void save(const QString& name)
    {
        // Settling first lets pending layouts and repaints finish, so the grab shows the final
        // state.
        settle();
        EXPECT_TRUE(window_->grab().save(test::screenshotDirectory().filePath(name)));
    }

    QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        // Reads the current locale of texts_, so an expected string follows any earlier
        // setLocale().
        return texts_.localization().tr(key, args);
    }

    // Members are destroyed in reverse order, so window_ goes before context_, the services and
    // scope_.
    std::unique_ptr<AppScope> scope_;
    test::ShippedTexts texts_;
    ManualSleeper sleeper_;
    NotificationService notifications_{sleeper_};
    Navigator navigator_;
    std::unique_ptr<ScreenContext> context_;
    test::ScopedTheme theme_;
    std::unique_ptr<QWidget> window_;
};

TEST_F(BulkPricingWorkspace, TableOrCardsByWidthWithPricesWarningsAndThePicker)
{
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            BulkPricingScreen& screen = open(width);
            ASSERT_EQ(screen.view()->phase(), AsyncView::Phase::content);
            BulkPricingScreenController& controller = screen.controller();
            // All accounts are exported, so rows from every seeded account are listed; the counts
            // below expect six in all.
            controller.setExportScope(BulkExportScope::allAccounts);
            // Row 0 gets a price that reads, row 1 one that does not, and row 2 stays empty; only
            // row 0 counts as priced.
            controller.setPriceText(controller.rows()[0].key, "9,99");
            controller.setPriceText(controller.rows()[1].key, "abc");
            // The warnings are set directly rather than produced by an import, so the warning
            // panel shows in the screenshot.
            controller.setWarnings({"Themes: US base price is invalid.", "Notes Plus: US base price is invalid."});
            settle();

            ProductTable* table = screen.pricingPanel()->table();
            // Thresholds by width: the table turns into cards below 720, the header stacks below
            // 700, and the search sits beside the heading from 620; at 500 all three take the
            // narrow form, at 1300 none does.
            EXPECT_EQ(table->isNarrow(), width < 720);
            EXPECT_EQ(table->header()->isVisible(), width >= 720);
            EXPECT_EQ(screen.header()->isStacked(), width < 700);
            EXPECT_EQ(screen.pricingPanel()->isSearchBesideHeading(), width >= 620);
            EXPECT_EQ(table->priceInput(controller.rows()[0].key)->text(), QStringLiteral("9,99"));
            // An empty price shows a price's form, not an invitation to select.
            EXPECT_EQ(table->priceInput(controller.rows()[2].key)->placeholderText(),
                      QString::fromStdString(formatNumber(0.0, 2)));
            // Six products, one priced: "abc" and the empty row do not count.
            EXPECT_EQ(
                screen.pricingPanel()->counts()->text(),
                tr(LocalizationKeys::bulkPricingMessagesProductCounts,
                   {{QStringLiteral("total"), QStringLiteral("6")}, {QStringLiteral("priced"), QStringLiteral("1")}}));
            // The products, cards or table, in view.
            screen.scrollArea()->verticalScrollBar()->setValue(screen.pricingPanel()->y());
            save(QStringLiteral("bulk_pricing_products_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)));

            // The picker is opened through the rules panel, and picker->settle() finishes the
            // sheet's entry before the grab.
            screen.rulesPanel()->openStrategyPicker();
            settle();
            AppDetailSheet* picker = shownStrategyPickerSheet(window_.get());
            ASSERT_NE(picker, nullptr);
            picker->settle();
            save(QStringLiteral("bulk_pricing_picker_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)));
            // The window is reset at the end of each pass, so the next open() builds the screen
            // again under the next theme.
            window_.reset();
            settle();
        }
    }
}

// The workspace in Japanese: the rules, the products table or cards and their prices.
TEST_F(BulkPricingWorkspace, JapaneseScreenshots)
{
    // The locale is set before any screen opens, so every screen below is built in Japanese.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ja-JP")));
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            BulkPricingScreen& screen = open(width);
            ASSERT_EQ(screen.view()->phase(), AsyncView::Phase::content);
            BulkPricingScreenController& controller = screen.controller();
            // A price with a dot is typed so the products screenshot shows a priced row beside
            // empty ones.
            controller.setPriceText(controller.rows()[0].key, "9.99");
            settle();
            const QString suffix = QStringLiteral("%1_%2_ja-JP.png").arg(width).arg(QString::fromLatin1(theme.name));
            save(QStringLiteral("bulk_pricing_rules_") + suffix);
            screen.scrollArea()->verticalScrollBar()->setValue(screen.pricingPanel()->y());
            save(QStringLiteral("bulk_pricing_products_") + suffix);
            window_.reset();
            settle();
        }
    }
    // Puts the texts back to the fallback locale, asserting that it loads.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

// A template of three rows whose second (row 3 of the file) has a price that does not read.
std::string templateWithARefusedRow()
{
    // The header row is kColumns joined by commas: the first column gets no leading comma, each
    // later one gets one.
    std::string csv;
    for (const std::string_view column : BulkPricingTemplateService::kColumns) {
        csv += (csv.empty() ? "" : ",") + std::string(column);
    }
    // enabled, platform, account, connection, app name, app id, product name, product id, type,
    // base plan, option id, option type, option state, current, new price, strategy.
    for (const auto& [connection, app, product, price] : {std::tuple{"c-zeta", "com.habits", "pro.monthly", "12"},
                                                          std::tuple{"c-acme", "com.notes", "notes.plus", "abc"},
                                                          std::tuple{"c-acme", "com.notes", "notes.plus", "3.5"}}) {
        // Each data row begins with a newline, so the text ends without one; the three rows differ
        // only in connection, app, product and price, and every row is enabled with strategy
        // "ppp".
        csv += std::string("\ntrue,apple,,") + connection + ",," + app + ",," + product + ",subscription,,,,,," + price
            + ",ppp,,";
    }
    return csv;
}

// A template with one row that cannot be read prices the others and lists the refused row.
TEST_F(BulkPricingWorkspace, AnImportWithARefusedRowShowsItsWarningScreenshots)
{
    // The same template text is reused for every theme and width.
    const std::string csv = templateWithARefusedRow();
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            BulkPricingScreen& screen = open(width);
            BulkPricingScreenController& controller = screen.controller();
            // All accounts are in scope so the rows of both connections in the template can match.
            controller.setExportScope(BulkExportScope::allAccounts);
            settle();
            // The fake file picker is given the file the next import will read.
            filePicker->queueFile("prices.csv", csv);
            // spawn starts the controller's import task; the test does not await it but polls the
            // controller below.
            spawn(&screen, controller.importTemplate(), "test");
            // The file is read on a worker thread.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isBusy() && controller.preview() != nullptr; },
                                        test::scaledMs(std::chrono::seconds(5))));
            // Waiting for an idle controller with a preview rules out reading warnings mid-import;
            // settle() then lets the screen show the result.
            settle();
            // One warning only: the rows priced "12" and "3.5" read, and the "abc" row is the one
            // refused.
            ASSERT_EQ(controller.warnings().size(), 1U);
            auto* warnings = screen.findChild<WarningPanel*>();
            ASSERT_NE(warnings, nullptr);
            EXPECT_TRUE(warnings->isVisible());
            // Nothing of the page is wider than its view: on a narrow page the preview's rows stack.
            EXPECT_LE(screen.scrollArea()->widget()->width(), screen.scrollArea()->viewport()->width());
            // The preview must hold rows, or the loop below would check nothing.
            ASSERT_FALSE(screen.previewPanel()->rows().empty());
            for (const PreviewRow* row : screen.previewPanel()->rows()) {
                // Preview rows stack below 720 px, the same width at which the product table turns
                // into cards.
                EXPECT_EQ(row->isStacked(), width < 720);
            }
            // The warnings in view (the import scrolled to the preview above them), once the
            // import's toast is gone.
            sleeper_.advance(std::chrono::seconds(10));
            // Advancing the manual sleeper by ten seconds runs out the import's toast without a
            // real wait.
            settle();
            QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
            // If the scroll bar still has an animation running toward the preview, it is jumped to
            // its end so it cannot move the bar after the value set below.
            if (auto* glide = bar->findChild<QPropertyAnimation*>()) {
                glide->setCurrentTime(glide->duration());
            }
            // Scrolls so the warnings sit 200 px below the top of the view.
            bar->setValue(warnings->mapTo(screen.scrollArea()->widget(), QPoint()).y() - 200);
            // One round of events repaints the new scroll position before the grab.
            QApplication::processEvents();
            EXPECT_TRUE(window_->grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("bulk_pricing_import_warnings_%1_%2.png")
                                                         .arg(width)
                                                         .arg(QString::fromLatin1(theme.name)))));
            window_.reset();
            settle();
        }
    }
}

// The refused row is said in the user's language; the column keeps the name the file gives it,
// set apart from a right-to-left sentence.
TEST_F(BulkPricingWorkspace, AnImportWarningIsInTheUsersLanguage)
{
    // Expected texts per locale: the German keeps the column name bare, while the Arabic wraps it
    // in FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE so the Latin name keeps its own
    // direction inside the sentence.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("de-DE"),
         QStringLiteral("Zeile 3 ist aktiviert, aber new_us_base_price ist leer oder kein gültiger Preis.")},
        {QStringLiteral("ar-SA"),
         QStringLiteral("الصف 3 مفعّل، لكن \u2068new_us_base_price\u2069 فارغ أو ليس سعرًا صالحًا.")},
    };
    // One theme only; the test is about the text, and the screenshot is a record.
    test::applyThemeMode(test::kScreenshotThemes[0].mode);
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale.toStdString());
        // The locale is set before open(), so the screen and the controller's messages are built
        // in it.
        ASSERT_TRUE(texts_.setLocale(locale));
        BulkPricingScreen& screen = open(1300);
        BulkPricingScreenController& controller = screen.controller();
        controller.setExportScope(BulkExportScope::allAccounts);
        settle();
        // A fresh template for each locale; the import reads the same file in every case.
        filePicker->queueFile("prices.csv", templateWithARefusedRow());
        spawn(&screen, controller.importTemplate(), "test");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isBusy() && controller.preview() != nullptr; },
                                    test::scaledMs(std::chrono::seconds(5))));
        settle();
        ASSERT_EQ(controller.warnings().size(), 1U);
        // The warning is compared as whole text: row 3 and new_us_base_price exactly as the file
        // has them.
        EXPECT_EQ(QString::fromStdString(controller.warnings()[0]), expected);
        // The toast's time runs out, so it does not cover the warnings in the screenshot.
        sleeper_.advance(std::chrono::seconds(10));
        settle();
        auto* warnings = screen.findChild<WarningPanel*>();
        ASSERT_NE(warnings, nullptr);
        QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
        if (auto* glide = bar->findChild<QPropertyAnimation*>()) {
            glide->setCurrentTime(glide->duration());
        }
        // 200 px above the warnings, as in the screenshot test before.
        bar->setValue(warnings->mapTo(screen.scrollArea()->widget(), QPoint()).y() - 200);
        // Only the wide width here, and the file name carries the theme and the locale.
        save(QStringLiteral("bulk_pricing_import_warnings_1300_%1_%2.png")
                 .arg(QString::fromLatin1(test::kScreenshotThemes[0].name), locale));
    }
}

// A refused file says why and what to do in the user's language: the limit in the locale's
// digits, the missing columns as the template writes them, set apart from a right-to-left
// sentence, and a file whose products are none of the catalogue's with its count in the plural.
TEST_F(BulkPricingWorkspace, ARefusedFileSaysWhyInTheUsersLanguageScreenshots)
{
    // Every template column except current_us_price and strategy, the two the Arabic message
    // names.
    std::string missingColumns;
    for (const std::string_view column : BulkPricingTemplateService::kColumns) {
        if (column != "current_us_price" && column != "strategy") {
            missingColumns += std::string(missingColumns.empty() ? "" : ",") + std::string(column);
        }
    }
    // Three rows of products that no account of the catalogue has.
    std::string unknownProducts = join(std::vector<std::string>(BulkPricingTemplateService::kColumns.begin(),
                                                                BulkPricingTemplateService::kColumns.end()),
                                       ",")
        + "\n";
    // Each row is enabled, App Store, with a price that reads, so the unknown products are what
    // the import refuses.
    for (const char* id : {"gone.one", "gone.two", "gone.three"}) {
        unknownProducts += "true,apple,,,,com.unknown,," + std::string(id) + ",subscription,,,,,,4.99,ppp,,\n";
    }
    // A locale, the file it imports and the toast text expected for it.
    struct Case {
        QString locale;
        std::string file;
        QString expected;
    };
    // German: a header followed by kMaxRows + 2 newlines, more lines than the row limit; Arabic: a
    // header missing two columns; Russian: three rows of unknown products.
    const std::vector<Case> cases{
        {QStringLiteral("de-DE"), "enabled,platform" + std::string(BulkPricingTemplateService::kMaxRows + 2, '\n'),
         QStringLiteral("Die Datei hat mehr als 50.000 Zeilen. Teilen Sie sie in kleinere Dateien auf.")},
        {QStringLiteral("ar-SA"), missingColumns + "\n",
         // Listed as Arabic lists, each Latin name set apart: "A وB".
         QStringLiteral("تنقص الملفَ أعمدةٌ مطلوبة: \u2068current_us_price\u2069 \u0648\u2068strategy\u2069. صدّر "
                        "قالبًا جديدًا وانقل أسعارك إليه.")},
        {QStringLiteral("ru-RU"), unknownProducts,
         QStringLiteral("Ни одного из 3 продуктов файла нет в вашем каталоге. Проверьте идентификаторы приложений и "
                        "продуктов и импортируйте файл снова.")},
    };
    // Locale outermost, so each locale is loaded once for all its themes and widths.
    for (const Case& c : cases) {
        ASSERT_TRUE(texts_.setLocale(c.locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(c.locale.toStdString() + " " + theme.name + " " + std::to_string(width));
                test::applyThemeMode(theme.mode);
                BulkPricingScreen& screen = open(width);
                BulkPricingScreenController& controller = screen.controller();
                controller.setExportScope(BulkExportScope::allAccounts);
                settle();
                filePicker->queueFile("prices.csv", c.file);
                spawn(&screen, controller.importTemplate(), "test");
                // Only idleness is waited for: a refused file never yields a preview.
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return !controller.isBusy(); }, test::scaledMs(std::chrono::seconds(5))));
                settle();
                // The toast is looked up under the window, where the overlay puts it.
                auto* toast = window_->findChild<AppToast*>();
                ASSERT_NE(toast, nullptr);
                EXPECT_EQ(toast->kind(), ToastKind::warning);
                EXPECT_EQ(toast->message(), c.expected);
                // A refused file leaves no preview behind.
                EXPECT_EQ(controller.preview(), nullptr);
                save(QStringLiteral("bulk_pricing_refused_file_%1_%2_%3.png")
                         .arg(width)
                         .arg(QString::fromLatin1(theme.name), c.locale));
                // The toast is expired before the window goes, so no timer of it is left for the
                // next pass.
                sleeper_.advance(std::chrono::seconds(10));
                window_.reset();
                settle();
            }
        }
    }
}

TEST_F(BulkPricingWorkspace, HeadingsSitOverTheirValuesAndAnInvalidPriceIsAnError)
{
    // Both widths are at least 720, so the table keeps its header row.
    for (const int width : {1000, 1300}) {
        SCOPED_TRACE(width);
        BulkPricingScreen& screen = open(width);
        BulkPricingScreenController& controller = screen.controller();
        controller.setExportScope(BulkExportScope::allAccounts);
        controller.setPriceText(controller.rows()[0].key, "9,99");
        controller.setPriceText(controller.rows()[1].key, "abc");
        settle();
        ProductTable& table = *screen.pricingPanel()->table();
        ASSERT_FALSE(table.isNarrow());
        // Direct children only, so labels nested deeper in the header are not counted; the header
        // holds four.
        const QList<QLabel*> headings = table.header()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(headings.size(), 4);
        // The last heading starts where the inputs start, not over their currency prefix.
        QLineEdit* valid = table.priceInput(controller.rows()[0].key);
        const QPoint inputLeft = valid->mapTo(&table, QPoint(0, 0));
        // Compared in table coordinates: the left edge of the fourth heading equals the left edge
        // of row 0's input.
        EXPECT_EQ(headings[3]->mapTo(&table, QPoint(0, 0)).x(), inputLeft.x());
        EXPECT_EQ(headings[3]->text(), tr(LocalizationKeys::bulkPricingHeadersNewUsBase));
        // Every heading lies within the table's width and after the one before it.
        for (int index = 1; index < headings.size(); ++index) {
            // Each heading begins past the right edge of the one before, so they read left to
            // right without overlapping.
            EXPECT_GT(headings[index]->geometry().left(), headings[index - 1]->geometry().right());
        }
        EXPECT_LE(headings.back()->geometry().right(), table.header()->width());

        // The "error" property is off on row 0's "9,99" and on for row 1's "abc".
        EXPECT_FALSE(valid->property("error").toBool());
        QLineEdit* invalid = table.priceInput(controller.rows()[1].key);
        EXPECT_TRUE(invalid->property("error").toBool());
        // Selecting all and typing "3" replaces "abc", and the mark clears; typing "x" makes "3x"
        // and it returns, so the mark follows each keystroke.
        invalid->selectAll();
        QTest::keyClicks(invalid, QStringLiteral("3"));
        EXPECT_FALSE(invalid->property("error").toBool());
        QTest::keyClicks(invalid, QStringLiteral("x"));
        EXPECT_TRUE(invalid->property("error").toBool());
    }
}

// In a right-to-left language the table reads from the right edge: product first there, the
// input of the new price at the left, each heading over its values; a card mirrors the same way.
TEST_F(BulkPricingWorkspace, RightToLeftMirrorsTheColumnsAndTheCardsScreenshots)
{
    struct Case {
        const char* locale;
        int width;
        bool rightToLeft;
    };
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // English wide, Arabic wide and Arabic narrow: the narrow case checks the cards, which
        // have no headings.
        for (const Case& c : {Case{"en-US", 1300, false}, Case{"ar-SA", 1300, true}, Case{"ar-SA", 500, true}}) {
            SCOPED_TRACE(testing::Message() << c.locale << " " << c.width << " " << theme.name);
            ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
            BulkPricingScreen& screen = open(c.width);
            BulkPricingScreenController& controller = screen.controller();
            controller.setExportScope(BulkExportScope::allAccounts);
            controller.setPriceText(controller.rows()[0].key, "9.99");
            settle();
            ProductTable& table = *screen.pricingPanel()->table();
            ASSERT_EQ(table.isRightToLeft(), c.rightToLeft);
            QLineEdit* input = table.priceInput(controller.rows()[0].key);
            // The input's rectangle in table coordinates, used for both its side and its edge.
            const QRect shown(input->mapTo(&table, QPoint(0, 0)), input->size());
            // The input stands at the end of the row: the right in English, the left in Arabic.
            EXPECT_EQ(shown.center().x() < table.width() / 2, c.rightToLeft);
            // Headings exist only in the wide table, not in the cards.
            if (!table.isNarrow()) {
                const QList<QLabel*> headings
                    = table.header()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
                ASSERT_EQ(headings.size(), 4);
                for (int index = 1; index < headings.size(); ++index) {
                    const QRect before = headings[index - 1]->geometry();
                    const QRect after = headings[index]->geometry();
                    // Read from the right, each heading lies wholly left of the one before it;
                    // otherwise wholly right of it.
                    EXPECT_TRUE(c.rightToLeft ? after.right() < before.left() : after.left() > before.right());
                }
                // The new price's heading stands over the input, not over its currency prefix.
                const int inputEdge = c.rightToLeft ? shown.right() : shown.left();
                const QRect last(headings[3]->mapTo(&table, QPoint(0, 0)), headings[3]->size());
                EXPECT_EQ(c.rightToLeft ? last.right() : last.left(), inputEdge);
            }
            // Zero margins bring the table into view with no padding around it.
            screen.scrollArea()->ensureWidgetVisible(&table, 0, 0);
            settle();
            save(QStringLiteral("bulk_pricing_table_direction_%1_%2_%3.png")
                     .arg(c.width)
                     .arg(QString::fromLatin1(theme.name), QString::fromLatin1(c.locale)));
        }
    }
    // Ends in en-US, asserting that it loads.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The rules in Arabic read from the right: the ending ".09" keeps its dot before its digits, and on
// its line, in the select and the summary, and the description wraps inside the panel at every
// width. English reads as it did.
TEST_F(BulkPricingWorkspace, RightToLeftRulesKeepTheEndingAndTheDescriptionWholeScreenshots)
{
    // Unicode isolate marks: LEFT-TO-RIGHT ISOLATE, FIRST STRONG ISOLATE and POP DIRECTIONAL
    // ISOLATE.
    const QString lri = QStringLiteral("\u2066");
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    const test::ScopedTheme restore;
    for (const char* locale : {"en-US", "ar-SA"}) {
        // Only Arabic is right-to-left of the two locales.
        const bool rightToLeft = std::string_view(locale) == "ar-SA";
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {500, 1400}) {
                SCOPED_TRACE(testing::Message() << locale << " " << width << " " << theme.name);
                ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
                BulkPricingScreen& screen = open(width);
                // 0.09 is set through the controller, so the select and the summary both show it.
                screen.controller().setPreferredEnding(0.09);
                settle();
                PricingRulesPanel& rules = *screen.rulesPanel();
                const QString ending = rules.endingDropdown()->select()->currentText();
                // A dot, WORD JOINER and the digits: the joiner keeps the dot on the same line as
                // "09".
                const QString bound = QStringLiteral(".\u206009");
                // In Arabic the select wraps the ending in LRI and PDI, so it reads ".09" left to
                // right; English shows ".09" plain.
                EXPECT_EQ(ending, rightToLeft ? lri + bound + pdi : QStringLiteral(".09"));
                // The summary uses FSI rather than LRI around the same bound text.
                EXPECT_TRUE(rules.summaryText().contains(rightToLeft ? fsi + bound + pdi : QStringLiteral(".09")))
                    << rules.summaryText().toStdString();
                // The summary reads from the right though it opens with a value.
                EXPECT_EQ(rules.summaryText().startsWith(QChar(0x200f)), rightToLeft);
                // Every text of the panel stands inside it, wrapped to its lines.
                for (const QLabel* label : rules.findChildren<QLabel*>()) {
                    // Hidden or empty labels have no place on screen to check.
                    if (!label->isVisibleTo(&rules) || label->text().isEmpty()) {
                        continue;
                    }
                    // The label's rectangle in panel coordinates; it must lie from 0 to the
                    // panel's width minus one.
                    const QRect within(label->mapTo(&rules, QPoint(0, 0)), label->size());
                    EXPECT_GE(within.left(), 0) << label->text().toStdString();
                    EXPECT_LE(within.right(), rules.width() - 1) << label->text().toStdString();
                    // A wrapping label must be at least as tall as its text needs at its width, so
                    // no line is cut off.
                    if (label->wordWrap()) {
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                            << label->text().toStdString();
                    }
                }
                if (rightToLeft) {
                    // The panel from its title, then down to its summary.
                    QScrollArea& scroll = *screen.scrollArea();
                    const QString suffix
                        = QStringLiteral("%1_%2_ar-SA.png").arg(width).arg(QString::fromLatin1(theme.name));
                    // Puts the panel's top 8 px below the top of the view.
                    scroll.verticalScrollBar()->setValue(rules.mapTo(scroll.widget(), QPoint(0, 0)).y() - 8);
                    save(QStringLiteral("bulk_pricing_rules_rtl_top_") + suffix);
                    // Zero margins; this scrolls to the panel itself, so the second screenshot
                    // shows its lower part.
                    scroll.ensureWidgetVisible(&rules, 0, 0);
                    save(QStringLiteral("bulk_pricing_rules_rtl_summary_") + suffix);
                }
            }
        }
    }
    // Ends in en-US, asserting that it loads.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(BulkPricingWorkspace, TypingAPriceAndSearchingReachTheController)
{
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    // Row 2 starts empty, so after typing exactly one row is priced.
    const std::string key = controller.rows()[2].key;
    QLineEdit* input = screen.pricingPanel()->table()->priceInput(key);
    ASSERT_NE(input, nullptr);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("4,99"));
    // The text is stored as typed, not normalized, and "4,99" counts as priced.
    EXPECT_EQ(controller.priceText(key), "4,99");
    EXPECT_EQ(controller.pricedCount(), 1U);

    // "zzz" matches no product: the empty text shows in place of the table, and the typed price
    // stays in the controller.
    QTest::keyClicks(screen.pricingPanel()->search(), QStringLiteral("zzz"));
    settle();
    EXPECT_TRUE(screen.pricingPanel()->emptyText()->isVisible());
    EXPECT_FALSE(screen.pricingPanel()->table()->isVisible());
    EXPECT_EQ(controller.priceText(key), "4,99");
}

TEST_F(BulkPricingWorkspace, ANewUsBaseThatReadsOtherwiseWithTheOtherMarkSaysHowItWasRead)
{
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    const std::string key = controller.rows()[2].key;
    QLineEdit* input = screen.pricingPanel()->table()->priceInput(key);
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // In en-US "," groups: "1,500" is 1500 dollars, and the field says so.
    QTest::keyClicks(input, QStringLiteral("1,500"));
    EXPECT_EQ(controller.priceText(key), "1,500");
    // parseBulkPrice reads the text for the App Store as 1500.
    EXPECT_EQ(parseBulkPrice(controller.priceText(key), StorePlatform::apple), 1500.0);
    // The tooltip gives the reading as currency, and the accessible description says the same.
    EXPECT_EQ(input->toolTip(),
              tr(LocalizationKeys::commonNumberEntryReadAs, {{QStringLiteral("value"), QStringLiteral("$1,500.00")}}));
    EXPECT_EQ(input->accessibleDescription(), input->toolTip());
    // A text that reads two ways is still valid; only the tooltip tells how it was read.
    EXPECT_FALSE(input->property("invalid").toBool());
    // Appending ".00" makes "1,500.00", which reads only one way, and the tooltip clears.
    QTest::keyClicks(input, QStringLiteral(".00"));
    EXPECT_TRUE(input->toolTip().isEmpty()) << "a text with one reading needs no sentence";
}

// A ready App Store subscription whose prices go down in the given territories and up in Japan.
BulkPricingPreviewItem decreasingItem(const std::string& name, const std::vector<std::string>& decreases)
{
    // Row number 2 is the first data row after the header.
    BulkPricingPreviewItem item;
    item.draft = {.rowNumber = 2, .productName = name, .productId = "coach.tokens"};
    item.entity = PricingEntity{.id = "app|subscription|tokens",
                                .name = name,
                                .type = EntityType::subscription,
                                .platform = StorePlatform::apple,
                                .connectionId = "c-zeta"};
    // Each territory given goes from 5.99 to 4.99 EUR, a decrease.
    for (const std::string& iso3 : decreases) {
        TerritoryPricing row{.iso3Code = iso3, .currencyCode = "EUR"};
        row.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 5.99};
        row.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 4.99};
        item.rows.push_back(row);
    }
    // Japan goes from 900 to 1000 JPY, an increase, so every item mixes both directions.
    TerritoryPricing japan{.iso3Code = "JPN", .currencyCode = "JPY"};
    japan.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 900};
    japan.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 1000};
    item.rows.push_back(japan);
    // The US base asked for (9.5) differs from the one used (9.99).
    item.requestedUsBasePrice = 9.5;
    item.usedUsBasePrice = 9.99;
    return item;
}

// The workspace fits a window 500 px wide in Arabic as in English, and a phone-narrow 360 px one:
// what does not fit side by side wraps or stacks, and nothing reaches past either edge of the page
// (read from the right, an overflow is cut off at the left).
TEST_F(BulkPricingWorkspace, AtFiveHundredPixelsThePreviewFitsInEveryDirectionScreenshots)
{
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // English at 500, Arabic at 500 and Arabic at 360.
        for (const auto& [locale, width] :
             {std::pair{"en-US", 500}, std::pair{"ar-SA", 500}, std::pair{"ar-SA", 360}}) {
            SCOPED_TRACE(testing::Message() << locale << " " << width << " " << theme.name);
            ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
            BulkPricingScreen& screen = open(width);
            // An item with an error status, a row number, a product id and a message, and nothing
            // else.
            BulkPricingPreviewItem failed;
            failed.draft = {.rowNumber = 4, .productId = "missing.product"};
            failed.status = BulkPricingPreviewStatus::error;
            failed.message = "Product not found";
            BulkPricingPreviewItem written = decreasingItem("Pro Monthly", {"FRA"});
            // An item that reached the write step and failed on it, with nothing written.
            written.writeFailure = BulkPricingWriteFailure{
                .reason = {.key = "errors.rate_limited", .args = {}}, .partlyWritten = false, .outcome = {}};
            // Three items: one decreasing in eight territories, the one whose write failed, and
            // the one in error.
            screen.controller().setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{
                .items = {decreasingItem("100 Coach Tokens", {"FRA", "DEU", "ITA", "ESP", "NLD", "BEL", "AUT", "PRT"}),
                          written, failed}}));
            settle();
            QScrollArea& scroll = *screen.scrollArea();
            const int viewport = scroll.viewport()->width();
            // The page content is never wider than its viewport, so no horizontal scroll is left.
            EXPECT_LE(scroll.widget()->width(), viewport);
            PreviewPanel& panel = *screen.previewPanel();
            ASSERT_TRUE(panel.isVisible());
            // The decrease banner exists because items go down in price.
            ASSERT_NE(panel.decreaseBanner(), nullptr);
            for (const QWidget* shown : panel.findChildren<QWidget*>()) {
                // Widgets hidden within the panel or of zero width take no place to check.
                if (!shown->isVisibleTo(&panel) || shown->width() == 0) {
                    continue;
                }
                // Each widget's rectangle in viewport coordinates must lie between 0 and the
                // viewport width minus one.
                const QRect within(shown->mapTo(scroll.viewport(), QPoint(0, 0)), shown->size());
                EXPECT_GE(within.left(), 0)
                    << shown->metaObject()->className() << " " << shown->objectName().toStdString();
                EXPECT_LE(within.right(), viewport - 1)
                    << shown->metaObject()->className() << " " << shown->objectName().toStdString();
            }
            // Screenshots are saved at 500 only; 360 is checked for fit alone.
            if (width != 500) {
                continue;
            }
            const QString suffix = QStringLiteral("500_%1_%2.png").arg(QString::fromLatin1(theme.name), locale);
            // First screenshot: the preview from its top.
            scroll.verticalScrollBar()->setValue(screen.previewSlot()->y());
            save(QStringLiteral("bulk_preview_fit_top_") + suffix);
            // Second: 40 px above the decrease banner, showing the rows below it.
            scroll.verticalScrollBar()->setValue(panel.decreaseBanner()->mapTo(scroll.widget(), QPoint(0, 0)).y() - 40);
            save(QStringLiteral("bulk_preview_fit_rows_") + suffix);
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The rules of a run read and change in one card: with a preview shown the page used to show two,
// both editable, one in the form and one in the preview, after any language switch too.
TEST_F(BulkPricingWorkspace, FaultExactlyOneRulesCardShowsWithAPreviewAndAfterLanguageSwitches)
{
    // Counts rules panels visible relative to the window, wherever in it they sit.
    const auto shownCards = [this] {
        int shown = 0;
        for (const PricingRulesPanel* panel : window_->findChildren<PricingRulesPanel*>()) {
            shown += panel->isVisibleTo(window_.get()) ? 1 : 0;
        }
        return shown;
    };
    // A narrow, a wide and a very wide window.
    for (const int width : {500, 1300, 2560}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(texts_.setLocale(QStringLiteral("pt-BR")));
        BulkPricingScreen& screen = open(width);
        // One card before any preview.
        EXPECT_EQ(shownCards(), 1);
        // A preview with two decreasing territories is set, and the card count is checked again.
        screen.controller().setPreview(std::make_shared<BulkPricingPreview>(
            BulkPricingPreview{.items = {decreasingItem("100 Coach Tokens", {"FRA", "DEU"})}}));
        settle();
        EXPECT_EQ(shownCards(), 1);
        // Screenshots at 500 and 2560 only.
        if (width != 1300) {
            const test::ScopedTheme restore;
            for (const test::ThemeCase& theme : test::kScreenshotThemes) {
                test::applyThemeMode(theme.mode);
                save(QStringLiteral("bulk_rules_one_card_%1_%2_pt-BR.png").arg(width).arg(theme.name));
            }
        }
        // pt-BR appears twice, so switching to the locale already in use must also keep a single
        // card.
        for (const char* locale : {"en-US", "ar-SA", "pt-BR", "pt-BR", "ja-JP"}) {
            SCOPED_TRACE(locale);
            ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(locale)));
            settle();
            EXPECT_EQ(shownCards(), 1);
        }
        // Clearing the preview leaves the form's own card shown.
        screen.controller().setPreview(nullptr);
        settle();
        EXPECT_EQ(shownCards(), 1);
        EXPECT_TRUE(screen.rulesPanel()->isVisibleTo(window_.get()));
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// The page brings a new preview into view, but the user's scroll wins: a scroll of the user's
// while the page is on its way stops it where the user put the page, and the page says it is no
// longer on its way. Left alone, the preview's top ends near the top of the view.
TEST_F(BulkPricingWorkspace, BringingThePreviewIntoViewStopsWhereTheUserScrolls)
{
    // The same setup runs twice: once with a user scroll mid-way, once left alone.
    for (const bool userScrolls : {true, false}) {
        SCOPED_TRACE(userScrolls ? "the user scrolls" : "left alone");
        BulkPricingScreen& screen = open(1300);
        screen.controller().setPreview(std::make_shared<BulkPricingPreview>(
            BulkPricingPreview{.items = {decreasingItem("100 Coach Tokens", {"FRA", "DEU", "ITA", "ESP"}),
                                         decreasingItem("Pro Monthly", {"FRA"})}}));
        settle();
        QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
        // Starts from the top, so bringing the preview into view must move the bar.
        bar->setValue(0);
        screen.bringPreviewIntoView();
        // The flag is set at the call itself, before any frame runs.
        EXPECT_TRUE(screen.isBringingPreviewIntoView()) << "asked for, before its first frame";
        // Waits for the first step of the scroll or its end, whichever comes first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0 || !screen.isBringingPreviewIntoView(); },
                                    test::scaledMs(std::chrono::seconds(5))));
        if (userScrolls) {
            // A user scroll is faked as a jump 7 px past where the scroll has got to.
            const int chosen = bar->value() + 7;
            bar->setValue(chosen);
            // The page stops at once, and after settling the bar is still where the user put it.
            EXPECT_FALSE(screen.isBringingPreviewIntoView());
            settle();
            EXPECT_EQ(bar->value(), chosen);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isBringingPreviewIntoView(); },
                                        test::scaledMs(std::chrono::seconds(5))));
            const int top = screen.previewSlot()->mapTo(screen.scrollArea()->widget(), QPoint(0, 0)).y();
            const int viewport = screen.scrollArea()->viewport()->height();
            // Left alone, the bar ends at the preview's top less 4% of the viewport's height,
            // capped at the maximum; for a top of 1200 and a viewport of 800 that is 1200 − 32 =
            // 1168.
            EXPECT_EQ(bar->value(), std::min(top - viewport * 4 / 100, bar->maximum()));
        }
    }
}

// A live language switch writes what was typed in the new language's number format, as the empty
// fields' "0,00" reads: the same value, and the preview on screen stays.
TEST_F(BulkPricingWorkspace, TypedNumbersFollowALanguageSwitchAndKeepTheirValues)
{
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    const std::string key = controller.rows()[2].key;
    QLineEdit* input = screen.pricingPanel()->table()->priceInput(key);
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // In en-US the dot is the decimal mark.
    QTest::keyClicks(input, QStringLiteral("4.99"));
    // The comma groups: 1250.5.
    QTest::keyClicks(screen.rulesPanel()->minimumInput(), QStringLiteral("1,250.5"));
    ASSERT_EQ(controller.minimumText(), "1,250.5");
    // An empty preview; its pointer is kept to check that the switch keeps the same object.
    controller.setPreview(std::make_shared<BulkPricingPreview>());
    const BulkPricingPreview* preview = controller.preview();

    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    settle();
    QLineEdit* shown = screen.pricingPanel()->table()->priceInput(key);
    ASSERT_NE(shown, nullptr);
    // In de-DE the same value is written "4,99"; the empty fields show "0,00".
    EXPECT_EQ(shown->text(), QStringLiteral("4,99"));
    EXPECT_EQ(shown->placeholderText(), QStringLiteral("0,00"));
    EXPECT_FALSE(shown->property("error").toBool());
    // The minimum is rewritten as "1.250,5", its problem label hidden.
    EXPECT_EQ(screen.rulesPanel()->minimumInput()->text(), QStringLiteral("1.250,5"));
    EXPECT_TRUE(screen.rulesPanel()->minimumProblem()->isHidden());
    // The stored texts changed but their values did not.
    EXPECT_EQ(parseBulkPrice(controller.priceText(key), StorePlatform::apple), 4.99);
    EXPECT_EQ(controller.minimumBasePrice(), 1250.5);
    EXPECT_EQ(controller.preview(), preview);

    // And back: the text is the one typed, and still the same value.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
    settle();
    // Back in en-US the texts are the ones first typed.
    EXPECT_EQ(screen.pricingPanel()->table()->priceInput(key)->text(), QStringLiteral("4.99"));
    EXPECT_EQ(controller.minimumText(), "1,250.5");
    EXPECT_EQ(controller.minimumBasePrice(), 1250.5);
}

// The products are rows of a model that stays consistent while the search narrows them, the
// table turns into cards and prices are typed; its one editable cell is the new US base price,
// and typing into it reaches the controller once per change.
TEST_F(BulkPricingWorkspace, TheProductsAreAModelWhoseOneEditableCellIsTheNewPrice)
{
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    ProductTable& table = *screen.pricingPanel()->table();
    ProductTableModel& model = table.model();
    // The tester checks the model's consistency on every change and fails the test at once on a
    // fault.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    // Six rows with all accounts in scope.
    ASSERT_EQ(model.rowCount(), 6);
    const auto cell
        = [&](int row, ProductTableModel::Column column) { return model.index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, ProductTableModel::product), shownName("Themes"));
    // Product id, a bullet, then the translated entity type.
    EXPECT_EQ(cell(0, ProductTableModel::identifiers),
              QString::fromUtf8("themes \u2022 ")
                  + texts_.localization().trKey(QStringLiteral("entity_types.in_app_purchase")));
    EXPECT_EQ(cell(0, ProductTableModel::app), QStringLiteral("Journal"));
    // The App Store's price shows as currency; the new price is empty until typed.
    EXPECT_EQ(cell(0, ProductTableModel::currentUs), QStringLiteral("$1.99"));
    EXPECT_EQ(cell(0, ProductTableModel::newUsBase), QString());
    // Only the new US base column is editable, in every row.
    for (int column = 0; column < ProductTableModel::kColumnCount; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ((model.flags(model.index(0, column)) & Qt::ItemIsEditable) != 0,
                  column == ProductTableModel::newUsBase);
    }

    const std::string key = controller.rows()[1].key;
    QLineEdit* input = table.priceInput(key);
    ASSERT_NE(input, nullptr);
    // The typed text reaches both the controller and the model's cell.
    QTest::keyClicks(input, QStringLiteral("2,5"));
    EXPECT_EQ(controller.priceText(key), "2,5");
    EXPECT_EQ(cell(1, ProductTableModel::newUsBase), QStringLiteral("2,5"));
    // A price set from outside shows in the row's input.
    controller.setPriceText(controller.rows()[0].key, "7");
    settle();
    EXPECT_EQ(table.priceInput(controller.rows()[0].key)->text(), QStringLiteral("7"));
    EXPECT_EQ(cell(0, ProductTableModel::newUsBase), QStringLiteral("7"));

    // Narrowing the same window turns the table into cards without replacing the model.
    window_->resize(500, 900);
    settle();
    EXPECT_TRUE(table.isNarrow());
    // Every row keeps its open input inside its card.
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        QLineEdit* shown = table.priceInput(model.row(row).key);
        ASSERT_NE(shown, nullptr);
        // Each card's new-price cell, as the list view draws it, holds the row's input.
        EXPECT_TRUE(
            table.list()->visualRect(model.index(row, ProductTableModel::newUsBase)).contains(shown->geometry()));
    }

    // "yearly" leaves one row: row 1's input is gone, but its price text stays in the controller.
    QTest::keyClicks(screen.pricingPanel()->search(), QStringLiteral("yearly"));
    settle();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(0, ProductTableModel::product), shownName("Pro Yearly"));
    EXPECT_EQ(table.priceInput(key), nullptr);
    EXPECT_EQ(controller.priceText(key), "2,5");
}

// An App Store product's catalogue holds no prices either: its row shows the US price the store
// has, read once the row is in the scope, over the one stored with it.
TEST_F(BulkPricingWorkspace, AnAppStoreRowShowsTheStoresCurrentUsPrice)
{
    // The fake App Store client has a US and a Japanese price; the rows show the US one.
    apple->currentPrices = {StorePrice{.territoryCode = "USA", .currencyCode = "USD", .amount = 9.99},
                            StorePrice{.territoryCode = "JPN", .currencyCode = "JPY", .amount = 1500}};
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    const ProductTableModel& model = screen.pricingPanel()->table()->model();
    ASSERT_GT(model.rowCount(), 0);
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        // Every row is an App Store one, and each shows the store's $9.99.
        ASSERT_EQ(model.row(row).entity.platform, StorePlatform::apple);
        EXPECT_EQ(model.index(row, ProductTableModel::currentUs).data().toString(), QStringLiteral("$9.99"));
    }
}

TEST_F(BulkPricingWorkspace, TabMovesThroughThePriceInputsAndOutOfTheTable)
{
    BulkPricingScreen& screen = open(1300);
    BulkPricingScreenController& controller = screen.controller();
    ProductTable& table = *screen.pricingPanel()->table();
    controller.setExportScope(BulkExportScope::allAccounts);
    settle();
    const int rows = table.model().rowCount();
    ASSERT_GE(rows, 2);
    // Activating the window lets key focus move between its widgets.
    window_->activateWindow();
    QLineEdit* first = table.priceInput(table.model().row(0).key);
    first->setFocus();
    settle();
    // Tab from row 0's input moves to row 1's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table.priceInput(table.model().row(1).key));

    QLineEdit* last = table.priceInput(table.model().row(rows - 1).key);
    last->setFocus();
    settle();
    // Tab from the last input leaves the table.
    QTest::keyClick(last, Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    EXPECT_NE(after, last);
    EXPECT_FALSE(after != nullptr && table.isAncestorOf(after)) << "Tab stayed in the table";
}

TEST_F(BulkPricingWorkspace, RulesPanelFieldsFollowItsWidth)
{
    PricingRulesPanel panel(texts_.localization(), {});
    panel.show();
    // From 980 px, three fields per line; from 640 to 979, two; below 640, one.
    for (const auto& [width, perLine] : {std::pair{980, 3}, {979, 2}, {640, 2}, {639, 1}}) {
        SCOPED_TRACE(width);
        panel.resize(width, 400);
        // The resize is processed before the count is read.
        QApplication::processEvents();
        EXPECT_EQ(panel.fieldsPerLine(), perLine);
    }
}

TEST_F(BulkPricingWorkspace, PickerSheetSizeOptionsAndChoices)
{
    // The picker is the app's detail sheet: beside the page in a wide window, from the bottom in a
    // compact one.
    for (const auto& [windowWidth, edge] : {std::pair{900, AppSheetEdge::right}, {500, AppSheetEdge::bottom}}) {
        SCOPED_TRACE(windowWidth);
        BulkPricingScreen& screen = open(windowWidth);
        int chosen = 0;
        std::string chosenKey;
        // Records the controller's strategy key on every change until the window goes.
        QObject::connect(&screen.controller(), &Observable::changed,
                         [&] { chosenKey = screen.controller().strategyKey(); });
        screen.rulesPanel()->openStrategyPicker();
        settle();
        AppDetailSheet* sheet = shownStrategyPickerSheet(window_.get());
        ASSERT_NE(sheet, nullptr);
        sheet->settle();
        EXPECT_EQ(sheet->edge(), edge);
        EXPECT_EQ(sheet->accessibleName(), tr(LocalizationKeys::bulkPricingTitlesSelectStrategy));
        // Option tiles are found by the "strategyOption:" prefix of their object names.
        const QList<AppSurface*> tiles = sheet->findChildren<AppSurface*>();
        int optionTiles = 0;
        for (AppSurface* tile : tiles) {
            optionTiles += tile->objectName().startsWith(QStringLiteral("strategyOption:")) ? 1 : 0;
        }
        EXPECT_EQ(optionTiles, 5) << "no custom strategies: the standard section only";

        // Closing changes nothing.
        const QString before = screen.rulesPanel()->summaryText();
        // The close button is found by object name and clicked.
        sheet->findChild<QAbstractButton*>(QStringLiteral("strategyPickerClose"))->click();
        settle();
        EXPECT_EQ(shownStrategyPickerSheet(window_.get()), nullptr);
        EXPECT_EQ(screen.rulesPanel()->summaryText(), before);

        // Re-choosing the selected strategy still reaches the controller.
        screen.controller().setPreview(nullptr);
        // This counter is connected only now, so changes from the first opening are not counted.
        QObject::connect(&screen.controller(), &Observable::changed, [&] { ++chosen; });
        screen.rulesPanel()->openStrategyPicker();
        settle();
        sheet = shownStrategyPickerSheet(window_.get());
        ASSERT_NE(sheet, nullptr);
        // Space on the ppp tile chooses it, though it is the strategy already selected.
        QTest::keyClick(sheet->findChild<QWidget*>(QStringLiteral("strategyOption:ppp")), Qt::Key_Space);
        settle();
        // At least once: the controller may signal more than once for one choice.
        EXPECT_GE(chosen, 1);
        EXPECT_EQ(chosenKey, "ppp");
        window_.reset();
        settle();
    }
}

TEST_F(BulkPricingWorkspace, EndingNotOfferedShowsTheFirstRowButItsLabelInTheSummary)
{
    // A panel on its own, with no controller and an empty second argument.
    PricingRulesPanel panel(texts_.localization(), {});
    // 0.5 is not offered: the select falls to index 0, while the summary still names ".50".
    panel.present({.preferredEnding = 0.5});
    EXPECT_EQ(panel.endingDropdown()->select()->currentIndex(), 0);
    const QString ending
        = tr(LocalizationKeys::featureUxPricingEnding, {{QStringLiteral("value"), QStringLiteral(".50")}});
    EXPECT_TRUE(panel.summaryText().contains(ending)) << panel.summaryText().toStdString();
    // 0.0 is at index 1, and the minimum " 2,5 " shows in the summary as "2,5", without the
    // spaces.
    panel.present({.minimumText = " 2,5 ", .preferredEnding = 0.0});
    EXPECT_EQ(panel.endingDropdown()->select()->currentIndex(), 1);
    EXPECT_TRUE(panel.summaryText().contains(
        tr(LocalizationKeys::featureUxPricingMinimumUsPrice, {{QStringLiteral("price"), QStringLiteral("2,5")}})));
}

// The same workspace over the ladders the application ships, which price the United States alone.
class BulkPricingPricePoints : public BulkPricingWorkspace {
protected:
    void adjust(AppScope::Overrides& given) override
    {
        // The shipped ladders and a temporary folder replace the base assets; adjust() runs from
        // SetUp(), after folder_ exists.
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        given.ladderFolder = folder_.path();
    }

    const test::TemporaryDirectory folder_;
};

TEST_F(BulkPricingPricePoints, TheBannerTopsTheAppStoreWorkspaceOnly)
{
    BulkPricingScreen& screen = open(1300);
    ASSERT_EQ(screen.view()->phase(), AsyncView::Phase::content);
    ASSERT_EQ(screen.controller().platform(), StorePlatform::apple);
    PricePointsBanner* banner = screen.pricePointsBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_NE(banner->readButton(), nullptr) << "the seeded App Store accounts can be read";
    // The banner is the first item of its parent's layout.
    EXPECT_EQ(banner->parentWidget()->layout()->indexOf(banner), 0);

    // Google Play hides the banner; back on the App Store the same widget shows again.
    screen.controller().selectPlatform(StorePlatform::google);
    settle();
    EXPECT_FALSE(banner->isVisible());
    screen.controller().selectPlatform(StorePlatform::apple);
    settle();
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(BulkPricingPricePoints, Screenshots)
{
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            BulkPricingScreen& screen = open(width);
            ASSERT_TRUE(screen.pricePointsBanner()->isVisible());
            // One screenshot per theme at the narrow and wide widths.
            save(QStringLiteral("bulk_pricing_us_only_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)));
        }
    }
}

// Google Play refuses one of three products of an apply: the workspace names it in the toast with
// the store's reason and marks its row, which offers no revert.
class BulkPricingRefusedApply : public BulkPricingWorkspace {
protected:
    void adjust(AppScope::Overrides& given) override
    {
        // The fake client starts with the same prices the preview items carry as store prices.
        play_->currentPrices = test::playPrices(4.49, 4.49);
        given.googleClient = play_;
    }

    static BulkPricingPreviewItem playItem(const PricingEntity& entity)
    {
        BulkPricingPreviewItem item;
        item.entity = entity;
        // storeProductId is dereferenced, so the entity given must carry one.
        item.draft = {.platform = StorePlatform::google, .productId = *entity.storeProductId};
        item.storePrices = test::playPrices(4.49, 4.49);
        // France goes from 4.49 to 4.99 EUR and Germany from 4.49 to 5.49, both increases.
        for (const auto& [iso2, iso3, price] : {std::tuple{"FR", "FRA", 4.99}, std::tuple{"DE", "DEU", 5.49}}) {
            item.rows.push_back(TerritoryPricing{.countryCode = iso2,
                                                 .iso3Code = iso3,
                                                 .currencyCode = "EUR",
                                                 .oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 4.49},
                                                 .newPricePoint = ApplePricePoint{.id = "n", .customerPrice = price}});
        }
        item.requestedUsBasePrice = 4.99;
        item.usedUsBasePrice = 4.99;
        return item;
    }

    std::shared_ptr<test::RefusingGoogleClient> play_ = std::make_shared<test::RefusingGoogleClient>();
};

TEST_F(BulkPricingRefusedApply, TheRefusedProductIsNamedAndMarkedScreenshots)
{
    const PricingEntity refused = test::playProduct("plan.plus", "Plus Plan");
    // The client refuses only the Plus Plan's id; the other two products are written.
    play_->refused = {refused.id};
    struct Case {
        const char* locale;
        int width;
    };
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // English narrow and wide, and Arabic narrow.
        for (const Case& c : {Case{"en-US", 500}, Case{"en-US", 1300}, Case{"ar-SA", 500}}) {
            SCOPED_TRACE(testing::Message() << c.locale << " " << c.width << " " << theme.name);
            ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
            // Current prices are reset each pass, so every apply starts from the same store state.
            play_->currentPrices = test::playPrices(4.49, 4.49);
            BulkPricingScreen& screen = open(c.width);
            BulkPricingScreenController& controller = screen.controller();
            // Switching to Google Play makes the apply go to the fake Play client.
            controller.selectPlatform(StorePlatform::google);
            settle();
            controller.setPreview(std::make_shared<BulkPricingPreview>(
                BulkPricingPreview{.items = {playItem(test::playProduct("plan.basic", "Basic Plan")), playItem(refused),
                                             playItem(test::playProduct("plan.family", "Family Plan"))}}));
            settle();
            // The apply starts and stops at its confirm dialog.
            spawn(&screen, controller.applyPreview(), "test");
            settle();
            auto* dialog = window_->findChild<AppConfirmDialog*>();
            ASSERT_NE(dialog, nullptr);
            // Choosing true in the dialog lets the apply go on.
            emit dialog->chosen(true);
            // Waits until the apply is over and the controller idle.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isBusy(); }, test::scaledMs(std::chrono::seconds(5))));
            settle();

            // The toast names the product and says why.
            auto* toast = window_->findChild<AppToast*>();
            ASSERT_NE(toast, nullptr);
            EXPECT_EQ(toast->kind(), ToastKind::warning);
            EXPECT_TRUE(toast->message().contains(QStringLiteral("Plus Plan"))) << toast->message().toStdString();
            EXPECT_TRUE(toast->message().contains(texts_.localization().trKey(QStringLiteral("errors.store_refused"))));
            // Its row says the same; the others are written and can be reverted.
            const std::vector<PreviewRow*> rows = screen.previewPanel()->rows();
            ASSERT_EQ(rows.size(), 3U);
            ASSERT_NE(rows[1]->writeFailureLabel(), nullptr);
            EXPECT_EQ(rows[1]->writeFailureLabel()->text(),
                      texts_.localization().trKey(QStringLiteral("errors.store_refused")));
            EXPECT_FALSE(rows[1]->revertButton()->isEnabled());
            // The written products, rows 0 and 2, can be reverted.
            EXPECT_EQ(rows[0]->status(), RevertStatus::available);
            EXPECT_EQ(rows[2]->status(), RevertStatus::available);
            QString errors;
            // Metrics are looked up by label key; the error count is the last one found.
            for (const auto& [label, value] : screen.previewPanel()->metrics()) {
                if (label == "bulk_pricing.labels.errors") {
                    errors = value;
                }
            }
            EXPECT_EQ(errors, QStringLiteral("1"));

            QScrollBar* bar = screen.scrollArea()->verticalScrollBar();
            if (auto* glide = bar->findChild<QPropertyAnimation*>()) {
                glide->setCurrentTime(glide->duration());
            }
            // The refused product's row in view, above the toast that names it.
            bar->setValue(rows[1]->mapTo(screen.scrollArea()->widget(), QPoint()).y() - 24);
            // English screenshots carry no locale suffix; others carry "_" and the locale.
            const QString locale = c.locale == std::string("en-US") ? QString() : QStringLiteral("_") + c.locale;
            save(QStringLiteral("bulk_pricing_apply_refused_%1_%2%3.png")
                     .arg(c.width)
                     .arg(QString::fromLatin1(theme.name), locale));
            // The toast's time runs out before the window goes, so no toast is left for the next
            // pass.
            sleeper_.advance(std::chrono::seconds(10));
            window_.reset();
            settle();
        }
    }
    // Puts the texts back to the fallback locale, asserting that it loads.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

}  // namespace
}  // namespace ferrolin
