/*
 * Turns a computed price change set and its context into the review screen's counts, filters,
 * banners and texts. The constructor walks the set once. The territories of blocking risks go into
 * blockedCodes_, which overrides each row's own status through shownStatus. The summary is tallied
 * mostly from ready rows. Risks not hidden from banners are kept as visibleRisks_, with their
 * territories in first-seen order in affectedCodes_. The later queries (filtered, status,
 * canApply, banners, listCounts) only read those members, the set and the context. Most texts come
 * back as UserText keys with arguments; territory lists and replaced scheduled prices are
 * translated here through the given translator.
 */
#include "logic/pricing_editor/pricing_review_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/base_price_followers.h"
#include "logic/ppp_computer.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/strategy_selection_key.h"
#include "logic/subscription_plan_type.h"
#include "logic/us_pacific_calendar.h"
#include "models/iso_mappings.h"

namespace ferrolin {
namespace {

// Stands in every shown text where a value is absent: no price, no percent, no strategy name, no
// base market or no date.
constexpr const char* kNoValue = "—";
// A territory list names at most this many territories; a longer one ends with a count of the
// rest.
constexpr std::size_t kNamesShown = 3;
constexpr const char* kNamesAndMore = "feature_ux.review.territories_and_more";
constexpr const char* kCannotKeep = "feature_ux.review.cannot_keep_current_price";
constexpr const char* kScheduledReplacedTitle = "feature_ux.review.scheduled_prices_replaced_title";
constexpr const char* kScheduledReplaced = "feature_ux.review.scheduled_prices_replaced";
constexpr const char* kScheduledOfPlan = "feature_ux.review.scheduled_prices_of_plan";
// Google Play has no "keep the current price" for a region the write leaves without one: its sentence
// offers what the banner's button does there, leaving the regions out.
constexpr const char* kMissingMappingGoogle = "feature_ux.review.risks.missing_territory_mapping.description_google";
// A territory without a current price because the read of the product's prices failed: the store
// may well hold one, so the sentence says to read them again rather than to set one in the store.
constexpr std::string_view kCurrentPricesUnreadTitle = "feature_ux.review.risks.current_prices_unread.title";
constexpr std::string_view kCurrentPricesUnreadDescription
    = "feature_ux.review.risks.current_prices_unread.description";

// The texts of a finding the review can show: a title, a sentence, and the argument of the sentence
// that names the territories ("" for a finding about the whole set).
struct RiskTexts {
    PricingRiskCode code;
    std::string_view title;
    std::string_view description;
    std::string_view territoriesArgument;
};

// One entry per risk code a banner can show. A code without an entry, such as criticalChange, gets
// no banner even when it is visible. The last field names the message argument that receives the
// territory list, and an empty one adds no list.
constexpr std::array<RiskTexts, 18> kRiskTexts{{
    {PricingRiskCode::noEffectiveChange, "feature_ux.review.risks.no_effective_change.title",
     "feature_ux.review.risks.no_effective_change.description", ""},
    {PricingRiskCode::missingCurrentPrice, "feature_ux.review.risks.missing_current_price.title",
     "feature_ux.review.risks.missing_current_price.description", "territories"},
    {PricingRiskCode::missingNewPrice, "feature_ux.review.risks.missing_new_price.title",
     "feature_ux.review.risks.missing_new_price.description", "territories"},
    {PricingRiskCode::missingCurrency, "feature_ux.review.risks.missing_currency.title",
     "feature_ux.review.risks.missing_currency.description", "territories"},
    {PricingRiskCode::missingTerritoryMapping, "feature_ux.review.risks.missing_territory_mapping.title",
     "feature_ux.review.risks.missing_territory_mapping.description", "territories"},
    {PricingRiskCode::duplicateTerritory, "feature_ux.review.risks.duplicate_territory.title",
     "feature_ux.review.risks.duplicate_territory.description", "territories"},
    {PricingRiskCode::priceBelowMinimum, "feature_ux.review.risks.price_below_minimum.title",
     "feature_ux.review.risks.price_below_minimum.description", "territories"},
    {PricingRiskCode::invalidPrice, "feature_ux.review.risks.invalid_price.title",
     "feature_ux.review.risks.invalid_price.description", "territories"},
    {PricingRiskCode::startDateTooEarly, "feature_ux.review.risks.start_date_too_early.title",
     "feature_ux.review.risks.start_date_too_early.description", ""},
    {PricingRiskCode::startDateInPast, "feature_ux.review.risks.start_date_in_past.title",
     "feature_ux.review.risks.start_date_in_past.description", ""},
    {PricingRiskCode::zeroOldPrice, "feature_ux.review.risks.zero_old_price.title",
     "feature_ux.review.risks.zero_old_price.description", "territories"},
    {PricingRiskCode::appleExistingSubscriberPriceDecrease, "feature_ux.review.apple_price_decrease_title",
     "feature_ux.review.apple_price_decrease_description", "countries"},
    {PricingRiskCode::staleComputation, "feature_ux.review.risks.stale_computation.title",
     "feature_ux.review.risks.stale_computation.description", ""},
    {PricingRiskCode::orphanOverride, "feature_ux.review.risks.orphan_override.title",
     "feature_ux.review.risks.orphan_override.description", "territories"},
    {PricingRiskCode::maxDeltaExceeded, "feature_ux.review.risks.max_delta_exceeded.title",
     "feature_ux.review.risks.max_delta_exceeded.description", "territories"},
    {PricingRiskCode::maxTerritoryCountExceeded, "feature_ux.review.risks.max_territory_count_exceeded.title",
     "feature_ux.review.risks.max_territory_count_exceeded.description", ""},
    {PricingRiskCode::staleReview, "feature_ux.review.risks.stale_review.title",
     "feature_ux.review.risks.stale_review.description", ""},
    {PricingRiskCode::priceOutOfRange, "feature_ux.review.risks.price_out_of_range.title",
     "feature_ux.review.risks.price_out_of_range.description", "territories"},
}};

// The title of the finding that the strategy has no value for some territories names the index
// the strategy reads: a Netflix-index change has no Netflix Index value, not no purchasing power.
std::string_view missingValueTitle(std::string_view strategyKey)
{
    // Custom strategies are checked before the index lookup, so a custom strategy never gets an
    // index-specific title.
    if (StrategySelectionKey::isCustom(strategyKey)) {
        return "feature_ux.review.risks.missing_territory_mapping.title_custom";
    }
    switch (PppComputer::indexForStrategy(strategyKey)) {
    case PriceIndexKind::bigMac:
        return "feature_ux.review.risks.missing_territory_mapping.title_bigmac";
    case PriceIndexKind::spotify:
        return "feature_ux.review.risks.missing_territory_mapping.title_spotify";
    case PriceIndexKind::netflix:
        return "feature_ux.review.risks.missing_territory_mapping.title_netflix";
    // A purchasing-power strategy falls through to the generic title below.
    case PriceIndexKind::ppp:
        break;
    }
    return "feature_ux.review.risks.missing_territory_mapping.title";
}

const RiskTexts* textsOf(PricingRiskCode code)
{
    // Null for a code without texts; banners skips such risks.
    const auto found = std::ranges::find(kRiskTexts, code, &RiskTexts::code);
    return found == kRiskTexts.end() ? nullptr : &*found;
}

// The findings whose sentence carries numbers of their own.
std::map<std::string, std::string> numberArguments(const PricingRiskIssue& risk)
{
    // Only the territory-count finding carries numbers. An argument absent from the risk shows as
    // the dash. Every other code gets an empty map, to which banners may add the territory list.
    std::map<std::string, std::string> args;
    if (risk.code == PricingRiskCode::maxTerritoryCountExceeded) {
        for (const char* name : {"count", "maximum"}) {
            const auto found = risk.args.find(name);
            args[name] = found == risk.args.end() ? kNoValue : found->second;
        }
    }
    return args;
}

bool hiddenFromBanners(PricingRiskCode code)
{
    // These codes stay out of visibleRisks_, so they never produce a banner, a blocker or warning
    // count, or warned territories. A blocking one still blocks its rows, because the
    // constructor's first loop reads all risks.
    return code == PricingRiskCode::criticalChange || code == PricingRiskCode::largeBatch
        || code == PricingRiskCode::largeChange;
}

double deltaOf(const PricingChangeRow& row)
{
    // A row without a delta counts as neither an increase nor a decrease in counts and filters.
    return row.delta.value_or(0.0);
}

UserText key(std::string_view name)
{
    return UserText{.key = std::string(name), .args = {}};
}

}  // namespace

bool startDateRefused(const PricingChangeSet& set)
{
    // Reads every risk of the set, the hidden codes included.
    return std::ranges::any_of(set.risks, [](const PricingRiskIssue& risk) {
        return risk.code == PricingRiskCode::startDateTooEarly || risk.code == PricingRiskCode::startDateInPast;
    });
}

PricingReviewModel::PricingReviewModel(PricingChangeSet set, PricingReviewContext context)
    : set_(std::move(set))
    , context_(std::move(context))
{
    // Collected before the rows are counted, because shownStatus reads blockedCodes_ to count
    // them.
    for (const PricingRiskIssue& risk : set_.risks) {
        if (risk.blocking) {
            blockedCodes_.insert(risk.affectedIso3Codes.begin(), risk.affectedIso3Codes.end());
        }
    }
    for (const PricingChangeRow& row : set_.rows) {
        // A row its own status calls ready but a blocking risk names is counted as blocked, not
        // ready.
        const PricingChangeRowStatus status = shownStatus(row);
        if (status == PricingChangeRowStatus::blocked) {
            ++summary_.blockedRows;
        } else if (status == PricingChangeRowStatus::unchanged) {
            ++summary_.skipped;
        }
        if (status != PricingChangeRowStatus::ready) {
            continue;
        }
        // Increases, decreases and the largest moves come only from ready rows.
        ++summary_.ready;
        if (deltaOf(row) > 0) {
            ++summary_.increases;
        } else if (deltaOf(row) < 0) {
            ++summary_.decreases;
        }
        if (row.deltaPercent && *row.deltaPercent > 0) {
            // value_or seeds the extreme with the row's own percent. Ready rows at +5, +12 and -3
            // give a largest increase of 12 and a largest decrease of -3. A zero percent sets
            // neither.
            summary_.largestIncrease
                = std::max(summary_.largestIncrease.value_or(*row.deltaPercent), *row.deltaPercent);
        } else if (row.deltaPercent && *row.deltaPercent < 0) {
            summary_.largestDecrease
                = std::min(summary_.largestDecrease.value_or(*row.deltaPercent), *row.deltaPercent);
        }
    }
    // Dedupes territories across risks; a code named by two risks is listed once, at its first
    // appearance.
    std::set<std::string> seen;
    for (const PricingRiskIssue& risk : set_.risks) {
        if (hiddenFromBanners(risk.code)) {
            continue;
        }
        visibleRisks_.push_back(risk);
        // Each visible risk counts once, as a blocker when it blocks and as a warning otherwise,
        // whatever its territories.
        ++(risk.blocking ? summary_.blockers : summary_.warnings);
        for (const std::string& code : risk.affectedIso3Codes) {
            if (seen.insert(code).second) {
                affectedCodes_.push_back(code);
            }
        }
    }
    // Each row once, blocked before warned, so that the card's count is its caption's sum.
    for (const PricingChangeRow& row : set_.rows) {
        // A row blocked by its own status, not only by a risk, also lands here, and a blocked row
        // is never counted again as warned.
        if (shownStatus(row) == PricingChangeRowStatus::blocked) {
            ++warningCounts_.blocked;
        } else if (seen.contains(row.iso3Code)) {
            ++warningCounts_.warned;
        }
    }
    // When no row is blocked or warned, for instance when only set-wide findings exist, the card
    // falls back to the number of blocking and warning findings.
    if (warningCounts_.blocked + warningCounts_.warned == 0) {
        warningCounts_.blocked = summary_.blockers;
        warningCounts_.warned = summary_.warnings;
    }
    warningCounts_.count = warningCounts_.blocked + warningCounts_.warned;
}

std::vector<std::size_t> PricingReviewModel::filtered(PricingReviewFilter filter) const
{
    std::vector<std::size_t> rows;
    // Returns indexes into set_.rows, so callers keep reading the set's rows themselves.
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
            // affectedCodes_ holds the territories of blocking risks too, so a blocked row may
            // show under both filters.
            passes = std::ranges::find(affectedCodes_, row.iso3Code) != affectedCodes_.end();
            break;
        case PricingReviewFilter::blocked:
            passes = shownStatus(row) == PricingChangeRowStatus::blocked;
            break;
        }
        if (passes) {
            rows.push_back(i);
        }
    }
    // The user finds a territory by the name the row shows, so the rows follow that name in the
    // language's alphabetical order (the set itself is in code order).
    const std::string locale = formatLocale();
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (const std::size_t index : rows) {
        keyed.emplace_back(nameSortKey(rowTerritoryName(set_.rows[index]), locale), index);
    }
    // A stable sort keeps rows with the same sort key in the set's code order.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::size_t>::first);
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        rows[i] = keyed[i].second;
    }
    return rows;
}

