/*
 * Turns ".env" text into a key-value map one line at a time, stripping quotes or a trailing
 * comment from each value; readDotEnvFile hands a file's bytes to that parser and turns a failed
 * open or any exception into none, and dotEnvValue answers none for a blank value just as for a
 * missing key.
 */
#include "services/support/dot_env.h"

#include <QFile>
#include <QString>

#include "foundation/text.h"

namespace ferrolin {

namespace {

[[nodiscard]] bool isQuoted(std::string_view value)
{
    // A lone quote character is too short to count, and the closing quote must equal the opening
    // one, so "a' is kept as written, quotes included.
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

[[nodiscard]] std::string unquotedValue(std::string_view raw)
{
    const std::string value = trim(raw);
    if (isQuoted(value)) {
        return value.substr(1, value.size() - 2);
    }
    // Only " #" with its space starts a comment, so a#b keeps its hash; for example a b # note
    // gives "a b".
    const std::size_t comment = value.find(" #");
    return comment == std::string::npos ? value : trim(value.substr(0, comment));
}

}  // namespace

DotEnv parseDotEnv(std::string_view text)
{
    DotEnv values;
    for (std::string line : split(text, "\n")) {
        line = trim(line);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (startsWith(line, "export ")) {
            line = trim(line.substr(7));
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string key = trim(line.substr(0, equals));
        if (!key.empty()) {
            values.insert_or_assign(std::move(key), unquotedValue(std::string_view(line).substr(equals + 1)));
        }
    }
    return values;
}

std::optional<DotEnv> readDotEnvFile(const std::string& path)
{
    try {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return parseDotEnv(file.readAll().toStdString());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> dotEnvValue(const DotEnv& values, std::string_view key)
{
    const auto found = values.find(key);
    if (found == values.end() || isBlank(found->second)) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace ferrolin
