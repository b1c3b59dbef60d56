#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "models/user_text.h"

namespace ferrolin {

// What a field that takes a price or a factor says under itself about a typed text. The text is
// read as readTypedNumber reads it in the format locale: the locale's grouping and decimal
// marks; with `wholeUnits` (a price in a currency without minor units), no decimal part.
enum class NumberEntryRule {
    aboveZero,          // a price or a factor: 0 and less are refused
    blankOrZeroOrMore,  // an optional lower bound: empty is "none", 0 is allowed
};

// The field whose number goes no higher than a bound, named by the sentence that refuses it.
enum class NumberEntryField {
    usBasePrice,   // a product's US base price (bulk pricing)
    minimumPrice,  // the lowest US price of the rules (bulk pricing)
    newPrice,      // a region's new price in its own currency (the Google Play price dialog)
    factor,        // a territory's factor of a custom strategy
};

// The highest number a field takes (store_price_range.h says where each comes from), and the
// lowest where a price must reach more than "above 0": a price in `currencyCode`, or a plain
// number when the code is empty.
struct NumberEntryBound {
    NumberEntryField field = NumberEntryField::usBasePrice;
    double highest = 0.0;
    std::string currencyCode{};
    double lowest = 0.0;  // 0: the rule alone bounds it from below

    bool operator==(const NumberEntryBound&) const = default;
};

// None when the text is a number the rule allows; else the sentence that says what is wrong:
// not a number (with an example in the format locale's way, "9.99" or "9,99"; a whole one with
// `wholeUnits`), a decimal part where the currency has none, not above 0, below the bound's
// lowest or above its highest (the field and the bound in the format locale's way, "$0.29",
// "$10,000.00").
[[nodiscard]] std::optional<UserText> numberEntryProblem(std::string_view text, NumberEntryRule rule,
                                                         bool wholeUnits = false,
                                                         const std::optional<NumberEntryBound>& bound = std::nullopt);

// The sentence that refuses a number above the bound.
[[nodiscard]] UserText numberAboveBoundText(const NumberEntryBound& bound);
// The sentence that refuses a number below the bound's lowest.
[[nodiscard]] UserText numberBelowBoundText(const NumberEntryBound& bound);

// How a price field read a text that reads otherwise with the other decimal mark ("1,500" in
// en-US): "Read as $1,500.00", the value as money of `currencyCode`. None for a text with one
// reading or none.
[[nodiscard]] std::optional<UserText> numberEntryReading(std::string_view text, std::string_view currencyCode,
                                                         bool wholeUnits = false);

// The text typed in `fromLocale` written the way `toLocale` writes the same number, for a field
// whose language changed under it: "4.99" typed in en-US reads "4,99" in de-DE, "1,234.50" reads
// "1.234,50". The digits and decimals typed stay (a typed "4.90" keeps its zero); the text is
// grouped only where the user grouped it. Read back in `toLocale` it is the value it was in
// `fromLocale`. A text that is no number there (blank, a typo) is returned as it is.
[[nodiscard]] std::string numberEntryInLocale(std::string_view text, std::string_view fromLocale,
                                              std::string_view toLocale);

}  // namespace ferrolin
