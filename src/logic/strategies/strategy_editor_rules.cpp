/*
 * Turns factors into field text and back in the user's locale, checks a typed factor against the
 * bound, builds and orders the editor's territory rows, searches them and fills a factor table
 * from a price index. factorText writes text that factorOfField reads back, and factorEntryProblem
 * relies on factorOfField and strategyFactorBound. strategyTerritories builds rows from a ladder,
 * which localizedStrategyTerritories then renames and re-sorts for a locale.
 */
#include "logic/strategies/strategy_editor_rules.h"

#include <algorithm>
#include <utility>

#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/flag_emoji.h"
#include "logic/store_price_range.h"
#include "logic/strategy_template_service.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

// The factor the "not a number" message shows as its example, written by factorText in the format
// locale.
constexpr double kExampleFactor = 1.25;

}  // namespace

std::string factorText(double factor, std::string_view locale)
{
    std::string text = formatFactor(factor);
    const std::size_t point = text.find('.');
    // The locale's decimal mark as its number format writes it; grouping is left out, as the
    // field takes one mark only.
    if (point != std::string::npos && formatNumber(0.5, 1, locale).find(',') != std::string::npos) {
        text[point] = ',';
    }
    return text;
}

std::optional<double> factorOfField(std::string_view text)
{
    const std::string trimmed = trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // A factor is read without grouping: a single mark is the decimal mark, so "1.125" is 1.125
    // in de-DE too.
    const std::optional<TypedNumber> factor = readTypedNumber(trimmed, formatLocale(), {.grouping = false});
    // Only the numeric value is kept; the rest of the read number is dropped.
    return factor ? std::optional(factor->value) : std::nullopt;
}

std::optional<UserText> factorEntryProblem(std::string_view typed)
{
    // Whitespace-only text is no problem: an empty field simply stores no factor.
    if (trim(typed).empty()) {
        return std::nullopt;
    }
    const std::optional<double> factor = factorOfField(typed);
    if (!factor) {
        return UserText{.key = "common.number_entry.not_a_number",
                        .args = {{"example", factorText(kExampleFactor, formatLocale())}}};
    }
    // Written as a negation so that 0, negatives and NaN are all refused.
    if (!(*factor > 0.0)) {
        return UserText{.key = "common.number_entry.above_zero", .args = {}};
    }
    if (const NumberEntryBound bound = strategyFactorBound(); *factor > bound.highest) {
        return numberAboveBoundText(bound);
    }
    return std::nullopt;
}

bool factorTextMayGrow(std::string_view typed)
{
    // An empty optional never equals 0.0, so empty or unreadable text is false, while any text
    // reading exactly as 0 is true.
    return factorOfField(typed) == 0.0;
}

NumberEntryBound strategyFactorBound()
{
    return {.field = NumberEntryField::factor, .highest = kHighestStrategyFactor};
}

std::string territoryFlag(std::string_view iso3)
{
    // Trimmed and upper-cased first, so lower-case codes find their alpha-2 mapping too.
    const std::string code = upperTrimmed(iso3);
    if (const std::optional<std::string> iso2 = iso2ForIso3(code)) {
        return flagEmoji(*iso2);
    }
    // Without a mapping the flag falls back to the code's first two characters, so "XKX" gives the
    // flag for "XK".
    return flagEmoji(code.substr(0, 2));
}

std::vector<StrategyTerritory> strategyTerritories(const std::vector<AppleTerritory>& ladder,
                                                   const std::vector<AppStoreTerritory>& names)
{
    // Names are keyed by trimmed upper-case code; a later duplicate code overwrites an earlier
    // name.
    std::map<std::string, std::string> displayNames;
    for (const AppStoreTerritory& entry : names) {
        displayNames[upperTrimmed(entry.code)] = entry.name;
    }
    // Pointers are sorted so ladder entries are not copied; they point into `ladder`, which
    // outlives this function's use of them.
    std::vector<const AppleTerritory*> sorted;
    sorted.reserve(ladder.size());
    for (const AppleTerritory& territory : ladder) {
        sorted.push_back(&territory);
    }
    // Byte order of UTF-8 is code-point order: basic Latin capitals, then small letters, then
    // accented letters.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AppleTerritory* left, const AppleTerritory* right) {
        return left->countryName < right->countryName;
    });
    std::vector<StrategyTerritory> territories;
    territories.reserve(sorted.size());
    for (const AppleTerritory* territory : sorted) {
        const std::string code = upperTrimmed(territory->countryCode);
        std::string name = territory->countryName;
        if (const auto named = displayNames.find(code); named != displayNames.end()) {
            name = named->second;
        }
        // Both names empty leaves the code itself as the name.
        if (name.empty()) {
            name = code;
        }
        territories.push_back({.code = code, .name = std::move(name)});
    }
    return territories;
}

std::vector<StrategyTerritory> localizedStrategyTerritories(const std::vector<StrategyTerritory>& territories,
                                                            std::string_view locale)
{
    // emplace keeps the first name when a code repeats.
    std::map<std::string, std::string> englishNames;
    for (const StrategyTerritory& territory : territories) {
        englishNames.emplace(territory.code, territory.name);
    }
    std::vector<std::pair<std::string, StrategyTerritory>> keyed;
    keyed.reserve(territories.size());
    for (const StrategyTerritory& territory : territories) {
        StrategyTerritory shown{.code = territory.code,
                                .name
                                = territoryDisplayName(territory.code, englishNames, locale).value_or(territory.name)};
        // Each sort key is computed once per row instead of inside every comparison.
        keyed.emplace_back(nameSortKey(shown.name, locale), std::move(shown));
    }
    // Stable, so rows with equal keys keep their input order.
    std::ranges::stable_sort(keyed, {}, [](const auto& entry) -> const std::string& { return entry.first; });
    std::vector<StrategyTerritory> shown;
    shown.reserve(keyed.size());
    for (auto& entry : keyed) {
        shown.push_back(std::move(entry.second));
    }
    return shown;
}

bool territoryMatchesSearch(const StrategyTerritory& territory, std::string_view search)
{
    // Only ASCII letters are folded; other letters must match their case exactly. An empty needle
    // is found in every string, so it matches all rows.
    const std::string needle = toLowerAscii(search);
    // The list shows the alpha-2 code; the alpha-3 code the template files carry finds it too.
    const std::string shownCode = iso2ForIso3(territory.code).value_or(territory.code);
    return toLowerAscii(territory.name).find(needle) != std::string::npos
        || toLowerAscii(territory.code).find(needle) != std::string::npos
        || toLowerAscii(shownCode).find(needle) != std::string::npos;
}

std::map<std::string, double> factorsFromIndex(const PppIndex& index, const std::vector<StrategyTerritory>& territories)
{
    std::map<std::string, double> factors;
    for (const StrategyTerritory& territory : territories) {
        // Territories with no alpha-2 mapping get no factor, since the index is looked up by
        // alpha-2 code exactly as iso2ForIso3 returns it.
        const std::optional<std::string> iso2 = iso2ForIso3(territory.code);
        if (!iso2) {
            continue;
        }
        if (const auto entry = index.find(*iso2); entry != index.end()) {
            // The result is keyed by the row's alpha-3 code, taking the entry's `ppp` value
            // whichever index was passed in.
            factors[territory.code] = entry->second.ppp;
        }
    }
    return factors;
}

const std::vector<std::string>& builtInStrategySources()
{
    // Built once on first call and returned by reference; "" comes first.
    static const std::vector<std::string> sources{"", "ppp", "bigmac", "spotify", "netflix"};
    return sources;
}

}  // namespace ferrolin
