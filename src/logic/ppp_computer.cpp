#include "logic/ppp_computer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

constexpr int kPriceIdDecimals = 6;
// New and current prices closer than this are the same price.
constexpr double kSamePriceTolerance = 0.000001;

// The factor of one territory: the raw index value or custom factor, and the factor applied.
struct Factor {
    double raw = 0.0;
    double applied = 0.0;
    std::optional<int> year;
};

// What every territory of one computation shares.
struct ComputeInputs {
    const PricingEntity& entity;
    const PricingOptions& options;
    const PppIndex& index;
    const ExchangeRates& rates;
    const PppComputeExtras& extras;
    std::string baseCurrency;
    double basePrice = 0.0;
    double minimum = 0.0;  // in base-currency units, 0 for none
};

const LadderTerritory& baseTerritory(const LadderSet& ladders, const PricingOptions& options)
{
    const std::string code = PppComputer::resolveBaseTerritoryCode(options.baseCountryCode);
    const LadderTerritory* territory = ladders.find(code);
    if (territory == nullptr) {
        throw StateError("Base territory " + code + " not found in Apple ladders");
    }
    if (territory->ladder.empty()) {
        throw StateError("Base territory " + code + " ladder is empty");
    }
    return *territory;
}

// The point with the options' id, else the middle point (the upper one of an even count).
const ApplePricePoint& basePoint(const SortedLadder& ladder, const std::string& pricePointId)
{
    if (const ApplePricePoint* point = ladder.findById(pricePointId)) {
        return *point;
    }
    const std::vector<ApplePricePoint>& points = ladder.points();
    return points[std::min(points.size() / 2, points.size() - 1)];
}

ApplePricePoint madePoint(std::string_view prefix, double price)
{
    return ApplePricePoint{.id = std::string(prefix) + fixedNumberText(price, kPriceIdDecimals),
                           .customerPrice = price};
}

// The value under each territory's key in a sorted map, found in one walk along both sorted
// sequences instead of a tree search per territory. `order` lists territory positions in
// ascending key order; keyOf gives a position's key, or nullptr to skip it.
template <typename Value, typename KeyOf>
std::vector<const Value*> valuesInKeyOrder(const std::map<std::string, Value>& map, std::size_t territoryCount,
                                           const std::vector<std::size_t>& order, KeyOf keyOf)
{
    std::vector<const Value*> values(territoryCount, nullptr);
    auto entry = map.begin();
    for (const std::size_t position : order) {
        const std::string* key = keyOf(position);
        if (key == nullptr) {
            continue;
        }
        while (entry != map.end() && entry->first < *key) {
            ++entry;
        }
        if (entry != map.end() && entry->first == *key) {
            values[position] = &entry->second;
        }
    }
    return values;
}

// Builds the rows of one computation and gathers the territories without mapping or index value.
class RowBuilder {
public:
    RowBuilder(const ComputeInputs& inputs, const LadderSet& ladders, const MessageTranslator& translate)
        : in_(inputs)
        , translate_(translate)
    {
        const std::vector<LadderTerritory>& territories = ladders.territories();
        if (!in_.extras.custom) {
            indexEntries_ = valuesInKeyOrder(in_.index, territories.size(), ladders.rowOrder(),
                                             [&territories](std::size_t position) {
                                                 const auto& iso2 = territories[position].iso2Code;
                                                 return iso2 ? &*iso2 : nullptr;
                                             });
        }
        if (in_.entity.historicalPrices) {
            currentPrices_
                = valuesInKeyOrder(*in_.entity.historicalPrices, territories.size(), ladders.iso3Order(),
                                   [&territories](std::size_t position) { return &territories[position].iso3Code; });
        }
    }

