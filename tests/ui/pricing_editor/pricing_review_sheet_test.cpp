/*
 * Tests the pricing review sheet by opening it over a plain window through showPricingReview.
 * Helper functions build change sets (blocked, ready, unpriced, left out, new base) and the
 * contexts that name their territories, scheduled prices and plans. A validation coroutine answers
 * with a fingerprint, and an optional fix action answers with a rebuilt set. Each test drives the
 * sheet through its controller, buttons and filter, runs settle() so events, deferred deletes and
 * coroutines finish, and reads visible labels, badges and the result task. The result task
 * resolves to false when the sheet is dismissed and to true when it is applied. The destructor
 * dismisses any sheet a test leaves open.
 */
#include "ui/pricing_editor/pricing_review_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/state_test_support.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization_keys.h"

namespace ferrolin {
namespace {

// Builds a row whose delta and percentage come from the two prices. For example, JPN 800 → 650
// gives a delta of -150 and -18.75 %, and FRA 4.99 → 5.49 gives 0.50 and about 10.02 %.
PricingChangeRow changeRow(std::string iso3, std::string currency, double oldPrice, double newPrice,
                           PricingChangeRowStatus status = PricingChangeRowStatus::ready, bool manual = false)
{
    // iso3 fills both the alpha-3 and the country code, so it is copied rather than moved.
    return PricingChangeRow{.iso3Code = iso3,
                            .countryCode = iso3,
                            .currencyCode = std::move(currency),
                            .oldPrice = oldPrice,
                            .newPrice = newPrice,
                            .delta = newPrice - oldPrice,
                            .deltaPercent = (newPrice - oldPrice) / oldPrice * 100.0,
                            .isManualOverride = manual,
                            .status = status};
}

// Four territories: two manual choices, a fall, and a row whose currency is missing, which
// blocks the set when `blocking`.
PricingChangeSet reviewedSet(bool blocking)
{
    PricingChangeSet set;
    set.id = "change-set::1";
    set.fingerprint = "reviewed";
    set.entityKey = "apple::c1::subscription::6450002";
    set.strategyKey = "ppp";
    set.createdAt = DateTime::utc(2025, 6, 1, 12);
    set.effectiveAt = DateTime::utc(2025, 6, 2, 0);
    // FRA and GBR are manual rises and JPN is an automatic fall. These give the manual-override
    // filter its 2 rows.
    set.rows
        = {changeRow("FRA", "EUR", 4.99, 5.49, PricingChangeRowStatus::ready, true),
           changeRow("GBR", "GBP", 4.49, 4.99, PricingChangeRowStatus::ready, true), changeRow("JPN", "JPY", 800, 650)};
    if (blocking) {
        // ECU is blocked and also falls (4.99 → 3.99). With JPN, that makes 2 rows under the
        // decreases filter.
        PricingChangeRow missing = changeRow("ECU", "", 4.99, 3.99, PricingChangeRowStatus::blocked);
        missing.currencyCode.clear();
        set.rows.push_back(missing);
        // A single blocking, critical finding for ECU. It produces the "Blocked 1" badge and keeps
        // Apply disabled.
        set.risks = {PricingRiskIssue{.id = "missingCurrency::00000001",
                                      .code = PricingRiskCode::missingCurrency,
                                      .severity = PricingRiskSeverity::critical,
                                      .blocking = true,
                                      .requiresAcknowledgement = false,
                                      .affectedIso3Codes = {"ECU"},
                                      .args = {}}};
    }
    return set;
}

// Ready to apply with two warnings: existing subscribers of seven territories keep their lower
// price (the description names five and counts the rest), and the computation is older than the
// rates.
PricingChangeSet readySet()
{
    // Keeps the three ready rows without ECU and replaces the risks with two warnings that don't
    // block. The subscriber warning also names DEU, ESP, ITA and NLD, which have no rows here.
    PricingChangeSet set = reviewedSet(false);
    set.risks = {PricingRiskIssue{.id = "appleExistingSubscriberPriceDecrease::00000001",
                                  .code = PricingRiskCode::appleExistingSubscriberPriceDecrease,
                                  .severity = PricingRiskSeverity::warning,
                                  .blocking = false,
                                  .requiresAcknowledgement = false,
                                  .affectedIso3Codes = {"DEU", "ESP", "FRA", "GBR", "ITA", "JPN", "NLD"},
                                  .args = {}},
                 PricingRiskIssue{.id = "staleComputation::00000002",
                                  .code = PricingRiskCode::staleComputation,
                                  .severity = PricingRiskSeverity::warning,
                                  .blocking = false,
                                  .requiresAcknowledgement = false,
                                  .affectedIso3Codes = {},
                                  .args = {}}};
    return set;
}

// The names the editor hands the review, and its strategy's label.
PricingReviewContext namedContext()
{
    // keepableTerritories is left empty here. unpricedContext fills it, so only that context
    // offers keeping current prices.
    return PricingReviewContext{.territoryNames = {{"DEU", "Germany"},
                                                   {"ECU", "Ecuador"},
                                                   {"ESP", "Spain"},
                                                   {"FRA", "France"},
                                                   {"GBR", "United Kingdom"},
                                                   {"ITA", "Italy"},
                                                   {"JPN", "Japan"},
                                                   {"NLD", "Netherlands"},
                                                   {"USA", "United States"}},
                                .strategyLabel = "PPP Global",
                                .keepableTerritories = {}};
}

// The validation answer. Tests pass the set's own fingerprint to get a fresh check and any other
// string (such as "changed") to get a stale one.
QCoro::Task<std::string> answer(std::string fingerprint)
{
    co_return fingerprint;
}

class PricingReviewSheetTest : public ::testing::Test {
protected:
    // Dismisses a sheet a test left open and settles, so the sheet's deferred deletion runs while
    // window_ still exists.
    ~PricingReviewSheetTest() override
    {
        if (sheet() != nullptr) {
            sheet()->controller().dismiss();
        }
        settle();
    }

