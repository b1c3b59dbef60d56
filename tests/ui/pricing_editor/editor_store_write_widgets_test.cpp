/*
 * Tests for the editor's store-write widgets: the card that counts a product's scheduled price
 * changes and offers to revert them, the dialog that picks the territories to revert, and the
 * overlay that covers the page while a price write runs. Some tests build a dialog or overlay
 * directly from fixed data and the fixture's localization. Others open the editor through the
 * route table and drive it by starting, updating and removing operations on the scope's progress
 * service, then calling settle so the page catches up. Screenshot tests loop over themes, widths
 * and locales, saving each window through savePage, and set the locale back to the fallback at the
 * end.
 */
#include "ui/pricing_editor/editor_store_write_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/manual_sleeper.h"
#include "foundation/errors.h"
#include "services/progress_service.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "utils/currency_format.h"

namespace ferrolin {
namespace {

// The same fields as the fixture's kEditorApple; the progress operation ids below are built from
// this id.
const PricingEntity kProduct{.id = "com.acme|subscription|6450002",
                             .name = "Pro Monthly",
                             .type = EntityType::subscription,
                             .platform = StorePlatform::apple,
                             .storeProductId = "pro.monthly",
                             .storeResourceId = "6450002",
                             .connectionId = "c1",
                             .connectionLabel = "Acme"};

// Three changes in two territories.
std::vector<AppleUpcomingPriceChange> scheduled()
{
    // Positional fields in the order twoPlans names them: territory, currency, current price, new
    // price, effective date. France has two changes, so the card and dialog count two territories,
    // not three. Britain has no current price (nullopt).
    return {{"FRA", "EUR", 2.49, 2.99, DateTime::utc(2026, 5, 1, 7)},
            {"FRA", "EUR", 2.49, 3.49, DateTime::utc(2026, 8, 1, 7)},
            {"GBR", "GBP", std::nullopt, 1.99, DateTime::utc(2026, 6, 1, 7)}};
}

std::vector<TerritoryPricing> writtenRows()
{
    std::vector<TerritoryPricing> rows;
    for (const char* code : {"DEU", "FRA", "GBR", "CHE", "JPN"}) {
        TerritoryPricing row;
        row.iso3Code = code;
        row.currencyCode = "EUR";
        row.oldPricePoint = ApplePricePoint{.id = "o", .customerPrice = 4.99};
        row.newPricePoint = ApplePricePoint{.id = "n", .customerPrice = 5.49};
        rows.push_back(row);
    }
    return rows;
}

// The total is optional. With std::nullopt the overlay drops its bar and its label falls back to
// the description "Pro Monthly", as the end of RowsFollowTheStepAndTheBarNeedsAStepCount checks.
ProgressState stepState(std::optional<int> total, int current, std::optional<std::string> step)
{
    ProgressState state;
    state.id = "price_update_apple_x";
    state.name = "Updating";
    state.description = "Pro Monthly";
    state.totalSteps = total;
    state.currentStep = current;
    state.currentStepDescription = std::move(step);
    return state;
}

// The fixture with one Apple product in place of the two the base page fixture caches.
class StoreWriteWidgetsTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        // This replaces the base SetUp rather than calling it, so the Google product and its
        // prices are never cached here, and no pricing clock is applied to the scope.
        AppTheme::instance().setMode(ThemeMode::light);
        scope_ = std::make_unique<AppScope>(overrides());
        database->cachePricingEntities({kProduct}, StorePlatform::apple);
        // Only three Apple prices: USA, France and Britain.
        apple->currentPrices = {{"USA", "USD", 1.99}, {"FRA", "EUR", 2.49}, {"GBR", "GBP", 1.49}};
    }
    // Opens with the fixture's default height of 900 and waits for the page to settle.
    PricingEditorScreen& open(int width) { return EditorPageTest::open(kProduct, width); }
    // Files come out as, for example, pricing_write_card_1300_light.png.
    void save(const QString& state, int width, const char* theme) { savePage("pricing_write", state, width, theme); }
};

