#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/price_index_kind.h"
#include "foundation/date_time.h"
#include "logic/ladder_set.h"
#include "logic/message_translator.h"
#include "models/custom_strategy.h"
#include "models/pricing_models_fwd.h"

namespace ferrolin {

// Upper-case currency code → units of that currency per one unit of the base currency.
using ExchangeRates = std::map<std::string, double>;

// The named arguments of a computation beyond the product and its options.
struct PppComputeExtras {
    // Replaces the base price taken from the base ladder (Google Play products).
    std::optional<double> basePriceOverride;
    // Its factors replace the index values; the index is still the strategy key's.
    std::optional<CustomStrategy> custom;
    // The target price itself becomes the new price instead of a ladder point.
    bool useExactTargetPrices = false;
    // Every row is priced off the ladders, at the target rounded as Google Play takes prices in
    // the row's currency (roundGooglePlayPrice, with the options' ending and minimum); the base
    // territory's ladder gives the base price only. Takes precedence over useExactTargetPrices.
    bool googlePlayRounding = false;

    bool operator==(const PppComputeExtras&) const = default;
};

class PppComputer;
struct PppRunTables;

// One run of computations over the same ladders, index and rates (a bulk preview, an
// automation pass): what every product shares is looked up once. Computes exactly what
// PppComputer::compute computes with the same arguments. The computer, ladders, index and rates
// it was prepared from must outlive it.
class PppRun {
public:
    // PppComputer::compute over the prepared ladders, index and rates.
    [[nodiscard]] PricingComputation compute(const PricingEntity& entity, const PricingOptions& options,
                                             const PppComputeExtras& extras = {}) const;

private:
    friend class PppComputer;
    PppRun(const PppComputer& computer, const LadderSet& ladders, std::shared_ptr<const PppRunTables> tables);

    const PppComputer* computer_;
    const LadderSet* ladders_;
    std::shared_ptr<const PppRunTables> tables_;
};

// Turns one product's base price into a price for every ladder territory: a factor from the
// price index (or the custom strategy), the base price converted with exchange rates, a
// minimum price, and the result snapped onto the territory's ladder. Pure arithmetic over data
// the caller loaded: ladders, index and the rates of the base currency. Holds no state between
// computations.
class PppComputer {
public:
    using Now = std::function<DateTime()>;

    explicit PppComputer(Now now = &DateTime::nowUtc, MessageTranslator translate = &untranslatedMessage);

    // "bigmac", "spotify" and "netflix" (exact case) select those indices; every other key,
    // "ppp", "nearest", "custom:<id>" and "" among them, the purchasing-power index.
    [[nodiscard]] static PriceIndexKind indexForStrategy(std::string_view strategyKey);

    // The territory code that `baseCountryCode` names: three characters upper-cased as they
    // are, otherwise upper-cased and mapped from alpha-2 (kept as it is without a mapping).
    [[nodiscard]] static std::string resolveBaseTerritoryCode(std::string_view baseCountryCode);

    // The upper-cased currency of the base territory, whose rates the computation needs.
    // Throws StateError "Base territory <CODE> not found in Apple ladders" or
    // "Base territory <CODE> ladder is empty".
    [[nodiscard]] static std::string baseCurrency(const LadderSet& ladders, const PricingOptions& options);

    // One row per ladder territory, sorted by countryCode. Reads the entity's current prices
    // and the options' base country, base point, minimum, smoothing and ending. `rates` are
    // those of baseCurrency(). Throws the StateErrors of baseCurrency(); everything specific to
    // one territory becomes a row with status needsMapping or error.
    [[nodiscard]] PricingComputation compute(const PricingEntity& entity, const PricingOptions& options,
                                             const LadderSet& ladders, const PppIndex& index,
                                             const ExchangeRates& rates, const PppComputeExtras& extras = {}) const;
    // The same over freshly loaded ladders (prepares them for this one computation).
    [[nodiscard]] PricingComputation compute(const PricingEntity& entity, const PricingOptions& options,
                                             const std::vector<AppleTerritory>& ladders, const PppIndex& index,
                                             const ExchangeRates& rates, const PppComputeExtras& extras = {}) const;

    // A run of computations over these ladders, index and rates (those of one base currency).
    [[nodiscard]] PppRun prepare(const LadderSet& ladders, const PppIndex& index, const ExchangeRates& rates) const;

private:
    friend class PppRun;
    [[nodiscard]] PricingComputation computeWith(const PricingEntity& entity, const PricingOptions& options,
                                                 const LadderSet& ladders, const PppRunTables& tables,
                                                 const PppComputeExtras& extras) const;

    Now now_;
    MessageTranslator translate_;
};

}  // namespace ferrolin
