/*
 * Drives the pricing editor's price history card and its entry details sheet through widget tests
 * on the shared editor fixture. Each test seeds a FlakyLocalDatabase with audit entries built by
 * push and threeChanges, opens the editor for one product, finds the PriceHistorySection child,
 * and often taps a row to open an AuditEntryDetailsSheet over the window. The checks cover which
 * entries are listed, the empty and failure states, which sheets offer checkboxes and rollback,
 * region names and order per locale, right-to-left price text, layout fitting at several widths,
 * and the outcomes of rollback and CSV download. Tests that switch locale put en-US back at the
 * end, and tests that switch theme hold a ScopedTheme. AppOverlayAnswers is reset after a sheet is
 * used, so queued confirm answers and recorded questions do not carry into the next case.
 */
#include "ui/pricing_editor/price_history_section.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor_page_fixture.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"
#include "services/support/safe_error_service.h"
#include "state/pricing_editor/audit_entry_details_model.h"
#include "state/pricing_editor/price_history_fixture.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/async_view.h"
#include "ui/pricing_editor/audit_entry_details_sheet.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// References to the fixture's two products; freshDatabase caches the first under the Apple
// platform and the second under Google, and most tests edit one of them.
const PricingEntity& kApple = test::kEditorApple;
const PricingEntity& kGoogle = test::kEditorGoogle;
using test::historyChange;

// A push of `product` on its connection, `hour` hours into 30 May 2025.
AuditLogEntry push(const PricingEntity& product, const std::string& id, int hour, std::vector<AuditLogChange> changes,
                   bool success = true)
{
    // Every entry shares the app id, the summary pattern and the day, so only the id and the hour
    // set one entry apart from another and decide the order the section lists them in.
    AuditLogEntry entry;
    entry.id = id;
    entry.platform = product.platform;
    entry.appId = "com.acme";
    // The hour is the only part of the time that varies, so a push at hour 8 is newer than one at
    // hour 1; the listing test relies on this to check newest-first order.
    entry.timestamp = DateTime::utc(2025, 5, 30, hour);
    entry.summary = "Prices of " + product.name;
    entry.connectionId = product.connectionId;
    entry.changes = std::move(changes);
    if (!success) {
        // A failed push: the store refused every line.
        for (AuditLogChange& change : entry.changes) {
            // Only a failed push rewrites the outcomes; the lines of a successful push keep
            // whatever outcome historyChange gave them.
            change.outcome = WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "store_refused"};
        }
    }
    entry.success = success;
    entry.preserveCurrentPrices = true;
    return entry;
}

// FRA up, CAN unchanged, USA down: the Google Play product's regions, as the editor writes them.
std::vector<AuditLogChange> threeChanges(const PricingEntity& product)
{
    // USA is built as a fall from 2.49 to 1.99 and given dollars. FRA and CAN keep the currency
    // historyChange gives them, which the sheet checks read as euros.
    AuditLogChange us = historyChange(product, "USA", 2.49, 1.99);
    us.currencyCode = "USD";
    // The lines are stored as FRA, CAN, USA, but in English the sheet re-sorts them by code to
    // CAN, FRA, USA, so row 0 is CAN and row 1 is FRA in the tests below.
    return {historyChange(product, "FRA", 1.99, 2.49), historyChange(product, "CAN", 1.99, 1.99), us};
}

// Adds helpers to EditorPageTest to find the history card, open a row's details, scroll the card
// into view and rebuild the database; database, navigator_, texts_, open, settle and resetScope
// come from the base.
class PriceHistorySectionTest : public test::EditorPageTest {
protected:
    // Looks the section up by type among the page's children. If none is found it throws
    // StateError with the page's shown state cast to an integer, so the failure tells which state
    // the page was in.
    PriceHistorySection& section(PricingEditorScreen& page)
    {
        auto* found = page.findChild<PriceHistorySection*>();
        if (found == nullptr) {
            throw StateError("no price history section on a page showing "
                             + std::to_string(static_cast<int>(page.shown())));
        }
        return *found;
    }

    // Opens the details of the section's row `index` and lays the sheet at rest.
    AuditEntryDetailsSheet& openDetails(PriceHistorySection& history, std::size_t index)
    {
        // The row's surface is focused and then clicked. at() throws std::out_of_range if index is
        // past the listed rows, so asking for a missing row fails loudly instead of clicking
        // nothing.
        history.items().at(index)->surface()->setFocus();
        QTest::mouseClick(history.items().at(index)->surface(), Qt::LeftButton);
        settle();
        // The sheet is searched across the whole window rather than under the section. If none
        // appears, the error gives the row count and every overlay question asked so far, joined
        // by a bar, to show what took the click instead.
        auto* body = navigator_->window()->findChild<AuditEntryDetailsSheet*>();
        if (body == nullptr) {
            throw StateError("no details sheet of " + std::to_string(history.items().size()) + " rows, asked "
                             + AppOverlayAnswers::asked().join(QStringLiteral("|")).toStdString());
        }
        // When the body sits inside an AppDetailSheet, that panel is settled as well, so its
        // geometry is final before the tests measure widgets or save screenshots.
        if (AppDetailSheet* sheet = AppDetailSheet::containing(body)) {
            sheet->settle();
        }
        return *body;
    }