PricingChangeRowStatus PricingReviewModel::shownStatus(const PricingChangeRow& row) const
{
    // A blocking risk's territory overrides whatever status the row carries; otherwise the row's
    // own status stands.
    return blockedCodes_.contains(row.iso3Code) ? PricingChangeRowStatus::blocked : row.status;
}

bool PricingReviewModel::requiresAcknowledgement() const
{
    // Blocking risks are left out because they already stop the apply in canApply.
    return std::ranges::any_of(
        visibleRisks_, [](const PricingRiskIssue& risk) { return risk.requiresAcknowledgement && !risk.blocking; });
}

bool PricingReviewModel::canApply(bool applying, bool acknowledged) const
{
    // Nothing applies while a blocker exists or an apply is running. Otherwise the apply waits for
    // the acknowledgement only when a visible non-blocking risk asks for one.
    if (anyBlocking() || applying) {
        return false;
    }
    return acknowledged || !requiresAcknowledgement();
}

ReviewLargestMove PricingReviewModel::largestMove() const
{
    // Magnitudes are compared and a tie goes to the increase: +8 and -8 give +8, +3 and -10 give
    // -10. With no ready move the percent is none, the badge is the dash and the title reads as an
    // increase.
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
    // The count is left out when no row is blocked, since a blocking risk may name no row of the
    // set.
    if (anyBlocking()) {
        return ReviewStatus{.label = key("feature_ux.review.blocked"),
                            .count = summary_.blockedRows > 0 ? std::optional(summary_.blockedRows) : std::nullopt,
                            .tone = ReviewTone::destructive};
    }
    return ReviewStatus{.label = key("feature_ux.review.ready"), .count = summary_.ready, .tone = ReviewTone::success};
}