    // Opens the review over a window of that width; the check answers `fresh`.
    void open(int width, bool blocking, std::string fresh = "reviewed")
    {
        open(width, reviewedSet(blocking), std::move(fresh));
    }

    void open(int width, PricingChangeSet set, std::string fresh = "reviewed",
              PricingReviewContext context = namedContext(), ReviewFixAction fix = {})
    {
        // The height stays fixed at 760, so only the width decides between the bottom-sheet and
        // dialog layouts.
        window_.resize(width, 760);
        window_.show();
        // Each open replaces result_. The validation lambda captures fresh by value because the
        // check may run after open returns.
        result_ = showPricingReview(&window_, texts_.localization(),
                                    PricingReviewRequest{.set = std::move(set),
                                                         .context = std::move(context),
                                                         .validation = [fresh] { return answer(fresh); },
                                                         .fix = std::move(fix)},
                                    ReviewSheetLook{});
        // Lets the sheet lay out and run its first coroutine steps before the test inspects it.
        settle();
    }

    // Every text the sheet draws: labels, buttons and badges.
    [[nodiscard]] QStringList drawnTexts() const
    {
        // Only widgets visible relative to the sheet count, so hidden cards and lines never match
        // a test's expected text.
        QStringList texts;
        for (const QLabel* label : sheet()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(sheet())) {
                texts << label->text();
            }
        }
        for (const QPushButton* button : sheet()->findChildren<QPushButton*>()) {
            if (button->isVisibleTo(sheet())) {
                texts << button->text();
            }
        }
        for (const AppStatusBadge* badge : sheet()->findChildren<AppStatusBadge*>()) {
            if (badge->isVisibleTo(sheet())) {
                texts << badge->label();
            }
        }
        return texts;
    }

    [[nodiscard]] QPushButton* fixButton() const
    {
        // Returns the first visible fix button, or nullptr when none is shown; the tests use
        // nullptr to check that a fix has gone.
        for (QPushButton* button : sheet()->findChildren<QPushButton*>(QStringLiteral("reviewFix"))) {
            if (button->isVisibleTo(sheet())) {
                return button;
            }
        }
        return nullptr;
    }

    static void settle()
    {
        // processEvents alone leaves deleteLater requests pending, so each turn also delivers
        // DeferredDelete events and advances pending coroutines.
        for (int turn = 0; turn < 4; ++turn) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            test::runOneTurn();
        }
    }

    // Searches the window's children recursively, so the result becomes nullptr once a closed
    // sheet has been deleted.
    [[nodiscard]] PricingReviewSheet* sheet() const { return window_.findChild<PricingReviewSheet*>(); }
    [[nodiscard]] AppModalBarrier* barrier() const { return window_.findChild<AppModalBarrier*>(); }
    [[nodiscard]] QString tr(LocalizationKeys key, const QString& suffix = {}) const
    {
        // Appends a count to a localized label, matching badges such as "Blocked" + " 1".
        return texts_.localization().tr(key) + suffix;
    }