    // The editor scrolled so that the history card shows.
    void reveal(PricingEditorScreen& page)
    {
        // Asks the scroll area to bring the section into view with no horizontal margin and a
        // 600-pixel vertical margin, then settles so the scrolled layout is final before a
        // screenshot.
        page.scrollArea()->ensureWidgetVisible(&section(page), 0, 600);
        settle();
    }

    // A new scope over a database that holds both products and no change history.
    void freshDatabase()
    {
        // A new database replaces the shared one. Both products are cached before resetScope, so
        // the new scope starts from a store that already knows them and holds no audit entries.
        database = std::make_shared<FlakyLocalDatabase>();
        database->cachePricingEntities({kApple}, StorePlatform::apple);
        database->cachePricingEntities({kGoogle}, StorePlatform::google);
        resetScope();
    }

    // The UI locale, read on each call because tests switch it with setLocale partway through.
    [[nodiscard]] std::string locale() const { return texts_.localization().locale().toStdString(); }
};

TEST_F(PriceHistorySectionTest, ListsTheSixNewestPushesOfTheProductOnly)
{
    // other has its own id and nothing else set. The hour-7 push is still filed under kApple's
    // platform and connection, so when push-7 is missing it shows that the section filters on the
    // product the lines name.
    const PricingEntity other{.id = "com.acme|subscription|6450003", .name = "Pro Weekly"};
    // Eight pushes at hours 1 to 8. Hour 7 changes only other, which leaves seven Apple pushes;
    // the six newest of these (8, 6, 5, 4, 3, 2) are expected and push-1 falls past the limit.
    for (int hour = 1; hour <= 8; ++hour) {
        std::vector<AuditLogChange> changes
            = hour == 7 ? std::vector<AuditLogChange>{historyChange(other, "FRA", 1, 2)} : threeChanges(kApple);
        database->saveAuditLog(push(kApple, "push-" + std::to_string(hour), hour, std::move(changes)));
    }

    // open takes the page width; 1300 gives the wide layout used by most tests.
    PriceHistorySection& history = section(open(kApple, 1300));

    EXPECT_EQ(history.view()->phase(), AsyncView::Phase::content);
    std::vector<std::string> shown;
    for (const PriceHistoryItem& item : history.historyItems()) {
        shown.push_back(item.entry.id);
    }
    // Newest first by timestamp, with push-7 absent and push-1 beyond the six-row cap.
    EXPECT_EQ(shown, (std::vector<std::string>{"push-8", "push-6", "push-5", "push-4", "push-3", "push-2"}));
    ASSERT_EQ(history.items().size(), 6U);
    EXPECT_EQ(history.emptyState(), nullptr);
    // The unchanged CAN counts as neither way.
    const QString caption = QString::fromStdString(formatShortDateTime(DateTime::utc(2025, 5, 30, 8), locale()))
        + QStringLiteral(" · ") + tr("feature_ux.review.increases") + QStringLiteral(" 1") + QStringLiteral(" · ")
        + tr("feature_ux.review.decreases") + QStringLiteral(" 1");
    // The caption is the entry's date in the current locale, then the increase count (FRA) and the
    // decrease count (USA), with a middle dot between the parts.
    EXPECT_EQ(history.items()[0]->caption()->text(), caption);
    // A successful push is labelled applied and shown in the success tone.
    EXPECT_EQ(history.items()[0]->badge()->label(), tr("feature_ux.audit.status.applied"));
    EXPECT_EQ(history.items()[0]->badge()->tone(), AppStatusTone::success);
}

TEST_F(PriceHistorySectionTest, ProductWithoutPushesShowsTheEmptyState)
{
    // The only push belongs to the Google Play product, so the Apple page has to show the empty
    // state rather than another product's entry.
    database->saveAuditLog(push(kGoogle, "google-push", 3, threeChanges(kGoogle)));

    PriceHistorySection& history = section(open(kApple, 700));

    EXPECT_TRUE(history.items().empty());
    ASSERT_NE(history.emptyState(), nullptr);
    // The message may sit in any label of the empty state, so the texts of all its labels are
    // gathered and searched.
    const QStringList texts = [&] {
        QStringList found;
        for (const QLabel* label : history.emptyState()->findChildren<QLabel*>()) {
            found.append(label->text());
        }
        return found;
    }();
    EXPECT_TRUE(texts.contains(tr("audit_log_empty")));
}

TEST_F(PriceHistorySectionTest, HistoryThatCannotBeReadShowsTheFailureAndLeavesTheEditor)
{
    // Every read fails: the product's store prices, read as the page opens, read the history too
    // (to settle earlier writes), before or after the section does.
    database->failNextAuditLogReads(1000);

    // The section's failure must not take the page with it: the editor is still shown and review
    // stays enabled.
    PricingEditorScreen& page = open(kApple, 1300);

    EXPECT_EQ(page.shown(), PricingEditorScreen::Shown::editor);
    PriceHistorySection& history = section(page);
    // The failure phase shows neither rows nor the empty state, so a history that cannot be read
    // is never shown as if there were no pushes.
    EXPECT_EQ(history.view()->phase(), AsyncView::Phase::failure);
    EXPECT_TRUE(history.items().empty());
    EXPECT_EQ(history.emptyState(), nullptr);
    EXPECT_TRUE(page.reviewButton()->isEnabled());
}

