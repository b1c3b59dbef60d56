/*
 * Thin Qt wrappers over the core's money formatting: shownMoney's UTF-8 result is converted to
 * QString, and the formatter count is passed through unchanged.
 */
#include "utils/currency_format.h"

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"

namespace ferrolin {

QString formatCurrency(std::string_view code, double amount)
{
    return QString::fromStdString(shownMoney(amount, code));
}

std::size_t currencyFormatterCount()
{
    return moneyFormatterCount();
}

}  // namespace ferrolin
