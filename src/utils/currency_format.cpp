#include "utils/currency_format.h"

#include <QLocale>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/text.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

namespace ferrolin {
namespace {

struct CurrencyFormatter {
    std::unique_ptr<icu::NumberFormat> number;
    // Stands in for the symbol of a code that ICU does not know as a currency.
    QString prefix;
};

// Keyed by locale and code: a formatter made before a language switch would keep writing the
// old locale's separators and symbol placement.
using FormatterCache = std::map<std::pair<std::string, std::string>, CurrencyFormatter>;

FormatterCache& cache()
{
    static FormatterCache formatters;
    return formatters;
}

std::string icuLocaleName()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? std::string("en_US_POSIX") : locale.name().toStdString();
}

std::string normalisedCode(std::string_view code)
{
    const std::string trimmed = trim(code);
    return trimmed.empty() ? std::string("USD") : toUpperAscii(trimmed);
}

bool isIsoCurrency(const std::string& code)
{
    if (code.size() != 3) {
        return false;
    }
    for (const char c : code) {
        if (c < 'A' || c > 'Z') {
            return false;
        }
    }
    icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
    UErrorCode status = U_ZERO_ERROR;
    return ucurr_isAvailable(iso.getTerminatedBuffer(), U_DATE_MIN, U_DATE_MAX, &status) && U_SUCCESS(status);
}

std::unique_ptr<icu::NumberFormat> currencyFormat(const icu::Locale& locale, const std::string& code)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createCurrencyInstance(locale, status));
    if (U_FAILURE(status) || !format) {
        return nullptr;
    }
    icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
    format->setCurrency(iso.getTerminatedBuffer(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return format;
}

std::unique_ptr<icu::NumberFormat> twoDecimalFormat(const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !format) {
        status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), status));
    }
    format->setMinimumFractionDigits(2);
    format->setMaximumFractionDigits(2);
    return format;
}

CurrencyFormatter makeFormatter(const std::string& localeName, const std::string& code)
{
    const icu::Locale locale(localeName.c_str());
    CurrencyFormatter formatter;
    if (isIsoCurrency(code)) {
        formatter.number = currencyFormat(locale, code);
    }
    if (!formatter.number) {
        formatter.number = twoDecimalFormat(locale);
        formatter.prefix = QString::fromStdString(code) + QLatin1Char(' ');
    }
    // Money is rounded as people round it, halves away from zero, not to the even neighbour.
    formatter.number->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    return formatter;
}

}  // namespace

QString formatCurrency(std::string_view code, double amount)
{
    std::pair<std::string, std::string> key{icuLocaleName(), normalisedCode(code)};
    auto found = cache().find(key);
    if (found == cache().end()) {
        CurrencyFormatter formatter = makeFormatter(key.first, key.second);
        found = cache().emplace(std::move(key), std::move(formatter)).first;
    }
    icu::UnicodeString text;
    found->second.number->format(amount, text);
    return found->second.prefix
        + QString(reinterpret_cast<const QChar*>(text.getBuffer()), static_cast<qsizetype>(text.length()));
}

std::size_t currencyFormatterCount()
{
    return cache().size();
}

}  // namespace ferrolin
