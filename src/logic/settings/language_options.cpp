/*
 * Holds the fixed list of interface languages and the ways the settings find one. canonicalLocale
 * splits a tag and replaces deprecated codes, matchingLanguageOption compares the canonical forms
 * of a wanted tag and of each option's tag, and filterLanguageOptions matches a query against own
 * names, tags and ICU display names. The list is built once on first use and shared by reference,
 * so the positions returned here stay valid indexes into it.
 */
#include "logic/settings/language_options.h"

#include <algorithm>
#include <array>
#include <utility>

#include "foundation/text.h"
#include "logic/flag_emoji.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ferrolin {

namespace {

// English names are found whatever the interface's language: they are what a user who cannot
// type the language's own script, nor knows its name in the interface's language, tries.
constexpr std::string_view kEnglishNamesLocale = "en-US";

// Deprecated subtags and their preferred values in the IANA language subtag registry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLanguageReplacements{{
    {"iw", "he"},
    {"in", "id"},
    {"ji", "yi"},
    {"mo", "ro"},
}};
// Region codes are upper-cased before this table is read, so "zr" also becomes "CD".
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRegionReplacements{{
    {"BU", "MM"},
    {"DD", "DE"},
    {"FX", "FR"},
    {"TP", "TL"},
    {"YD", "YE"},
    {"ZR", "CD"},
}};

// Returns the preferred code when the code equals a deprecated one exactly, else the code
// unchanged; callers fold case first.
template <std::size_t N>
std::string replaced(const std::array<std::pair<std::string_view, std::string_view>, N>& table, std::string code)
{
    for (const auto& [deprecated, preferred] : table) {
        if (code == deprecated) {
            return std::string(preferred);
        }
    }
    return code;
}

// Only a to z change; other bytes, including those of UTF-8 sequences, pass through unchanged.
std::string upperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Lower case across scripts ("ČEŠTINA" → "čeština"), which an ASCII fold would miss.
std::string lowerUnicode(std::string_view text)
{
    // The root locale applies no language-specific case rules, so queries and names fold the same
    // way whatever the interface language is.
    icu::UnicodeString unicode
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

LanguageOption option(std::string_view language, std::string_view country, std::string_view name)
{
    return {
        .languageCode = std::string(language), .countryCode = std::string(country), .nativeName = std::string(name)};
}

}  // namespace

std::string LanguageOption::flag() const
{
    // Catalan is not Spain's language alone, and emoji fonts draw no flag of its own: a globe
    // stands for it rather than another language's country.
    if (languageCode == "ca") {
        return "\U0001F310";
    }
    return flagEmoji(countryCode);
}

const std::vector<LanguageOption>& languageOptions()
{
    // A function-local static is initialised once, even when the first calls come at the same
    // time, and the reference stays valid for the whole program.
    static const std::vector<LanguageOption> options{
        option("en", "US", "English (US)"),
        option("en", "GB", "English (UK)"),
        option("en", "CA", "English (Canada)"),
        option("en", "AU", "English (Australia)"),
        option("ar", "SA", "العربية"),
        option("ca", "ES", "Català"),
        option("cs", "CZ", "Čeština"),
        option("da", "DK", "Dansk"),
        option("de", "DE", "Deutsch"),
        option("el", "GR", "Ελληνικά"),
        option("es", "ES", "Español (España)"),
        option("es", "MX", "Español (México)"),
        option("fi", "FI", "Suomi"),
        option("fr", "FR", "Français"),
        option("he", "IL", "עברית"),
        option("hi", "IN", "हिन्दी"),
        option("hr", "HR", "Hrvatski"),
        option("hu", "HU", "Magyar"),
        option("id", "ID", "Bahasa Indonesia"),
        option("it", "IT", "Italiano"),
        option("ja", "JP", "日本語"),
        option("ko", "KR", "한국어"),
        option("ms", "MY", "Bahasa Melayu"),
        option("nl", "NL", "Nederlands"),
        option("no", "NO", "Norsk"),
        option("pl", "PL", "Polski"),
        option("pt", "BR", "Português (Brasil)"),
        option("pt", "PT", "Português (Portugal)"),
        option("ro", "RO", "Română"),
        option("ru", "RU", "Русский"),
        option("sk", "SK", "Slovenčina"),
        option("sv", "SE", "Svenska"),
        option("th", "TH", "ไทย"),
        option("tr", "TR", "Türkçe"),
        option("uk", "UA", "Українська"),
        option("vi", "VN", "Tiếng Việt"),
        option("zh", "CN", "简体中文"),
        option("zh", "TW", "繁體中文"),
    };
    return options;
}