TEST_F(PriceHistorySectionTest, OnlyASuccessfulGooglePushOffersCheckboxesAndRollback)
{
    struct Case {
        const char* name;
        const PricingEntity* product;
        bool success;
        bool offered;
    };
    // Of the three cases, only a successful Google Play push is expected to offer row checkboxes,
    // rollback and toggle-all.
    for (const Case& given :
         {Case{"App Store push", &kApple, true, false}, Case{"failed Google Play push", &kGoogle, false, false},
          Case{"successful Google Play push", &kGoogle, true, true}}) {
        SCOPED_TRACE(given.name);
        resetScope();
        database->saveAuditLog(push(*given.product, "push", 3, threeChanges(*given.product), given.success));
        // Opens row 0 of the product's history, the entry just saved with the three threeChanges
        // lines.
        AuditEntryDetailsSheet& sheet = openDetails(section(open(*given.product, 1300)), 0);

        ASSERT_EQ(sheet.rows().size(), 3U);
        for (const AuditChangeRow* row : sheet.rows()) {
            // A row has a checkbox exactly when the sheet offers rollback.
            EXPECT_EQ(row->checkBox() != nullptr, given.offered);
        }
        EXPECT_EQ(sheet.rollbackButton() != nullptr, given.offered);
        EXPECT_EQ(sheet.toggleAllButton() != nullptr, given.offered);
        // CSV export stays enabled in all three cases, whether or not rollback is offered.
        EXPECT_TRUE(sheet.csvButton()->isEnabled());
        // Sorted by code; the unchanged CAN reads as an increase of 0.00.
        const AuditLogChange unchanged = historyChange(*given.product, "CAN", 1.99, 1.99);
        // priceChangeMove treats a zero difference as an increase. CAN is row 0 because it sorts
        // first, so its move text must be the increase form for 0.00.
        EXPECT_TRUE(priceChangeMove(unchanged).isIncrease);
        EXPECT_EQ(sheet.rows()[0]->moveLabel()->text(),
                  QString::fromStdString(priceChangeMoveText(unchanged, texts_.localization().messageTranslator())));
        // The rows' amounts are in the rows' currency (euros here), never bare numbers.
        EXPECT_TRUE(sheet.rows()[0]->moveLabel()->text().endsWith(QStringLiteral(": \u20ac0.00")));
        // Row 1 is FRA after the sort by code. Its prices read old to new, each with the euro
        // sign, joined by a right arrow.
        const QLabel* prices = sheet.rows()[1]->findChild<QLabel*>(QStringLiteral("auditChangePrices"));
        ASSERT_NE(prices, nullptr);
        EXPECT_EQ(prices->text(), QStringLiteral("\u20ac1.99 \u2192 \u20ac2.49"));
        // Clears the overlay questions and answers before the next case opens its own sheet.
        AppOverlayAnswers::reset();
    }
}