    TerritoryPricing build(const LadderTerritory& territory, std::size_t position)
    {
        if (!territory.iso2Code) {
            missing_.push_back(territory.iso3Code);
            return stopped(territory, territory.iso3Code, PricingStatus::needsMapping, 1.0,
                           message("missing_iso_mapping"));
        }
        const std::string& iso2 = *territory.iso2Code;
        std::optional<Factor> factor;
        if (in_.extras.custom) {
            factor = customFactor(territory);
            if (!factor) {
                return stopped(territory, iso2, PricingStatus::needsMapping, 1.0,
                               message("no_custom_factor_set", {{"iso3", territory.iso3Code}}));
            }
        } else {
            factor = indexFactor(territory, position);
            if (!factor) {
                missing_.push_back(territory.iso3Code);
                return stopped(territory, iso2, PricingStatus::error, 1.0, message("ppp_index_missing"));
            }
        }
        if (territory.ladder.empty()) {
            return stopped(territory, iso2, PricingStatus::error, factor->applied, message("official_ladder_missing"));
        }
        const std::optional<double> rate = rateFor(territory);
        if (!rate) {
            return stopped(territory, iso2, PricingStatus::error, factor->applied,
                           message("exchange_rate_missing", {{"targetCurrency", territory.currencyKey}}));
        }
        return priced(territory, *factor, *rate, position);
    }

    // Sorted, without duplicates.
    std::vector<std::string> takeMissing()
    {
        std::sort(missing_.begin(), missing_.end());
        missing_.erase(std::unique(missing_.begin(), missing_.end()), missing_.end());
        return std::move(missing_);
    }

private:
    std::string message(const std::string& key, const std::map<std::string, std::string>& args = {}) const
    {
        return translate_(key, args);
    }

    static TerritoryPricing stopped(const LadderTerritory& territory, const std::string& countryCode,
                                    PricingStatus status, double factor, std::string text)
    {
        return TerritoryPricing{.countryCode = countryCode,
                                .iso3Code = territory.iso3Code,
                                .currencyCode = territory.currencyCode,
                                .pppFactor = factor,
                                .status = status,
                                .message = std::move(text)};
    }

    std::optional<Factor> indexFactor(const LadderTerritory& territory, std::size_t position) const
    {
        const PppIndexEntry* entry = indexEntries_[position];
        if (entry == nullptr) {
            const auto byIso3 = in_.index.find(territory.iso3Code);
            if (byIso3 == in_.index.end()) {
                return std::nullopt;
            }
            entry = &byIso3->second;
        }
        const double raw = entry->ppp;
        const double exponent = in_.options.smoothingExponent;
        const double applied = exponent > 0 && exponent != 1.0 ? std::pow(raw, exponent) : raw;
        return Factor{.raw = raw, .applied = applied, .year = entry->year};
    }

    std::optional<Factor> customFactor(const LadderTerritory& territory) const
    {
        const std::map<std::string, double>& factors = in_.extras.custom->factors;
        const auto found = factors.find(territory.iso3Code);
        if (found == factors.end()) {
            return std::nullopt;
        }
        return Factor{.raw = found->second, .applied = found->second, .year = std::nullopt};
    }

    std::optional<double> rateFor(const LadderTerritory& territory) const
    {
        if (territory.currencyKey == in_.baseCurrency) {
            return 1.0;
        }
        const auto found = in_.rates.find(territory.currencyKey);
        return found != in_.rates.end() ? std::optional<double>(found->second) : std::nullopt;
    }

    TerritoryPricing priced(const LadderTerritory& territory, const Factor& factor, double rate,
                            std::size_t position) const
    {
        const SortedLadder& ladder = territory.ladder;
        const double minimum = in_.minimum > 0 ? in_.minimum * rate : 0.0;
        const double rawTarget = in_.basePrice * factor.applied * rate;
        const double target = minimum > 0 && rawTarget < minimum ? minimum : rawTarget;

        ApplePricePoint newPoint = in_.extras.useExactTargetPrices
            ? madePoint("custom_", target)
            : *ladder.closest(target, in_.options.preferredEnding);
        if (minimum > 0 && newPoint.customerPrice < minimum) {
            newPoint = *ladder.cheapestAtLeast(minimum);
        }
        const int targetIndex = ladder.indexOf(newPoint);
        std::optional<ApplePricePoint> oldPoint = currentPoint(territory, position);
        const PricingStatus status = !oldPoint ? PricingStatus::pending
            : std::abs(oldPoint->customerPrice - newPoint.customerPrice) >= kSamePriceTolerance
            ? PricingStatus::updated
            : PricingStatus::unchanged;
        const double factorApplied = rate == 0 ? factor.applied : newPoint.customerPrice / rate / in_.basePrice;

        return TerritoryPricing{.countryCode = *territory.iso2Code,
                                .iso3Code = territory.iso3Code,
                                .currencyCode = territory.currencyCode,
                                .pppFactor = factor.applied,
                                .oldPricePoint = std::move(oldPoint),
                                .newPricePoint = std::move(newPoint),
                                .factorApplied = factorApplied,
                                .targetIndex = targetIndex,
                                .status = status,
                                .message = std::nullopt,
                                .rawIndexFactor = factor.raw,
                                .targetRawPrice = rawTarget,
                                .minimumAllowedPrice = minimum,
                                .indexYear = factor.year};
    }

