// The text side of the App Store competitor lookup: reading in-app purchase rows out of a
// public page and amounts and currencies out of displayed prices. Everything here reads
// outside text, so nothing here throws on odd input.

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/text.h"
#include "services/apple/apple_competitor_store_adapter.h"

namespace ferrolin {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 41> kCurrencyByMarket{{
    {"US", "USD"}, {"TR", "TRY"}, {"GB", "GBP"}, {"CA", "CAD"}, {"AU", "AUD"}, {"NZ", "NZD"}, {"HK", "HKD"},
    {"SG", "SGD"}, {"JP", "JPY"}, {"TW", "TWD"}, {"IN", "INR"}, {"ID", "IDR"}, {"MY", "MYR"}, {"TH", "THB"},
    {"PH", "PHP"}, {"VN", "VND"}, {"CN", "CNY"}, {"KR", "KRW"}, {"BR", "BRL"}, {"MX", "MXN"}, {"CL", "CLP"},
    {"CO", "COP"}, {"AR", "ARS"}, {"CH", "CHF"}, {"SE", "SEK"}, {"NO", "NOK"}, {"DK", "DKK"}, {"PL", "PLN"},
    {"CZ", "CZK"}, {"HU", "HUF"}, {"RO", "RON"}, {"RU", "RUB"}, {"IL", "ILS"}, {"AE", "AED"}, {"SA", "SAR"},
    {"ZA", "ZAR"}, {"DE", "EUR"}, {"FR", "EUR"}, {"ES", "EUR"}, {"IT", "EUR"}, {"NL", "EUR"},
}};

// Searched in this order, so that "CA$" is found before the "A$" inside it. A bare "$", "¥" or
// "kr" says nothing about the currency and is left to the market.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kCurrencyBySymbol{{
    {"US$", "USD"}, {"CA$", "CAD"}, {"A$", "AUD"},  {"NZ$", "NZD"}, {"HK$", "HKD"}, {"SG$", "SGD"}, {"MX$", "MXN"},
    {"R$", "BRL"},  {"NT$", "TWD"}, {"CN¥", "CNY"}, {"JP¥", "JPY"}, {"€", "EUR"},   {"₺", "TRY"},   {"£", "GBP"},
    {"₹", "INR"},   {"₩", "KRW"},   {"₪", "ILS"},   {"₫", "VND"},   {"฿", "THB"},   {"₱", "PHP"},
}};

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Name and price text of a row: tags stripped before entities are decoded, so an escaped
// "&lt;b&gt;" stays visible text instead of turning into a tag that is then removed.
std::string cellText(const QString& cell)
{
    const std::string raw = cell.toStdString();
    return trim(AppleCompetitorStoreAdapter::decodeHtmlEntities(AppleCompetitorStoreAdapter::stripHtml(raw)));
}

// The displayed price reduced to a plain decimal text: the later of "," and "." is the decimal
// separator when both occur; a lone kind is decimal only with exactly two digits after its last
// occurrence ("4,99"), otherwise it groups thousands ("1.234", "15.000").
std::string normalizedDecimal(std::string digits)
{
    const std::size_t lastComma = digits.rfind(',');
    const std::size_t lastDot = digits.rfind('.');
    const auto removeAll = [&digits](char separator) { std::erase(digits, separator); };
    const auto decimalComma = [&digits] { std::replace(digits.begin(), digits.end(), ',', '.'); };
    if (lastComma != std::string::npos && lastDot != std::string::npos) {
        if (lastComma > lastDot) {
            removeAll('.');
            decimalComma();
        } else {
            removeAll(',');
        }
    } else if (lastComma != std::string::npos) {
        if (digits.size() - lastComma - 1 == 2) {
            removeAll('.');
            decimalComma();
        } else {
            removeAll(',');
        }
    } else if (lastDot != std::string::npos && digits.size() - lastDot - 1 != 2) {
        removeAll('.');
    }
    return digits;
}

