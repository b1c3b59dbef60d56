#include "logic/ppp_computer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/google_play_pricing.h"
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
    const PppComputeExtras& extras;
    std::size_t baseCurrency = 0;  // position in the ladders' currency keys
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

// A code of at most eight bytes as one integer, its bytes big-endian and zero-padded, then its
// length: ordering two of these orders the codes as std::string does. Longer codes keep their
// text and compare as text.
class CodeKey {
public:
    explicit CodeKey(const std::string& code)
        : code_(&code)
    {
        if (code.size() <= 8) {
            // Codes are two or three characters: a loop over those beats a fixed eight.
            for (std::size_t i = 0; i < code.size(); ++i) {
                packed_ |= std::uint64_t{static_cast<unsigned char>(code[i])} << (56U - 8U * i);
            }
        }
    }

    // Negative, zero or positive as this code sorts before, with or after `other`.
    [[nodiscard]] int compare(const CodeKey& other) const
    {
        if (code_->size() > 8 || other.code_->size() > 8) {
            return code_->compare(*other.code_);
        }
        if (packed_ != other.packed_) {
            return packed_ < other.packed_ ? -1 : 1;
        }
        return code_->size() < other.code_->size() ? -1 : code_->size() > other.code_->size() ? 1 : 0;
    }

private:
    const std::string* code_;
    std::uint64_t packed_ = 0;
};

// The value under each key of `order` in a map sorted by key (a std::map or a PriceMap), found
// in one walk along both sorted sequences instead of a search per key. keyOf gives the key of an
// item of `order`, or nullptr to skip it; found(item, value) hears of every other item in order,
// value nullptr where the map has no such key.
template <typename SortedMap, typename Items, typename KeyOf, typename Found>
void valuesInKeyOrder(const SortedMap& map, const Items& order, KeyOf keyOf, Found found)
{
    auto entry = map.begin();
    std::optional<CodeKey> entryKey;
    if (entry != map.end()) {
        entryKey.emplace(entry->first);
    }
    for (const auto& item : order) {
        const std::string* key = keyOf(item);
        if (key == nullptr) {
            continue;
        }
        const CodeKey wanted(*key);
        int comparison = 1;
        while (entry != map.end() && (comparison = entryKey->compare(wanted)) < 0) {
            if (++entry != map.end()) {
                entryKey.emplace(entry->first);
            }
        }
        found(item, entry != map.end() && comparison == 0 ? &entry->second : nullptr);
    }
}

}  // namespace

// By territory position, what the index and the rates hold for it.
struct PppRunTables {
    std::vector<const PppIndexEntry*> indexEntries;  // empty when not looked up
    std::vector<const double*> currencyRates;        // by position in the ladders' currency keys

    void lookUpIndex(const LadderSet& ladders, const PppIndex& index)
    {
        const std::vector<LadderTerritory>& territories = ladders.territories();
        indexEntries.assign(territories.size(), nullptr);
        valuesInKeyOrder(
            index, ladders.rowOrder(),
            [&territories](std::size_t position) {
                const auto& iso2 = territories[position].iso2Code;
                return iso2 ? &*iso2 : nullptr;
            },
            [&](std::size_t position, const PppIndexEntry* entry) {
                if (entry == nullptr) {
                    // Some indices key a territory by its alpha-3 code.
                    const auto byIso3 = index.find(territories[position].iso3Code);
                    entry = byIso3 != index.end() ? &byIso3->second : nullptr;
                }
                indexEntries[position] = entry;
            });
    }

    void lookUpRates(const LadderSet& ladders, const ExchangeRates& rates)
    {
        currencyRates.reserve(ladders.currencyKeys().size());
        valuesInKeyOrder(
            rates, ladders.currencyKeys(), [](const std::string& key) { return &key; },
            [this](const std::string&, const double* rate) { currencyRates.push_back(rate); });
    }
};

namespace {

// Builds the rows of one computation and gathers the territories without mapping or index value.
// build() plans each row; finish() runs the ladder searches side by side and then constructs
// every row once, in order, from its plan.
class RowBuilder {
public:
    RowBuilder(const ComputeInputs& inputs, const LadderSet& ladders, const PppRunTables& tables,
               const MessageTranslator& translate)
        : in_(inputs)
        , ladders_(ladders)
        , tables_(tables)
        , translate_(translate)
    {
        planned_.reserve(ladders.territories().size());
        searches_.reserve(2 * ladders.territories().size());
        if (in_.entity.historicalPrices) {
            const std::vector<LadderTerritory>& territories = ladders.territories();
            currentPrices_.resize(territories.size());
            valuesInKeyOrder(
                *in_.entity.historicalPrices, ladders.iso3Order(),
                [&territories](std::size_t position) { return &territories[position].iso3Code; },
                [this](std::size_t position, const double* price) { currentPrices_[position] = price; });
        }
    }