// The sheet names each region in the user's language with its alpha-2 code beneath, never a
// stored alpha-3 code, and lists them in that language's order: German puts Frankreich before
// Kanada, though CAN is the first code. A row's box still toggles its own region.
TEST_F(PriceHistorySectionTest, DetailsNameTheRegionsInTheUsersLanguageAndOrder)
{
    struct Case {
        const char* locale;
        QStringList names;
        QStringList codes;
    };
    // ar-SA has empty lists, so for Arabic only the collation order and the absence of alpha-3
    // codes are checked; exact names, codes and the tap are asserted for German alone.
    const std::vector<Case> cases{
        {"de-DE",
         {QStringLiteral("Frankreich"), QStringLiteral("Kanada"), QStringLiteral("Vereinigte Staaten")},
         {QStringLiteral("FR"), QStringLiteral("CA"), QStringLiteral("US")}},
        {"ar-SA", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The locale is set before the database and scope are rebuilt, so the page and sheet are
        // built in that language.
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
        freshDatabase();
        database->saveAuditLog(push(kGoogle, "push", 3, threeChanges(kGoogle)));
        AuditEntryDetailsSheet& sheet = openDetails(section(open(kGoogle, 1300)), 0);
        ASSERT_EQ(sheet.rows().size(), 3U);
        QStringList names;
        QStringList codes;
        std::vector<std::string> keys;
        for (const AuditChangeRow* row : sheet.rows()) {
            const auto* name = row->findChild<QLabel*>(QStringLiteral("auditChangeTerritory"));
            const auto* code = row->findChild<QLabel*>(QStringLiteral("auditChangeCode"));
            ASSERT_NE(name, nullptr);
            ASSERT_NE(code, nullptr);
            names << name->text();
            codes << code->text();
            // nameSortKey gives each shown name's sort key for the case's locale, so is_sorted
            // checks the order as that language sorts it rather than by code.
            keys.push_back(nameSortKey(name->text().toStdString(), c.locale));
            // Each row's checkbox is announced by its region's shown name.
            EXPECT_EQ(row->checkBox()->accessibleName(), name->text());
        }
        EXPECT_TRUE(std::ranges::is_sorted(keys)) << names.join(u'|').toStdString();
        // Stored lines carry alpha-3 codes, and none of them may reach the code column.
        EXPECT_FALSE(codes.contains(QStringLiteral("FRA")) || codes.contains(QStringLiteral("USA")));
        if (!c.names.isEmpty()) {
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(codes, c.codes);
            // The first row is France's: its tap unticks France alone.
            QTest::mouseClick(sheet.rows()[0], Qt::LeftButton);
            settle();
            EXPECT_FALSE(sheet.rows()[0]->isSelected());
            EXPECT_TRUE(sheet.rows()[1]->isSelected());
            // The model keeps its selection in stored alpha-3 codes even though rows show alpha-2,
            // so removing France leaves CAN and USA.
            EXPECT_EQ(sheet.model().details().selection(), (std::set<std::string>{"CAN", "USA"}));
        }
        AppOverlayAnswers::reset();
    }
    // Puts the fixture's locale back so later tests start in English.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// A revert of a subscription sold in two plans has a line per plan in one country: each says its
// plan, so the two are told apart; an entry of one plan names none.
TEST_F(PriceHistorySectionTest, LinesOfTwoPlansInOneCountryNameTheirPlan)
{
    // Restores the theme mode when the test ends, since applyThemeMode changes it for each
    // screenshot theme below.
    test::ScopedTheme restore;
    // Two lines for DEU that differ only in planType, both falls: 59.99 to 49.99 and 5.99 to 4.99.
    AuditLogChange upfront = historyChange(kApple, "DEU", 59.99, 49.99);
    upfront.planType = "UPFRONT";
    AuditLogChange monthly = historyChange(kApple, "DEU", 5.99, 4.99);
    monthly.planType = "MONTHLY";
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            freshDatabase();
            // Each width gets a fresh database holding a single two-line entry with the id revert.
            database->saveAuditLog(push(kApple, "revert", 3, {upfront, monthly}));
            PricingEditorScreen& page = open(kApple, width, 900);
            reveal(page);
            AuditEntryDetailsSheet& sheet = openDetails(section(page), 0);
            ASSERT_EQ(sheet.rows().size(), 2U);
            QStringList plans;
            for (const AuditChangeRow* row : sheet.rows()) {
                // Both plan labels must be visible when one territory holds more than one plan.
                EXPECT_TRUE(row->planLabel()->isVisible());
                plans << row->planLabel()->text();
            }
            // Both lists are sorted so the check does not depend on which plan the sheet lists
            // first.
            plans.sort();
            const MessageTranslator translate = texts_.localization().messageTranslator();
            QStringList expected{QString::fromStdString(introTargetPlanLabel("UPFRONT", translate)),
                                 QString::fromStdString(introTargetPlanLabel("MONTHLY", translate))};
            expected.sort();
            EXPECT_EQ(plans, expected);
            // One territory, however many plans it holds.
            EXPECT_TRUE(sheet.model()
                            .details()
                            .subtitle(locale(), texts_.localization().messageTranslator())
                            .ends_with(texts_.localization()
                                           .tr(LocalizationKeys::featureUxPricingTerritoriesCount,
                                               {{QStringLiteral("count"), QStringLiteral("1")}})
                                           .toStdString()));
            // Saves one screenshot for each width and theme under the two_plans name.
            savePage("pricing_history", QStringLiteral("two_plans"), width, theme.name);
            AppOverlayAnswers::reset();
        }
    }

    // A single-plan entry for the same territory must hide the plan label.
    freshDatabase();
    database->saveAuditLog(push(kApple, "upfront", 3, {upfront}));
    AuditEntryDetailsSheet& sheet = openDetails(section(open(kApple, 1300)), 0);
    ASSERT_EQ(sheet.rows().size(), 1U);
    EXPECT_FALSE(sheet.rows()[0]->planLabel()->isVisible());
    AppOverlayAnswers::reset();
}

// The details in German and Arabic, both widths and themes, to look at.
TEST_F(PriceHistorySectionTest, ScreenshotsOfTheDetailsInOtherLanguages)
{
    // Screenshots only; nothing is asserted here except that openDetails finds a sheet in each
    // locale, theme and width.
    test::ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("de-DE"), QStringLiteral("ar-SA")}) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width));
                freshDatabase();
                database->saveAuditLog(push(kGoogle, "push", 3, threeChanges(kGoogle)));
                PricingEditorScreen& page = open(kGoogle, width, 900);
                reveal(page);
                openDetails(section(page), 0);
                savePage("pricing_history", QStringLiteral("google_details-") + locale, width, theme.name);
                AppOverlayAnswers::reset();
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

