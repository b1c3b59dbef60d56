#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/pricing_entity.h"
#include "models/pricing_explanation.h"
#include "models/user_text.h"

// Small texts that the editor's sections, the explanation sheet and the change-history screens
// share. Every function that needs words takes the translator of the current locale.

namespace ferrolin {

struct AppleIntroductoryOfferConfiguration;

// The key of a data completeness: complete, partial, limited.
[[nodiscard]] std::string completenessLabelKey(DataCompleteness completeness);

// Exactly two decimals in the format locale's way, no currency: 9.9 → en-US "9.90", de-DE "9,90".
[[nodiscard]] std::string formatPlainPrice(double amount);

// The store's product id, trimmed, else the last "|"-separated part of the entity id.
[[nodiscard]] std::string productIdFromEntity(const PricingEntity& entity);

// The direction word of a price change from the translated "pricing.price_change_indicator",
// which may hold a choice template ${isIncrease ? 'up' : 'down'} followed by more words.
[[nodiscard]] std::string priceChangeIndicatorLabel(std::string_view translatedTemplate, bool isIncrease,
                                                    const MessageTranslator& translate);

// Introductory-offer codes to their keys (codes compared trimmed and upper-cased); an unknown
// mode or duration comes back as given. Every plan but "MONTHLY" is the annual upfront plan.
[[nodiscard]] std::string introOfferModeLabel(std::string_view mode, const MessageTranslator& translate);
[[nodiscard]] std::string introOfferDurationLabel(std::string_view duration, const MessageTranslator& translate);
[[nodiscard]] std::string introTargetPlanLabel(std::string_view planType, const MessageTranslator& translate);
[[nodiscard]] std::string introOfferSummaryLine(std::string_view planType, std::string_view mode,
                                                std::string_view duration, int periods,
                                                const MessageTranslator& translate);

// The explanation sheet of one territory's computed price, translated.
struct ExplanationStep {
    std::string label{};
    std::string value{};

    bool operator==(const ExplanationStep&) const = default;
};

struct ExplanationSheet {
    std::string title{};
    std::string summary{};
    std::string completenessLabel{};
    bool complete = false;                 // the badge's tone
    std::vector<ExplanationStep> steps{};  // six, numbered from 1
    std::string dataYearCaption{};

    bool operator==(const ExplanationSheet&) const = default;
};

// Prices in the territory's currency `currencyCode` (the base price in the base currency),
// factors and numbers in the locale's format: de-DE "Von 9,99 € auf 10,99 €".
[[nodiscard]] ExplanationSheet buildExplanationSheet(const PricingExplanation& explanation, double currentStorePrice,
                                                     std::string_view currencyCode, const MessageTranslator& translate,
                                                     std::string_view locale);

// Whether a price point shown as `shown` answers the price picker's search `query`. A query with
// digits finds the points whose digits hold its digits in order, whatever the separators
// ("999" and "9.99" both find "$9.99" and "$999.00"); another finds the points whose text holds
// it, ignoring ASCII case. A blank query finds every point.
[[nodiscard]] bool pricePointMatchesSearch(std::string_view shown, std::string_view query);

}  // namespace ferrolin