ReviewListCounts PricingReviewModel::listCounts() const
{
    ReviewListCounts counts{
        .ready = summary_.ready, .blocked = summary_.blockedRows, .skipped = summary_.skipped, .leftOut = 0};
    // A left-out territory counts only when the set has no row for it.
    for (const std::string& region : context_.leftOutTerritories) {
        if (std::ranges::find(set_.rows, region, &PricingChangeRow::iso3Code) == set_.rows.end()) {
            ++counts.leftOut;
        }
    }
    return counts;
}

std::optional<UserText> PricingReviewModel::subscriberPriceLine() const
{
    if (!context_.preserveCurrentPrices) {
        return std::nullopt;
    }
    return key(*context_.preserveCurrentPrices ? "feature_ux.review.subscribers_keep_price"
                                               : "feature_ux.review.subscribers_get_new_price");
}

int PricingReviewModel::fixedPriceCount() const
{
    // The territories the write sends, as its requests are built: the rows the set shows ready.
    std::set<std::string> sent;
    // Reads the set's own row status, not shownStatus, so a ready row under a blocking risk is
    // still counted as sent.
    for (const PricingChangeRow& row : set_.rows) {
        if (row.status == PricingChangeRowStatus::ready) {
            sent.insert(row.iso3Code);
        }
    }
    // The count is the number of territories that territoriesMovedWithTheBase returns for the base
    // schedule prices and the sent territories.
    return static_cast<int>(territoriesMovedWithTheBase(context_.baseSchedulePrices, sent).size());
}

