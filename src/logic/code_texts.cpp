/*
 * Looks up the text keys screens show for failure codes, risk codes and product kinds. Failure and
 * risk codes are found by a linear search of fixed tables. When a code is absent, each search
 * falls back to one general key. Product kinds come from a switch.
 */
#include "logic/code_texts.h"

#include <algorithm>

namespace ferrolin {
namespace {

// Pairs one risk code with the text key of its short title.
struct RiskTitle {
    PricingRiskCode code;
    std::string_view titleKey;
};

// Searched front to back, and a risk code not listed here gets the general warnings title instead.
constexpr std::array<RiskTitle, 21> kRiskTitles{{
    {PricingRiskCode::noEffectiveChange, "feature_ux.review.risks.no_effective_change.title"},
    {PricingRiskCode::missingCurrentPrice, "feature_ux.review.risks.missing_current_price.title"},
    {PricingRiskCode::missingNewPrice, "feature_ux.review.risks.missing_new_price.title"},
    {PricingRiskCode::missingCurrency, "feature_ux.review.risks.missing_currency.title"},
    {PricingRiskCode::missingTerritoryMapping, "feature_ux.review.risks.missing_territory_mapping.title"},
    {PricingRiskCode::duplicateTerritory, "feature_ux.review.risks.duplicate_territory.title"},
    {PricingRiskCode::priceBelowMinimum, "feature_ux.review.risks.price_below_minimum.title"},
    {PricingRiskCode::invalidPrice, "feature_ux.review.risks.invalid_price.title"},
    {PricingRiskCode::startDateTooEarly, "feature_ux.review.risks.start_date_too_early.title"},
    {PricingRiskCode::startDateInPast, "feature_ux.review.risks.start_date_in_past.title"},
    {PricingRiskCode::largeChange, "feature_ux.review.risks.large_change.title"},
    {PricingRiskCode::criticalChange, "feature_ux.review.risks.critical_change.title"},
    {PricingRiskCode::zeroOldPrice, "feature_ux.review.risks.zero_old_price.title"},
    {PricingRiskCode::largeBatch, "feature_ux.review.risks.large_batch.title"},
    {PricingRiskCode::appleExistingSubscriberPriceDecrease, "feature_ux.review.apple_price_decrease_title"},
    {PricingRiskCode::staleComputation, "feature_ux.review.risks.stale_computation.title"},
    {PricingRiskCode::orphanOverride, "feature_ux.review.risks.orphan_override.title"},
    {PricingRiskCode::maxDeltaExceeded, "feature_ux.review.risks.max_delta_exceeded.title"},
    {PricingRiskCode::maxTerritoryCountExceeded, "feature_ux.review.risks.max_territory_count_exceeded.title"},
    {PricingRiskCode::staleReview, "feature_ux.review.risks.stale_review.title"},
    {PricingRiskCode::priceOutOfRange, "feature_ux.review.risks.price_out_of_range.title"},
}};

}  // namespace

// True only for an exact, case-sensitive match of a listed code; nothing is trimmed, so a code
// with a leading space is no code.
bool isErrorCode(std::string_view code)
{
    return std::ranges::find(kErrorCodeTexts, code, &CodeText::code) != kErrorCodeTexts.end();
}

std::string_view errorCodeTextKey(std::string_view code)
{
    const auto found = std::ranges::find(kErrorCodeTexts, code, &CodeText::code);
    // Any unlisted text yields kUnknownErrorTextKey, so the caller always receives a key it can
    // show.
    return found == kErrorCodeTexts.end() ? kUnknownErrorTextKey : found->textKey;
}

std::string_view riskCodeTitleKey(PricingRiskCode code)
{
    const auto found = std::ranges::find(kRiskTitles, code, &RiskTitle::code);
    return found == kRiskTitles.end() ? std::string_view{"feature_ux.review.warnings"} : found->titleKey;
}

std::string_view entityTypeLabelKey(EntityType type)
{
    switch (type) {
    case EntityType::appPrice:
        return "entity_types.app_price";
    case EntityType::subscription:
        return "entity_types.subscription";
    case EntityType::nonRenewingSubscription:
        return "entity_types.non_renewing_subscription";
    case EntityType::inAppPurchase:
        return "entity_types.in_app_purchase";
    }
    // Reached only by a value outside the four named kinds, which is then labelled as an in-app
    // purchase.
    return "entity_types.in_app_purchase";
}

}  // namespace ferrolin