// Empty subclasses that only split the tests into two suites by widget.
class UpcomingChangesCardTest : public StoreWriteWidgetsTest { };
class BlockingUpdatingOverlayTest : public StoreWriteWidgetsTest { };

TEST_F(UpcomingChangesCardTest, CountsScheduledTerritoriesAndHidesWithoutOne)
{
    // With no scheduled changes the card still exists, but it is hidden.
    PricingEditorScreen& none = open(1300);
    ASSERT_NE(none.upcomingChangesCard(), nullptr);
    EXPECT_FALSE(none.upcomingChangesCard()->isVisibleTo(&none));

    // A fresh scope, which reads the product's scheduled changes anew.
    navigator_.reset();
    scope_ = std::make_unique<AppScope>(overrides());
    // The scheduled changes are set before the open, so the new scope's first read of the
    // catalogue sees them.
    apple->upcomingChanges = scheduled();
    PricingEditorScreen& screen = open(1300);
    UpcomingChangesCard* card = screen.upcomingChangesCard();
    ASSERT_TRUE(card->isVisibleTo(&screen));
    // France's two changes and Britain's one are two territories.
    EXPECT_TRUE(card->description()->text().endsWith(
        tr("feature_ux.pricing_editor.territories_count", {{QStringLiteral("count"), QStringLiteral("2")}})))
        << card->description()->text().toStdString();
    // The revert button is enabled while no operation runs for this product.
    EXPECT_TRUE(card->revertButton()->isEnabled());

    // An operation whose id is this product's price-update id disables the revert button once
    // settle lets the card see it.
    scope_->progressServiceProvider().startOperation("price_update_apple_" + kProduct.id, "Reverting");
    settle();
    EXPECT_FALSE(card->revertButton()->isEnabled());
}

// A read that fails is told, with a way to read again; it never reads as "nothing scheduled".
TEST_F(UpcomingChangesCardTest, AReadThatFailsSaysSoAndReadsAgainOnRetry)
{
    // The scheduled-changes read now throws, so the card must show an error instead of hiding as
    // it does for an empty list.
    apple->upcomingChangesFailure = std::make_exception_ptr(Exception("The store could not be reached."));
    PricingEditorScreen& screen = open(1300);
    UpcomingChangesCard* card = screen.upcomingChangesCard();
    ASSERT_TRUE(card->isVisibleTo(&screen));
    // The message rendered with an empty error gives the text that the shown description must
    // begin with, whatever error text follows it.
    EXPECT_TRUE(card->description()->text().startsWith(
        tr("failed_to_load_scheduled_prices", {{QStringLiteral("error"), QString()}})))
        << card->description()->text().toStdString();
    // While the read has failed there is nothing to revert, so only retry is offered.
    EXPECT_FALSE(card->revertButton()->isVisibleTo(&screen));
    ASSERT_TRUE(card->retryButton()->isVisibleTo(&screen));
    save(QStringLiteral("scheduled-read-failed"), 1300, "light");

    // The same scope is kept here; the retry click alone must read the changes again.
    apple->upcomingChangesFailure = nullptr;
    apple->upcomingChanges = scheduled();
    // Retry reads again: France and Britain give two territories, and revert takes retry's place.
    card->retryButton()->click();
    settle();
    EXPECT_FALSE(card->retryButton()->isVisibleTo(&screen));
    EXPECT_TRUE(card->revertButton()->isVisibleTo(&screen));
    EXPECT_TRUE(card->description()->text().endsWith(
        tr("feature_ux.pricing_editor.territories_count", {{QStringLiteral("count"), QStringLiteral("2")}})));
}

