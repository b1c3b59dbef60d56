#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "logic/territory_names.h"
#include "models/app_preferences.h"
#include "models/pricing_change_set.h"
#include "models/store_price.h"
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
    int blockers = 0;                         // blocking findings
    int blockedRows = 0;                      // rows that cannot be written (shownStatus)
    int skipped = 0;                          // rows whose price stays as it is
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

// A price the store holds for a later date in one territory.
struct ReviewScheduledPrice {
    std::string iso3{};  // upper-case alpha-3
    DateTime from{};     // UTC: the instant its US Pacific start day begins
    // A subscription's plan the price belongs to, as App Store Connect names it ("UPFRONT" or
    // "MONTHLY"); "" for a product without plans.
    std::string planType{};

    bool operator==(const ReviewScheduledPrice&) const = default;
};

// What the review shows besides the set, as the editor knows it when the review opens.
struct PricingReviewContext {
    std::map<std::string, std::string> territoryNames{};  // upper-case alpha-3 → the name shown
    std::string strategyLabel{};                          // as the rules card shows it; "" shows "—"
    // App Store territories whose current store price is a point of their ladder: keeping that
    // point keeps their price as it is.
    std::set<std::string> keepableTerritories{};
    // The product's scheduled App Store prices. A written territory loses those from the write's
    // start day on, or every one of them when the write replaces them all (a subscription's).
    std::vector<ReviewScheduledPrice> scheduledPrices{};
    bool replacesEveryScheduledPrice = false;
    // An App Store auto-renewable subscription's write: whether it keeps existing subscribers on
    // their current price (the preserve choice it sends). None for every other product.
    std::optional<bool> preserveCurrentPrices{};
    // Regions the user left out of this write from the review (upper-case alpha-3): the set no
    // longer holds them, so the review counts them apart.
    std::set<std::string> leftOutTerritories{};
    // An App Store in-app purchase's store prices, each with how its schedule sets it: a write
    // that gives the base territory a new price keeps the territories that follow the base today
    // at their prices as fixed prices (basePriceHoldRows). Empty for every other product.
    std::vector<StorePrice> baseSchedulePrices{};
    // The read of the product's current store prices failed: a territory without a current price
    // is one whose price was not read, not one the store holds none for.
    bool currentPricesUnread = false;

    bool operator==(const PricingReviewContext&) const = default;
};

// The warnings card: its count and the two numbers of its caption, which add up to it. Rows
// blocked and rows a shown finding warns about; where no finding names a row, the findings
// about the whole set, blocking and not.
struct ReviewWarningCounts {
    int count = 0;
    int blocked = 0;
    int warned = 0;

    bool operator==(const ReviewWarningCounts&) const = default;
};

// What the list below the filter holds, as its caption counts it: every row is one of ready,
// blocked or skipped (as shownStatus has it); the regions left out are in none of them.
struct ReviewListCounts {
    int ready = 0;
    int blocked = 0;
    int skipped = 0;
    int leftOut = 0;

    bool operator==(const ReviewListCounts&) const = default;
};

// What a banner's button changes in the editor before the review is built again.
enum class ReviewFixKind {
    keepCurrentPrices,  // a manual choice of each territory's current store point
    leaveOutRegions,    // the regions are left out of this write
};

struct ReviewFix {
    ReviewFixKind kind = ReviewFixKind::keepCurrentPrices;
    std::vector<std::string> territories{};  // upper-case alpha-3

    bool operator==(const ReviewFix&) const = default;
};

// One finding as the review shows it: a title and a sentence in the user's language that names
// the territories and says what to do, the button that fixes it where one does, and what that
// button cannot fix. The finding's code is for a tooltip and the log only.
struct ReviewBanner {
    std::string riskId{};
    UserText title{};
    UserText description{};
    std::optional<UserText> note{};
    std::optional<ReviewFix> fix{};
    std::string code{};
    bool blocking = false;

    bool operator==(const ReviewBanner&) const = default;
};

// The status in the action bar: blocked with the blocker count, else ready with the ready count.
// The count of a blocked set is its blocked rows, as shownStatus counts them; a set blocked only by findings about the whole set
// (its start date, nothing to change) shows no count.
struct ReviewStatus {
    UserText label{};
    std::optional<int> count{};
    ReviewTone tone = ReviewTone::success;

    bool operator==(const ReviewStatus&) const = default;
};

// One setting the write is sent with, as the review's context strip shows it.
struct ReviewContextItem {
    UserText label{};
    std::string value{};

    bool operator==(const ReviewContextItem&) const = default;
};

// True when the set holds a finding that the store refuses its start day (today or earlier in
// US Pacific time at the set's "now"): a review of it must not be confirmed as it was shown.
[[nodiscard]] bool startDateRefused(const PricingChangeSet& set);

class PricingReviewModel {
public:
    explicit PricingReviewModel(PricingChangeSet set, PricingReviewContext context = {});

