#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "logic/number_entry.h"
#include "logic/store_price_range.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

// The price cell of a Google Play territory: it suggests the computed price in the store's own
// currency and edits a typed price in a dialog.

namespace ferrolin {

struct GooglePriceCellInputs {
    StorePrice storePrice{};
    std::string iso3{};
    bool includeComputedPrices = false;
    std::optional<PricingComputation> computation{};
    // ISO3 → typed price as text; one above the region's bound (googlePriceBound()) is ignored.
    std::map<std::string, std::string> manualOverrides{};
};

// The computed suggestion before any conversion, and whether it must be converted into the
// store currency first. The caller converts once per (amount, row currency, store currency).
struct GoogleSuggestionRequest {
    std::optional<double> amount{};  // in the row currency
    std::string rowCurrency{};       // upper-cased; the store price's own when there is no row
    std::string storeCurrency{};     // upper-cased
    bool conversionNeeded = false;

    bool operator==(const GoogleSuggestionRequest&) const = default;
};

[[nodiscard]] GoogleSuggestionRequest googleSuggestionRequest(const GooglePriceCellInputs& inputs);

struct GooglePriceCell {
    double currentPrice = 0.0;
    std::optional<double> suggestion{};  // in the store currency
    std::optional<double> typedPrice{};
    double newPrice = 0.0;  // typed, else suggested, else current
    bool changed = false;

    bool operator==(const GooglePriceCell&) const = default;
};

// The cell's values. `convertedSuggestion` is read only when the request needs a conversion:
// none while it is pending or when it failed, which leaves the cell without a suggestion.
[[nodiscard]] GooglePriceCell deriveGooglePriceCell(const GooglePriceCellInputs& inputs,
                                                    std::optional<double> convertedSuggestion);

// The price dialog. Its field shows prices with the store's precision, in the format locale's
// way: whole units for a currency Google takes only whole units of (`wholeUnits`), else 2
// decimals. It starts at the typed, else suggested, else current price; "apply" takes only a
// number above 0, at least `lowest` and at most `highest` (the region's bounds, googlePriceBound()) as
// readTypedNumber reads it in the format locale (no decimal part with `wholeUnits`); the override
// keeps the number's shortest text.
[[nodiscard]] std::string googlePriceDialogStartText(const GooglePriceCell& cell, bool wholeUnits = false);
[[nodiscard]] std::optional<double> parseGooglePriceInput(std::string_view text, bool wholeUnits = false,
                                                          double highest = kHighestAmountOfAnyCurrency,
                                                          double lowest = 0.0);
// What "Use suggested" puts into the field.
[[nodiscard]] std::string googlePriceSuggestionText(double suggestion, bool wholeUnits = false);
// What "apply" takes from the field: the whole suggestion, unrounded, while the field holds the
// suggestion's text; else the typed price (parseGooglePriceInput).
[[nodiscard]] std::optional<double> googlePriceDialogValue(std::string_view text, std::optional<double> suggestion,
                                                           bool wholeUnits = false,
                                                           double highest = kHighestAmountOfAnyCurrency,
                                                           double lowest = 0.0);
// The bounds of the dialog's field for a region priced in the currency: Google Play's lowest and
// highest price there (store_price_range.h).
[[nodiscard]] NumberEntryBound googlePriceBound(std::string_view currencyCode);
[[nodiscard]] std::string googlePriceOverrideText(double price);

// An amount in another currency with the rates of `fromCurrency` (currency → units per unit of
// it): equal codes give the amount itself; a blank code or a missing rate gives none.
[[nodiscard]] std::optional<double> convertCurrencyAmount(double amount, std::string_view fromCurrency,
                                                          std::string_view toCurrency,
                                                          const std::map<std::string, double>& ratesOfFrom);

}  // namespace ferrolin
