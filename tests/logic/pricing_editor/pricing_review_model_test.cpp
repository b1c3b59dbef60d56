#include "logic/pricing_editor/pricing_review_model.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

PricingChangeRow row(std::string iso3, std::optional<double> deltaPercent,
                     PricingChangeRowStatus status = PricingChangeRowStatus::ready)
{
    PricingChangeRow value;
    value.iso3Code = std::move(iso3);
    value.oldPrice = 10.0;
    if (deltaPercent) {
        value.delta = *deltaPercent / 10.0;
        value.deltaPercent = *deltaPercent;
        value.newPrice = 10.0 + *value.delta;
    }
    value.status = status;
    return value;
}

PricingRiskIssue risk(PricingRiskCode code, bool blocking, std::vector<std::string> codes = {})
{
    return PricingRiskIssue{.id = std::string(name(code)) + "::00000000",
                            .code = code,
                            .severity = blocking ? PricingRiskSeverity::critical : PricingRiskSeverity::warning,
                            .blocking = blocking,
                            .requiresAcknowledgement = false,
                            .affectedIso3Codes = std::move(codes),
                            .args = {}};
}

PricingChangeSet setOf(std::vector<PricingChangeRow> rows, std::vector<PricingRiskIssue> risks = {})
{
    PricingChangeSet set;
    set.rows = std::move(rows);
    set.risks = std::move(risks);
    return set;
}

TEST(PricingReviewModelTest, LargestMoveTakesTheLargerMagnitudeAndTheIncreaseOnATie)
{
    struct Case {
        std::vector<double> percents;
        std::string badge;
        std::string title;
        bool falling;
    };
    const std::vector<Case> cases{
        {{12.5, -20.0}, "-20.0%", "feature_ux.review.largest_decrease", true},
        {{20.0, -20.0}, "+20.0%", "feature_ux.review.largest_increase", false},
        {{3.0, 7.25}, "+7.2%", "feature_ux.review.largest_increase", false},
        {{}, "—", "feature_ux.review.largest_increase", false},
    };
    for (const Case& c : cases) {
        std::vector<PricingChangeRow> rows;
        for (const double percent : c.percents) {
            rows.push_back(row("R" + std::to_string(rows.size()), percent));
        }
        const ReviewLargestMove move = PricingReviewModel(setOf(rows)).largestMove();
        EXPECT_EQ(move.badge, c.badge);
        EXPECT_EQ(move.title.key, c.title);
        EXPECT_EQ(move.falling, c.falling);
    }
}

TEST(PricingReviewModelTest, SizeFindingsRaiseNoBannerAndCountNoWarning)
{
    const PricingReviewModel model(
        setOf({row("FRA", 60.0)},
              {risk(PricingRiskCode::largeChange, false, {"FRA"}),
               risk(PricingRiskCode::criticalChange, false, {"FRA"}), risk(PricingRiskCode::largeBatch, false)}));
    EXPECT_TRUE(model.visibleRisks().empty());
    EXPECT_EQ(model.summary().warnings, 0);
    EXPECT_TRUE(model.filtered(PricingReviewFilter::warnings).empty());
    EXPECT_TRUE(model.canApply(false, false));
    EXPECT_FALSE(model.canApply(true, false));
}