CanonicalLocale canonicalLocale(std::string_view tag)
{
    // Splitting on both '-' and '_' reads "pt-BR" and "pt_BR" alike; an empty tag still yields one
    // empty part, so parts[0] always exists.
    std::vector<std::string> parts;
    std::string part;
    for (const char c : tag) {
        if (c == '-' || c == '_') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(std::move(part));
    CanonicalLocale locale{.languageCode = replaced(kLanguageReplacements, toLowerAscii(parts[0])), .countryCode = {}};
    // "zh-Hant-TW": a four-letter script subtag stands between language and country.
    std::size_t region = 1;
    // A four-letter second part is skipped only in a tag of three or more parts: "zh-Hant-TW"
    // reads its country "TW" from parts[2].
    if (parts.size() > 2 && parts[1].size() == 4) {
        region = 2;
    }
    // A bare language such as "en" leaves the country empty.
    if (region < parts.size()) {
        locale.countryCode = replaced(kRegionReplacements, upperAscii(parts[region]));
    }
    return locale;
}

std::optional<std::size_t> matchingLanguageOption(std::string_view localeTag)
{
    const CanonicalLocale wanted = canonicalLocale(localeTag);
    const std::vector<LanguageOption>& options = languageOptions();
    // Options are canonicalised too, so "iw_IL" matches the "he-IL" option and the first equal
    // option wins; a bare "en" matches none, since every option has a country.
    for (std::size_t index = 0; index < options.size(); ++index) {
        const CanonicalLocale offered = canonicalLocale(options[index].tag());
        if (offered == wanted) {
            return index;
        }
    }
    return std::nullopt;
}

std::string languageDisplayName(std::string_view localeTag)
{
    // A bare "en" matches no option either, so it also gets the first option's name.
    if (const std::optional<std::size_t> index = matchingLanguageOption(localeTag)) {
        const LanguageOption& match = languageOptions()[*index];
        return match.nativeName;
    }
    return languageOptions().front().nativeName;
}

std::vector<std::string> languageDisplayNames(const LanguageOption& option, std::string_view displayLocale)
{
    // With no display locale, the ICU lookups in filterLanguageOptions find only the English
    // names.
    if (trim(displayLocale).empty()) {
        return {};
    }
    const CanonicalLocale reader = canonicalLocale(displayLocale);
    // The reader's locale is rebuilt from its canonical parts, so "iw-IL" or "pt_BR" reach ICU as
    // he/IL and pt/BR; an empty country gives a language-only locale.
    const icu::Locale in(reader.languageCode.c_str(), reader.countryCode.c_str());
    const icu::Locale named(option.languageCode.c_str(), option.countryCode.c_str());
    icu::UnicodeString language;
    icu::UnicodeString full;
    named.getDisplayLanguage(in, language);
    named.getDisplayName(in, full);
    std::vector<std::string> names(2);
    language.toUTF8String(names[0]);
    full.toUTF8String(names[1]);
    return names;
}

std::vector<std::size_t> filterLanguageOptions(std::string_view query, std::string_view displayLocale)
{
    // The query is folded once and each name is folded by the same rule when compared, so "ČEŠ"
    // finds "Čeština".
    const std::string wanted = lowerUnicode(trim(query));
    const std::vector<LanguageOption>& options = languageOptions();
    const auto contains
        = [&wanted](std::string_view name) { return lowerUnicode(name).find(wanted) != std::string::npos; };
    std::vector<std::size_t> shown;
    for (std::size_t index = 0; index < options.size(); ++index) {
        const LanguageOption& candidate = options[index];
        // The tag is compared in ASCII lower case, so "PT-br" finds "pt-BR". The ICU name lookups
        // run only when the own name and tag do not match, and an empty query keeps every option.
        if (wanted.empty() || contains(candidate.nativeName)
            || toLowerAscii(candidate.tag()).find(wanted) != std::string::npos
            || std::ranges::any_of(languageDisplayNames(candidate, displayLocale), contains)
            || std::ranges::any_of(languageDisplayNames(candidate, kEnglishNamesLocale), contains)) {
            shown.push_back(index);
        }
    }
    return shown;
}

}  // namespace ferrolin
