/*
 * Names territories for display and orders names alphabetically for a locale. territoryLabel and
 * territoryNameOfCode both go through territoryDisplayName. It asks ICU for the region name by
 * alpha-2 code, then uses the bundled App Store list's English name; after that the callers fall
 * back to a stored name or the code. Sorting turns each name into an ICU collation key, using one
 * collator per locale cached per thread, and orders the names by those keys.
 */
#include "logic/territory_names.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "data/local_assets/asset_formats.h"
#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace ferrolin {

namespace {

std::unique_ptr<icu::Collator> makeCollator(std::string_view locale)
{
    // An unknown or malformed tag falls back to the root locale's collator; the result can still
    // be null, and nameSortKey then uses the raw text as the key.
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag(locale);
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::forLanguageTag(tag, status), status));
    if (U_FAILURE(status) || collator == nullptr) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    return collator;
}

}  // namespace

std::map<std::string, std::string> englishTerritoryNames(const AssetBundle& assets)
{
    std::map<std::string, std::string> names;
    // Loading and parsing both finish before the loop, so an Error from either gives an empty map,
    // never a partial one.
    try {
        for (const AppStoreTerritory& territory :
             appStoreTerritoriesFromAssetText(assets.loadString("assets/data/apple_territories.json"))) {
            // Keys are upper-cased to match the upper-cased alpha-3 lookups; a repeated code keeps
            // the later name.
            names[toUpperAscii(territory.code)] = territory.name;
        }
    } catch (const Error&) {
        // A list that cannot be read names nothing; the codes are shown instead.
        return {};
    }
    return names;
}

std::optional<std::string> territoryDisplayName(std::string_view iso3,
                                                const std::map<std::string, std::string>& englishNames,
                                                std::string_view locale)
{
    const std::string code = toUpperAscii(iso3);
    // ICU is asked first, so its name wins over the list's even in English; a code with no alpha-2
    // mapping, or one ICU cannot name, falls to the list.
    if (const std::optional<std::string> iso2 = iso2ForIso3(code)) {
        if (std::optional<std::string> name = regionDisplayName(*iso2, locale)) {
            return *name;
        }
    }
    const auto found = englishNames.find(code);
    if (found == englishNames.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

TerritoryLabel territoryLabel(std::string_view iso3, const std::map<std::string, std::string>& englishNames,
                              std::string_view locale)
{
    // Trimmed here before lookup; a code that neither source names, such as "XYZ", becomes the
    // name and leaves the code empty.
    std::string code = toUpperAscii(trim(iso3));
    if (std::optional<std::string> name = territoryDisplayName(code, englishNames, locale)) {
        return TerritoryLabel{.name = std::move(*name), .code = std::move(code)};
    }
    return TerritoryLabel{.name = std::move(code), .code = {}};
}

std::string territoryAlpha2(std::string_view code)
{
    std::string upper = toUpperAscii(trim(code));
    // Only three-letter codes are looked up: "de" comes back "DE", and an unmapped three-letter
    // code comes back upper-cased.
    if (upper.size() == 3) {
        if (std::optional<std::string> iso2 = iso2ForIso3(upper)) {
            return std::move(*iso2);
        }
    }
    return upper;
}

std::string territoryNameOfCode(std::string_view code, const std::map<std::string, std::string>& englishNames,
                                std::string_view locale, const std::optional<std::string>& storedName)
{
    // Google Play lines carry alpha-2 codes, App Store ones alpha-3: both are named by alpha-3.
    const std::string upper = toUpperAscii(trim(code));
    // "gb" becomes "GBR" where the table maps it; an unmapped two-letter code is looked up as it
    // is and, if nothing names it, returned upper-cased.
    const std::string iso3 = upper.size() == 2 ? iso3ForIso2(upper).value_or(upper) : upper;
    if (std::optional<std::string> name = territoryDisplayName(iso3, englishNames, locale)) {
        return std::move(*name);
    }
    // A blank stored name is skipped; a non-blank one is returned untrimmed.
    if (storedName && !trim(*storedName).empty()) {
        return *storedName;
    }
    return upper;
}

std::string nameSortKey(std::string_view name, std::string_view locale)
{
    // Collators are costly to make and sorting asks for many keys: one per locale, kept.
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> collators;
    // The cache is thread_local, so threads never share a collator and need no lock. A locale
    // whose collator could not be made is cached as null and is not retried.
    auto found = collators.find(locale);
    if (found == collators.end()) {
        found = collators.emplace(std::string(locale), makeCollator(locale)).first;
    }
    const std::string text(name);
    if (found->second == nullptr) {
        return text;
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The first call, with no buffer, reports the key's length, and the second writes the key into
    // a string of exactly that size.
    const int32_t length = found->second->getSortKey(unicode, nullptr, 0);
    std::string key(static_cast<std::size_t>(length), '\0');
    found->second->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
    // The key ends with a zero byte that std::string needs not carry.
    if (!key.empty() && key.back() == '\0') {
        key.pop_back();
    }
    return key;
}

std::vector<std::string> inNameOrder(std::vector<std::string> names, std::string_view locale)
{
    // Each key is made once per name rather than in every comparison; stable_sort keeps names with
    // equal keys, such as duplicates, in input order.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        std::string key = nameSortKey(name, locale);
        keyed.emplace_back(std::move(key), std::move(name));
    }
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::string>::first);
    std::vector<std::string> sorted;
    sorted.reserve(keyed.size());
    for (auto& [key, name] : keyed) {
        sorted.push_back(std::move(name));
    }
    return sorted;
}

}  // namespace ferrolin