    void save(const QString& state, int width, const char* theme)
    {
        // For example, state "stale" at width 700 gives pricing_review_stale_700_ followed by the
        // theme's name.
        const QString file = QStringLiteral("pricing_review_%1_%2_%3.png").arg(state).arg(width).arg(theme);
        // grab() renders the whole window, including the barrier and the sheet over it.
        EXPECT_TRUE(window_.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
    }

    test::ShippedTexts texts_;
    QWidget window_;
    // Empty until the first open. waitFor moves the task out, so each result is awaited at most
    // once per open.
    std::optional<QCoro::Task<bool>> result_;
};

TEST_F(PricingReviewSheetTest, BelowNineHundredPixelsItIsABottomSheetAndFromThereACentredDialog)
{
    struct Case {
        int width;
        bool dialog;
    };
    // These two widths sit on either side of the switch to the centred dialog.
    for (const Case c : {Case{899, false}, Case{900, true}}) {
        SCOPED_TRACE(c.width);
        open(c.width, false);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_NE(barrier(), nullptr);
        const QRect panel = sheet()->geometry();
        if (c.dialog) {
            // As a dialog, the panel is inset from the left edge and ends above the barrier's last
            // row.
            EXPECT_GT(panel.left(), 0);
            EXPECT_LT(panel.bottom(), barrier()->height() - 1);
        } else {
            // As a bottom sheet, the panel spans the barrier's full width, and its bottom() equals
            // height - 1, the barrier's last pixel row.
            EXPECT_EQ(panel.left(), 0);
            EXPECT_EQ(panel.width(), barrier()->width());
            EXPECT_EQ(panel.bottom(), barrier()->height() - 1);
        }
        sheet()->controller().dismiss();
        settle();
        // Dismissing resolves the result to false, and the sheet is deleted by the time settle
        // returns.
        EXPECT_FALSE(waitFor(std::move(*result_)));
        EXPECT_EQ(sheet(), nullptr);
    }
}

// The review takes the keyboard from the page's button that opened it, and Esc closes it as its
// back button does, as a sheet and as a dialog; a click beside the dialog leaves it open.
TEST_F(PricingReviewSheetTest, EscapeClosesTheReviewAsItsBackButtonDoes)
{
    // The opener is parented to window_ and reused for both widths. The test expects focus to come
    // back to it after each close.
    auto* opener = new QPushButton(QStringLiteral("Review"), &window_);
    for (const int width : {899, 1300}) {
        SCOPED_TRACE(width);
        window_.resize(width, 760);
        window_.show();
        QApplication::setActiveWindow(&window_);
        opener->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), opener);
        open(width, false);
        ASSERT_NE(sheet(), nullptr);
        QWidget* focus = QApplication::focusWidget();
        // The review takes keyboard focus into its modal barrier, either the barrier itself or a
        // child of it.
        EXPECT_TRUE(focus == barrier() || barrier()->isAncestorOf(focus));
        if (width >= PricingReviewSheet::kDialogFromWidth) {
            // Clicks at (4, 4), a point on the barrier beside the dialog. This is done only in the
            // dialog layout, and the sheet must stay open.
            QTest::mouseClick(barrier(), Qt::LeftButton, {}, QPoint(4, 4));
            settle();
            ASSERT_NE(sheet(), nullptr);
        }
        // Sends Escape to whatever now has focus, the same way a user's key press would arrive.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(waitFor(std::move(*result_)));
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), opener);
    }
}

TEST_F(PricingReviewSheetTest, ABlockingFindingShowsBlockedWithItsCountDisablesApplyAndHasItsOwnFilter)
{
    open(1300, true);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(sheet()->applyButton()->isEnabled());
    QStringList badges;
    for (const AppStatusBadge* badge : sheet()->findChildren<AppStatusBadge*>()) {
        badges << badge->label();
    }
    // The ECU finding gives the badge text "Blocked" + " 1".
    EXPECT_TRUE(badges.contains(tr(LocalizationKeys::featureUxReviewBlocked, QStringLiteral(" 1"))))
        << badges.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(sheet()->shownRowCount(), 4);

    struct Case {
        PricingReviewFilter filter;
        int rows;
    };
    // The expected counts follow reviewedSet(true): blocked has ECU only, manual has FRA and GBR,
    // decreases has JPN and ECU, and all shows the four rows.
    for (const Case c : {Case{PricingReviewFilter::blocked, 1}, Case{PricingReviewFilter::manualOverrides, 2},
                         Case{PricingReviewFilter::decreases, 2}, Case{PricingReviewFilter::all, 4}}) {
        QComboBox* select = sheet()->filterSelect();
        // The combo box stores each filter's int value as its item data, so findData locates the
        // entry to select.
        select->setCurrentIndex(select->findData(static_cast<int>(c.filter)));
        settle();
        EXPECT_EQ(sheet()->controller().filter(), c.filter);
        EXPECT_EQ(sheet()->shownRowCount(), c.rows) << static_cast<int>(c.filter);
    }
}