// In Arabic the sheet reads from the right, a rise and a fall alike: each price keeps its own
// order, the old one stands at the right and the arrow points left to the new one, the difference
// keeps its sign before its amount, and a product named with a number first keeps its name's order
// in the title. English reads as it did, without a mark.
TEST_F(PriceHistorySectionTest, RightToLeftPricesPointFromTheOldPriceToTheNewScreenshots)
{
    // A copy of kGoogle whose name starts with a digit, so the title check can see whether the
    // name is kept apart from the numbers around it.
    PricingEntity coach = kGoogle;
    coach.name = "100 Coach Tokens";
    // The bidirectional control characters, given by their Unicode code points, that the expected
    // strings below are built from.
    const QString lri = QStringLiteral("\u2066");
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    const QString rlm = QStringLiteral("\u200f");
    // Formats an amount with formatMoney in the current locale, which is how the sheet's amounts
    // are expected to read.
    const auto money
        = [](double amount, const char* currency) { return QString::fromStdString(formatMoney(amount, currency)); };
    // The sheet of one push: FRA up from 1.99 to 2.49 euros, USA down from 2.49 to 1.99 dollars.
    const auto openSheet = [&](int width) -> AuditEntryDetailsSheet& {
        // Does what freshDatabase does, except that coach is cached for Google, so the page and
        // the history show the renamed product.
        database = std::make_shared<FlakyLocalDatabase>();
        database->cachePricingEntities({kApple}, StorePlatform::apple);
        database->cachePricingEntities({coach}, StorePlatform::google);
        resetScope();
        database->saveAuditLog(push(coach, "push", 3, threeChanges(coach)));
        PricingEditorScreen& page = open(coach, width, 900);
        reveal(page);
        return openDetails(section(page), 0);
    };
    // Finds a row by its shown alpha-2 code, because row positions change with the locale's sort
    // order.
    const auto rowOf = [](const AuditEntryDetailsSheet& sheet, const QString& code) -> const AuditChangeRow* {
        for (const AuditChangeRow* row : sheet.rows()) {
            if (row->findChild<QLabel*>(QStringLiteral("auditChangeCode"))->text() == code) {
                return row;
            }
        }
        return nullptr;
    };
    const auto pricesOf
        = [](const AuditChangeRow& row) { return row.findChild<QLabel*>(QStringLiteral("auditChangePrices"))->text(); };
    // Searches every label of the containing panel, since the title is not inside the sheet body.
    const auto titled = [](AuditEntryDetailsSheet& sheet, const QString& title) {
        const QList<QLabel*> labels = AppDetailSheet::containing(&sheet)->findChildren<QLabel*>();
        return std::ranges::any_of(labels, [&title](const QLabel* label) { return label->text() == title; });
    };

    // In English at 1400 the prices read old to new with a right arrow and carry no directional
    // marks.
    AuditEntryDetailsSheet& english = openSheet(1400);
    const AuditChangeRow* rise = rowOf(english, QStringLiteral("FR"));
    const AuditChangeRow* fall = rowOf(english, QStringLiteral("US"));
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(pricesOf(*rise), QStringLiteral("\u20ac1.99 \u2192 \u20ac2.49"));
    EXPECT_EQ(pricesOf(*fall), QStringLiteral("$2.49 \u2192 $1.99"));
    // USA fell from 2.49 to 1.99, so its move ends with -$0.50.
    EXPECT_TRUE(fall->moveLabel()->text().endsWith(QStringLiteral(": -$0.50")))
        << fall->moveLabel()->text().toStdString();
    // A name is set apart in either direction, so that a digit of its own never joins a number beside it.
    EXPECT_TRUE(titled(english, fsi + QStringLiteral("100 Coach Tokens") + pdi));
    AppOverlayAnswers::reset();

    // The locale switches before openSheet so the rebuilt scope draws the sheet in Arabic.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("ar-SA")));
    AuditEntryDetailsSheet& arabic = openSheet(1400);
    rise = rowOf(arabic, QStringLiteral("FR"));
    fall = rowOf(arabic, QStringLiteral("US"));
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(fall, nullptr);
    // An amount set apart left to right, without the marks of the Arabic number format.
    const auto amount = [&lri, &pdi](QString text) { return lri + text.remove(QChar(0x200f)) + pdi; };
    // Expected for FRA: one rlm, then 1.99 EUR, a left arrow, then 2.49 EUR. The old price comes
    // first in logical order and therefore shows at the right.
    EXPECT_EQ(pricesOf(*rise),
              rlm + amount(money(1.99, "EUR")) + QStringLiteral(" \u2190 ") + amount(money(2.49, "EUR")));
    EXPECT_EQ(pricesOf(*fall),
              rlm + amount(money(2.49, "USD")) + QStringLiteral(" \u2190 ") + amount(money(1.99, "USD")));
    // The sign is put before the formatted money and the whole amount is then isolated, so -0.50
    // USD for the fall and +0.50 EUR for the rise keep their sign in front.
    EXPECT_TRUE(
        fall->moveLabel()->text().endsWith(QStringLiteral(": ") + amount(QStringLiteral("-") + money(0.5, "USD"))))
        << fall->moveLabel()->text().toStdString();
    EXPECT_TRUE(
        rise->moveLabel()->text().endsWith(QStringLiteral(": ") + amount(QStringLiteral("+") + money(0.5, "EUR"))))
        << rise->moveLabel()->text().toStdString();
    // In Arabic the title wraps the name in fsi and pdi exactly as it does in English.
    EXPECT_TRUE(titled(arabic, fsi + QStringLiteral("100 Coach Tokens") + pdi));
    AppOverlayAnswers::reset();

    // Still in Arabic, each theme and width saves one screenshot of a freshly built sheet.
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(width);
            openSheet(width);
            savePage("pricing_history", QStringLiteral("rtl_prices-ar-SA"), width, theme.name);
            AppOverlayAnswers::reset();
        }
    }
    // Puts the fixture's locale back so later tests start in English.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(PriceHistorySectionTest, RollbackNamesTheSelectedRegionsAndWritesOnlyWhenConfirmed)
{
    // Runs once with the confirm answered yes and once with it answered no.
    for (const bool confirmed : {true, false}) {
        SCOPED_TRACE(confirmed);
        freshDatabase();
        database->saveAuditLog(push(kGoogle, "push", 3, threeChanges(kGoogle)));
        // A new FakeGoogleClient in each pass keeps calls() to that pass's writes. Its current
        // prices sell each region in the currency the push recorded, with CA in euros like CAN's
        // line.
        google = std::make_shared<FakeGoogleClient>();
        google->currentPrices = {test::storePrice("US", "USD", 1.99), test::storePrice("FR", "EUR", 2.49),
                                 test::storePrice("CA", "EUR", 2.29)};
        // resetScope after the client is replaced, so the page opened next is built with the new
        // client.
        resetScope();
        PricingEditorScreen& page = open(kGoogle, 1300);
        AuditEntryDetailsSheet& sheet = openDetails(section(page), 0);
        const QPointer<AuditEntryDetailsSheet> alive(&sheet);
        // CAN, FRA, USA: a tap anywhere on the FRA row unticks it.
        QTest::mouseClick(sheet.rows()[1], Qt::LeftButton);
        settle();
        EXPECT_FALSE(sheet.rows()[1]->isSelected());
        EXPECT_FALSE(sheet.rows()[1]->checkBox()->isChecked());
        // With one row unticked, toggle-all offers select all rather than deselect.
        EXPECT_EQ(sheet.toggleAllButton()->text(), tr("feature_ux.pricing_editor.select_all"));
        ASSERT_TRUE(sheet.rollbackButton()->isEnabled());
        // The confirmation is read from the model before the tap; its regions argument lists the
        // two still-ticked regions' English names in sheet order.
        const std::optional<PriceRollbackConfirmation> question = sheet.model().rollbackConfirmation();
        ASSERT_TRUE(question.has_value());
        EXPECT_EQ(question->message.args.at("regions"), formatList({"Canada", "United States"}));

        AppOverlayAnswers::reset();
        // reset clears the questions asked while the sheet opened, so asked() afterwards holds
        // only the rollback confirm; answerNextConfirm queues the answer for it.
        AppOverlayAnswers::answerNextConfirm(confirmed);
        QTest::mouseClick(sheet.rollbackButton(), Qt::LeftButton);
        settle();

        // The confirm title carries the number of selected regions, 2.
        EXPECT_EQ(AppOverlayAnswers::asked(),
                  QStringList{tr("pricing.rollback_confirm_title", {{QStringLiteral("count"), QStringLiteral("2")}})});
        // Declining sends nothing to the store and leaves the sheet open; the QPointer turns null
        // if the sheet is deleted, so it is checked before use.
        if (!confirmed) {
            EXPECT_TRUE(google->calls().empty());
            ASSERT_TRUE(alive);
            EXPECT_FALSE(alive->model().isClosed());
            continue;
        }
        ASSERT_EQ(google->calls().size(), 1U);
        std::vector<std::string> sent;
        for (const TerritoryPricing& row : google->calls()[0].rows) {
            sent.push_back(row.iso3Code);
        }
        // Only the two ticked regions are written, by alpha-3 code and in sheet order.
        EXPECT_EQ(sent, (std::vector<std::string>{"CAN", "USA"}));
        // After the write the sheet is either closed or already deleted, and in the second case
        // alive is null.
        EXPECT_TRUE(!alive || alive->model().isClosed());
    }
    AppOverlayAnswers::reset();
}