TEST_F(UpcomingChangesCardTest, DialogToggleAndRevertFollowTheSelection)
{
    // Only France has a name here, so the dialog is given no name for Britain.
    const std::map<std::string, std::string> names{{"FRA", "France"}};
    RevertTerritoriesDialog dialog(scheduled(), names, texts_.localization());
    const QString clearAll = tr("feature_ux.pricing_editor.clear_all");
    const QString selectAll = tr("feature_ux.pricing_editor.select_all");

    // France holds two scheduled changes and is listed once, with both of them: a revert of
    // France removes them all.
    ASSERT_EQ(dialog.checkBoxes().size(), 2U);
    // One checkbox per territory, each carrying its ISO-3 code as a property, in the order FRA
    // then GBR.
    EXPECT_EQ(dialog.checkBoxes()[0]->property("territory").toString(), QStringLiteral("FRA"));
    EXPECT_EQ(dialog.checkBoxes()[1]->property("territory").toString(), QStringLiteral("GBR"));
    int franceLines = 0;
    int laterChangeLines = 0;
    // Counts labels reading "France" and labels showing the later 3.49 change, to prove France is
    // one row that holds both of its changes.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        franceLines += label->text() == QStringLiteral("France") ? 1 : 0;
        laterChangeLines += label->text().contains(QStringLiteral("3.49")) ? 1 : 0;
    }
    EXPECT_EQ(franceLines, 1);
    EXPECT_EQ(laterChangeLines, 1);
    // Every territory starts checked, so the toggle offers to clear all.
    EXPECT_EQ(dialog.selection(), (std::set<std::string>{"FRA", "GBR"}));
    EXPECT_EQ(dialog.toggleButton()->text(), clearAll);
    // Unchecking one box is enough to flip the toggle to "select all".
    dialog.checkBoxes().back()->setChecked(false);  // GBR
    EXPECT_EQ(dialog.toggleButton()->text(), selectAll);
    // From a partial selection the toggle selects everything again; it does not clear.
    dialog.toggleButton()->click();
    EXPECT_EQ(dialog.selection(), (std::set<std::string>{"FRA", "GBR"}));
    EXPECT_TRUE(dialog.revertButton()->isEnabled());

    // A second click clears all, and an empty selection disables revert.
    dialog.toggleButton()->click();
    EXPECT_TRUE(dialog.selection().empty());
    EXPECT_FALSE(dialog.revertButton()->isEnabled());
}

