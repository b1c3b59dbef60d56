#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models/app_preferences.h"
#include "models/pricing_change_set.h"
#include "models/user_text.h"

// What the review sheet shows of a change set before it is written: counts, the largest move,
// the findings worth a banner, the rows under a filter, and whether it may be applied. Findings
// about the size of a move or of the batch (largeChange, criticalChange, largeBatch) stay out of
// the banners and the warning count; the risk rules already weigh them.

namespace ferrolin {

enum class PricingReviewFilter { all, increases, decreases, manualOverrides, warnings, blocked };
inline constexpr std::array<PricingReviewFilter, 6> kPricingReviewFilters{
    PricingReviewFilter::all,       PricingReviewFilter::increases,
    PricingReviewFilter::decreases, PricingReviewFilter::manualOverrides,
    PricingReviewFilter::warnings,  PricingReviewFilter::blocked};

// Tones in the UI kit's sense, named here so the rules stay free of widgets.
enum class ReviewTone { neutral, info, success, warning, destructive, muted };

struct ReviewSummary {
    int ready = 0;
    int increases = 0;
    int decreases = 0;
    int warnings = 0;
    int blockers = 0;
    int skipped = 0;
    std::optional<double> largestIncrease{};  // percent above 0
    std::optional<double> largestDecrease{};  // percent below 0

    bool operator==(const ReviewSummary&) const = default;
};

// The largest move's card: the larger of the two moves by magnitude, the increase on a tie.
struct ReviewLargestMove {
    std::optional<double> percent{};
    UserText title{};
    std::string badge{};  // "+12.5%", "-20.0%", or "—"
    bool falling = false;

    bool operator==(const ReviewLargestMove&) const = default;
};

// A banner's message: a translated text, then a suffix in no language (the countries).
struct ReviewRiskMessage {
    UserText text{};
    std::string suffix{};

    bool operator==(const ReviewRiskMessage&) const = default;
};

// The status in the action bar: blocked with the blocker count, else ready with the ready count.
struct ReviewStatus {
    UserText label{};
    int count = 0;
    ReviewTone tone = ReviewTone::success;

    bool operator==(const ReviewStatus&) const = default;
};

class PricingReviewModel {
public:
    explicit PricingReviewModel(PricingChangeSet set);

    [[nodiscard]] const PricingChangeSet& set() const { return set_; }
    [[nodiscard]] const ReviewSummary& summary() const { return summary_; }
    [[nodiscard]] const std::vector<PricingRiskIssue>& visibleRisks() const { return visibleRisks_; }
    // Indexes into set().rows of the rows the filter passes, in the set's order.
    [[nodiscard]] std::vector<std::size_t> filtered(PricingReviewFilter filter) const;
    [[nodiscard]] bool anyBlocking() const { return set_.hasBlockers(); }
    // A shown finding that is not blocking asks to be acknowledged before applying.
    [[nodiscard]] bool requiresAcknowledgement() const;
    [[nodiscard]] bool canApply(bool applying, bool acknowledged) const;
    [[nodiscard]] ReviewLargestMove largestMove() const;
    [[nodiscard]] ReviewStatus status() const;
    [[nodiscard]] ReviewTone warningsTone() const;

    [[nodiscard]] static UserText filterLabel(PricingReviewFilter filter);
    [[nodiscard]] static UserText rowStatusLabel(PricingChangeRowStatus status);
    [[nodiscard]] static UserText riskLabel(const PricingRiskIssue& risk);
    [[nodiscard]] static ReviewRiskMessage riskDescription(const PricingRiskIssue& risk);
    // The first five affected codes, then " +n" for the rest.
    [[nodiscard]] static std::string countriesText(const std::vector<std::string>& codes);
    [[nodiscard]] static ReviewTone rowTone(PricingChangeRowStatus status);
    [[nodiscard]] static ReviewTone percentTone(double percent);
    // One decimal, "+" before a value not below 0, "%" after.
    [[nodiscard]] static std::string percentText(double percent);
    // Two decimals, or "—" when there is no price.
    [[nodiscard]] static std::string priceText(const std::optional<double>& price);
    [[nodiscard]] static int rowSpacing(TableDensity density);
    // The row for assistive technology; the status as the page translated rowStatusLabel().
    [[nodiscard]] static UserText rowSemantics(const PricingChangeRow& row, const std::string& statusText);

private:
    PricingChangeSet set_;
    ReviewSummary summary_{};
    std::vector<PricingRiskIssue> visibleRisks_{};
    std::vector<std::string> affectedCodes_{};
};

}  // namespace ferrolin
