/*
 * Builds the price preview. It finds the United States ladder among the subscription ladders and
 * picks the base point nearest the requested dollar price. It then packages a synthetic
 * subscription and its options into a plan for the pricing computation. The computation's rows
 * become preview rows, which are dropped without a new point or an alpha-2 code and are ordered
 * with the United States first. Failures travel as PricePreviewError carrying a kind string, which
 * pricePreviewFailureKind recovers from an exception_ptr. pricePreviewData relies on a plan from
 * planPricePreview, whose usLadder is known to be non-empty.
 */
#include "logic/price_preview/price_preview.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/flag_emoji.h"
#include "logic/ladders.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/strategy_selection_key.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

constexpr std::string_view kUnitedStates = "USA";

const AppleTerritory& unitedStatesLadder(const std::vector<AppleTerritory>& ladders)
{
    const auto found = std::find_if(ladders.begin(), ladders.end(), [](const AppleTerritory& territory) {
        // Matching upper-cases the ladder's code, and the first ladder that matches is used.
        return toUpperAscii(territory.countryCode) == kUnitedStates;
    });
    if (found == ladders.end()) {
        throw PricePreviewError(std::string(kPreviewAssetUnavailable),
                                "The subscription ladders have no United States territory.");
    }
    // This check is what lets later code index usLadder at baseIndex without a bounds check.
    if (found->points.empty()) {
        throw PricePreviewError(std::string(kPreviewAssetUnavailable),
                                "The United States subscription ladder is empty.");
    }
    return *found;
}

// Only upper-case letters pass; countryBadgeContent upper-cases the code before calling this.
bool isAsciiLetter(char character)
{
    return character >= 'A' && character <= 'Z';
}

}  // namespace

PricePreviewError::PricePreviewError(std::string kind, const std::string& message)
    : StateError(message)
    , kind_(std::move(kind))
{ }

bool isValidPricePreviewRequest(const PricePreviewRequest& request)
{
    // NaN and the infinities are refused; zero and negative prices pass.
    return std::isfinite(request.basePriceUsd);
}

std::string pricePreviewFailureKind(const std::exception_ptr& failure)
{
    // Rethrowing lets the catch clauses sort the stored exception by type; anything that is not a
    // PricePreviewError maps to computation_failed.
    try {
        std::rethrow_exception(failure);
    } catch (const PricePreviewError& error) {
        return error.kind();
    } catch (...) {
        return std::string(kPreviewComputationFailed);
    }
}

std::optional<std::size_t> chooseBasePoint(const std::vector<ApplePricePoint>& sortedLadder, double basePrice)
{
    std::optional<std::size_t> chosen;
    // best is read only once chosen is set, so its starting 0 never wins. Example: ladder 0.99,
    // 1.99, 2.99 with base 1.49 gives differences 0.5, 0.5, 1.5; 1.99 is not strictly nearer, so
    // index 0 stays.
    double best = 0.0;
    for (std::size_t index = 0; index < sortedLadder.size(); ++index) {
        const double difference = std::abs(sortedLadder[index].customerPrice - basePrice);
        if (!chosen || difference < best) {
            chosen = index;
            best = difference;
        }
    }
    return chosen;
}

PricePreviewPlan planPricePreview(const std::vector<AppleTerritory>& subscriptionLadders,
                                  const PricePreviewRequest& request, std::optional<CustomStrategy> custom)
{
    PricePreviewPlan plan;
    // usLadder is sorted once here, and both chooseBasePoint and the base options index this same
    // sorted vector.
    plan.usLadder = sortLadder(unitedStatesLadder(subscriptionLadders).points);
    // The ladder was already checked non-empty, so a point is always found and value_or only
    // unwraps the optional.
    plan.baseIndex = chooseBasePoint(plan.usLadder, request.basePriceUsd).value_or(0);
    // Any key that is not a built-in index, including "nearest" and custom keys, computes as
    // "ppp"; "nearest" is marked separately through useNearestRank below.
    plan.computeKey = StrategySelectionKey::isBuiltInIndex(request.strategyKey) ? request.strategyKey : "ppp";
    plan.entity = PricingEntity{.id = "price_preview",
                                .name = "Price preview",
                                .type = EntityType::subscription,
                                .platform = StorePlatform::apple,
                                .baseLadder = plan.usLadder};
    // The base is given by the chosen point's id rather than by the requested dollar amount.
    plan.options = PricingOptions{.baseCountryCode = "US",
                                  .basePricePointId = plan.usLadder[plan.baseIndex].id,
                                  .minBasePrice = 0.0,
                                  .smoothingExponent = 1.0,
                                  .useNearestRank = request.strategyKey == "nearest",
                                  .preferredEnding = request.preferredEnding};
    plan.custom = std::move(custom);
    return plan;
}