// The user looks for a territory by the name shown: the dialog lists them in the alphabetical
// order of the language, each name with its alpha-2 code beneath; German puts Österreich after
// Frankreich though AUT is the first code.
TEST_F(UpcomingChangesCardTest, DialogListsTerritoriesByNameInTheUsersLanguage)
{
    // The codes are given out of order, FRA, AUT, DEU, so the expected order can only come from
    // sorting.
    const std::vector<AppleUpcomingPriceChange> changes{{"FRA", "EUR", 2.49, 2.99, DateTime::utc(2026, 5, 1, 7)},
                                                        {"AUT", "EUR", 2.49, 2.99, DateTime::utc(2026, 5, 1, 7)},
                                                        {"DEU", "EUR", 2.49, 2.99, DateTime::utc(2026, 5, 1, 7)}};
    // Only English names are supplied, yet the German case expects German names, so in German the
    // shown names do not come from this map.
    const std::map<std::string, std::string> names{{"AUT", "Austria"}, {"DEU", "Germany"}, {"FRA", "France"}};
    struct Case {
        QString locale;
        QStringList order;
        QStringList names;
    };
    // English sorts Austria, France, Germany, giving AUT FRA DEU. German sorts Deutschland,
    // Frankreich, Österreich, giving DEU FRA AUT.
    const std::vector<Case> cases{
        {QStringLiteral("en-US"),
         {QStringLiteral("AUT"), QStringLiteral("FRA"), QStringLiteral("DEU")},
         {QStringLiteral("Austria"), QStringLiteral("France"), QStringLiteral("Germany")}},
        {QStringLiteral("de-DE"),
         {QStringLiteral("DEU"), QStringLiteral("FRA"), QStringLiteral("AUT")},
         {QStringLiteral("Deutschland"), QStringLiteral("Frankreich"), QStringLiteral("\u00D6sterreich")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        // The test stops if the locale cannot be set, since each later check depends on it.
        ASSERT_TRUE(texts_.setLocale(c.locale));
        RevertTerritoriesDialog dialog(changes, names, texts_.localization());
        QStringList order;
        for (const AppCheckBox* box : dialog.checkBoxes()) {
            order << box->property("territory").toString();
        }
        EXPECT_EQ(order, c.order);
        QStringList shown;
        // Labels are found by object name, so only territory-name labels are read, in layout
        // order.
        for (const QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("revertTerritory"))) {
            shown << label->text();
        }
        EXPECT_EQ(shown, c.names);
        QStringList codes;
        for (const QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("revertCode"))) {
            codes << label->text();
        }
        // One code label per territory, each a two-letter code.
        EXPECT_EQ(codes.size(), 3);
        for (const QString& code : codes) {
            EXPECT_EQ(code.size(), 2) << code.toStdString();
        }
    }
    // The fallback locale is restored so the fixture's texts read as they did before this test.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

TEST_F(UpcomingChangesCardTest, DialogListsATerritoryOnceAndSaysWhatABaseRevertTakesAlong)
{
    std::vector<AppleUpcomingPriceChange> changes = scheduled();
    // Britain, index 2, becomes a base territory whose change three others follow.
    changes[2].coveredTerritories = {"AUT", "BEL", "DEU"};
    RevertTerritoriesDialog dialog(changes, {{"FRA", "France"}, {"GBR", "United Kingdom"}}, texts_.localization());

    // The covered territories add no checkboxes; only France and Britain can be picked.
    EXPECT_EQ(dialog.checkBoxes().size(), 2U);
    const QList<QLabel*> covers = dialog.findChildren<QLabel*>(QStringLiteral("revertCovers"));
    ASSERT_EQ(covers.size(), 1);
    // The single "covers" label is on Britain's row, with the count of covered territories, 3.
    EXPECT_EQ(covers[0]->text(),
              tr("feature_ux.pricing_editor.revert_covers", {{QStringLiteral("count"), QStringLiteral("3")}}));
}

// A subscription sold in two plans: Germany's upfront and monthly prices change on days of their
// own.
std::vector<AppleUpcomingPriceChange> twoPlans()
{
    // The plan types are optional strings; a change without one names no plan.
    const std::optional<std::string> upfront = "UPFRONT";
    const std::optional<std::string> monthly = "MONTHLY";
    // Germany's monthly change (April) falls before its upfront one (May), though it is listed
    // second.
    return {{.territoryCode = "DEU",
             .currencyCode = "EUR",
             .currentPrice = 49.99,
             .newPrice = 59.99,
             .effectiveDate = DateTime::utc(2026, 5, 1, 7),
             .planType = upfront},
            {.territoryCode = "DEU",
             .currencyCode = "EUR",
             .currentPrice = 4.99,
             .newPrice = 5.99,
             .effectiveDate = DateTime::utc(2026, 4, 1, 7),
             .planType = monthly},
            {.territoryCode = "FRA",
             .currencyCode = "EUR",
             .currentPrice = 44.99,
             .newPrice = 54.99,
             .effectiveDate = DateTime::utc(2026, 5, 1, 7),
             .planType = upfront}};
}

// Where two plans are scheduled, each price says which plan it is of, so that a territory's two
// prices never read as one timeline; with one plan none is named.
TEST_F(UpcomingChangesCardTest, DialogNamesThePlanOfEachPriceWhereTwoPlansAreScheduled)
{
    // Both plan names are looked up in the current locale, so the test holds in any language.
    const std::map<std::string, std::string> names{{"DEU", "Germany"}, {"FRA", "France"}};
    const QString upfront = tr("feature_ux.pricing_editor.annual_upfront");
    const QString monthly = tr("feature_ux.pricing_editor.monthly_commitment");
    RevertTerritoriesDialog dialog(twoPlans(), names, texts_.localization());

    EXPECT_EQ(dialog.checkBoxes().size(), 2U);
    QStringList plans;
    for (const QLabel* label : dialog.findChildren<QLabel*>(QStringLiteral("revertPlan"))) {
        plans << label->text();
    }
    // France, then Germany's prices by day: the monthly one comes first.
    EXPECT_EQ(plans, (QStringList{upfront, monthly, upfront}));

    // Removing index 1, Germany's monthly change, leaves only upfront prices, so no plan label is
    // shown.
    std::vector<AppleUpcomingPriceChange> onePlan = twoPlans();
    onePlan.erase(onePlan.begin() + 1);
    RevertTerritoriesDialog single(onePlan, names, texts_.localization());
    EXPECT_TRUE(single.findChildren<QLabel*>(QStringLiteral("revertPlan")).isEmpty());
}

TEST_F(UpcomingChangesCardTest, ScreenshotsOfTheDialogWithTwoPlans)
{
    // The restore object sets the theme back when the test ends, whichever theme the loop left.
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            // The scheduled changes are set again before each open, since each open builds a new
            // window over the same scope.
            apple->upcomingChanges = twoPlans();
            PricingEditorScreen& screen = open(width);
            // The card's revert button opens the dialog inside the window, where findChild finds
            // it.
            screen.upcomingChangesCard()->revertButton()->click();
            settle();
            auto* dialog = navigator_->findChild<RevertTerritoriesDialog*>();
            ASSERT_NE(dialog, nullptr);
            save(QStringLiteral("dialog_plans"), width, theme.name);
            // Keeping closes the dialog, so the next open starts with no dialog in the window.
            dialog->keepButton()->click();
            settle();
        }
    }
    // The plans' names in German, where they run longest.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    test::applyThemeMode(ThemeMode::light);
    apple->upcomingChanges = twoPlans();
    PricingEditorScreen& screen = open(500);
    screen.upcomingChangesCard()->revertButton()->click();
    settle();
    auto* german = navigator_->findChild<RevertTerritoriesDialog*>();
    ASSERT_NE(german, nullptr);
    // The suffix "light_de-DE" keeps this shot apart from the light English shot at the same
    // width.
    save(QStringLiteral("dialog_plans"), 500, "light_de-DE");
    german->keepButton()->click();
    settle();
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