TEST_F(PriceHistorySectionTest, RollbackThatTheStorePartlyRefusesShowsEachRegionsOutcome)
{
    // Each region recorded in the currency it is still sold in: a region sold in another one
    // since is not rolled back.
    std::vector<AuditLogChange> changes = threeChanges(kGoogle);
    // Sets USA's recorded currency to USD, which matches the store's US price in dollars, so the
    // USA line is still sold in the currency it was recorded in.
    changes[2].currencyCode = "USD";
    database->saveAuditLog(push(kGoogle, "push", 3, changes));
    google->currentPrices = {test::storePrice("US", "USD", 1.99), test::storePrice("FR", "EUR", 2.49),
                             test::storePrice("CA", "EUR", 2.29)};
    // The store writes CAN and FRA and refuses USA with a reason, so the rollback is only partly
    // done.
    google->answerWith({TerritoryWriteOutcome{.iso3Code = "CAN", .state = WriteLineState::written},
                        TerritoryWriteOutcome{.iso3Code = "FRA", .state = WriteLineState::written},
                        TerritoryWriteOutcome{
                            .iso3Code = "USA", .state = WriteLineState::refused, .reason = "Price below the minimum"}});
    AuditEntryDetailsSheet& sheet = openDetails(section(open(kGoogle, 1300)), 0);
    AppOverlayAnswers::answerNextConfirm(true);

    QTest::mouseClick(sheet.rollbackButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(google->calls().size(), 1U);
    // A partly refused rollback keeps the sheet open so each row can show its own outcome.
    EXPECT_FALSE(sheet.model().isClosed());
    struct Case {
        std::size_t row;
        const char* code;
        const char* outcome;
    };
    for (const Case& c :
         {Case{0, "CAN", "pricing.rollback_region_done"}, Case{1, "FRA", "pricing.rollback_region_done"},
          Case{2, "USA", "pricing.rollback_region_failed"}}) {
        SCOPED_TRACE(c.code);
        // The rows are CAN, FRA, USA in that order after the sort by code.
        const AuditChangeRow* row = sheet.rows()[c.row];
        EXPECT_TRUE(row->outcomeLabel()->isVisible());
        // The mark, then why where the store said no.
        EXPECT_TRUE(row->outcomeLabel()->text().startsWith(tr(c.outcome))) << row->outcomeLabel()->text().toStdString();
    }
    AppOverlayAnswers::reset();
}

// A long region's name in Hebrew and Arabic wraps beside its prices and its difference: it is
// shown whole, never under the difference's column, and the prices read "old ← new" with each
// currency on the side every other page shows it.
TEST_F(PriceHistorySectionTest, ALongRegionNameWrapsBesideItsPricesInRightToLeftLanguages)
{
    test::ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("he-IL"), QStringLiteral("ar-SA")}) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {400, 500, 1300}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width) + " " + theme.name);
                freshDatabase();
                // Two lines in dollars, both rising from 1.63 to 4.99, whose rows are checked for
                // wrapping at three widths.
                AuditLogChange longName = historyChange(kGoogle, "SGS", 1.63, 4.99);
                longName.currencyCode = "USD";
                AuditLogChange other = historyChange(kGoogle, "VCT", 1.63, 4.99);
                other.currencyCode = "USD";
                database->saveAuditLog(push(kGoogle, "push", 3, {longName, other}));
                PricingEditorScreen& page = open(kGoogle, width, 900);
                reveal(page);
                AuditEntryDetailsSheet& sheet = openDetails(section(page), 0);
                ASSERT_EQ(sheet.rows().size(), 2U);
                for (const AuditChangeRow* row : sheet.rows()) {
                    const auto* name = row->findChild<QLabel*>(QStringLiteral("auditChangeTerritory"));
                    ASSERT_NE(name, nullptr);
                    // Both boxes are mapped into the row's coordinates so their overlap can be
                    // tested.
                    const QRect nameBox(name->mapTo(row, QPoint(0, 0)), name->size());
                    const QRect moveBox(row->moveLabel()->mapTo(row, QPoint(0, 0)), row->moveLabel()->size());
                    EXPECT_FALSE(nameBox.intersects(moveBox)) << name->text().toStdString();
                    // A height of at least heightForWidth means the wrapped name is not clipped at
                    // its foot.
                    EXPECT_GE(name->height(), name->heightForWidth(name->width())) << name->text().toStdString();
                    // The word-wrapped text's width inside the name box must not exceed the label,
                    // so no line runs past its edge.
                    EXPECT_LE(name->fontMetrics().boundingRect(nameBox, Qt::TextWordWrap, name->text()).width(),
                              name->width());
                }
                savePage("pricing_history", QStringLiteral("long_region-") + locale, width, theme.name);
                AppOverlayAnswers::reset();
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(PriceHistorySectionTest, DetailsOfEveryRegionFitTheirPanelAtEveryWidth)
{
    // Every territory of the table, with the long amounts of currencies priced in thousands.
    std::vector<AuditLogChange> changes;
    std::vector<StorePrice> prices;
    // Ten alpha-2 codes, each copied 17 times with a numeric suffix on the alpha-3 code from the
    // second copy on, give 170 lines. A code with no mapping falls back to its alpha-2 form.
    for (const char* iso2 : {"ID", "VN", "CO", "KR", "IR", "UZ", "LA", "MM", "PY", "GN"}) {
        for (int copy = 0; copy < 17; ++copy) {
            const std::string iso3 = iso3ForIso2(iso2).value_or(iso2) + (copy == 0 ? "" : std::to_string(copy));
            // Amounts in the hundred millions with decimals, in VND, give the longest price and
            // difference strings.
            AuditLogChange change = historyChange(kGoogle, iso3, 123456789.5, 98765432.25);
            change.currencyCode = "VND";
            changes.push_back(change);
        }
        // One store price per base code, so only the unsuffixed copies match a current store
        // price.
        prices.push_back(test::storePrice(iso2, "VND", 123456789.5));
    }
    // Trims the 170 lines to 169, which drops the last copy of the last code.
    changes.resize(169);
    database->saveAuditLog(push(kGoogle, "push", 3, changes));
    google->currentPrices = prices;
    // The same database serves every width; each open builds a new page at that width.
    for (const int width : {500, 900, 1380, 1600}) {
        SCOPED_TRACE(width);
        PricingEditorScreen& page = open(kGoogle, width);
        reveal(page);
        AuditEntryDetailsSheet& sheet = openDetails(section(page), 0);
        const AppDetailSheet* panel = AppDetailSheet::containing(&sheet);
        ASSERT_NE(panel, nullptr);
        const QRect inside = panel->rect();
        // The buttons and the first and last rows' labels must each lie within the panel's left
        // and right edges.
        for (const QWidget* widget :
             std::vector<const QWidget*>{sheet.csvButton(), sheet.rollbackButton(), sheet.rows().front()->pricesLabel(),
                                         sheet.rows().front()->moveLabel(), sheet.rows().back()->moveLabel()}) {
            SCOPED_TRACE(widget->objectName().toStdString());
            const QRect shown(widget->mapTo(panel, QPoint(0, 0)), widget->size());
            EXPECT_GE(shown.left(), inside.left());
            EXPECT_LE(shown.right(), inside.right());
            // A label shows its whole text: none is cut at its own edge.
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            }
        }
        // The sheet body itself must be no wider than its panel.
        EXPECT_LE(sheet.width(), panel->width());
    }
}

