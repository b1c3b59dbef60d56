#pragma once

#include <QString>
#include <cstddef>
#include <string_view>

namespace ferrolin {

// `amount` (major units) as money of the currency `code` in the format locale's way (the
// localization layer sets it with the language), through the core's formatMoney (Western digits
// in every locale): the locale's currency format with the currency's symbol and its standard number of decimals
// ("$9.99", "¥1,200", "9,99 €"). The code is trimmed and upper-cased; a blank code means "USD".
// A code that is not an ISO 4217 currency is shown as the code, one blank and the amount with
// 2 decimals in the locale's number format ("EURO 1.00").
[[nodiscard]] QString formatCurrency(std::string_view code, double amount);

// How many formatters have been made: one per locale and code, kept for the process.
[[nodiscard]] std::size_t currencyFormatterCount();

}  // namespace ferrolin
