#include "logic/audit_log_export_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "foundation/csv.h"
#include "foundation/first_where.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

#include <unicode/ucurr.h>
#include <unicode/ustring.h>

namespace ferrolin {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader
    = "Date,Prev. Change Date,Platform,Status,Account,App ID,App Name,Product ID,Product Name,"
      "Preserve Current Prices,Index Name,Base Price USD,Multiplier,Country Code,Country Name,Currency,"
      "Old Price,New Price,Change,%Change\n";

constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kCurrencySymbols{{
    {"AED", "د.إ"}, {"AUD", "A$"}, {"BRL", "R$"},  {"CAD", "C$"}, {"CHF", "CHF"}, {"CNY", "¥"}, {"DKK", "kr"},
    {"EUR", "€"},   {"GBP", "£"},  {"HKD", "HK$"}, {"IDR", "Rp"}, {"INR", "₹"},   {"JPY", "¥"}, {"KRW", "₩"},
    {"MXN", "MX$"}, {"NOK", "kr"}, {"NZD", "NZ$"}, {"PLN", "zł"}, {"RUB", "₽"}, {"SAR", "﷼"}, {"SEK", "kr"},
    {"THB", "฿"},   {"TRY", "₺"},  {"TWD", "NT$"}, {"USD", "$"},  {"VND", "₫"},   {"ZAR", "R"},
}};

bool isIsoCurrencyCode(std::string_view code)
{
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The narrow symbol ("$" rather than "US$") is the plain one an amount is shown with; ICU gives
// the code itself for a code it does not know.
std::string localeCurrencySymbol(const std::string& code)
{
    if (!isIsoCurrencyCode(code)) {
        return code;
    }
    UChar isoCode[4];
    u_charsToUChars(code.c_str(), isoCode, 4);
    UErrorCode status = U_ZERO_ERROR;
    UBool isChoiceFormat = false;
    int32_t length = 0;
    const UChar* symbol = ucurr_getName(isoCode, "en", UCURR_NARROW_SYMBOL_NAME, &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || symbol == nullptr) {
        return code;
    }
    char utf8[64];
    int32_t utf8Length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(utf8, sizeof utf8, &utf8Length, symbol, length, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        return code;
    }
    return std::string(utf8, static_cast<std::size_t>(utf8Length));
}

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

std::string moneyForm(double amount, const std::string& currencyCode)
{
    if (currencyCode.empty()) {
        return spreadsheetText(amount);
    }
    // The symbol comes from stored data; guard the cell like any other free text.
    return neutralizeFormula(exportCurrencySymbol(currencyCode) + numberForm(amount));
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
        row.success ? "success" : "failed",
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
        // A created line has no old price, so neither a change nor a percentage.
        row.created ? "" : moneyForm(row.oldPrice, currency),
        moneyForm(row.newPrice, currency),
        row.created ? "" : moneyForm(change, currency),
        !row.created && std::abs(row.oldPrice) > 1e-9 ? spreadsheetText(change / row.oldPrice * 100, 2) : "",
    };
}

}  // namespace

std::string exportCurrencySymbol(std::string_view currencyCode)
{
    const std::string code = toUpperAscii(trim(currencyCode));
    const auto known = firstWhereOrNone(kCurrencySymbols, [&](const auto& entry) { return entry.first == code; });
    return known ? std::string(known->second) : localeCurrencySymbol(code);
}

std::string AuditLogExportService::buildCsv(const std::vector<AuditLogExportRow>& rows) const
{
    std::string text = std::string(kByteOrderMark) + std::string(kHeader);
    for (const AuditLogExportRow& row : rows) {
        text += csvLine(exportValues(row));
    }
    return text;
}

}  // namespace ferrolin