TEST_F(PricingReviewSheetTest, AStaleSetShowsWhyAndKeepsTheSheetOpenUntilApplied)
{
    // "changed" differs from the set's fingerprint "reviewed". Apply then shows the stale message
    // and leaves the sheet open, with Apply enabled for another try.
    open(1300, false, "changed");
    ASSERT_TRUE(sheet()->applyButton()->isEnabled());
    sheet()->applyButton()->click();
    settle();
    ASSERT_NE(sheet(), nullptr);
    const auto* error = sheet()->findChild<QLabel*>(QStringLiteral("reviewError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), tr(LocalizationKeys::featureUxReviewStale));
    EXPECT_TRUE(sheet()->applyButton()->isEnabled());
}

TEST_F(PricingReviewSheetTest, ApplyingAMatchingSetClosesTheSheetWithTrue)
{
    // At 700 the review is a bottom sheet. With a matching answer, Apply closes it and resolves
    // the result to true.
    open(700, false);
    sheet()->applyButton()->click();
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(waitFor(std::move(*result_)));
}

// Four App Store territories without a purchasing-power value beside a priced one: blocked until
// their current prices are kept.
PricingChangeSet unpricedSet(bool kept)
{
    // Adds four blocked USD rows at 4.99, each with a source message instead of a new price. Each
    // row's country code is the first two letters of its alpha-3 code (AIA → AI).
    PricingChangeSet set = reviewedSet(false);
    set.fingerprint = kept ? "kept" : "unpriced";
    for (const char* iso3 : {"AIA", "MSR", "TWN", "VGB"}) {
        PricingChangeRow row{.iso3Code = iso3,
                             .countryCode = std::string(iso3).substr(0, 2),
                             .currencyCode = "USD",
                             .oldPrice = 4.99,
                             .status = PricingChangeRowStatus::blocked,
                             .sourceMessageCode = "ppp_index_missing"};
        // Once the prices are kept, each row is an unchanged manual choice at its old price, with
        // a price point id such as "AIA-4_99", and no risk remains to block the set.
        if (kept) {
            row.newPrice = 4.99;
            row.newPricePointId = std::string(iso3) + "-4_99";
            row.delta = 0.0;
            row.deltaPercent = 0.0;
            row.isManualOverride = true;
            row.status = PricingChangeRowStatus::unchanged;
        }
        set.rows.push_back(row);
    }
    if (!kept) {
        set.risks = {PricingRiskIssue{.id = "missingTerritoryMapping::00000001",
                                      .code = PricingRiskCode::missingTerritoryMapping,
                                      .severity = PricingRiskSeverity::critical,
                                      .blocking = true,
                                      .requiresAcknowledgement = false,
                                      .affectedIso3Codes = {"AIA", "MSR", "TWN", "VGB"},
                                      .args = {}}};
    }
    return set;
}

PricingReviewContext unpricedContext()
{
    PricingReviewContext context = namedContext();
    // Names the four new territories and marks all of them keepable, which is what makes the sheet
    // offer keeping their current prices.
    context.territoryNames.insert(
        {{"AIA", "Anguilla"}, {"MSR", "Montserrat"}, {"TWN", "Taiwan"}, {"VGB", "British Virgin Islands"}});
    context.keepableTerritories = {"AIA", "MSR", "TWN", "VGB"};
    return context;
}

// The fix action's answer: the set rebuilt with the four prices kept, fingerprint "kept".
QCoro::Task<std::optional<PricingChangeSet>> keptSet()
{
    co_return unpricedSet(true);
}

TEST_F(PricingReviewSheetTest, KeepCurrentPricesShowsTheRebuiltSetAndEnablesApply)
{
    std::vector<ReviewFix> fixes;
    // Records each fix the sheet requests. The validation answer "kept" matches the rebuilt set,
    // so Apply succeeds after the fix.
    open(1300, unpricedSet(false), "kept", unpricedContext(), [&fixes](ReviewFix fix) {
        fixes.push_back(std::move(fix));
        return keptSet();
    });
    ASSERT_NE(sheet(), nullptr);
    EXPECT_FALSE(sheet()->applyButton()->isEnabled());
    QStringList texts = drawnTexts();
    EXPECT_TRUE(texts.contains(tr(LocalizationKeys::featureUxReviewBlocked, QStringLiteral(" 4"))))
        << texts.join(QStringLiteral(" | ")).toStdString();
    const QString title = tr(LocalizationKeys::featureUxReviewRisksMissingTerritoryMappingTitle);
    EXPECT_TRUE(texts.contains(title));
    // The description names three territories in name order and counts the rest; here Taiwan is
    // the remaining one.
    const QString names = texts_.localization().trText(
        UserText{"feature_ux.review.territories_and_more",
                 {{"names", "Anguilla, British Virgin Islands, Montserrat"}, {"count", "1"}}});
    EXPECT_TRUE(texts.contains(texts_.localization().trText(UserText{
        "feature_ux.review.risks.missing_territory_mapping.description", {{"territories", names.toStdString()}}})))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("PPP Global")));
    ASSERT_NE(fixButton(), nullptr);
    EXPECT_EQ(fixButton()->text(), tr(LocalizationKeys::featureUxReviewKeepCurrentPrices));

    fixButton()->click();
    settle();

    ASSERT_EQ(fixes.size(), 1u);
    // The fix carries its kind and the four keepable territories, in alpha-3 order.
    EXPECT_EQ(fixes[0], (ReviewFix{ReviewFixKind::keepCurrentPrices, {"AIA", "MSR", "TWN", "VGB"}}));
    EXPECT_TRUE(sheet()->applyButton()->isEnabled());
    EXPECT_EQ(fixButton(), nullptr);
    texts = drawnTexts();
    EXPECT_FALSE(texts.contains(title));
    // The kept rows are unchanged rather than ready, so the ready count stays at 3.
    EXPECT_TRUE(texts.contains(tr(LocalizationKeys::featureUxReviewReady, QStringLiteral(" 3"))))
        << texts.join(QStringLiteral(" | ")).toStdString();
    sheet()->applyButton()->click();
    settle();
    EXPECT_TRUE(waitFor(std::move(*result_)));
}

