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

// Whether the locale's language is written right to left (Arabic, Hebrew).
[[nodiscard]] bool isRightToLeftLocale(std::string_view locale);

// Names listed in a sentence, joined as the locale joins them: "A, B, and C" in en-US, "A, B und
// C" in de-DE, "A、B、C" in ja-JP, "A وB وC" in ar-SA. In a right-to-left language an item not
// written right to left (a Latin name, a number, a code) is set apart by first-strong isolates, so
// that it keeps its own direction and the joining words stay in the sentence's. No items give "".
// An unknown locale joins as en-US.
[[nodiscard]] std::string formatList(const std::vector<std::string>& items, std::string_view locale);
// In the format locale (see locale_format.h), which follows the language of the texts.
[[nodiscard]] std::string formatList(const std::vector<std::string>& items);

// The first names of a longer list, each joined to the next as the middle of the locale's list
// joins them ("A, B, C" in en-US, "A、B、C" in ja-JP, "A وB وC" in ar-SA): for a text that goes
// on to say how many more there are ("A, B, C and 4 more"). Isolated as formatList isolates.
[[nodiscard]] std::string formatListStart(const std::vector<std::string>& items, std::string_view locale);
[[nodiscard]] std::string formatListStart(const std::vector<std::string>& items);

}  // namespace ferrolin