    void build(const LadderTerritory& territory, std::size_t position)
    {
        if (!territory.iso2Code) {
            missing_.push_back(territory.iso3Code);
            stopped(territory, territory.iso3Code, PricingStatus::needsMapping, 1.0, message("missing_iso_mapping"));
            return;
        }
        const std::string& iso2 = *territory.iso2Code;
        std::optional<Factor> factor;
        if (in_.extras.custom) {
            factor = customFactor(territory);
            if (!factor) {
                stopped(territory, iso2, PricingStatus::needsMapping, 1.0,
                        message("no_custom_factor_set", {{"iso3", territory.iso3Code}}));
                return;
            }
        } else {
            factor = indexFactor(position);
            if (!factor) {
                missing_.push_back(territory.iso3Code);
                stopped(territory, iso2, PricingStatus::error, 1.0, message("ppp_index_missing"));
                return;
            }
        }
        if (territory.ladder.empty() && !in_.extras.googlePlayRounding) {
            stopped(territory, iso2, PricingStatus::error, factor->applied, message("official_ladder_missing"));
            return;
        }
        const double* rate = rateFor(position);
        if (rate == nullptr) {
            stopped(territory, iso2, PricingStatus::error, factor->applied,
                    message("exchange_rate_missing", {{"targetCurrency", territory.currencyKey}}));
            return;
        }
        plan(territory, *factor, *rate, position);
    }

    // The rows build() planned, in the order it was called.
    std::vector<TerritoryPricing> finish()
    {
        SortedLadder::bisectAll(searches_);
        found_.resize(searches_.size());
        for (std::size_t search = 0; search < searches_.size(); ++search) {
            found_[search] = SortedLadder::nearestFound(searches_[search]);
        }
        // Each row is constructed once from its plan: a row made blank and filled afterwards
        // costs a zero-fill of its ~300 bytes first.
        std::vector<TerritoryPricing> rows;
        rows.reserve(planned_.size());
        for (const Planned& planned : planned_) {
            switch (planned.kind) {
            case Planned::Kind::stopped:
                rows.emplace_back(*planned.countryCode, planned.territory->iso3Code, planned.territory->currencyCode,
                                  planned.factor.applied, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  planned.status, std::move(messages_[planned.search]));
                break;
            case Planned::Kind::onLadder:
                completeOnLadder(planned, rows);
                break;
            case Planned::Kind::exact:
                completeExact(planned, rows);
                break;
            case Planned::Kind::googlePlay:
                completeGooglePlay(planned, rows);
                break;
            }
        }
        planned_.clear();
        searches_.clear();
        messages_.clear();
        return rows;
    }

    // Sorted, without duplicates.
    std::vector<std::string> takeMissing()
    {
        std::sort(missing_.begin(), missing_.end());
        missing_.erase(std::unique(missing_.begin(), missing_.end()), missing_.end());
        return std::move(missing_);
    }

private:
    static constexpr double kOne = 1.0;

    std::string message(const std::string& key, const std::map<std::string, std::string>& args = {}) const
    {
        return translate_(key, args);
    }

