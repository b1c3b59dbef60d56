#include "services/support/secret_redactor.h"

#include <QRegularExpression>
#include <QString>

namespace ferrolin {

namespace {

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

// PCRE rather than std::regex: libstdc++'s matcher recurses per character and can exhaust the
// stack on a long response body, and logging must never fail.
const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table = [] {
        const auto caseless = QRegularExpression::CaseInsensitiveOption;
        std::vector<Rule> list;
        // Whole blocks first, so that their base64 lines are gone before the shorter patterns run.
        list.push_back(
            {QRegularExpression(QStringLiteral("-----BEGIN [A-Z0-9 ]*-----[\\s\\S]*?(-----END [A-Z0-9 ]*-----|$)")),
             QStringLiteral("[REDACTED]")});
        // The member's value as JSON text (its line breaks escaped), or cut short at the end.
        list.push_back({QRegularExpression(QStringLiteral("(\"private_key\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\"?")),
                        QStringLiteral("\\1[REDACTED]\"")});
        list.push_back(
            {QRegularExpression(QStringLiteral("(authorization[\"']?\\s*[:=]\\s*[\"']?)[^\"'\\r\\n]+"), caseless),
             QStringLiteral("\\1[REDACTED]")});
        list.push_back({QRegularExpression(QStringLiteral("\\b(bearer\\s+)[A-Za-z0-9._~+/=-]{8,}"), caseless),
                        QStringLiteral("\\1[REDACTED]")});
        list.push_back({QRegularExpression(QStringLiteral("\\beyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]*)?")),
                        QStringLiteral("[REDACTED]")});
        return list;
    }();
    return table;
}

}  // namespace

std::string redactSecrets(std::string_view text, const std::vector<std::string>& knownSecrets)
{
    try {
        QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // Known secrets first: a configured token may contain characters that the patterns
        // below would split, leaving a part of it behind.
        for (const std::string& secret : knownSecrets) {
            if (!secret.empty()) {
                result.replace(QString::fromStdString(secret), QStringLiteral("[REDACTED]"));
            }
        }
        for (const Rule& rule : rules()) {
            result.replace(rule.pattern, rule.replacement);
        }
        return result.toStdString();
    } catch (...) {
        // Nothing is sent rather than something unredacted.
        return "[REDACTED]";
    }
}

}  // namespace ferrolin
