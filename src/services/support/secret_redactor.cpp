#include "services/support/secret_redactor.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <optional>

namespace ferrolin {

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// A secret may be wrapped in any number of JSON strings and URLs; after this many layers of
// escapes a text is no longer an accident, and nothing of it is sent.
constexpr int kMaxEscapeLayers = 6;

const QString& redacted()
{
    static const QString text = QStringLiteral("[REDACTED]");
    return text;
}

QRegularExpression caseless(const QString& pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// The members whose values are secrets, in the spellings of key files and token answers.
const QString& secretMemberNames()
{
    static const QString names
        = QStringLiteral("(?:private[_-]?key|access[_-]?token|refresh[_-]?token|id[_-]?token|client[_-]?secret)");
    return names;
}

// A JSON string value ends at its first unescaped quote, which only the text as written shows:
// these rules run on every layer of escapes, before the next one is removed.
const std::vector<Rule>& quotedValueRules()
{
    static const std::vector<Rule> table{
        // The value as JSON text (its line breaks escaped), or cut short at the end.
        {caseless(QStringLiteral("(\"") + secretMemberNames()
                  + QStringLiteral("\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\"?")),
         QStringLiteral("\\1[REDACTED]\"")},
        // Token files of Google's libraries name the access token just "token".
        {caseless(QStringLiteral("(\"token\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\"?")), QStringLiteral("\\1[REDACTED]\"")},
    };
    return table;
}

// PCRE rather than std::regex: libstdc++'s matcher recurses per character and can exhaust the
// stack on a long response body, and logging must never fail. These run once every escape is
// gone, so that a percent- or backslash-escaped character cannot end a match half-way.
const std::vector<Rule>& decodedTextRules()
{
    static const std::vector<Rule> table{
        // Whole blocks first, so that their base64 lines are gone before the shorter patterns run.
        // A label may be split over lines; a block cut short is removed to the end of the text.
        {caseless(QStringLiteral("-----\\s*BEGIN[A-Z0-9\\s+]*-----[\\s\\S]*?(?:-----\\s*END[A-Z0-9\\s+]*-----|$)")),
         redacted()},
        // The base64 of a whole PEM file (a key file sent as a blob), wherever its armour starts
        // in the groups of three bytes: the run is removed from "-----BEGIN" on, with its lines.
        {QRegularExpression(QStringLiteral("(?:LS0tLS1CRUdJT|LS0tQkVHSU4|LS0tLUJFR0lO)[A-Za-z0-9+/=_-]*"
                                           "(?:\\r?\\n[A-Za-z0-9+/=_-]{4,})*")),
         redacted()},
        // A key's DER body without its armour: base64 of an ASN.1 sequence ("MI…" or "MH…"),
        // longer than any word, with the lines that continue it.
        {QRegularExpression(
             QStringLiteral("(?<![A-Za-z0-9+/=])M[HI][A-Za-z0-9+/]{38,}={0,2}(?:\\r?\\n[A-Za-z0-9+/]{4,}={0,2})*")),
         redacted()},
        // Query parameters, form fields and unquoted members.
        {caseless(QStringLiteral("(\\b") + secretMemberNames()
                  + QStringLiteral("['\"]?\\s*[:=]\\s*['\"]?)[^\\s&\"',;}#]+")),
         QStringLiteral("\\1[REDACTED]")},
        // The header's whole value, whatever its scheme; Google's key header likewise.
        {caseless(QStringLiteral("((?:authorization|x-goog-api-key)[\"']?\\s*[:=]\\s*[\"']?)[^\"'\\r\\n]+")),
         QStringLiteral("\\1[REDACTED]")},
        {caseless(QStringLiteral("\\b(bearer(?:\\s+|\\+))[A-Za-z0-9._~+/=-]{8,}")), QStringLiteral("\\1[REDACTED]")},
        // A chat bot's token in its API path, whichever bot it belongs to, and bare: a number, a
        // colon and a long random part.
        {QRegularExpression(QStringLiteral("(/bot)\\d+:[A-Za-z0-9_-]+")), QStringLiteral("\\1[REDACTED]")},
        {QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])\\d{5,}:[A-Za-z0-9_-]{30,}")), redacted()},
        // Google's access tokens and API keys carry a fixed prefix: found after any word, in any
        // parameter or member.
        {QRegularExpression(QStringLiteral("ya29\\.[A-Za-z0-9._~+/-]+")), redacted()},
        {QRegularExpression(QStringLiteral("AIza[A-Za-z0-9_-]{30,}")), redacted()},
        {QRegularExpression(QStringLiteral("\\beyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]*)?")), redacted()},
    };
    return table;
}

void applyRules(QString& text, const std::vector<Rule>& rules)
{
    for (const Rule& rule : rules) {
        text.replace(rule.pattern, rule.replacement);
    }
}

void replaceKnownSecrets(QString& text, const std::vector<QString>& secrets)
{
    for (const QString& secret : secrets) {
        text.replace(secret, redacted(), Qt::CaseInsensitive);
    }
}

int hexValue(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// The value of `count` hex digits at `at`, or -1.
int hexNumber(const QString& text, qsizetype at, qsizetype count)
{
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The character a JSON escape letter stands for, or none for a letter that is no escape.
std::optional<QChar> jsonEscaped(QChar letter)
{
    switch (letter.unicode()) {
    case u'"':
    case u'\\':
    case u'/':
        return letter;
    case u'b':
        return QChar(u'\b');
    case u'f':
        return QChar(u'\f');
    case u'n':
        return QChar(u'\n');
    case u'r':
        return QChar(u'\r');
    case u't':
        return QChar(u'\t');
    default:
        return std::nullopt;
    }
}

// One layer of percent escapes (runs of them read as UTF-8) and JSON escapes removed; anything
// that is no complete escape stays as written.
QString withoutOneEscapeLayer(const QString& text)
{
    QString result;
    result.reserve(text.size());
    QByteArray percentBytes;
    const auto flushPercentBytes = [&] {
        result += QString::fromUtf8(percentBytes);
        percentBytes.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'%') {
            if (const int byte = hexNumber(text, i + 1, 2); byte >= 0) {
                percentBytes.append(static_cast<char>(byte));
                i += 3;
                continue;
            }
        }
        flushPercentBytes();
        if (text[i] == u'\\' && i + 1 < text.size()) {
            if (text[i + 1] == u'u') {
                if (const int unit = hexNumber(text, i + 2, 4); unit >= 0) {
                    result += QChar(static_cast<char16_t>(unit));
                    i += 6;
                    continue;
                }
            } else if (const std::optional<QChar> escaped = jsonEscaped(text[i + 1])) {
                result += *escaped;
                i += 2;
                continue;
            }
        }
        result += text[i];
        ++i;
    }
    flushPercentBytes();
    return result;
}

}  // namespace

std::string redactSecrets(std::string_view text, const std::vector<std::string>& knownSecrets)
{
    try {
        std::vector<QString> secrets;
        for (const std::string& secret : knownSecrets) {
            if (!secret.empty()) {
                secrets.push_back(QString::fromStdString(secret));
            }
        }
        QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        for (int layer = 0;; ++layer) {
            // Known secrets first: a configured token may contain characters that the patterns
            // would split, leaving a part of it behind.
            replaceKnownSecrets(result, secrets);
            applyRules(result, quotedValueRules());
            QString decoded = withoutOneEscapeLayer(result);
            if (decoded == result) {
                break;
            }
            if (layer == kMaxEscapeLayers) {
                return redacted().toStdString();
            }
            result = std::move(decoded);
        }
        applyRules(result, decodedTextRules());
        return result.toStdString();
    } catch (...) {
        // Nothing is sent rather than something unredacted.
        return redacted().toStdString();
    }
}

}  // namespace ferrolin
