#include "logic/pricing_editor/pricing_review_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace ferrolin {
namespace {

constexpr const char* kNoValue = "—";
constexpr std::size_t kCountriesShown = 5;

bool hiddenFromBanners(PricingRiskCode code)
{
    return code == PricingRiskCode::criticalChange || code == PricingRiskCode::largeBatch
        || code == PricingRiskCode::largeChange;
}

double deltaOf(const PricingChangeRow& row)
{
    return row.delta.value_or(0.0);
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

UserText key(std::string_view name)
{
    return UserText{.key = std::string(name), .args = {}};
}

}  // namespace

PricingReviewModel::PricingReviewModel(PricingChangeSet set)
    : set_(std::move(set))
{
    for (const PricingChangeRow& row : set_.rows) {
        if (row.status != PricingChangeRowStatus::ready) {
            continue;
        }
        ++summary_.ready;
        if (deltaOf(row) > 0) {
            ++summary_.increases;
        } else if (deltaOf(row) < 0) {
            ++summary_.decreases;
        }
        if (row.deltaPercent && *row.deltaPercent > 0) {
            summary_.largestIncrease
                = std::max(summary_.largestIncrease.value_or(*row.deltaPercent), *row.deltaPercent);
        } else if (row.deltaPercent && *row.deltaPercent < 0) {
            summary_.largestDecrease
                = std::min(summary_.largestDecrease.value_or(*row.deltaPercent), *row.deltaPercent);
        }
    }
    summary_.skipped = static_cast<int>(set_.rows.size()) - summary_.ready;
    std::set<std::string> seen;
    for (const PricingRiskIssue& risk : set_.risks) {
        if (hiddenFromBanners(risk.code)) {
            continue;
        }
        visibleRisks_.push_back(risk);
        ++(risk.blocking ? summary_.blockers : summary_.warnings);
        for (const std::string& code : risk.affectedIso3Codes) {
            if (seen.insert(code).second) {
                affectedCodes_.push_back(code);
            }
        }
    }
}

std::vector<std::size_t> PricingReviewModel::filtered(PricingReviewFilter filter) const
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < set_.rows.size(); ++i) {
        const PricingChangeRow& row = set_.rows[i];
        bool passes = true;
        switch (filter) {
        case PricingReviewFilter::all:
            break;
        case PricingReviewFilter::increases:
            passes = deltaOf(row) > 0;
            break;
        case PricingReviewFilter::decreases:
            passes = deltaOf(row) < 0;
            break;
        case PricingReviewFilter::manualOverrides:
            passes = row.isManualOverride;
            break;
        case PricingReviewFilter::warnings:
            passes = std::ranges::find(affectedCodes_, row.iso3Code) != affectedCodes_.end();
            break;
        case PricingReviewFilter::blocked:
            passes = row.status == PricingChangeRowStatus::blocked;
            break;
        }
        if (passes) {
            rows.push_back(i);
        }
    }
    return rows;
}

bool PricingReviewModel::requiresAcknowledgement() const
{
    return std::ranges::any_of(
        visibleRisks_, [](const PricingRiskIssue& risk) { return risk.requiresAcknowledgement && !risk.blocking; });
}

bool PricingReviewModel::canApply(bool applying, bool acknowledged) const
{
    if (anyBlocking() || applying) {
        return false;
    }
    return acknowledged || !requiresAcknowledgement();
}

ReviewLargestMove PricingReviewModel::largestMove() const
{
    const double increase = summary_.largestIncrease.value_or(0.0);
    const double decrease = summary_.largestDecrease.value_or(0.0);
    const std::optional<double> percent
        = increase >= std::abs(decrease) ? summary_.largestIncrease : summary_.largestDecrease;
    const bool falling = percent && *percent < 0;
    return ReviewLargestMove{
        .percent = percent,
        .title = key(falling ? "feature_ux.review.largest_decrease" : "feature_ux.review.largest_increase"),
        .badge = percent ? percentText(*percent) : kNoValue,
        .falling = falling};
}

ReviewStatus PricingReviewModel::status() const
{
    if (anyBlocking()) {
        return ReviewStatus{
            .label = key("feature_ux.review.blocked"), .count = summary_.blockers, .tone = ReviewTone::destructive};
    }
    return ReviewStatus{.label = key("feature_ux.review.ready"), .count = summary_.ready, .tone = ReviewTone::success};
}

