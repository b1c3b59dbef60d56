// The review as the editor's page opens it, before and after the prices are computed.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "utils/localization_keys.h"

namespace ferrolin {
namespace {

class PricingReviewFlowTest : public test::EditorPageTest {
protected:
    void SetUp() override
    {
        // The day the fixture's prices are computed on, so that they are fresh.
        pricingNow_ = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));
        EditorPageTest::SetUp();
        useShippedTexts();
    }

    // A fresh scope whose texts (the strategy's label among them) are the shipped ones, as the
    // application's are.
    void useShippedTexts()
    {
        navigator_.reset();
        AppScope::Overrides given = overrides();
        given.pricingNow = pricingNow_;
        given.messageTranslator = texts_.localization().messageTranslator();
        scope_ = std::make_unique<AppScope>(std::move(given));
    }

    [[nodiscard]] PricingReviewSheet* reviewSheet()
    {
        settle();
        return navigator_->findChild<PricingReviewSheet*>();
    }

    // The page's review opened, every blocked region left out, the risks acknowledged: ready to
    // apply; the territories with the price the review shows now.
    std::map<std::string, std::optional<double>> reviewReadyToApply(PricingEditorScreen& page)
    {
        page.reviewButton()->click();
        PricingReviewSheet* sheet = reviewSheet();
        if (sheet == nullptr) {
            ADD_FAILURE() << "no review";
            return {};
        }
        // The fixture's computation blocks a few territories (no current price, no alpha-2 code):
        // they are left out, as a review's fix leaves them out.
        ReviewFix leaveOut{.kind = ReviewFixKind::leaveOutRegions, .territories = {}};
        for (const PricingRiskIssue& risk : sheet->controller().model().set().risks) {
            if (risk.blocking) {
                leaveOut.territories.insert(leaveOut.territories.end(), risk.affectedIso3Codes.begin(),
                                            risk.affectedIso3Codes.end());
            }
        }
        waitFor(sheet->controller().makeFix(leaveOut));
        settle();
        EXPECT_FALSE(sheet->controller().model().anyBlocking());
        std::map<std::string, std::optional<double>> shown;
        for (const PricingChangeRow& row : sheet->controller().model().set().rows) {
            if (row.status == PricingChangeRowStatus::ready) {
                shown[row.iso3Code] = row.oldPrice;
            }
        }
        sheet->controller().setAcknowledged(true);
        settle();
        EXPECT_TRUE(sheet->applyButton()->isEnabled());
        return shown;
    }

    [[nodiscard]] QStringList sheetTexts()
    {
        QStringList texts;
        for (const QLabel* label : reviewSheet()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(reviewSheet())) {
                texts << label->text();
            }
        }
        return texts;
    }
};

// "Review changes" on a product just opened: the sheet shows the strategy's prices, not "nothing
// to change".
TEST_F(PricingReviewFlowTest, ReviewChangesBeforeCorrectPricesShowsTheComputedPrices)
{
    PricingEditorScreen& page = open(test::kEditorApple, 1300);
    ASSERT_FALSE(page.controller().workingState().includeComputedPrices);

    page.reviewButton()->click();
    PricingReviewSheet* sheet = reviewSheet();
    ASSERT_NE(sheet, nullptr);

    EXPECT_TRUE(page.controller().workingState().includeComputedPrices);
    const ReviewListCounts counts = sheet->controller().model().listCounts();
    EXPECT_GT(counts.ready, 0);
    EXPECT_EQ(sheet->shownRowCount(), counts.ready + counts.blocked + counts.skipped);
    const QStringList texts = sheetTexts();
    EXPECT_FALSE(texts.contains(texts_.localization().tr(LocalizationKeys::featureUxReviewRisksNoEffectiveChangeTitle)))
        << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("ppp_global")));
    // The product is an App Store subscription: the review says what existing subscribers pay.
    EXPECT_TRUE(texts.contains(texts_.localization().tr(LocalizationKeys::featureUxReviewSubscribersKeepPrice)));
    sheet->controller().dismiss();
    settle();
}