std::optional<UserText> PricingReviewModel::fixedPriceLine() const
{
    const int count = fixedPriceCount();
    // No territories counted means no line at all.
    if (count == 0) {
        return std::nullopt;
    }
    return UserText{.key = "feature_ux.review.base_followers_fixed", .args = {{"count", std::to_string(count)}}};
}

ReviewTone PricingReviewModel::warningsTone() const
{
    // Any blocker among the visible findings turns the warnings card destructive.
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

std::vector<ReviewBanner> PricingReviewModel::banners(const MessageTranslator& translate) const
{
    std::vector<ReviewBanner> banners;
    for (const PricingRiskIssue& risk : visibleRisks_) {
        const RiskTexts* texts = textsOf(risk.code);
        if (texts == nullptr) {
            continue;
        }
        // On Google Play a missing territory mapping gets a sentence that offers leaving the
        // regions out instead of keeping current prices.
        const bool googleMissingMapping
            = set_.platform == StorePlatform::google && risk.code == PricingRiskCode::missingTerritoryMapping;
        // When the current prices could not be read, a missing-current-price finding swaps both
        // title and description for the unread pair.
        const bool unread = context_.currentPricesUnread && risk.code == PricingRiskCode::missingCurrentPrice;
        const std::string_view description = googleMissingMapping ? kMissingMappingGoogle
            : unread                                              ? kCurrentPricesUnreadDescription
                                                                  : texts->description;
        // A missing mapping always takes its title from the strategy's index, on either platform.
        const bool missingValue = risk.code == PricingRiskCode::missingTerritoryMapping;
        const std::string_view title = missingValue ? missingValueTitle(set_.strategyKey)
            : unread                                ? kCurrentPricesUnreadTitle
                                                    : texts->title;
        ReviewBanner banner{.riskId = risk.id,
                            .title = key(title),
                            .description = UserText{.key = std::string(description), .args = numberArguments(risk)},
                            .note = std::nullopt,
                            .fix = std::nullopt,
                            .code = std::string(name(risk.code)),
                            .blocking = risk.blocking};
        // Only findings about territories get the list, filled under the argument name their texts
        // give: "territories", or "countries" for the subscriber price decrease.
        if (!texts->territoriesArgument.empty()) {
            banner.description.args[std::string(texts->territoriesArgument)]
                = territoryText(risk.affectedIso3Codes, translate);
        }
        const bool withoutComputedPrice
            = risk.code == PricingRiskCode::missingTerritoryMapping || risk.code == PricingRiskCode::missingNewPrice;
        // On the App Store the affected territories are split: those in keepableTerritories get
        // the keep-current-prices fix, and the rest are named in a note. A banner may carry both.
        if (set_.platform == StorePlatform::apple && withoutComputedPrice) {
            std::vector<std::string> keepable;
            std::vector<std::string> notKeepable;
            for (const std::string& code : risk.affectedIso3Codes) {
                (context_.keepableTerritories.contains(code) ? keepable : notKeepable).push_back(code);
            }
            if (!keepable.empty()) {
                banner.fix = ReviewFix{.kind = ReviewFixKind::keepCurrentPrices, .territories = std::move(keepable)};
            }
            if (!notKeepable.empty()) {
                banner.note
                    = UserText{.key = kCannotKeep, .args = {{"territories", territoryText(notKeepable, translate)}}};
            }
        }
        // A Google Play region the write cannot price as the review shows it can stay out of it.
        const bool leavable = withoutComputedPrice || risk.code == PricingRiskCode::missingCurrentPrice;
        // On Google Play every affected region goes into the leave-out fix. The App Store branch
        // above never runs for Google, so this fix replaces nothing.
        if (set_.platform == StorePlatform::google && leavable && !risk.affectedIso3Codes.empty()) {
            banner.fix = ReviewFix{.kind = ReviewFixKind::leaveOutRegions, .territories = risk.affectedIso3Codes};
        }
        banners.push_back(std::move(banner));
    }
    // Added after the risk banners and never blocking. It comes from the context's scheduled
    // prices, not from a risk, so it changes no summary count.
    const std::vector<ReviewScheduledPrice> replaced = replacedScheduledPrices();
    if (!replaced.empty()) {
        banners.push_back(
            ReviewBanner{.riskId = "scheduledPricesReplaced",
                         .title = key(kScheduledReplacedTitle),
                         .description = UserText{.key = kScheduledReplaced,
                                                 .args = {{"count", std::to_string(replaced.size())},
                                                          {"prices", replacedPricesText(replaced, translate)}}},
                         .note = std::nullopt,
                         .fix = std::nullopt,
                         .code = "scheduledPricesReplaced",
                         .blocking = false});
    }
    return banners;
}

std::string PricingReviewModel::replacedPricesText(const std::vector<ReviewScheduledPrice>& replaced,
                                                   const MessageTranslator& translate) const
{
    // Every one by name with its day, none summed up as "more": the user set them and would not
    // see them go otherwise.
    const std::string locale = formatLocale();
    // Each listed price reads as its territory name with its short date, for example "Germany
    // (12/3/25)" in the format locale's style.
    const auto listed = [&](const std::function<bool(const ReviewScheduledPrice&)>& taken) {
        std::vector<std::string> prices;
        for (const ReviewScheduledPrice& price : replaced) {
            if (taken(price)) {
                prices.push_back(territoryText({price.iso3}, translate) + " (" + formatShortDate(price.from, locale)
                                 + ")");
            }
        }
        return formatList(prices);
    };
    // Without plan types all prices go into one list. banners calls this only with at least one
    // price.
    if (std::ranges::all_of(replaced, [](const ReviewScheduledPrice& price) { return price.planType.empty(); })) {
        return listed([](const ReviewScheduledPrice&) { return true; });
    }
    // A subscription's prices by plan: a write replaces those of both plans of the territories it
    // writes, and the same day in two plans is two prices.
    std::string text;
    // Upfront prices come first, then monthly ones. Any plan type other than the monthly one goes
    // to the upfront group. Groups are joined with "; ".
    for (const bool monthly : {false, true}) {
        const std::string prices = listed([monthly](const ReviewScheduledPrice& price) {
            return (upperTrimmed(price.planType) == kMonthlyPlanType) == monthly;
        });
        if (prices.empty()) {
            continue;
        }
        const std::string plan = introTargetPlanLabel(monthly ? kMonthlyPlanType : kUpfrontPlanType, translate);
        text += (text.empty() ? "" : "; ") + translate(kScheduledOfPlan, {{"prices", prices}, {"plan", plan}});
    }
    return text;
}

std::vector<ReviewScheduledPrice> PricingReviewModel::replacedScheduledPrices() const
{
    // Only ready rows by the set's own status are written, so only their territories lose
    // scheduled prices.
    std::set<std::string> written;
    for (const PricingChangeRow& row : set_.rows) {
        if (row.status == PricingChangeRowStatus::ready) {
            written.insert(row.iso3Code);
        }
    }
    // The day sent is the one the user picked: the local calendar day of the start instant, which
    // east of UTC is a day later than its UTC date.
    const std::string startDay = set_.effectiveAt ? calendarDateText(set_.effectiveAt->toLocal()) : std::string();
    std::vector<ReviewScheduledPrice> replaced;
    for (const ReviewScheduledPrice& price : context_.scheduledPrices) {
        const bool fromStart
            = context_.replacesEveryScheduledPrice || startDay.empty() || usPacificToday(price.from) >= startDay;
        if (written.contains(price.iso3) && fromStart) {
            replaced.push_back(price);
        }
    }
    return replaced;
}

std::string PricingReviewModel::territoryText(const std::vector<std::string>& codes,
                                              const MessageTranslator& translate) const
{
    const std::string locale = formatLocale();
    // The first names in the reader's alphabetical order, as every list of territories reads.
    std::vector<std::string> names;
    // The names are sorted before the list is cut, so the three shown are the first
    // alphabetically, not the first codes. Five codes give three names and a count of 2.
    for (const std::string& code : codes) {
        names.push_back(territoryLabel(code, context_.territoryNames, locale).name);
    }
    names = inNameOrder(std::move(names), locale);
    if (codes.size() <= kNamesShown) {
        return formatList(names, locale);
    }
    names.resize(kNamesShown);
    return translate(
        kNamesAndMore,
        {{"names", formatListStart(names, locale)}, {"count", std::to_string(codes.size() - kNamesShown)}});
}

std::string PricingReviewModel::rowTerritoryName(const PricingChangeRow& row) const
{
    // A row computed for a territory the ISO table does not map carries its code only in countryCode.
    const std::string& code = trim(row.iso3Code).empty() ? row.countryCode : row.iso3Code;
    return territoryNameOfCode(code, context_.territoryNames, formatLocale());
}

std::vector<ReviewContextItem> PricingReviewModel::contextItems() const
{
    std::vector<ReviewContextItem> items{{key("feature_ux.review.strategy"), strategyText()},
                                         {key("feature_ux.review.base_market"), baseMarketText()}};
    // The effective date row is shown only for the App Store; a set without a date shows the dash.
    if (set_.platform == StorePlatform::apple) {
        items.push_back({key("feature_ux.review.effective_date"),
                         set_.effectiveAt ? formatShortDate(set_.effectiveAt->toLocal(), formatLocale()) : kNoValue});
    }
    return items;
}

std::string PricingReviewModel::strategyText() const
{
    // A label that is the key itself names a strategy that is gone: the key is no name.
    const bool named = !context_.strategyLabel.empty() && context_.strategyLabel != set_.strategyKey;
    return named ? context_.strategyLabel : kNoValue;
}

std::string PricingReviewModel::baseMarketText() const
{
    // Trimmed and upper-cased, so " de " is looked up as "DE".
    const std::string code = toUpperAscii(trim(set_.optionsSnapshot.baseCountryCode));
    if (code.empty()) {
        return kNoValue;
    }
    // The options keep the base market as alpha-2 or alpha-3.
    const std::string iso3 = code.size() == 2 ? iso3ForIso2(code).value_or(code) : code;
    const TerritoryLabel label = territoryLabel(iso3, context_.territoryNames, formatLocale());
    return label.code.empty() ? code : label.name;
}

UserText PricingReviewModel::fixLabel(ReviewFixKind kind)
{
    // Every kind other than keepCurrentPrices gets the leave-out label.
    return key(kind == ReviewFixKind::keepCurrentPrices ? "feature_ux.review.keep_current_prices"
                                                        : "feature_ux.review.leave_out_regions");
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
    // A rise is a warning, a fall a success and no change muted.
    if (percent > 0) {
        return ReviewTone::warning;
    }
    return percent < 0 ? ReviewTone::success : ReviewTone::muted;
}

std::string PricingReviewModel::percentText(double percent)
{
    // One decimal place, so 12.345 reads as 12.3 in the format locale's style.
    return formatPercent(percent, 1, true);
}

std::string PricingReviewModel::priceText(const std::optional<double>& price, std::string_view currencyCode)
{
    // Without a price the dash is shown and the currency is ignored.
    return price ? shownMoney(*price, currencyCode) : kNoValue;
}

int PricingReviewModel::rowSpacing(TableDensity density)
{
    // An unknown density falls back to the standard spacing of 12.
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

UserText PricingReviewModel::rowSemantics(const PricingChangeRow& row, const std::string& statusText) const
{
    // The spoken description of a row. It uses the row's own currency for both prices and the dash
    // for any missing price or percent.
    return UserText{.key = "feature_ux.review.row_semantics",
                    .args = {{"country", rowTerritoryName(row)},
                             {"old", priceText(row.oldPrice, row.currencyCode)},
                             {"new", priceText(row.newPrice, row.currencyCode)},
                             {"percent", row.deltaPercent ? formatNumber(*row.deltaPercent, 1) : kNoValue},
                             {"status", statusText}}};
}

}  // namespace ferrolin