// Nothing on screen is a finding's code, a row status's name or a strategy's key.
TEST_F(PricingReviewSheetTest, NoCodeIsDrawn)
{
    for (const bool kept : {false, true}) {
        // Covers both the blocked set and the kept set. Each pass dismisses its sheet before the
        // next open.
        open(1300, unpricedSet(kept), "kept", unpricedContext(), [](ReviewFix) { return keptSet(); });
        for (const QString& text : drawnTexts()) {
            for (const QString& code :
                 {QStringLiteral("missingTerritoryMapping"), QStringLiteral("noEffectiveChange"),
                  QStringLiteral("staleComputation"), QStringLiteral("needsMapping"), QStringLiteral("unchanged"),
                  QStringLiteral("ppp_index_missing"), QStringLiteral("Risk:")}) {
                EXPECT_FALSE(text.contains(code)) << text.toStdString();
            }
            // The strategy key and the status name are compared whole, so a longer sentence that
            // merely contains these words still passes.
            EXPECT_NE(text, QStringLiteral("ppp"));
            EXPECT_NE(text, QStringLiteral("blocked"));
        }
        sheet()->controller().dismiss();
        settle();
    }
}

// A row reads its territory's name in the user's language and no code beside it (the set's rows
// carry alpha-3 codes), as a dialog and as a stacked bottom sheet, in the language's alphabetical
// order; its accessible name says the name too.
TEST_F(PricingReviewSheetTest, EachRowNamesItsTerritoryWithoutItsCode)
{
    struct Case {
        QString locale;
        int width;
        QStringList names;
    };
    // Each case expects the names in that locale's alphabetical order, so the order changes with
    // the language, not with the set's row order.
    const std::vector<Case> cases{
        // In the order of the names shown, in the language's alphabetical order.
        {QStringLiteral("en-US"),
         1300,
         {QStringLiteral("France"), QStringLiteral("Japan"), QStringLiteral("United Kingdom")}},
        {QStringLiteral("en-US"),
         500,
         {QStringLiteral("France"), QStringLiteral("Japan"), QStringLiteral("United Kingdom")}},
        {QStringLiteral("de-DE"),
         1300,
         {QStringLiteral("Frankreich"), QStringLiteral("Japan"), QStringLiteral("Vereinigtes K\u00F6nigreich")}},
        {QStringLiteral("ja-JP"),
         1300,
         {QStringLiteral("\u30A4\u30AE\u30EA\u30B9"), QStringLiteral("\u30D5\u30E9\u30F3\u30B9"),
          QStringLiteral("\u65E5\u672C")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.toStdString() + " " + std::to_string(c.width));
        ASSERT_TRUE(texts_.setLocale(c.locale));
        open(c.width, false);
        QStringList names;
        // Collects the territory labels in the order findChildren returns them and checks that
        // each has been laid out with a height.
        for (const QLabel* label : sheet()->findChildren<QLabel*>(QStringLiteral("reviewRowTerritory"))) {
            names << label->text();
            EXPECT_GT(label->height(), 0);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(sheet()->findChildren<QLabel*>(QStringLiteral("reviewRowCode")).isEmpty());
        // The row widget is the territory label's grandparent, and its accessible name must begin
        // with the first territory's name.
        const QWidget* firstRow
            = sheet()->findChild<QLabel*>(QStringLiteral("reviewRowTerritory"))->parentWidget()->parentWidget();
        EXPECT_TRUE(firstRow->accessibleName().startsWith(c.names.front())) << firstRow->accessibleName().toStdString();
        sheet()->controller().dismiss();
        settle();
    }
    // Restores the fallback locale so later tests read the default texts.
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

// Scheduled prices of the written territories from the write's start day on, and one before it.
PricingReviewContext scheduledContext()
{
    PricingReviewContext context = namedContext();
    // readySet takes effect on 2 June 2025, so the FRA price from 20 May lies before the write's
    // start day, while the others fall on or after it.
    context.scheduledPrices = {{.iso3 = "FRA", .from = DateTime::utc(2025, 7, 1, 7)},
                               {.iso3 = "GBR", .from = DateTime::utc(2025, 6, 2, 7)},
                               {.iso3 = "JPN", .from = DateTime::utc(2025, 8, 1, 7)},
                               {.iso3 = "GBR", .from = DateTime::utc(2025, 9, 1, 7)},
                               {.iso3 = "FRA", .from = DateTime::utc(2025, 5, 20, 7)}};
    return context;
}

TEST_F(PricingReviewSheetTest, TheScheduledPricesTheWriteReplacesAreNamed)
{
    open(1300, readySet(), "reviewed", scheduledContext());
    const QString title = tr(LocalizationKeys::featureUxReviewScheduledPricesReplacedTitle);
    EXPECT_TRUE(drawnTexts().contains(title)) << drawnTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(std::ranges::any_of(drawnTexts(), [](const QString& text) {
        // Some drawn line names Japan together with a year, meaning the replaced JPN price is
        // listed with its date.
        return text.contains(QStringLiteral("Japan")) && text.contains(QStringLiteral("2025"));
    }));
}

// An App Store subscription's write that keeps existing subscribers on their price and takes the
// place of prices of both plans.
PricingReviewContext subscriptionContext(bool preserve)
{
    PricingReviewContext context = namedContext();
    // Both FRA entries share a date but differ in plan type, so the review has a price of each
    // plan to name.
    context.replacesEveryScheduledPrice = true;
    context.preserveCurrentPrices = preserve;
    context.scheduledPrices = {{.iso3 = "FRA", .from = DateTime::utc(2025, 7, 1, 7), .planType = "UPFRONT"},
                               {.iso3 = "FRA", .from = DateTime::utc(2025, 7, 1, 7), .planType = "MONTHLY"},
                               {.iso3 = "JPN", .from = DateTime::utc(2025, 8, 1, 7), .planType = "MONTHLY"}};
    return context;
}

[[nodiscard]] QString subscriberLine(const PricingReviewSheet& sheet)
{
    const auto* line = sheet.findChild<QLabel*>(QStringLiteral("reviewSubscribers"));
    // Returns an empty string when the line is missing or hidden, so both cases read the same as
    // "no line".
    return line != nullptr && line->isVisibleTo(&sheet) ? line->text() : QString();
}

TEST_F(PricingReviewSheetTest, ASubscriptionsReviewSaysWhatExistingSubscribersPayAndNamesEachPlansPrices)
{
    struct Case {
        std::optional<bool> preserve;
        std::optional<LocalizationKeys> line;
    };
    for (const Case& c :
         {Case{true, LocalizationKeys::featureUxReviewSubscribersKeepPrice},
          Case{false, LocalizationKeys::featureUxReviewSubscribersGetNewPrice}, Case{std::nullopt, std::nullopt}}) {
        PricingReviewContext context = subscriptionContext(c.preserve.value_or(true));
        // value_or only builds the context; this line then sets the case's own value, so the
        // nullopt case carries no preserve flag.
        context.preserveCurrentPrices = c.preserve;
        open(1300, readySet(), "reviewed", context);
        EXPECT_EQ(subscriberLine(*sheet()), c.line ? tr(*c.line) : QString());
        sheet()->controller().dismiss();
        settle();
    }

    // In the narrow layout, a single line must name both plans' labels and Japan.
    open(500, readySet(), "reviewed", subscriptionContext(true));
    const QString upfront = texts_.localization().trKey(QStringLiteral("feature_ux.pricing_editor.annual_upfront"));
    const QString monthly = texts_.localization().trKey(QStringLiteral("feature_ux.pricing_editor.monthly_commitment"));
    const QStringList texts = drawnTexts();
    const auto replaced = std::ranges::find_if(texts, [&](const QString& text) {
        return text.contains(upfront) && text.contains(monthly) && text.contains(QStringLiteral("Japan"));
    });
    EXPECT_NE(replaced, texts.end()) << texts.join(QStringLiteral(" | ")).toStdString();
}

// An in-app purchase whose new US base price would move the territories that follow it: the
// review says how many it keeps at their prices as fixed prices.
PricingChangeSet newBaseSet()
{
    // Adds a US base rise (0.99 → 1.49) and two unchanged rows, ITA and AUS.
    PricingChangeSet set = reviewedSet(false);
    set.fingerprint = "new base";
    set.rows.push_back(changeRow("USA", "USD", 0.99, 1.49));
    set.rows.push_back(changeRow("ITA", "EUR", 0.89, 0.89, PricingChangeRowStatus::unchanged));
    set.rows.push_back(changeRow("AUS", "AUD", 1.99, 1.99, PricingChangeRowStatus::unchanged));
    return set;
}

PricingReviewContext newBaseContext()
{
    PricingReviewContext context = namedContext();
    // Every price is 1.00 EUR; only its origin varies between entries.
    const auto price = [](std::string code, SchedulePriceOrigin origin) {
        return StorePrice{.territoryCode = std::move(code), .currencyCode = "EUR", .amount = 1.0, .origin = origin};
    };
    // FRA, ITA and AUS follow the base automatically and GBR is manual. The expected count of 2
    // matches ITA and AUS, whose rows are unchanged, while FRA has a ready row with its own new
    // price.
    context.baseSchedulePrices
        = {price("USA", SchedulePriceOrigin::base), price("FRA", SchedulePriceOrigin::automatic),
           price("ITA", SchedulePriceOrigin::automatic), price("AUS", SchedulePriceOrigin::automatic),
           price("GBR", SchedulePriceOrigin::manual)};
    return context;
}

TEST_F(PricingReviewSheetTest, ANewBasePriceSaysHowManyTerritoriesKeepTheirPricesAsFixedPrices)
{
    open(1300, newBaseSet(), "new base", newBaseContext());
    const auto* line = sheet()->findChild<QLabel*>(QStringLiteral("reviewFixedPrices"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisibleTo(sheet()));
    EXPECT_EQ(line->text(),
              texts_.localization().tr(LocalizationKeys::featureUxReviewBaseFollowersFixed,
                                       {{"count", QStringLiteral("2")}}));
    // Also pins the English wording the count fills in.
    EXPECT_EQ(line->text(),
              QStringLiteral("2 territories that follow the base price today keep their prices as "
                             "fixed prices."));
    sheet()->controller().dismiss();
    settle();

    // Without a schedule's prices (any other product) there is no such line.
    open(1300, newBaseSet(), "new base");
    EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("reviewFixedPrices")), nullptr);
}

[[nodiscard]] QString listCaption(const PricingReviewSheet& sheet)
{
    const auto* caption = sheet.findChild<QLabel*>(QStringLiteral("reviewListCounts"));
    return caption != nullptr ? caption->text() : QString();
}

// Four Google Play regions without a computed price beside three priced ones; left out, they are
// gone from the rows and counted apart.
PricingChangeSet leftOutSet(bool leftOut)
{
    // The same four unpriced territories, but on Google Play. Their left-out form drops the
    // blocked rows and the risk.
    PricingChangeSet set = unpricedSet(false);
    set.platform = StorePlatform::google;
    set.fingerprint = leftOut ? "left out" : "unpriced";
    if (leftOut) {
        std::erase_if(set.rows,
                      [](const PricingChangeRow& row) { return row.status == PricingChangeRowStatus::blocked; });
        set.risks.clear();
    }
    return set;
}

QCoro::Task<std::optional<PricingChangeSet>> leftOutAnswer()
{
    co_return leftOutSet(true);
}

// Every count of the set is the one its caption explains: the warnings card adds up its caption,
// and the list's caption counts every row once and the regions left out apart.
TEST_F(PricingReviewSheetTest, EveryCountAgreesWithItsCaptionAndRegionsLeftOutAreCounted)
{
    // Here the sheet's fix answers with the left-out set, and the fresh fingerprint "left out"
    // matches it.
    open(1300, leftOutSet(false), "left out", unpricedContext(), [](ReviewFix) { return leftOutAnswer(); });
    const auto counted = [this](LocalizationKeys label, int value) {
        return tr(label) + QStringLiteral(" ") + QString::number(value);
    };
    const QString dot = QStringLiteral(" · ");
    QStringList texts = drawnTexts();
    EXPECT_TRUE(texts.contains(counted(LocalizationKeys::featureUxReviewBlocked, 4) + dot
                               + counted(LocalizationKeys::featureUxReviewWithWarnings, 0)))
        << texts.join(QStringLiteral(" | ")).toStdString();
    // The list's caption counts each of the seven rows once: 3 ready, 4 blocked, 0 skipped.
    EXPECT_EQ(listCaption(*sheet()),
              counted(LocalizationKeys::featureUxReviewReady, 3) + dot
                  + counted(LocalizationKeys::featureUxReviewBlocked, 4) + dot
                  + counted(LocalizationKeys::featureUxReviewSkipped, 0));
    ASSERT_NE(fixButton(), nullptr);
    // Even with keepable territories in the context, this Google Play set offers leaving the
    // regions out.
    EXPECT_EQ(fixButton()->text(), tr(LocalizationKeys::featureUxReviewLeaveOutRegions));

    fixButton()->click();
    settle();

    EXPECT_EQ(sheet()->shownRowCount(), 3);
    // After the fix, a "Left out 4" part joins the caption, which had no such part before.
    EXPECT_EQ(listCaption(*sheet()),
              counted(LocalizationKeys::featureUxReviewReady, 3) + dot
                  + counted(LocalizationKeys::featureUxReviewBlocked, 0) + dot
                  + counted(LocalizationKeys::featureUxReviewSkipped, 0) + dot
                  + counted(LocalizationKeys::featureUxReviewLeftOut, 4));
    texts = drawnTexts();
    EXPECT_TRUE(texts.contains(counted(LocalizationKeys::featureUxReviewBlocked, 0) + dot
                               + counted(LocalizationKeys::featureUxReviewWithWarnings, 0)))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(sheet()->applyButton()->isEnabled());
}

// The review in each other language the screenshots cover, as a bottom sheet and as a dialog.
TEST_F(PricingReviewSheetTest, ScreenshotsInOtherLanguages)
{
    const test::ScopedTheme restore;
    for (const QString& locale : test::kScreenshotLocales) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            // Joins theme and locale into the name part of each screenshot's file name.
            const QByteArray themeAndLocale = QByteArray(theme.name) + '_' + locale.toLatin1();
            for (const int width : {500, 1300}) {
                open(width, true);
                save(QStringLiteral("blocked"), width, themeAndLocale.constData());
                // The rows at the foot, named in the language.
                QScrollBar* scroll = sheet()->findChild<QScrollArea*>()->verticalScrollBar();
                scroll->setValue(scroll->maximum());
                settle();
                save(QStringLiteral("rows"), width, themeAndLocale.constData());
                sheet()->controller().dismiss();
                settle();
                open(width, readySet(), "reviewed", subscriptionContext(true));
                save(QStringLiteral("subscription"), width, themeAndLocale.constData());
                sheet()->controller().dismiss();
                settle();
                open(width, newBaseSet(), "new base", newBaseContext());
                save(QStringLiteral("fixed_prices"), width, themeAndLocale.constData());
                sheet()->controller().dismiss();
                settle();
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(Localization::fallbackLocale()));
}

TEST_F(PricingReviewSheetTest, Screenshots)
{
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1400}) {
            open(width, true);
            save(QStringLiteral("blocked"), width, theme.name);
            sheet()->controller().dismiss();
            settle();

            // Apply with the answer "changed" leaves the sheet open with its stale message, which
            // this screenshot records.
            open(width, false, "changed");
            sheet()->applyButton()->click();
            settle();
            save(QStringLiteral("stale"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
        // Four territories without a computed price, before and after their current prices are kept.
        for (const int width : {500, 1300}) {
            open(width, unpricedSet(false), "kept", unpricedContext(), [](ReviewFix) { return keptSet(); });
            save(QStringLiteral("unpriced"), width, theme.name);
            ASSERT_NE(fixButton(), nullptr);
            fixButton()->click();
            settle();
            save(QStringLiteral("kept"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
        // A write that takes the place of prices scheduled in the store names them.
        for (const int width : {500, 1300}) {
            open(width, readySet(), "reviewed", scheduledContext());
            save(QStringLiteral("replacing"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
        // A subscription's review: what existing subscribers pay, and the prices of both plans it
        // replaces; then the regions a review leaves out, counted apart.
        for (const int width : {500, 1300}) {
            open(width, readySet(), "reviewed", subscriptionContext(true));
            save(QStringLiteral("subscription"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
            open(width, readySet(), "reviewed", subscriptionContext(false));
            save(QStringLiteral("subscription_moving"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
            open(width, leftOutSet(false), "left out", unpricedContext(), [](ReviewFix) { return leftOutAnswer(); });
            ASSERT_NE(fixButton(), nullptr);
            fixButton()->click();
            settle();
            save(QStringLiteral("left_out"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
        // An in-app purchase's new base price, keeping the territories that follow it.
        for (const int width : {500, 1300}) {
            open(width, newBaseSet(), "new base", newBaseContext());
            save(QStringLiteral("fixed_prices"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
        // Either side of the switch from the bottom sheet to the dialog.
        for (const int width : {899, 900}) {
            // Uses the default answer "reviewed", which matches readySet, so Apply is enabled on
            // both sides of the switch.
            open(width, readySet());
            EXPECT_TRUE(sheet()->applyButton()->isEnabled());
            save(QStringLiteral("ready"), width, theme.name);
            sheet()->controller().dismiss();
            settle();
        }
    }
}

}  // namespace
}  // namespace ferrolin
