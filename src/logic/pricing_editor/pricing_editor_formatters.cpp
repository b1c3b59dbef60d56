/*
 * Builds display text for the pricing editor: the labels of intro-offer codes, the pricing
 * explanation sheet, a signed price-change indicator, a product id and a price-point search test.
 * Code tables map upper-cased codes to message keys, and an unknown code is shown as it was passed
 * in. priceChangeIndicatorLabel looks in a translated template for a choice of the form
 * "${isIncrease ? '…' : '…'}", using a small hand parser (findChoiceTemplate, readChoice,
 * skipBlanks). It strips any leftover placeholders and falls back to the plain template, or to the
 * increase or decrease key when that is empty. Missing numbers and amounts show as kNoValue.
 */
#include "logic/pricing_editor/pricing_editor_formatters.h"

#include <array>
#include <utility>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"

namespace ferrolin {

namespace {

constexpr std::string_view kNoValue = "\xE2\x80\x94";      // —
constexpr std::string_view kSeparator = " \xE2\x80\xA2 ";  // •
constexpr std::string_view kArrow = " \xE2\x86\x92 ";      // →

using CodeKey = std::pair<std::string_view, std::string_view>;

// Inputs are compared after upperTrimmed, so the table codes must stay upper-case.
constexpr std::array<CodeKey, 3> kModeKeys{{
    {"PAY_AS_YOU_GO", "feature_ux.pricing_editor.pay_as_you_go"},
    {"PAY_UP_FRONT", "feature_ux.pricing_editor.pay_up_front"},
    {"FREE_TRIAL", "feature_ux.pricing_editor.free_trial"},
}};

constexpr std::array<CodeKey, 8> kDurationKeys{{
    {"THREE_DAYS", "feature_ux.pricing_editor.three_days"},
    {"ONE_WEEK", "feature_ux.pricing_editor.one_week"},
    {"TWO_WEEKS", "feature_ux.pricing_editor.two_weeks"},
    {"ONE_MONTH", "feature_ux.pricing_editor.one_month"},
    {"TWO_MONTHS", "feature_ux.pricing_editor.two_months"},
    {"THREE_MONTHS", "feature_ux.pricing_editor.three_months"},
    {"SIX_MONTHS", "feature_ux.pricing_editor.six_months"},
    {"ONE_YEAR", "feature_ux.pricing_editor.one_year"},
}};

// A linear scan where the first matching code wins; an unknown code gives nullopt.
template <std::size_t N>
std::optional<std::string_view> keyOf(const std::array<CodeKey, N>& table, std::string_view code)
{
    for (const auto& [tableCode, key] : table) {
        if (tableCode == code) {
            return key;
        }
    }
    return std::nullopt;
}

// Converts the view key to a string for the translator; the arguments default to none.
std::string tr(const MessageTranslator& translate, std::string_view key, std::map<std::string, std::string> args = {})
{
    return translate(std::string(key), args);
}

// Removes every "${…}" placeholder, then every "{…}" one (each at least one character inside).
std::string withoutPlaceholders(std::string_view text)
{
    // Run with "${", "Up ${x} now" finds the opening at 3 and the brace at 6, copies "Up " and
    // resumes at 7, then copies " now", giving "Up  now" (callers trim).
    const auto strip = [](std::string_view in, std::string_view open) {
        std::string out;
        std::size_t at = 0;
        while (at < in.size()) {
            const std::size_t start = in.find(open, at);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t close = in.find('}', start + open.size());
            // A placeholder that is never closed or is empty ("{}") is kept as text: its opening
            // is copied and scanning resumes right after it.
            if (close == std::string_view::npos || close == start + open.size()) {
                out.append(in.substr(at, start + open.size() - at));
                at = start + open.size();
                continue;
            }
            out.append(in.substr(at, start - at));
            at = close + 1;
        }
        // Copies the tail after the last removed placeholder, or the whole text when none was
        // found.
        out.append(in.substr(std::min(at, in.size())));
        return out;
    };
    // "${…}" goes first, because the "{" pass alone would remove "{a}" from "${a}" and leave a
    // stray "$".
    return strip(strip(text, "${"), "{");
}

bool isBlankChar(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\f'
        || character == '\v';
}

void skipBlanks(std::string_view text, std::size_t& at)
{
    while (at < text.size() && isBlankChar(text[at])) {
        ++at;
    }
}

// A quoted choice: the shortest non-empty text between an opening and a closing quote mark,
// either kind on either side.
std::optional<std::string> readChoice(std::string_view text, std::size_t& at)
{
    // A choice must begin exactly at a quote mark; blanks are skipped by the caller.
    if (at >= text.size() || (text[at] != '\'' && text[at] != '"')) {
        return std::nullopt;
    }
    const std::size_t start = at + 1;
    // The search for the closing quote starts one past the first character, so a choice is never
    // empty: "'Up'" reads "Up" and leaves `at` just after the closing quote.
    for (std::size_t end = start + 1; end < text.size(); ++end) {
        if (text[end] == '\'' || text[end] == '"') {
            at = end + 1;
            return std::string(text.substr(start, end - start));
        }
    }
    return std::nullopt;
}

// The two choices, and the text that follows the template's closing brace.
struct ChoiceTemplate {
    std::string increase;
    std::string decrease;
    std::string rest;
};

std::optional<ChoiceTemplate> findChoiceTemplate(std::string_view text)
{
    constexpr std::string_view kOpen = "${isIncrease";
    // Each occurrence is tried in turn, and a malformed one is skipped by searching again from one
    // past its start. "${isIncrease ? 'Rise' : 'Drop'} price" gives "Rise", "Drop" and rest "
    // price".
    for (std::size_t start = text.find(kOpen); start != std::string_view::npos; start = text.find(kOpen, start + 1)) {
        std::size_t at = start + kOpen.size();
        skipBlanks(text, at);
        if (at >= text.size() || text[at] != '?') {
            continue;
        }
        ++at;
        skipBlanks(text, at);
        std::optional<std::string> first = readChoice(text, at);
        if (!first) {
            continue;
        }
        skipBlanks(text, at);
        if (at >= text.size() || text[at] != ':') {
            continue;
        }
        ++at;
        skipBlanks(text, at);
        std::optional<std::string> second = readChoice(text, at);
        // The closing brace must follow the second choice directly; blanks before it make this
        // occurrence fail.
        if (!second || at >= text.size() || text[at] != '}') {
            continue;
        }
        // Only the text after the brace is kept as rest, and anything before the template is
        // dropped.
        return ChoiceTemplate{std::move(*first), std::move(*second), std::string(text.substr(at + 1))};
    }
    return std::nullopt;
}

// Absent values show as kNoValue; otherwise the value is formatted with `digits` decimals in
// `locale`.
std::string numberOrDash(const std::optional<double>& value, int digits, std::string_view locale)
{
    return value ? formatNumber(*value, digits, locale) : std::string(kNoValue);
}

std::string moneyOrDash(const std::optional<double>& amount, std::string_view currencyCode, std::string_view locale)
{
    // The formatted money is isolated as one piece so that a right-to-left line keeps its parts
    // together.
    return amount ? isolatedAmount(formatMoney(*amount, currencyCode, locale)) : std::string(kNoValue);
}

}  // namespace

std::string completenessLabelKey(DataCompleteness completeness)
{
    switch (completeness) {
    case DataCompleteness::complete:
        return "feature_ux.competitor.completed";
    case DataCompleteness::partial:
        return "feature_ux.competitor.partial_title";
    case DataCompleteness::limited:
        return "feature_ux.competitor.partial_results";
    }
    // Reached only for a value outside the three named cases, which falls back to the completed
    // key.
    return "feature_ux.competitor.completed";
}

std::string formatPlainPrice(double amount)
{
    // No locale is passed here, unlike the sheet's numbers.
    return formatNumber(amount, 2);
}

std::string productIdFromEntity(const PricingEntity& entity)
{
    // A non-blank store product id wins. Otherwise the part of entity.id after its last '|' is
    // used, so "app|sku" gives "sku", and an id without '|' is returned whole.
    const std::string storeId = trim(entity.storeProductId.value_or(""));
    if (!storeId.empty()) {
        return storeId;
    }
    const std::size_t bar = entity.id.rfind('|');
    return bar == std::string::npos ? entity.id : entity.id.substr(bar + 1);
}

std::string priceChangeIndicatorLabel(std::string_view translatedTemplate, bool isIncrease,
                                      const MessageTranslator& translate)
{
    // For "${isIncrease ? 'Rise' : 'Drop'} {amount}" with isIncrease false, the rest " {amount}"
    // strips and trims to empty, so the result is just "Drop".
    if (const std::optional<ChoiceTemplate> found = findChoiceTemplate(translatedTemplate)) {
        const std::string& choice = isIncrease ? found->increase : found->decrease;
        const std::string rest = trim(withoutPlaceholders(found->rest));
        return rest.empty() ? choice : choice + " " + rest;
    }
    // With no choice template, the template itself is used with its placeholders removed; only if
    // that leaves nothing is the translated increase or decrease key used.
    std::string plain = trim(withoutPlaceholders(translatedTemplate));
    if (!plain.empty()) {
        return plain;
    }
    return tr(translate, isIncrease ? "feature_ux.review.increases" : "feature_ux.review.decreases");
}

std::string introOfferModeLabel(std::string_view mode, const MessageTranslator& translate)
{
    // An unknown mode is returned as passed in, without the trimming used for lookup.
    const std::optional<std::string_view> key = keyOf(kModeKeys, upperTrimmed(mode));
    return key ? tr(translate, *key) : std::string(mode);
}

std::string introOfferDurationLabel(std::string_view duration, const MessageTranslator& translate)
{
    const std::optional<std::string_view> key = keyOf(kDurationKeys, upperTrimmed(duration));
    return key ? tr(translate, *key) : std::string(duration);
}

std::string introTargetPlanLabel(std::string_view planType, const MessageTranslator& translate)
{
    // Any plan type other than MONTHLY after upper-casing and trimming, including an empty one,
    // gets the annual label.
    return tr(translate,
              upperTrimmed(planType) == "MONTHLY" ? "feature_ux.pricing_editor.monthly_commitment"
                                                  : "feature_ux.pricing_editor.annual_upfront");
}

std::string introOfferSummaryLine(std::string_view planType, std::string_view mode, std::string_view duration,
                                  int periods, const MessageTranslator& translate)
{
    // Plan, mode, duration and period count, joined by kSeparator, with the periods passed as
    // "count".
    return introTargetPlanLabel(planType, translate) + std::string(kSeparator) + introOfferModeLabel(mode, translate)
        + std::string(kSeparator) + introOfferDurationLabel(duration, translate) + std::string(kSeparator)
        + tr(translate, "feature_ux.pricing_editor.periods", {{"count", std::to_string(periods)}});
}

ExplanationSheet buildExplanationSheet(const PricingExplanation& explanation, double currentStorePrice,
                                       std::string_view currencyCode, const MessageTranslator& translate,
                                       std::string_view locale)
{
    const std::string selected = moneyOrDash(explanation.selectedPrice, currencyCode, locale);
    // Precedence: a manual override, then the minimum price, then an unmet preferred ending;
    // otherwise the "none" label stays. The ending note needs both a preferred ending and a
    // selected price.
    std::string adjustment = tr(translate, "feature_ux.explanation.none");
    if (explanation.manualOverrideApplied) {
        adjustment = tr(translate, "feature_ux.explanation.manual");
    } else if (explanation.minimumPriceApplied) {
        adjustment = tr(translate, "feature_ux.explanation.minimum");
    } else if (explanation.preferredEnding && explanation.selectedPrice && !explanation.preferredEndingApplied) {
        // An ending refines a price within its unit only; where no point with it lies that near,
        // the price is the plain nearest one and the sheet says why its ending differs.
        adjustment = tr(translate, "feature_ux.explanation.ending_not_near",
                        {{"ending", endingLabel(*explanation.preferredEnding)}});
    }

    ExplanationSheet sheet;
    sheet.title = tr(translate, "feature_ux.explanation.title");
    sheet.completenessLabel = tr(translate, completenessLabelKey(explanation.dataCompleteness));
    sheet.complete = explanation.dataCompleteness == DataCompleteness::complete;
    // "old" is the current store price, always formatted; "new" is the selected price or kNoValue.
    sheet.summary = tr(translate, "feature_ux.explanation.summary",
                       {{"old", isolatedAmount(formatMoney(currentStorePrice, currencyCode, locale))},
                        {"new", selected},
                        {"completeness", sheet.completenessLabel}});
    // Label and value pairs. The base price uses its own base currency, while the raw target and
    // the tier use the sheet's currency.
    sheet.steps = {
        {tr(translate, "feature_ux.explanation.base"),
         isolatedAmount(formatMoney(explanation.basePrice, explanation.baseCurrencyCode, locale))},
        {tr(translate, "feature_ux.explanation.raw_factor"), numberOrDash(explanation.rawFactor, 4, locale)},
        {tr(translate, "feature_ux.explanation.smoothing"),
         formatNumber(explanation.smoothingExponent, 2, locale) + std::string(kArrow)
             + formatNumber(explanation.smoothedFactor, 4, locale)},
        {tr(translate, "feature_ux.explanation.raw_target"),
         isolatedAmount(formatMoney(explanation.targetRawPrice, currencyCode, locale))},
        {tr(translate, "feature_ux.explanation.tier"), selected},
        {tr(translate, "feature_ux.explanation.adjustment"), std::move(adjustment)},
    };
    // Without a data year, kNoValue fills the year argument.
    sheet.dataYearCaption
        = tr(translate, "feature_ux.explanation.data_year",
             {{"year", explanation.dataYear ? std::to_string(*explanation.dataYear) : std::string(kNoValue)}});
    return sheet;
}

// If the query holds any digit, only digits are compared, so "$1.99" (199) matches "11.99" (1199).
// Otherwise a trimmed, ASCII case-insensitive substring test is used, and a blank query matches
// every point.
bool pricePointMatchesSearch(std::string_view shown, std::string_view query)
{
    const auto digitsOf = [](std::string_view text) {
        std::string digits;
        for (const char c : text) {
            if (c >= '0' && c <= '9') {
                digits.push_back(c);
            }
        }
        return digits;
    };
    const std::string wanted = digitsOf(query);
    if (!wanted.empty()) {
        return digitsOf(shown).find(wanted) != std::string::npos;
    }
    const std::string trimmed = trim(query);
    if (trimmed.empty()) {
        return true;
    }
    return toLowerAscii(shown).find(toLowerAscii(trimmed)) != std::string::npos;
}

}  // namespace ferrolin