std::optional<double> parseDecimal(const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(value) || value < 0.0) {
        return std::nullopt;
    }
    // "-0.00" is no negative price, but its sign would show up in written JSON.
    return value == 0.0 ? 0.0 : value;
}

}  // namespace

std::vector<IAPItem> AppleCompetitorStoreAdapter::parseIapItems(std::string_view html, std::string_view market)
{
    static const QRegularExpression row(
        QStringLiteral(R"re(<div class="text-pair[^"]*">\s*<span>(.*?)</span>\s*<span>(.*?)</span>)re"),
        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<IAPItem> items;
    std::set<std::string> seen;
    QRegularExpressionMatchIterator matches = row.globalMatch(toQString(html));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        std::string name = cellText(match.captured(1));
        std::string price = cellText(match.captured(2));
        if (name.empty() || price.empty() || !seen.insert(name + "|" + price).second) {
            continue;
        }
        const std::optional<ParsedPrice> parsed = parseFormattedPrice(price, market);
        items.push_back(IAPItem{
            .name = std::move(name),
            .price = std::move(price),
            .priceAmount = parsed ? std::optional(parsed->amount) : std::nullopt,
            .currencyCode = parsed ? std::optional(parsed->currency) : std::nullopt,
        });
    }
    return items;
}

std::string AppleCompetitorStoreAdapter::stripHtml(std::string_view text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    return toQString(text).remove(tag).toStdString();
}

std::string AppleCompetitorStoreAdapter::decodeHtmlEntities(std::string_view text)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kEntities{{
        {"&amp;", "&"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&#x27;", "'"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&nbsp;", " "},
    }};
    std::string decoded(text);
    for (const auto& [entity, replacement] : kEntities) {
        std::string next;
        next.reserve(decoded.size());
        std::size_t from = 0;
        for (std::size_t at = decoded.find(entity); at != std::string::npos; at = decoded.find(entity, from)) {
            next.append(decoded, from, at - from).append(replacement);
            from = at + entity.size();
        }
        next.append(decoded, from, std::string::npos);
        decoded = std::move(next);
    }
    return decoded;
}

std::optional<AppleCompetitorStoreAdapter::ParsedPrice>
AppleCompetitorStoreAdapter::parseFormattedPrice(std::string_view text, std::string_view market)
{
    std::optional<std::string> currency = currencyFromFormattedPrice(text);
    if (!currency) {
        currency = currencyForCountry(market);
    }
    if (!currency) {
        return std::nullopt;
    }
    std::string digits;
    for (const char c : text) {
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') {
            digits.push_back(c);
        }
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    const std::optional<double> amount = parseDecimal(normalizedDecimal(std::move(digits)));
    if (!amount) {
        return std::nullopt;
    }
    return ParsedPrice{.amount = *amount, .currency = std::move(*currency)};
}

std::optional<std::string> AppleCompetitorStoreAdapter::currencyFromFormattedPrice(std::string_view text)
{
    // Without Unicode properties \b and [A-Z] are ASCII-only, so "€" or "É" next to a code
    // still counts as a word boundary.
    static const QRegularExpression code(QStringLiteral(R"(\b[A-Z]{3}\b)"));
    const QString upper = toQString(text).toUpper();
    const QRegularExpressionMatch match = code.match(upper);
    if (match.hasMatch()) {
        return match.captured(0).toStdString();
    }
    const std::string upperText = upper.toStdString();
    for (const auto& [symbol, currency] : kCurrencyBySymbol) {
        if (upperText.find(symbol) != std::string::npos) {
            return std::string(currency);
        }
    }
    return std::nullopt;
}

std::optional<std::string> AppleCompetitorStoreAdapter::currencyForCountry(std::string_view market)
{
    const std::string code = toUpperAscii(market);
    for (const auto& [country, currency] : kCurrencyByMarket) {
        if (country == code) {
            return std::string(currency);
        }
    }
    return std::nullopt;
}

}  // namespace ferrolin
