#include "logic/audit_log_export_service.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/csv.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The cell of a price the program never read: an em dash, as the screens show it.
const std::string kNoPrice = "\xE2\x80\x94";
constexpr std::string_view kHeader
    = "Date,Prev. Change Date,Platform,Status,Account,App ID,App Name,Product ID,Product Name,"
      "Preserve Current Prices,Index Name,Base Price USD,Multiplier,Country Code,Country Name,Currency,"
      "Old Price,New Price,Change,%Change\n";

// The value with up to `decimals` decimals, without trailing zeros: 4.5, 12, 0.123457.
std::string numberForm(double value, int decimals = 6)
{
    std::string text = fixedNumberText(value, decimals);
    if (text.find('.') != std::string::npos && text.find('e') == std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

// A formula that evaluates to the number's text, so that a spreadsheet keeps the digits as
// written instead of reformatting them.
std::string spreadsheetText(double value, int decimals = 6)
{
    return "=\"" + numberForm(value, decimals) + "\"";
}

std::string optionalSpreadsheetText(const std::optional<double>& value)
{
    return value ? spreadsheetText(*value) : std::string();
}

// An amount of the currency as the screens show it, without the symbol: its decimals, no
// grouping; a row without a currency keeps the number's own digits.
std::string moneyForm(double amount, const std::string& currencyCode)
{
    if (currencyCode.empty()) {
        return spreadsheetText(amount);
    }
    return "=\"" + fixedNumberText(amount, moneyFractionDigits(amount, currencyCode)) + "\"";
}

std::string localMinutes(const DateTime& time)
{
    const DateTime local = time.toLocal();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.year(), local.month(), local.day(), local.hour(),
                  local.minute());
    return text;
}

std::vector<std::string> exportValues(const AuditLogExportRow& row)
{
    const std::string currency = toUpperAscii(trim(row.currencyCode.value_or("")));
    const double change = row.newPrice - row.oldPrice;
    return {
        localMinutes(row.timestamp),
        row.previousChangeDate ? localMinutes(*row.previousChangeDate) : "",
        neutralizeFormula(row.platformName),
        // A line's Status is its state's stored name: a file carries codes, one table of them.
        std::string(name(row.outcome)),
        neutralizeFormula(row.accountLabel),
        neutralizeFormula(row.appId),
        neutralizeFormula(row.appName),
        neutralizeFormula(row.productId),
        neutralizeFormula(row.productName),
        row.preserveCurrentPrices ? (*row.preserveCurrentPrices ? "true" : "false") : "",
        neutralizeFormula(row.indexName.value_or("")),
        optionalSpreadsheetText(row.basePriceUsd),
        optionalSpreadsheetText(row.multiplier),
        neutralizeFormula(row.countryCode),
        neutralizeFormula(row.countryName),
        neutralizeFormula(currency),
        // A created line has no old price, so neither a change nor a percentage; a line that
        // holds no price says so rather than show a price of 0.
        row.noPrice       ? kNoPrice
            : row.created ? ""
                          : moneyForm(row.oldPrice, currency),
        row.noPrice ? kNoPrice : moneyForm(row.newPrice, currency),
        row.noPrice       ? kNoPrice
            : row.created ? ""
                          : moneyForm(change, currency),
        !row.noPrice && !row.created && std::abs(row.oldPrice) > 1e-9 ? spreadsheetText(change / row.oldPrice * 100, 2)
                                                                      : "",
    };
}

}  // namespace

std::string AuditLogExportService::buildCsv(const std::vector<AuditLogExportRow>& rows) const
{
    std::string text = std::string(kByteOrderMark) + std::string(kHeader);
    for (const AuditLogExportRow& row : rows) {
        text += csvLine(exportValues(row));
    }
    return text;
}

}  // namespace ferrolin