    std::optional<Factor> indexFactor(std::size_t position) const
    {
        const PppIndexEntry* entry = tables_.indexEntries[position];
        if (entry == nullptr) {
            return std::nullopt;
        }
        const double raw = entry->ppp;
        const double exponent = in_.options.smoothingExponent;
        const double applied = exponent > 0 && exponent != 1.0 ? ladders_.smoothedFactor(position, raw, exponent) : raw;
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

    const double* rateFor(std::size_t position) const
    {
        const std::size_t currency = ladders_.currencyPositions()[position];
        return currency == in_.baseCurrency ? &kOne : tables_.currencyRates[currency];
    }

    // A row's price before the ladder: the minimum in the territory's currency (0 for none), the
    // base price times factor and rate, and what is sought, the raw price raised to the minimum.
    struct Target {
        double minimum = 0.0;
        double raw = 0.0;
        double sought = 0.0;
    };

    Target targetFor(const Factor& factor, double rate) const
    {
        const double minimum = in_.minimum > 0 ? in_.minimum * rate : 0.0;
        const double raw = in_.basePrice * factor.applied * rate;
        return Target{.minimum = minimum, .raw = raw, .sought = minimum > 0 && raw < minimum ? minimum : raw};
    }

    // One row as build() leaves it: stopped with its reason, waiting for its ladder searches
    // (the new point's, then the current price's when the product has one there), or priced at
    // the exact target.
    struct Planned {
        enum class Kind : std::uint8_t { stopped, onLadder, exact, googlePlay };

        const LadderTerritory* territory = nullptr;
        const std::string* countryCode = nullptr;
        Kind kind = Kind::stopped;
        PricingStatus status = PricingStatus::pending;  // of a stopped row
        bool hasCurrent = false;
        Factor factor;  // a stopped row's pppFactor is factor.applied
        double rate = 0.0;
        Target target;
        std::size_t search = 0;    // a row on the ladder's first search; a stopped row's message
        std::size_t position = 0;  // the territory's
    };

    void stopped(const LadderTerritory& territory, const std::string& countryCode, PricingStatus status, double factor,
                 std::string text)
    {
        Planned& planned = planned_.emplace_back();
        planned.territory = &territory;
        planned.countryCode = &countryCode;
        planned.kind = Planned::Kind::stopped;
        planned.status = status;
        planned.factor.applied = factor;
        planned.search = messages_.size();
        messages_.push_back(std::move(text));
    }

    void plan(const LadderTerritory& territory, const Factor& factor, double rate, std::size_t position)
    {
        const Target target = targetFor(factor, rate);
        const double* current = currentPrices_.empty() ? nullptr : currentPrices_[position];
        // Filled in place: a record built aside and copied in stalls on its own stores.
        Planned& planned = planned_.emplace_back();
        planned.territory = &territory;
        planned.countryCode = &*territory.iso2Code;
        planned.factor = factor;
        planned.rate = rate;
        planned.target = target;
        planned.position = position;
        planned.hasCurrent = current != nullptr;
        if (in_.extras.googlePlayRounding) {
            planned.kind = Planned::Kind::googlePlay;
            return;
        }
        if (in_.extras.useExactTargetPrices) {
            planned.kind = Planned::Kind::exact;
            return;
        }
        planned.kind = Planned::Kind::onLadder;
        planned.search = searches_.size();
        searches_.push_back(territory.ladder.nearestSearchInSlot(target.sought, endingSlot_));
        if (current != nullptr) {
            searches_.push_back(territory.ladder.nearestSearchInSlot(*current, std::nullopt));
        }
    }

    void completeOnLadder(const Planned& planned, std::vector<TerritoryPricing>& rows) const
    {
        const SortedLadder& ladder = planned.territory->ladder;
        SortedLadder::Found onLadder = ladder.closestFound(searches_[planned.search], found_[planned.search]);
        if (planned.target.minimum > 0 && onLadder.price < planned.target.minimum) {
            onLadder = ladder.cheapestAtLeastFound(planned.target.minimum);
        }
        emplacePriced(planned,
                      planned.hasCurrent ? std::optional<ApplePricePoint>(ladder.pointAt(found_[planned.search + 1]))
                                         : std::nullopt,
                      ladder.pointAt(onLadder), ladder.indexAt(onLadder.position), rows);
    }

    // A row of exact target prices, which searches the ladder only for its position.
    void completeExact(const Planned& planned, std::vector<TerritoryPricing>& rows) const
    {
        const SortedLadder& ladder = planned.territory->ladder;
        // The current store price as a made point, if the product has one there.
        std::optional<ApplePricePoint> current;
        if (planned.hasCurrent) {
            current = madePoint("store_", *currentPrices_[planned.position]);
        }
        // The exact target as a made point, moved into the row, unless the minimum sends the row
        // to a point of the ladder.
        ApplePricePoint made = madePoint("custom_", planned.target.sought);
        if (planned.target.minimum > 0 && made.customerPrice < planned.target.minimum) {
            const SortedLadder::Found onLadder = ladder.cheapestAtLeastFound(planned.target.minimum);
            emplacePriced(planned, std::move(current), ladder.pointAt(onLadder), ladder.indexAt(onLadder.position),
                          rows);
        } else {
            const int targetIndex = ladder.indexOf(made);
            emplacePriced(planned, std::move(current), std::move(made), targetIndex, rows);
        }
    }

    // A row priced as Google Play takes it: off any ladder, so it has no ladder position.
    void completeGooglePlay(const Planned& planned, std::vector<TerritoryPricing>& rows) const
    {
        std::optional<ApplePricePoint> current;
        if (planned.hasCurrent) {
            current = madePoint("store_", *currentPrices_[planned.position]);
        }
        const double price = roundGooglePlayPrice(planned.target.sought, planned.territory->currencyKey,
                                                  in_.options.preferredEnding, planned.target.minimum);
        // Named as the editor names a typed price, which it is to the store.
        emplacePriced(planned, std::move(current),
                      ApplePricePoint{.id = "custom_" + numberText(price), .customerPrice = price}, -1, rows);
    }

    // A priced row: its current point, if any, and its new one.
    void emplacePriced(const Planned& planned, std::optional<ApplePricePoint>&& oldPoint, ApplePricePoint&& newPoint,
                       int targetIndex, std::vector<TerritoryPricing>& rows) const
    {
        const double newPrice = newPoint.customerPrice;
        const PricingStatus status = !oldPoint                                    ? PricingStatus::pending
            : std::abs(oldPoint->customerPrice - newPrice) >= kSamePriceTolerance ? PricingStatus::updated
                                                                                  : PricingStatus::unchanged;
        const Factor& factor = planned.factor;
        rows.emplace_back(
            *planned.countryCode, planned.territory->iso3Code, planned.territory->currencyCode, factor.applied,
            std::move(oldPoint), std::optional<ApplePricePoint>(std::move(newPoint)),
            std::optional<double>(planned.rate == 0 ? factor.applied : newPrice / planned.rate / in_.basePrice),
            std::optional<int>(targetIndex), status, std::nullopt, std::optional<double>(factor.raw),
            std::optional<double>(planned.target.raw), planned.target.minimum, factor.year);
    }

    const ComputeInputs& in_;
    const LadderSet& ladders_;
    const PppRunTables& tables_;
    const MessageTranslator& translate_;
    // By territory position; empty when the product has no current prices.
    std::vector<const double*> currentPrices_;
    std::vector<std::string> missing_;
    std::vector<Planned> planned_;  // in row order
    std::vector<SortedLadder::NearestSearch> searches_;
    std::vector<SortedLadder::Found> found_;  // by search
    std::vector<std::string> messages_;       // of stopped rows
    std::optional<std::size_t> endingSlot_ = SortedLadder::endingSlot(in_.options.preferredEnding);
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
    PppRunTables tables;
    if (!extras.custom) {
        tables.lookUpIndex(ladders, index);
    }
    tables.lookUpRates(ladders, rates);
    return computeWith(entity, options, ladders, tables, extras);
}

PricingComputation PppComputer::computeWith(const PricingEntity& entity, const PricingOptions& options,
                                            const LadderSet& ladders, const PppRunTables& tables,
                                            const PppComputeExtras& extras) const
{
    const LadderTerritory& base = baseTerritory(ladders, options);
    const auto basePosition = static_cast<std::size_t>(&base - ladders.territories().data());
    const ComputeInputs inputs{
        .entity = entity,
        .options = options,
        .extras = extras,
        .baseCurrency = ladders.currencyPositions()[basePosition],
        .basePrice = extras.basePriceOverride.value_or(basePoint(base.ladder, options.basePricePointId).customerPrice),
        .minimum = options.minBasePrice < 0 ? 0.0 : options.minBasePrice,
    };
    RowBuilder builder(inputs, ladders, tables, translate_);
    for (const std::size_t position : ladders.rowOrder()) {
        builder.build(ladders.territories()[position], position);
    }
    return PricingComputation{
        .rows = builder.finish(), .missingIsoMappings = builder.takeMissing(), .computedAt = now_().toUtc()};
}

PppRun PppComputer::prepare(const LadderSet& ladders, const PppIndex& index, const ExchangeRates& rates) const
{
    auto tables = std::make_shared<PppRunTables>();
    tables->lookUpIndex(ladders, index);
    tables->lookUpRates(ladders, rates);
    return PppRun(*this, ladders, std::move(tables));
}

PppRun::PppRun(const PppComputer& computer, const LadderSet& ladders, std::shared_ptr<const PppRunTables> tables)
    : computer_(&computer)
    , ladders_(&ladders)
    , tables_(std::move(tables))
{ }

PricingComputation PppRun::compute(const PricingEntity& entity, const PricingOptions& options,
                                   const PppComputeExtras& extras) const
{
    return computer_->computeWith(entity, options, *ladders_, *tables_, extras);
}

PricingComputation PppComputer::compute(const PricingEntity& entity, const PricingOptions& options,
                                        const std::vector<AppleTerritory>& ladders, const PppIndex& index,
                                        const ExchangeRates& rates, const PppComputeExtras& extras) const
{
    return compute(entity, options, LadderSet(ladders), index, rates, extras);
}

}  // namespace ferrolin