TEST(PricingReviewModelTest, ABlockingFindingBlocksApplyAndTheBlockedFilterListsItsRows)
{
    const PricingReviewModel model(setOf(
        {row("FRA", 5.0), row("XKS", std::nullopt, PricingChangeRowStatus::blocked),
         row("DEU", std::nullopt, PricingChangeRowStatus::unchanged)},
        {risk(PricingRiskCode::missingCurrency, true, {"XKS"}), risk(PricingRiskCode::zeroOldPrice, false, {"DEU"})}));
    EXPECT_EQ(model.status(),
              (ReviewStatus{.label = {"feature_ux.review.blocked", {}}, .count = 1, .tone = ReviewTone::destructive}));
    EXPECT_FALSE(model.canApply(false, true));
    EXPECT_EQ(model.filtered(PricingReviewFilter::blocked), std::vector<std::size_t>{1});
    EXPECT_EQ(model.filtered(PricingReviewFilter::warnings), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(model.summary(),
              (ReviewSummary{.ready = 1,
                             .increases = 1,
                             .decreases = 0,
                             .warnings = 1,
                             .blockers = 1,
                             .skipped = 2,
                             .largestIncrease = 5.0,
                             .largestDecrease = std::nullopt}));
    EXPECT_EQ(model.warningsTone(), ReviewTone::destructive);
}

TEST(PricingReviewModelTest, DirectionFiltersLeaveOutRowsWithoutADelta)
{
    PricingChangeRow overridden = row("JPN", -10.0);
    overridden.isManualOverride = true;
    const PricingReviewModel model(setOf({row("FRA", 5.0), row("USA", std::nullopt), overridden}));
    EXPECT_EQ(model.filtered(PricingReviewFilter::increases), std::vector<std::size_t>{0});
    EXPECT_EQ(model.filtered(PricingReviewFilter::decreases), std::vector<std::size_t>{2});
    EXPECT_EQ(model.filtered(PricingReviewFilter::manualOverrides), std::vector<std::size_t>{2});
    EXPECT_EQ(model.filtered(PricingReviewFilter::all).size(), 3u);
    EXPECT_EQ(model.status().label.key, "feature_ux.review.ready");
    EXPECT_EQ(model.status().count, 3);
}

TEST(PricingReviewModelTest, RiskTextsNameFiveCountriesThenHowManyMore)
{
    const std::vector<std::string> seven{"AUT", "BEL", "DEU", "ESP", "FRA", "ITA", "NLD"};
    EXPECT_EQ(PricingReviewModel::countriesText(seven), "AUT, BEL, DEU, ESP, FRA +2");
    EXPECT_EQ(PricingReviewModel::countriesText({"FRA"}), "FRA");

    const ReviewRiskMessage apple = PricingReviewModel::riskDescription(
        risk(PricingRiskCode::appleExistingSubscriberPriceDecrease, false, seven));
    EXPECT_EQ(apple.text.key, "feature_ux.review.apple_price_decrease_description");
    EXPECT_EQ(apple.text.args.at("countries"), "AUT, BEL, DEU, ESP, FRA +2");
    EXPECT_EQ(apple.suffix, "");

    const ReviewRiskMessage other
        = PricingReviewModel::riskDescription(risk(PricingRiskCode::zeroOldPrice, false, {"DEU"}));
    EXPECT_EQ(other.text, (UserText{"feature_ux.review.risk", {{"code", "zeroOldPrice"}}}));
    EXPECT_EQ(other.suffix, " · DEU");
    EXPECT_EQ(PricingReviewModel::riskDescription(risk(PricingRiskCode::staleComputation, false)).suffix, "");
}

TEST(PricingReviewModelTest, RowTextsAndSpacing)
{
    EXPECT_EQ(PricingReviewModel::percentText(0.0), "+0.0%");
    EXPECT_EQ(PricingReviewModel::percentText(-3.25), "-3.2%");
    EXPECT_EQ(PricingReviewModel::priceText(std::nullopt), "—");
    EXPECT_EQ(PricingReviewModel::priceText(4.5), "4.50");
    EXPECT_EQ(PricingReviewModel::percentTone(1.0), ReviewTone::warning);
    EXPECT_EQ(PricingReviewModel::percentTone(-1.0), ReviewTone::success);
    EXPECT_EQ(PricingReviewModel::percentTone(0.0), ReviewTone::muted);
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::compact), 8);
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::standard), 12);
    EXPECT_EQ(PricingReviewModel::rowSpacing(TableDensity::comfortable), 16);
    const UserText semantics = PricingReviewModel::rowSemantics(row("FRA", 12.5), "Ready");
    EXPECT_EQ(semantics.args.at("old"), "10.00");
    EXPECT_EQ(semantics.args.at("new"), "11.25");
    EXPECT_EQ(semantics.args.at("percent"), "12.5");
    EXPECT_EQ(semantics.args.at("status"), "Ready");
}

}  // namespace
}  // namespace ferrolin