// The App Store computation knows no current prices; the review shows the store's. What the write
// sends (and its overlay lists) carries each territory's price as the review showed it, not
// "— → $7.49".
TEST_F(PricingReviewFlowTest, AWriteSendsEachTerritoryFromThePriceTheReviewShowed)
{
    PricingEditorScreen& page = open(test::kEditorApple, 1300);
    const std::map<std::string, std::optional<double>> shown = reviewReadyToApply(page);
    ASSERT_TRUE(shown.contains("FRA"));
    EXPECT_EQ(shown.at("FRA"), 2.49);
    reviewSheet()->applyButton()->click();
    settle();

    ASSERT_EQ(apple->writes().size(), 1U);
    std::map<std::string, std::optional<double>> sent;
    for (const TerritoryPricing& row : apple->writes()[0].rows) {
        sent[row.iso3Code] = row.oldPricePoint ? std::optional(row.oldPricePoint->customerPrice) : std::nullopt;
    }
    EXPECT_EQ(sent, shown);
}

// The page before its prices are computed, then the review "Review changes" opens from it.
TEST_F(PricingReviewFlowTest, Screenshots)
{
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            useShippedTexts();
            PricingEditorScreen& page = open(test::kEditorApple, width);
            savePage("pricing_review", QStringLiteral("not_computed"), width, theme.name);
            page.reviewButton()->click();
            PricingReviewSheet* sheet = reviewSheet();
            ASSERT_NE(sheet, nullptr);
            savePage("pricing_review", QStringLiteral("computed"), width, theme.name);
            sheet->controller().dismiss();
            settle();
        }
    }
}

// After a write the page tells it with a toast and a card, which leave the price cells, the
// fields and the buttons free (one definition of a control: shownControls).
TEST_F(PricingReviewFlowTest, AfterAWriteItsToastAndCardLeaveThePriceCellsFree)
{
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(testing::Message() << theme.name << " " << width);
            useShippedTexts();
            PricingEditorScreen& page = open(test::kEditorApple, width);
            new BackgroundOperationsOverlay(navigator_.get(), scope_->progressServiceProvider(), texts_.localization());
            test::movePointerAway();
            // Scrolled to the price list, where the user reads the prices written.
            const QWidget* list = page.findChild<QWidget*>(QStringLiteral("pricingEditorTerritories"));
            ASSERT_NE(list, nullptr);
            page.scrollArea()->verticalScrollBar()->setValue(
                list->mapTo(page.scrollArea()->widget(), QPoint(0, 0)).y());
            settle();
            const std::size_t written = apple->writes().size();
            ASSERT_FALSE(reviewReadyToApply(page).empty());
            reviewSheet()->applyButton()->click();
            settle();
            ASSERT_EQ(apple->writes().size(), written + 1);
            ASSERT_FALSE(toasts().isEmpty());

            std::vector<const QWidget*> tray;
            for (const AppToast* toast : navigator_->findChildren<AppToast*>()) {
                tray.push_back(toast);
            }
            if (const auto* cards = navigator_->findChild<QWidget*>(QStringLiteral("backgroundOperations"));
                cards != nullptr && cards->isVisible()) {
                tray.push_back(cards);
            }
            const std::vector<AppControlArea> controls = shownControls(*navigator_, *navigator_, tray);
            EXPECT_GT(std::ranges::count_if(controls, [](const AppControlArea& control) { return control.row >= 0; }),
                      3)
                << "the price cells in sight";
            for (const AppControlArea& control : controls) {
                for (const QWidget* part : tray) {
                    EXPECT_FALSE(control.rect.intersects(part->geometry())) << controlName(control).toStdString();
                }
            }
            savePage("pricing_editor", QStringLiteral("after_write"), width, theme.name);
            sleeper_.advance(std::chrono::minutes(1));
            settle();
        }
    }
}

}  // namespace
}  // namespace ferrolin