    [[nodiscard]] const PricingChangeSet& set() const { return set_; }
    [[nodiscard]] const PricingReviewContext& context() const { return context_; }
    [[nodiscard]] const ReviewSummary& summary() const { return summary_; }
    [[nodiscard]] const std::vector<PricingRiskIssue>& visibleRisks() const { return visibleRisks_; }
    // Indexes into set().rows of the rows the filter passes, in the alphabetical order of the
    // names rowTerritoryName() gives, in the format locale.
    [[nodiscard]] std::vector<std::size_t> filtered(PricingReviewFilter filter) const;
    [[nodiscard]] bool anyBlocking() const { return set_.hasBlockers(); }
    // The row's status as the review shows and counts it: blocked also when a blocking finding
    // names its territory, since the write cannot go ahead with it as it is.
    [[nodiscard]] PricingChangeRowStatus shownStatus(const PricingChangeRow& row) const;
    // A shown finding that is not blocking asks to be acknowledged before applying.
    [[nodiscard]] bool requiresAcknowledgement() const;
    [[nodiscard]] bool canApply(bool applying, bool acknowledged) const;
    [[nodiscard]] ReviewLargestMove largestMove() const;
    [[nodiscard]] ReviewStatus status() const;
    // What the warnings card counts: the rows blocked or named by a shown finding (the blocked
    // rows of its caption among them); the shown findings when none names a row.
    [[nodiscard]] int warningsCount() const { return warningCounts_.count; }
    [[nodiscard]] const ReviewWarningCounts& warningCounts() const { return warningCounts_; }
    [[nodiscard]] ReviewListCounts listCounts() const;
    // The line that says what happens to existing subscribers: only for a subscription's write.
    [[nodiscard]] std::optional<UserText> subscriberPriceLine() const;
    // How many territories that follow the base price today the write keeps at their prices as
    // fixed prices: those it does not write, when it writes a new base price.
    [[nodiscard]] int fixedPriceCount() const;
    // The line that says so, with the count; none when it keeps none.
    [[nodiscard]] std::optional<UserText> fixedPriceLine() const;
    [[nodiscard]] ReviewTone warningsTone() const;

    [[nodiscard]] static UserText filterLabel(PricingReviewFilter filter);
    [[nodiscard]] static UserText rowStatusLabel(PricingChangeRowStatus status);
    // The scheduled prices the write takes the place of: those of the territories it writes, by
    // the context's rule; in the context's order.
    [[nodiscard]] std::vector<ReviewScheduledPrice> replacedScheduledPrices() const;

    // One banner per shown finding, in their order, then one naming the scheduled prices the write
    // replaces when there are any, every one with its day (and its plan, where it has one). The
    // territories are named by territoryText() through `translate`.
    [[nodiscard]] std::vector<ReviewBanner> banners(const MessageTranslator& translate) const;
    // The names of the territories: all of up to three, else the first three and how many more.
    [[nodiscard]] std::string territoryText(const std::vector<std::string>& codes,
                                            const MessageTranslator& translate) const;
    // The settings the write is sent with: the strategy, the base market and, for the App Store,
    // the day the prices take effect ("—" without one); Google Play applies its prices at once,
    // so its review has no such day to show.
    [[nodiscard]] std::vector<ReviewContextItem> contextItems() const;
    // The strategy's label; "—" without one, or when the label is only the strategy's key.
    [[nodiscard]] std::string strategyText() const;
    // The set's base market by its name in the format locale (its code when nothing names it);
    // "—" without one.
    [[nodiscard]] std::string baseMarketText() const;
    [[nodiscard]] static UserText fixLabel(ReviewFixKind kind);
    [[nodiscard]] static ReviewTone rowTone(PricingChangeRowStatus status);
    [[nodiscard]] static ReviewTone percentTone(double percent);
    // One decimal in the format locale's percent format, "+" before a value above 0.
    [[nodiscard]] static std::string percentText(double percent);
    // The price in its currency in the format locale's way, or "—" when there is no price.
    [[nodiscard]] static std::string priceText(const std::optional<double>& price, std::string_view currencyCode);
    [[nodiscard]] static int rowSpacing(TableDensity density);
    // The row's territory as the review lists it: its name in the format locale (over the context's
    // English names), from the row's alpha-3 code or else its own code (a Google Play row's
    // alpha-2 one); the code itself only where nothing names the territory.
    [[nodiscard]] std::string rowTerritoryName(const PricingChangeRow& row) const;
    // The row for assistive technology, its territory by name; the status as the page translated
    // rowStatusLabel().
    [[nodiscard]] UserText rowSemantics(const PricingChangeRow& row, const std::string& statusText) const;

private:
    PricingChangeSet set_;
    PricingReviewContext context_;
    [[nodiscard]] std::string replacedPricesText(const std::vector<ReviewScheduledPrice>& replaced,
                                                 const MessageTranslator& translate) const;

    ReviewSummary summary_{};
    ReviewWarningCounts warningCounts_{};
    std::vector<PricingRiskIssue> visibleRisks_{};
    std::vector<std::string> affectedCodes_{};
    std::set<std::string> blockedCodes_{};  // territories named by blocking findings
};

}  // namespace ferrolin
