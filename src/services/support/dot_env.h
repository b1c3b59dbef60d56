#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// The keys and values of a ".env"-format text.
using DotEnv = std::map<std::string, std::string, std::less<>>;

// One "KEY=VALUE" per line. Blank lines, lines starting with "#" and lines without "=" are
// skipped; a leading "export " is allowed. A value in matching single or double quotes is taken
// as written between them; otherwise a comment after " #" is dropped and the value trimmed.
// A later line for the same key replaces an earlier one.
[[nodiscard]] DotEnv parseDotEnv(std::string_view text);

// The file's keys and values; none when it does not exist or cannot be read. Never throws.
[[nodiscard]] std::optional<DotEnv> readDotEnvFile(const std::string& path);

// The value of the key when it is present and not blank.
[[nodiscard]] std::optional<std::string> dotEnvValue(const DotEnv& values, std::string_view key);

}  // namespace ferrolin