// The toggle's two words read in the language's own order ("Alle abwählen", never "Löschen Alle").
TEST_F(UpcomingChangesCardTest, ScreenshotsOfTheDialogsToggleInEnglishAndGerman)
{
    test::ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("de-DE")}) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            // For example "dark_de-DE", so each language's shots get file names of their own.
            const QByteArray themeAndLocale = QByteArray(theme.name) + '_' + locale.toLatin1();
            for (const int width : {500, 1400}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width));
                apple->upcomingChanges = scheduled();
                PricingEditorScreen& screen = open(width);
                screen.upcomingChangesCard()->revertButton()->click();
                settle();
                auto* dialog = navigator_->findChild<RevertTerritoriesDialog*>();
                ASSERT_NE(dialog, nullptr);
                // Every territory starts checked, so the toggle reads "clear all" in each
                // language.
                EXPECT_EQ(dialog->toggleButton()->text(), tr("feature_ux.pricing_editor.clear_all"));
                save(QStringLiteral("revert_toggle"), width, themeAndLocale.constData());
                dialog->keepButton()->click();
                settle();
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

TEST_F(UpcomingChangesCardTest, RevertFromThePageDeletesTheChosenTerritories)
{
    apple->upcomingChanges = scheduled();
    PricingEditorScreen& screen = open(1300);
    screen.upcomingChangesCard()->revertButton()->click();
    settle();
    auto* dialog = navigator_->findChild<RevertTerritoriesDialog*>();
    ASSERT_NE(dialog, nullptr);
    // The last box is Britain's, so only France is sent to the store.
    dialog->checkBoxes().back()->setChecked(false);  // GBR stays
    dialog->revertButton()->click();
    settle();

    // One revert call, holding France alone.
    ASSERT_EQ(apple->reverts().size(), 1U);
    EXPECT_EQ(apple->reverts()[0].territories, (std::set<std::string>{"FRA"}));
    // France's two scheduled prices are one territory reverted.
    EXPECT_TRUE(toasts().contains(
        tr("feature_ux.pricing_editor.revert_success", {{QStringLiteral("count"), QStringLiteral("1")}})));
}