TEST_F(PriceHistorySectionTest, DownloadFailureShowsOneErrorToastAndKeepsTheSheet)
{
    // The save dialog fails with this message. The toast must show only the code that
    // SafeErrorService::sanitize derives from it, never the raw message with its path.
    const std::string failure = "Permission denied: /Volumes/Locked/prices.csv";
    saveFileDialog->failure = failure;
    database->saveAuditLog(push(kGoogle, "push", 3, threeChanges(kGoogle)));
    AuditEntryDetailsSheet& sheet = openDetails(section(open(kGoogle, 1300)), 0);

    QTest::mouseClick(sheet.csvButton(), Qt::LeftButton);
    settle();

    // A single tap makes exactly one save request.
    ASSERT_EQ(saveFileDialog->requests.size(), 1U);
    EXPECT_EQ(toasts(),
              QStringList{tr("feature_ux.audit.errors.download_failed",
                             {{QStringLiteral("error"),
                               QString::fromStdString(SafeErrorService::sanitize(Exception(failure)).code)}})});
    // After the failure the sheet stays open and every region is still selected.
    EXPECT_FALSE(sheet.model().isClosed());
    EXPECT_TRUE(sheet.model().details().allSelected());
}

TEST_F(PriceHistorySectionTest, NarrowRowsPutTheBadgeAboveTheirWholeCaption)
{
    struct Case {
        int width;
        const char* locale;
        bool stacked;
    };
    for (const Case& c :
         {Case{500, "en-US", true}, Case{500, "de-DE", true}, Case{500, "ja-JP", true}, Case{1300, "de-DE", false}}) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.locale);
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
        freshDatabase();
        // Two Apple entries, one failed at hour 2 and one successful at hour 5, so both badge
        // kinds appear in the list.
        database->saveAuditLog(push(kApple, "apple-1", 2, threeChanges(kApple), false));
        database->saveAuditLog(push(kApple, "apple-2", 5, threeChanges(kApple)));
        PricingEditorScreen& page = open(kApple, c.width, 900);
        reveal(page);
        const PriceHistorySection& history = section(page);
        ASSERT_EQ(history.items().size(), 2U);
        for (const AuditHistoryListItem* item : history.items()) {
            // isStacked reports whether the badge sits above the caption rather than beside it.
            EXPECT_EQ(item->isStacked(), c.stacked);
            // The caption shows all its lines: none is cut at the foot of the row.
            const QLabel* caption = item->caption();
            EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << caption->text().toStdString();
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(PriceHistorySectionTest, ScreenshotsAtTwoWidthsInBothThemes)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            freshDatabase();
            // The empty page is shot first from a database with no history; a fresh database with
            // three entries, two of them Apple's, follows.
            PricingEditorScreen& emptyPage = open(kApple, width, 900);
            reveal(emptyPage);
            savePage("pricing_history", QStringLiteral("empty"), width, theme.name);

            freshDatabase();
            database->saveAuditLog(push(kApple, "apple-1", 2, threeChanges(kApple), false));
            database->saveAuditLog(push(kApple, "apple-2", 5, threeChanges(kApple)));
            database->saveAuditLog(push(kGoogle, "google-1", 6, threeChanges(kGoogle)));
            PricingEditorScreen& applePage = open(kApple, width, 900);
            reveal(applePage);
            savePage("pricing_history", QStringLiteral("full"), width, theme.name);
            // Row 0 of the Apple page is apple-2, the newest Apple entry and a successful push.
            openDetails(section(applePage), 0);
            savePage("pricing_history", QStringLiteral("apple_details"), width, theme.name);

            // The same database opened on the Google product lists only google-1.
            PricingEditorScreen& googlePage = open(kGoogle, width, 900);
            reveal(googlePage);
            openDetails(section(googlePage), 0);
            savePage("pricing_history", QStringLiteral("google_details"), width, theme.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin
