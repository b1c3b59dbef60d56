#include "services/support/secret_redactor.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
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
        = QStringLiteral("(?:private[_-]?key[_-]?id|private[_-]?key|access[_-]?token|refresh[_-]?token|id[_-]?token"
                         "|client[_-]?secret|api[_-]?key)");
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

// The headers whose whole value is a secret.
const QString& secretHeaderNames()
{
    static const QString names = QStringLiteral("(?:proxy-authorization|authorization|x-goog-api-key|x-api-key)");
    return names;
}

// Characters of `characters`, at least `least` of them, that go on across a line break (and the
// next line's indentation) when the line ends inside them: a token wrapped by a text's width.
QString wrapped(const QString& characters, int least = 1)
{
    return QStringLiteral("(?:%1|\\r?\\n[ \\t]*(?=%1)){%2,}").arg(characters).arg(least);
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
        // A key's DER body without its armour: base64 of an ASN.1 sequence, longer than any word,
        // with the lines that continue it. Its first byte, 0x30, gives "M" and two zero bits. A
        // length of 128 bytes or more is written in long form (0x81, 0x82: "MI…"); a shorter one
        // (0x00-0x7F) gives the second letter "A"-"H" (an Ed25519 key's 0x2E: "MC", a P-256
        // key's 0x77: "MH"), and the first element, an integer (0x02, a private key's version)
        // or a sequence (0x30, a public key's algorithm), the third and fourth: the length's low
        // bits with two zero bits, then "C" or "w" ("MC4C…", "MHcC…", "MFkw…", "MCow…").
        {QRegularExpression(QStringLiteral("(?<![A-Za-z0-9+/=])M(?:I[A-Za-z0-9+/]{2}|[A-H][AEIMQUYcgkosw048][Cw])"
                                           "[A-Za-z0-9+/]{36,}={0,2}(?:\\r?\\n[A-Za-z0-9+/]{4,}={0,2})*")),
         redacted()},
        // Tokens of a known shape before the labels, so that a label's rule, which ends at the end
        // of a line, cannot leave a wrapped token's next line behind. Google's access tokens, API
        // keys and refresh tokens carry a fixed prefix: found after any word, in any parameter or
        // member.
        {QRegularExpression(QStringLiteral("ya29\\.") + wrapped(QStringLiteral("[A-Za-z0-9._~+/-]"))), redacted()},
        {QRegularExpression(QStringLiteral("AIza[A-Za-z0-9_-]{30,}") + wrapped(QStringLiteral("[A-Za-z0-9_-]"), 0)),
         redacted()},
        {QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])1//[A-Za-z0-9_-]{8,}")
                            + wrapped(QStringLiteral("[A-Za-z0-9_-]"), 0)),
         redacted()},
        // A JWT, its lines wrapped anywhere (before or after a dot).
        {QRegularExpression(QStringLiteral("\\beyJ") + wrapped(QStringLiteral("[A-Za-z0-9_-]"), 0)
                            + QStringLiteral("(?:\\r?\\n[ \\t]*)?\\.") + wrapped(QStringLiteral("[A-Za-z0-9_.-]"), 0)),
         redacted()},
        // Query parameters, form fields and unquoted members.
        {caseless(QStringLiteral("(\\b") + secretMemberNames()
                  + QStringLiteral("['\"]?\\s*[:=]\\s*['\"]?)[^\\s&\"',;}#]+")),
         QStringLiteral("\\1[REDACTED]")},
        // Query parameters that carry a token or a key under a plain name.
        {caseless(QStringLiteral("([?&;](?:token|key|api[_-]?key|apikey|sig|signature)=)[^&#\\s\"']+")),
         QStringLiteral("\\1[REDACTED]")},
        // A header given as a name/value object (as HAR files and request dumps write them).
        {caseless(QStringLiteral("(\"name\"\\s*:\\s*\"") + secretHeaderNames()
                  + QStringLiteral("\"\\s*,\\s*\"value\"\\s*:\\s*\")[^\"]*")),
         QStringLiteral("\\1[REDACTED]")},
        // The header's whole value, whatever its scheme, written as "name: value", as a pair in a
        // list ("name", "value") or with the value in a list {"name": ["value"]}. A scheme alone
        // on its line is followed onto the next one, where the token then stands.
        {caseless(QStringLiteral("(") + secretHeaderNames()
                  + QStringLiteral("(?:[\"']?\\s*[:=]|[\"']\\s*,)\\s*(?:[\\[(]\\s*(?=[\"']))?[\"']?)"
                                   "(?:(?:bearer|basic|token|digest)[ \\t]*\\r?\\n[ \\t]*)?[^\"'\\r\\n]+")),
         QStringLiteral("\\1[REDACTED]")},
        {caseless(QStringLiteral("\\b(bearer(?:\\s+|\\+))[A-Za-z0-9._~+/=-]{8,}")), QStringLiteral("\\1[REDACTED]")},
        // A chat bot's token in its API path, whichever bot it belongs to, and bare: a number, a
        // colon and a long random part.
        {QRegularExpression(QStringLiteral("(/bot)\\d+:[A-Za-z0-9_-]+")), QStringLiteral("\\1[REDACTED]")},
        {QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])\\d{5,}:[A-Za-z0-9_-]{30,}")), redacted()},
    };
    return table;
}

void applyRules(QString& text, const std::vector<Rule>& rules)
{
    for (const Rule& rule : rules) {
        text.replace(rule.pattern, rule.replacement);
    }
}

