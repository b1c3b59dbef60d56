#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// Texts in ICU's message syntax: a text whose count changes its words holds a plural
// ("{count, plural, one {# app} other {# apps}}") and is formatted by ICU under the rules of
// its locale. Locales are language tags ("pl-PL"); texts and arguments are UTF-8.

// A plural (or selectordinal) argument and the forms the text offers for it.
struct MessagePlural {
    std::string argument;
    bool ordinal = false;
    // "one", "few", "other", and explicit values such as "=0".
    std::set<std::string> selectors;

    bool operator==(const MessagePlural&) const = default;
};

struct MessageShape {
    // Every argument the text names, at any depth.
    std::set<std::string> arguments;
    std::vector<MessagePlural> plurals;

    bool operator==(const MessageShape&) const = default;
};

// Whether the text holds an argument with a type ("{count, plural, …}", "{kind, select, …}"),
// which only ICU can format; a text of bare "{name}" placeholders does not.
[[nodiscard]] bool hasTypedArgument(std::string_view text);

// Reads a text in ICU's message syntax; throws FormatError naming the fault when it is malformed.
[[nodiscard]] MessageShape readMessage(std::string_view text);

// The plural categories CLDR gives the locale's cardinal (or ordinal) numbers: "one" and "other"
// in English, "one", "few", "many" and "other" in Polish, "other" alone in Japanese.
[[nodiscard]] std::set<std::string> pluralCategories(std::string_view locale, bool ordinal = false);

// Formats the text under the locale's rules. Arguments that select a plural form are numbers
// written as numberText() or std::to_string() writes them; the others are inserted as they are.
// Throws FormatError for a malformed text, an argument it names that is not given, or a plural
// argument that is not a number.
[[nodiscard]] std::string formatMessage(std::string_view locale, std::string_view text,
                                        const std::map<std::string, std::string>& arguments);

}  // namespace ferrolin
