#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrolin {

// One interface language the user can choose: a locale of language and country (no script), its
// name in its own language, and the flag of its country (a globe for a language no country's
// flag stands for).
struct LanguageOption {
    std::string languageCode;
    std::string countryCode;
    std::string nativeName;

    bool operator==(const LanguageOption&) const = default;

    // "pt-BR": the form stored in the preferences.
    [[nodiscard]] std::string tag() const { return languageCode + "-" + countryCode; }
    [[nodiscard]] std::string flag() const;
};

// The 38 languages, in the order the localization layer lists its supported locales.
[[nodiscard]] const std::vector<LanguageOption>& languageOptions();

// A locale tag ("iw-IL", "pt_BR", "en") as language and country, each with deprecated codes
// replaced by their preferred values ("iw" → "he", region "ZR" → "CD"); the script subtag of a
// three-part tag is skipped.
struct CanonicalLocale {
    std::string languageCode;
    std::string countryCode;

    bool operator==(const CanonicalLocale&) const = default;
};
[[nodiscard]] CanonicalLocale canonicalLocale(std::string_view tag);

// The position of the option that matches the locale (language and country equal after
// canonicalisation), none when no option does.
[[nodiscard]] std::optional<std::size_t> matchingLanguageOption(std::string_view localeTag);

// How the settings name the current language: the matching option's name, "English (US)" when
// none matches. The flag is not part of it: the row shows it beside the name.
[[nodiscard]] std::string languageDisplayName(std::string_view localeTag);

// The positions of the options a search shows, in list order: all for a blank query, else those
// whose own name, tag, or name in English or in the language of `displayLocale` (the language
// alone, "Japanese", or with its country, "Portuguese (Brazil)") contains the trimmed query,
// ignoring case. The list shows each language by its own name, which a user reading another
// script cannot type.
[[nodiscard]] std::vector<std::size_t> filterLanguageOptions(std::string_view query,
                                                             std::string_view displayLocale = {});

// The option's names in the language of `displayLocale`: the language alone and with its country;
// none for a blank locale.
[[nodiscard]] std::vector<std::string> languageDisplayNames(const LanguageOption& option,
                                                            std::string_view displayLocale);

}  // namespace ferrolin