// A bare host widget stands in for the page, so the overlay can be tested without opening the
// editor.
TEST_F(BlockingUpdatingOverlayTest, RowsFollowTheStepAndTheBarNeedsAStepCount)
{
    QWidget host;
    host.resize(1300, 900);
    // Names are given for four territories; Japan is left out, and its row must still show a name.
    BlockingUpdatingOverlay overlay(
        texts_.localization(),
        {{"DEU", "Germany"}, {"FRA", "France"}, {"GBR", "United Kingdom"}, {"CHE", "Switzerland"}}, [] {}, &host);

    std::vector<TerritoryPricing> rows = writtenRows();
    // A territory the write creates a price in comes from none.
    rows[4].oldPricePoint = std::nullopt;
    // Step 2 of 5. The step text names FRA, but the rows and the label go by the count alone.
    overlay.setState(stepState(5, 2, "Territory FRA"), rows);
    // Each territory by its name alone, in the reader's alphabetical order, not the write's; one
    // the names lack (Japan here) by its name from the locale data.
    QStringList names;
    for (const QLabel* label : overlay.findChildren<QLabel*>(QStringLiteral("updatingRowTerritory"))) {
        names << label->text();
    }
    // The rows are sorted by name (France, Germany, Japan, Switzerland, United Kingdom), not in
    // the write's order DEU, FRA, GBR, CHE, JPN.
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Japan"),
                           QStringLiteral("Switzerland"), QStringLiteral("United Kingdom")}));
    EXPECT_TRUE(overlay.findChildren<QLabel*>(QStringLiteral("updatingRowCode")).isEmpty());
    // Without the store's answers the rows follow the step: Germany and France done, Britain next.
    EXPECT_EQ(overlay.rowPhases(),
              (std::vector<QString>{QStringLiteral("done"), QStringLiteral("done"), QStringLiteral("waiting"),
                                    QStringLiteral("waiting"), QStringLiteral("active")}));
    // From the price the review showed to the new one; Japan's price is new.
    QStringList prices;
    for (const QLabel* label : overlay.findChildren<QLabel*>(QStringLiteral("updatingRowPrices"))) {
        prices << label->text();
    }
    const QString arrow = QStringLiteral(" \u2192 ");
    // The expected text is built with the same currency formatter, so the check holds whatever the
    // locale's number format.
    const QString moved = formatCurrency("EUR", 4.99) + arrow + formatCurrency("EUR", 5.49);
    EXPECT_EQ(
        prices,
        (QStringList{moved, moved, QStringLiteral("\u2014") + arrow + formatCurrency("EUR", 5.49), moved, moved}));
    ASSERT_NE(overlay.progressBar(), nullptr);
    // The bar's fraction is current over total: 2 / 5 = 0.4.
    EXPECT_DOUBLE_EQ(overlay.progressBar()->fraction(), 0.4);
    // The label names the active territory, United Kingdom, as worked out from the count, not FRA
    // from the step text.
    EXPECT_EQ(overlay.progressLabel()->text(),
              QStringLiteral("2 / 5 \u2022 ")
                  + tr("feature_ux.pricing_editor.territory_progress",
                       {{QStringLiteral("territory"), QStringLiteral("United Kingdom")}}));

    // With no step count and no rows, the bar is removed and the label falls back to the state's
    // description.
    overlay.setState(stepState(std::nullopt, 0, std::nullopt), {});
    EXPECT_EQ(overlay.progressBar(), nullptr);
    EXPECT_EQ(overlay.progressLabel()->text(), QStringLiteral("Pro Monthly"));
    EXPECT_TRUE(overlay.rowPhases().empty());
}

