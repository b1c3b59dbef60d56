/*
 * Derives a Google Play territory's price cell and the values of its price dialog.
 * googleSuggestionRequest picks the computed row for the territory, only when computed prices are
 * included, and reports whether its amount must be converted into the store currency. The caller
 * does that conversion and hands the result to deriveGooglePriceCell. The cell prefers a typed
 * override that parses and lies within Google's range, else the suggestion, and shows the chosen
 * price as the write would send it. The dialog functions format the field's start text and read
 * the applied text within the region's bounds from googlePriceBound.
 */
#include "logic/pricing_editor/google_price_cell.h"

#include <cmath>

#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/google_play_pricing.h"
#include "logic/pricing_editor/standard_territory_rows.h"

namespace ferrolin {

namespace {

// Prices within this distance count as unchanged, absorbing floating-point noise from conversion
// and rounding.
constexpr double kPriceTolerance = 1e-6;

}  // namespace

GoogleSuggestionRequest googleSuggestionRequest(const GooglePriceCellInputs& inputs)
{
    GoogleSuggestionRequest request;
    const TerritoryPricing* row
        = inputs.includeComputedPrices ? computationRowFor(inputs.computation, toUpperAscii(inputs.iso3)) : nullptr;
    if (row && row->newPricePoint) {
        request.amount = row->newPricePoint->customerPrice;
    }
    request.rowCurrency = row ? upperTrimmed(row->currencyCode) : inputs.storePrice.currencyCode;
    request.storeCurrency = upperTrimmed(inputs.storePrice.currencyCode);
    // A conversion is requested only for an amount whose row and store currencies are both known
    // and differ. A EUR row in an INR store needs one; an INR row does not, and its amount is used
    // as it is.
    request.conversionNeeded = request.amount && !request.rowCurrency.empty() && !request.storeCurrency.empty()
        && request.rowCurrency != request.storeCurrency;
    return request;
}

GooglePriceCell deriveGooglePriceCell(const GooglePriceCellInputs& inputs, std::optional<double> convertedSuggestion)
{
    const GoogleSuggestionRequest request = googleSuggestionRequest(inputs);
    GooglePriceCell cell;
    cell.currentPrice = inputs.storePrice.amount;
    cell.suggestion = request.conversionNeeded ? convertedSuggestion : request.amount;
    // The override map is looked up with the territory code as given, not upper-cased.
    if (const auto typed = inputs.manualOverrides.find(inputs.iso3); typed != inputs.manualOverrides.end()) {
        const std::optional<double> price = parseDouble(typed->second);
        // A typed text that does not parse, or lies outside Google's range for the store currency,
        // is ignored, so the cell falls back to the suggestion.
        if (price && isWithinPriceRange(*price, StorePlatform::google, request.storeCurrency)) {
            cell.typedPrice = price;
        }
    }
    std::optional<double> chosen = cell.typedPrice ? cell.typedPrice : cell.suggestion;
    // Shown as the write sends it in the region's currency, as the review shows it.
    if (chosen) {
        chosen = googleSentAmount(request.storeCurrency, *chosen);
    }
    // With neither a typed price nor a suggestion, the new price is the current one, and `changed`
    // stays false.
    cell.newPrice = chosen.value_or(cell.currentPrice);
    // For example, current 5.0 and chosen 4.99 mark the cell changed, while a difference of 1e-7
    // does not.
    cell.changed = chosen && std::abs(*chosen - cell.currentPrice) > kPriceTolerance;
    return cell;
}

std::string googlePriceDialogStartText(const GooglePriceCell& cell, bool wholeUnits)
{
    // The field starts at the typed price, else the suggestion, else the current price.
    return googlePriceSuggestionText(cell.typedPrice.value_or(cell.suggestion.value_or(cell.currentPrice)), wholeUnits);
}

std::optional<double> parseGooglePriceInput(std::string_view text, bool wholeUnits, double highest, double lowest)
{
    const std::optional<TypedNumber> value = readTypedNumber(text, formatLocale(), {.wholeUnits = wholeUnits});
    // The negated `> 0.0` test also rejects NaN. Any value outside lowest…highest gives none, so
    // with lowest 0.5 a typed 0.3 is refused.
    if (!value || !(value->value > 0.0) || value->value < lowest || value->value > highest) {
        return std::nullopt;
    }
    return value->value;
}

std::string googlePriceSuggestionText(double suggestion, bool wholeUnits)
{
    return formatNumber(suggestion, wholeUnits ? 0 : 2);
}

std::optional<double> googlePriceDialogValue(std::string_view text, std::optional<double> suggestion, bool wholeUnits,
                                             double highest, double lowest)
{
    // While the field still holds the suggestion's formatted text, the unrounded suggestion is
    // returned: 4.987 shown as "4.99" applies as 4.987. This holds only when the suggestion itself
    // is within bounds; otherwise the text is parsed.
    if (suggestion && *suggestion > 0.0 && *suggestion >= lowest && *suggestion <= highest
        && trim(text) == googlePriceSuggestionText(*suggestion, wholeUnits)) {
        return suggestion;
    }
    return parseGooglePriceInput(text, wholeUnits, highest, lowest);
}

NumberEntryBound googlePriceBound(std::string_view currencyCode)
{
    const std::string currency = upperTrimmed(currencyCode);
    return {.field = NumberEntryField::newPrice,
            .highest = highestPrice(StorePlatform::google, currency),
            .currencyCode = currency,
            .lowest = googlePlayLowestPrice(currency)};
}

std::string googlePriceOverrideText(double price)
{
    return numberText(price);
}

std::optional<double> convertCurrencyAmount(double amount, std::string_view fromCurrency, std::string_view toCurrency,
                                            const std::map<std::string, double>& ratesOfFrom)
{
    const std::string from = upperTrimmed(fromCurrency);
    const std::string to = upperTrimmed(toCurrency);
    // A blank code gives none even when both codes are blank.
    if (from.empty() || to.empty()) {
        return std::nullopt;
    }
    // Equal codes return before the lookup, so the map needs no identity rate.
    if (from == to) {
        return amount;
    }
    const auto rate = ratesOfFrom.find(to);
    if (rate == ratesOfFrom.end()) {
        return std::nullopt;
    }
    // The rate is units of `to` per unit of `from`. With {"EUR": 0.9}, 10 USD becomes 9 EUR.
    return amount * rate->second;
}

}  // namespace ferrolin
