#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ferrolin {

// A translation file's texts by dotted key ("a": {"b": "text"} gives "a.b"); a value that is no
// text is kept as its JSON, so that the checks see it.
using TranslationTexts = std::map<std::string, std::string>;

[[nodiscard]] TranslationTexts readTranslations(const std::filesystem::path& file);

// The argument names a text takes, at any depth of its plurals; a text ICU cannot read gives
// its "{…}" groups instead, so that a comparison still shows the difference.
[[nodiscard]] std::set<std::string> placeholderNames(const std::string& text);

// What is wrong with the translation file of `locale` against the en-US texts: keys missing or
// unknown, other placeholder names, texts ICU cannot read or format for the locale, plurals without
// the forms the language needs; and, for a language other than English, too many texts left in
// English or letters mostly outside the language's script. One line per fault.
[[nodiscard]] std::vector<std::string> translationFaults(const std::string& locale, const TranslationTexts& english,
                                                         const TranslationTexts& texts);

}  // namespace ferrolin