// While a write of many territories runs, its list of rows stays where it is: a step text that
// comes and goes, a count that grows or a bar that shows neither moves the card nor scrolls the
// list back to its top. Before the store's first answer the count says what the write does.
TEST_F(BlockingUpdatingOverlayTest, TheRowListStaysWhereItIsAsTheWriteGoesOn)
{
    QWidget host;
    host.resize(1300, 900);
    // With no names given, every row's name must come from elsewhere.
    BlockingUpdatingOverlay overlay(
        texts_.localization(), {}, [] {}, &host);
    std::vector<TerritoryPricing> rows;
    // Twenty-two territories, enough that the list has to scroll.
    for (const char* code : {"AUS", "AUT", "BEL", "BRA", "CAN", "CHE", "CHN", "DEU", "DNK", "ESP", "FIN",
                             "FRA", "GBR", "GRC", "IND", "IRL", "ITA", "JPN", "KOR", "MEX", "NLD", "NOR"}) {
        // Copies of the first written row, each with its own code.
        rows.push_back(writtenRows().front());
        rows.back().iso3Code = code;
    }
    // The preparing text stands for the time before the store's first answer.
    const std::string preparing = tr("preparing_pricing_data").toStdString();
    std::map<std::string, UpdatingRowPhase> answered;
    // The answered map is passed by pointer and filled in as the loop goes, so each later setState
    // sees more rows done.
    overlay.setState(stepState(static_cast<int>(rows.size()), 0, preparing), rows, &answered);
    QApplication::processEvents();
    // Zero of 22 done, with the preparing text after the bullet.
    EXPECT_EQ(overlay.progressLabel()->text(), QStringLiteral("0 / 22 \u2022 ") + QString::fromStdString(preparing));
    // The list's place is measured in overlay coordinates by adding the card's position. A card
    // that moves therefore fails the check as surely as a list that moves within the card.
    const QRect list = overlay.rowList()->geometry().translated(overlay.card()->pos());
    int scrolled = 0;
    for (std::size_t taken = 0; taken < rows.size(); ++taken) {
        SCOPED_TRACE(taken);
        // One more territory is marked done for each step, in write order.
        answered[rows[taken].iso3Code] = UpdatingRowPhase::done;
        // The step text alternates between empty and long, so a label that comes and goes would
        // show any shift in layout.
        const std::string step = taken % 2 == 0 ? std::string() : "Writing a territory with a rather long name";
        overlay.setState(stepState(static_cast<int>(rows.size()), static_cast<int>(taken) + 1, step), rows, &answered);
        QApplication::processEvents();
        EXPECT_EQ(overlay.rowList()->geometry().translated(overlay.card()->pos()), list);
        const int now = overlay.rowList()->verticalScrollBar()->value();
        // The scroll position may only stay or move down as rows are done.
        EXPECT_GE(now, scrolled) << "the list went back towards its top";
        scrolled = now;
    }
}

TEST_F(BlockingUpdatingOverlayTest, ForegroundWriteCoversThePageUntilSentToTheBackground)
{
    PricingEditorScreen& screen = open(1300);
    ProgressService& progress = scope_->progressServiceProvider();
    // An operation id made of this product's price-update id with "::set" after it raises the
    // blocking overlay.
    const std::string id = "price_update_apple_" + kProduct.id + "::set";
    progress.startOperation(id, "Updating", {.description = "Pro Monthly", .totalSteps = 3});
    settle();
    ASSERT_NE(screen.updatingOverlay(), nullptr);
    // The overlay covers the whole page.
    EXPECT_EQ(screen.updatingOverlay()->geometry(), screen.rect());

    // Sending the write to the background removes the overlay and says so in a toast.
    screen.updatingOverlay()->runInBackgroundButton()->click();
    settle();
    EXPECT_EQ(screen.updatingOverlay(), nullptr);
    EXPECT_TRUE(toasts().contains(tr("pricing.price_update_background")));
}

