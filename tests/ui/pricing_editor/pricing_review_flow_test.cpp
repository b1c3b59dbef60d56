// The review as the editor's page opens it, before and after the prices are computed.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "ui/design_system/app_feedback.h"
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
    page.reviewButton()->click();
    PricingReviewSheet* sheet = reviewSheet();
    ASSERT_NE(sheet, nullptr);
    // The fixture's computation blocks a few territories (no current price, no alpha-2 code): they
    // are left out, as a review's fix leaves them out.
    ReviewFix leaveOut{.kind = ReviewFixKind::leaveOutRegions, .territories = {}};
    for (const PricingRiskIssue& risk : sheet->controller().model().set().risks) {
        if (risk.blocking) {
            leaveOut.territories.insert(leaveOut.territories.end(), risk.affectedIso3Codes.begin(),
                                        risk.affectedIso3Codes.end());
        }
    }
    QCoro::waitFor(sheet->controller().makeFix(leaveOut));
    settle();
    ASSERT_FALSE(sheet->controller().model().anyBlocking());
    std::map<std::string, std::optional<double>> shown;
    for (const PricingChangeRow& row : sheet->controller().model().set().rows) {
        if (row.status == PricingChangeRowStatus::ready) {
            shown[row.iso3Code] = row.oldPrice;
        }
    }
    ASSERT_TRUE(shown.contains("FRA"));
    EXPECT_EQ(shown.at("FRA"), 2.49);
    sheet->controller().setAcknowledged(true);
    settle();
    ASSERT_TRUE(sheet->applyButton()->isEnabled());

    sheet->applyButton()->click();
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

}  // namespace
}  // namespace ferrolin