// A known secret's piece this long is itself worth hiding: what a cut or a wrap leaves of it.
constexpr qsizetype kShortestSecretPiece = 8;

// The length of a line break and the next line's indentation at `at`, or 0.
qsizetype lineBreakAt(const QString& text, qsizetype at)
{
    qsizetype i = at;
    if (i < text.size() && text[i] == u'\r') {
        ++i;
    }
    if (i >= text.size() || text[i] != u'\n') {
        return 0;
    }
    ++i;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
        ++i;
    }
    return i - at;
}

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Whether only the marks of a cut ("...", "…") and white space follow `at`.
bool onlyCutMarksFrom(const QString& text, qsizetype at)
{
    for (qsizetype i = at; i < text.size(); ++i) {
        if (text[i] != u'.' && text[i] != u'\u2026' && !text[i].isSpace()) {
            return false;
        }
    }
    return true;
}

// Where the secret that starts at `at` ends, in any case and with line breaks anywhere inside
// it; a long enough start of it that runs to the end of the text (a text cut inside it) counts
// too. None when it does not start there.
std::optional<qsizetype> knownSecretEnd(const QString& text, qsizetype at, const QString& secret)
{
    qsizetype i = at;
    qsizetype matched = 0;
    while (matched < secret.size()) {
        if (i < text.size() && sameLetter(text[i], secret[matched])) {
            ++i;
            ++matched;
            continue;
        }
        if (const qsizetype lineBreak = matched > 0 ? lineBreakAt(text, i) : 0;
            lineBreak > 0 && i + lineBreak < text.size() && sameLetter(text[i + lineBreak], secret[matched])) {
            i += lineBreak;
            continue;
        }
        if (matched >= kShortestSecretPiece && onlyCutMarksFrom(text, i)) {
            return i;
        }
        return std::nullopt;
    }
    return i;
}

// The length of the end of the secret that the text starts with (a text cut inside it), or 0.
qsizetype knownSecretTailAtStart(const QString& text, const QString& secret)
{
    for (qsizetype length = std::min(secret.size() - 1, text.size()); length >= kShortestSecretPiece; --length) {
        if (text.startsWith(QStringView(secret).right(length), Qt::CaseInsensitive)) {
            return length;
        }
    }
    return 0;
}

void replaceKnownSecrets(QString& text, const std::vector<QString>& secrets)
{
    for (const QString& secret : secrets) {
        QString result;
        qsizetype from = knownSecretTailAtStart(text, secret);
        if (from > 0) {
            result += redacted();
        }
        qsizetype copied = from;
        while (from < text.size()) {
            if (const std::optional<qsizetype> end = knownSecretEnd(text, from, secret)) {
                result += QStringView(text).mid(copied, from - copied);
                result += redacted();
                from = copied = *end;
            } else {
                ++from;
            }
        }
        if (copied > 0) {
            result += QStringView(text).mid(copied);
            text = std::move(result);
        }
    }
}

// Long runs of base64 whose letters change case and turn into digits as random bytes do, with
// the lines around them that continue them: a key's body without its armour, whatever its first
// bytes. Paths, words and hex digests change class far less often, or lack one case.
bool looksLikeRandomBase64(QStringView run)
{
    constexpr qsizetype kShortestRun = 40;
    if (run.size() < kShortestRun) {
        return false;
    }
    int changes = 0;
    int alphanumerics = 0;
    bool upper = false;
    bool lower = false;
    int previous = -1;
    for (const QChar c : run) {
        int kind = -1;
        if (c >= u'A' && c <= u'Z') {
            kind = 0;
            upper = true;
        } else if (c >= u'a' && c <= u'z') {
            kind = 1;
            lower = true;
        } else if (c >= u'0' && c <= u'9') {
            kind = 2;
        } else {
            continue;
        }
        ++alphanumerics;
        if (previous >= 0 && kind != previous) {
            ++changes;
        }
        previous = kind;
    }
    // Random base64 changes class at about 62 % of its characters.
    return upper && lower && changes * 10 >= alphanumerics * 4;
}

void redactKeyBodies(QString& text)
{
    static const QRegularExpression block(
        QStringLiteral("(?<![A-Za-z0-9+/=])[A-Za-z0-9+/]{4,}={0,2}(?:[ \\t]*\\r?\\n[ \\t]*[A-Za-z0-9+/]{4,}={0,2})*"));
    static const QRegularExpression lineSpace(QStringLiteral("\\s+"));
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = block.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView found = match.capturedView();
        bool isKey = false;
        for (const QStringView run : found.split(lineSpace, Qt::SkipEmptyParts)) {
            if (looksLikeRandomBase64(run)) {
                isKey = true;
                break;
            }
        }
        if (isKey) {
            result += QStringView(text).mid(copied, match.capturedStart() - copied);
            result += redacted();
            copied = match.capturedEnd();
        }
    }
    if (copied > 0) {
        result += QStringView(text).mid(copied);
        text = std::move(result);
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
            // Judged after the conversion, which drops a byte-order mark: a secret with nothing
            // left would match everywhere without moving on. The white space around a configured
            // value is no part of it.
            QString converted = QString::fromStdString(secret).trimmed();
            if (!converted.isEmpty()) {
                secrets.push_back(std::move(converted));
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
        redactKeyBodies(result);
        return result.toStdString();
    } catch (...) {
        // Nothing is sent rather than something unredacted.
        return redacted().toStdString();
    }
}

}  // namespace ferrolin