TEST_F(BlockingUpdatingOverlayTest, ScreenshotsOfCardDialogAndOverlay)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        // Three widths, including 700, between the narrow and wide layouts.
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            apple->upcomingChanges = scheduled();
            // The United Kingdom as a base territory whose change others follow.
            apple->upcomingChanges[2].coveredTerritories = {"AUT", "BEL", "DEU"};
            PricingEditorScreen& screen = open(width);
            save(QStringLiteral("card"), width, theme.name);

            screen.upcomingChangesCard()->revertButton()->click();
            settle();
            auto* dialog = navigator_->findChild<RevertTerritoriesDialog*>();
            ASSERT_NE(dialog, nullptr);
            save(QStringLiteral("dialog"), width, theme.name);
            dialog->keepButton()->click();
            settle();

            const std::string id = "price_update_apple_" + kProduct.id + "::set";
            scope_->progressServiceProvider().startOperation(id, "Updating",
                                                             {.description = "Pro Monthly", .totalSteps = 5});
            // The step as the writer words it: the territory in progress by its name.
            const std::string step = tr("feature_ux.pricing_editor.territory_progress",
                                        {{QStringLiteral("territory"), QStringLiteral("United Kingdom")}})
                                         .toStdString();
            // Moves the operation to step 2 with the step text above, as a running write would.
            scope_->progressServiceProvider().updateProgress(id, 2, {.currentStepDescription = step});
            settle();
            ASSERT_NE(screen.updatingOverlay(), nullptr);
            // Rows are handed to the overlay directly so that the shot shows a list of
            // territories.
            screen.updatingOverlay()->setState(stepState(5, 2, step), writtenRows());
            settle();
            save(QStringLiteral("overlay"), width, theme.name);
            // Before the store's first answer: what the write does.
            const std::map<std::string, UpdatingRowPhase> none;
            screen.updatingOverlay()->setState(stepState(5, 0, tr("preparing_pricing_data").toStdString()),
                                               writtenRows(), &none);
            settle();
            save(QStringLiteral("overlay_preparing"), width, theme.name);
            // The operation is removed so that the next width opens with no write running.
            scope_->progressServiceProvider().removeOperation(id);
            settle();
        }
    }
}

// The overlay in each other language the screenshots cover: the territories by their names there.
TEST_F(BlockingUpdatingOverlayTest, OverlayScreenshotsInOtherLanguages)
{
    test::ScopedTheme restore;
    // Each locale in the screenshot set, with every theme and two widths.
    for (const QString& locale : test::kScreenshotLocales) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            const QByteArray themeAndLocale = QByteArray(theme.name) + '_' + locale.toLatin1();
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width));
                PricingEditorScreen& screen = open(width);
                const std::string id = "price_update_apple_" + kProduct.id + "::set";
                scope_->progressServiceProvider().startOperation(id, "Updating",
                                                                 {.description = "Pro Monthly", .totalSteps = 5});
                settle();
                ASSERT_NE(screen.updatingOverlay(), nullptr);
                // A step text that does not name a territory, so the rows and label go by the
                // count alone.
                screen.updatingOverlay()->setState(stepState(5, 2, "Pro Monthly"), writtenRows());
                settle();
                save(QStringLiteral("overlay"), width, themeAndLocale.constData());
                scope_->progressServiceProvider().removeOperation(id);
                settle();
            }
        }
    }
    // The fallback locale is restored for whatever runs next with these texts.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

}  // namespace
}  // namespace ferrolin