    // The point of the territory's current store price, if the product has one there.
    std::optional<ApplePricePoint> currentPoint(const LadderTerritory& territory, std::size_t position) const
    {
        const double* current = currentPrices_.empty() ? nullptr : currentPrices_[position];
        if (current == nullptr) {
            return std::nullopt;
        }
        if (in_.extras.useExactTargetPrices) {
            return madePoint("store_", *current);
        }
        return *territory.ladder.closest(*current);
    }

    const ComputeInputs& in_;
    const MessageTranslator& translate_;
    // By territory position; empty when there is nothing to look up.
    std::vector<const PppIndexEntry*> indexEntries_;
    std::vector<const double*> currentPrices_;
    std::vector<std::string> missing_;
};

}  // namespace

PppComputer::PppComputer(Now now, MessageTranslator translate)
    : now_(std::move(now))
    , translate_(std::move(translate))
{ }

PriceIndexKind PppComputer::indexForStrategy(std::string_view strategyKey)
{
    for (const PriceIndexKind kind : {PriceIndexKind::bigMac, PriceIndexKind::spotify, PriceIndexKind::netflix}) {
        if (strategyKey == name(kind)) {
            return kind;
        }
    }
    return PriceIndexKind::ppp;
}

std::string PppComputer::resolveBaseTerritoryCode(std::string_view baseCountryCode)
{
    std::string code = toUpperAscii(baseCountryCode);
    if (baseCountryCode.size() == 3) {
        return code;
    }
    return iso3OrSame(code);
}

std::string PppComputer::baseCurrency(const LadderSet& ladders, const PricingOptions& options)
{
    return baseTerritory(ladders, options).currencyKey;
}

PricingComputation PppComputer::compute(const PricingEntity& entity, const PricingOptions& options,
                                        const LadderSet& ladders, const PppIndex& index, const ExchangeRates& rates,
                                        const PppComputeExtras& extras) const
{
    const LadderTerritory& base = baseTerritory(ladders, options);
    const ComputeInputs inputs{
        .entity = entity,
        .options = options,
        .index = index,
        .rates = rates,
        .extras = extras,
        .baseCurrency = base.currencyKey,
        .basePrice = extras.basePriceOverride.value_or(basePoint(base.ladder, options.basePricePointId).customerPrice),
        .minimum = options.minBasePrice < 0 ? 0.0 : options.minBasePrice,
    };
    RowBuilder builder(inputs, ladders, translate_);
    std::vector<TerritoryPricing> rows;
    rows.reserve(ladders.territories().size());
    for (const std::size_t position : ladders.rowOrder()) {
        rows.push_back(builder.build(ladders.territories()[position], position));
    }
    return PricingComputation{
        .rows = std::move(rows), .missingIsoMappings = builder.takeMissing(), .computedAt = now_().toUtc()};
}

PricingComputation PppComputer::compute(const PricingEntity& entity, const PricingOptions& options,
                                        const std::vector<AppleTerritory>& ladders, const PppIndex& index,
                                        const ExchangeRates& rates, const PppComputeExtras& extras) const
{
    return compute(entity, options, LadderSet(ladders), index, rates, extras);
}

}  // namespace ferrolin