std::map<std::string, std::string> territoryNames(const std::vector<AppStoreTerritory>& territories)
{
    std::map<std::string, std::string> names;
    for (const AppStoreTerritory& territory : territories) {
        // Keys are upper-cased so that lookups by an upper-cased iso3Code match; a repeated code
        // keeps the last name.
        names[toUpperAscii(territory.code)] = territory.name;
    }
    return names;
}

std::optional<PricePreviewRow> previewRowForTerritory(const TerritoryPricing& computed,
                                                      const std::map<std::string, std::string>& names, double basePrice)
{
    // A territory given no new point by the computation is left out of the preview.
    if (!computed.newPricePoint) {
        return std::nullopt;
    }
    const std::string iso3 = toUpperAscii(computed.iso3Code);
    const auto iso2 = iso3ToIso2().find(iso3);
    if (iso2 == iso3ToIso2().end()) {
        return std::nullopt;
    }
    const auto name = names.find(iso3);
    return PricePreviewRow{.iso2 = std::string(iso2->second),
                           .iso3 = iso3,
                           .countryName = name != names.end() ? name->second : iso3,
                           .currency = toUpperAscii(computed.currencyCode),
                           .factor = computed.pppFactor,
                           .price = computed.newPricePoint->customerPrice,
                           .basePrice = basePrice};
}

void sortPreviewRows(std::vector<PricePreviewRow>& rows)
{
    // stable_sort keeps the computation's order among rows with equal names; names compare by raw
    // bytes, so accented or lower-case names sort after plain upper-case ones.
    std::stable_sort(rows.begin(), rows.end(), [](const PricePreviewRow& left, const PricePreviewRow& right) {
        const bool leftFirst = left.iso3 == kUnitedStates;
        const bool rightFirst = right.iso3 == kUnitedStates;
        if (leftFirst != rightFirst) {
            return leftFirst;
        }
        return left.countryName < right.countryName;
    });
}

std::vector<PricePreviewRow> shownPreviewRows(std::vector<PricePreviewRow> rows, std::string_view locale)
{
    std::vector<std::pair<std::string, PricePreviewRow>> keyed;
    keyed.reserve(rows.size());
    for (PricePreviewRow& row : rows) {
        // A one-entry map hands the row's English name to territoryDisplayName; if that gives
        // nothing, the English name stays.
        const std::map<std::string, std::string> englishName{{row.iso3, row.countryName}};
        row.countryName = territoryDisplayName(row.iso3, englishName, locale).value_or(row.countryName);
        // The locale sort key is built once per row, outside the comparator, so it is not rebuilt
        // on each comparison.
        keyed.emplace_back(nameSortKey(row.countryName, locale), std::move(row));
    }
    std::ranges::stable_sort(keyed, [](const auto& left, const auto& right) {
        const bool leftFirst = left.second.iso3 == kUnitedStates;
        const bool rightFirst = right.second.iso3 == kUnitedStates;
        if (leftFirst != rightFirst) {
            return leftFirst;
        }
        return left.first < right.first;
    });
    std::vector<PricePreviewRow> shown;
    shown.reserve(keyed.size());
    for (auto& [key, row] : keyed) {
        shown.push_back(std::move(row));
    }
    return shown;
}

PricePreviewData pricePreviewData(const PricePreviewPlan& plan, const PricingComputation& computation,
                                  const std::map<std::string, std::string>& names)
{
    PricePreviewData data;
    // Every row carries the chosen point's price rather than the requested amount: a request of
    // 4.49 on a ladder with 3.99 and 4.99 ties and shows 3.99.
    const double basePrice = plan.usLadder[plan.baseIndex].customerPrice;
    for (const TerritoryPricing& computed : computation.rows) {
        if (std::optional<PricePreviewRow> row = previewRowForTerritory(computed, names, basePrice)) {
            data.rows.push_back(std::move(*row));
        }
    }
    sortPreviewRows(data.rows);
    data.baseOptions.reserve(plan.usLadder.size());
    for (const ApplePricePoint& point : plan.usLadder) {
        // The options follow usLadder order, so baseIndex can serve directly as chosenIndex.
        data.baseOptions.push_back({point.customerPrice});
    }
    data.chosenIndex = plan.baseIndex;
    return data;
}

CountryBadgeContent countryBadgeContent(std::string_view iso2)
{
    // Trimming and upper-casing first means " gb" still yields "GB" and a flag.
    const std::string code = upperTrimmed(iso2);
    // flagEmoji draws a white flag for other lengths and meaningless symbols for non-letters; the
    // badge shows the code instead.
    const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), isAsciiLetter);
    return {.flag = letters ? flagEmoji(code) : std::string(), .code = code};
}

}  // namespace ferrolin