ReviewTone PricingReviewModel::warningsTone() const
{
    return summary_.blockers == 0 ? ReviewTone::warning : ReviewTone::destructive;
}

UserText PricingReviewModel::filterLabel(PricingReviewFilter filter)
{
    switch (filter) {
    case PricingReviewFilter::all:
        return key("feature_ux.review.all");
    case PricingReviewFilter::increases:
        return key("feature_ux.review.increases");
    case PricingReviewFilter::decreases:
        return key("feature_ux.review.decreases");
    case PricingReviewFilter::manualOverrides:
        return key("feature_ux.review.overrides");
    case PricingReviewFilter::warnings:
        return key("feature_ux.review.warnings");
    case PricingReviewFilter::blocked:
        return key("feature_ux.review.blocked");
    }
    return key("feature_ux.review.all");
}

UserText PricingReviewModel::rowStatusLabel(PricingChangeRowStatus status)
{
    switch (status) {
    case PricingChangeRowStatus::ready:
        return key("feature_ux.review.ready");
    case PricingChangeRowStatus::unchanged:
        return key("feature_ux.review.skipped");
    case PricingChangeRowStatus::blocked:
        return key("feature_ux.review.blocked");
    }
    return key("feature_ux.review.ready");
}

UserText PricingReviewModel::riskLabel(const PricingRiskIssue& risk)
{
    if (risk.code == PricingRiskCode::appleExistingSubscriberPriceDecrease) {
        return key("feature_ux.review.apple_price_decrease_title");
    }
    return UserText{.key = "feature_ux.review.risk", .args = {{"code", std::string(name(risk.code))}}};
}

ReviewRiskMessage PricingReviewModel::riskDescription(const PricingRiskIssue& risk)
{
    const std::string countries = countriesText(risk.affectedIso3Codes);
    if (risk.code == PricingRiskCode::appleExistingSubscriberPriceDecrease) {
        return ReviewRiskMessage{.text = UserText{.key = "feature_ux.review.apple_price_decrease_description",
                                                  .args = {{"countries", countries}}},
                                 .suffix = {}};
    }
    return ReviewRiskMessage{.text = riskLabel(risk), .suffix = countries.empty() ? "" : " · " + countries};
}

std::string PricingReviewModel::countriesText(const std::vector<std::string>& codes)
{
    std::string text;
    for (std::size_t i = 0; i < codes.size() && i < kCountriesShown; ++i) {
        text += (i == 0 ? "" : ", ") + codes[i];
    }
    if (codes.size() > kCountriesShown) {
        text += " +" + std::to_string(codes.size() - kCountriesShown);
    }
    return text;
}

ReviewTone PricingReviewModel::rowTone(PricingChangeRowStatus status)
{
    switch (status) {
    case PricingChangeRowStatus::ready:
        return ReviewTone::success;
    case PricingChangeRowStatus::unchanged:
        return ReviewTone::neutral;
    case PricingChangeRowStatus::blocked:
        return ReviewTone::destructive;
    }
    return ReviewTone::neutral;
}

ReviewTone PricingReviewModel::percentTone(double percent)
{
    if (percent > 0) {
        return ReviewTone::warning;
    }
    return percent < 0 ? ReviewTone::success : ReviewTone::muted;
}

std::string PricingReviewModel::percentText(double percent)
{
    return (percent >= 0 ? "+" : "") + fixed(percent, 1) + "%";
}

std::string PricingReviewModel::priceText(const std::optional<double>& price)
{
    return price ? fixed(*price, 2) : kNoValue;
}

int PricingReviewModel::rowSpacing(TableDensity density)
{
    switch (density) {
    case TableDensity::compact:
        return 8;
    case TableDensity::standard:
        return 12;
    case TableDensity::comfortable:
        return 16;
    }
    return 12;
}

UserText PricingReviewModel::rowSemantics(const PricingChangeRow& row, const std::string& statusText)
{
    return UserText{.key = "feature_ux.review.row_semantics",
                    .args = {{"country", row.iso3Code},
                             {"old", priceText(row.oldPrice)},
                             {"new", priceText(row.newPrice)},
                             {"percent", row.deltaPercent ? fixed(*row.deltaPercent, 1) : kNoValue},
                             {"status", statusText}}};
}

}  // namespace ferrolin
