#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/ladder_values.h"
#include "models/pricing_enums.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

// The territory list of the editor in standard mode: which store prices it shows, in which
// order, and what each Apple price cell holds.

namespace ferrolin {

// Territory code → display name. The names of the territory list asset ("territories" objects
// with the texts "code" and "name"; other entries skipped, an unreadable text gives none); when
// that gives no name at all, the ladder's own territories (upper-cased code → country name, or
// the code where the name is empty).
[[nodiscard]] std::map<std::string, std::string> editorTerritoryNames(std::optional<std::string_view> assetText,
                                                                      const std::vector<AppleTerritory>& territories);

// What an Apple price cell shows.
struct ApplePriceCell {
    double currentPrice = 0.0;
    double newPrice = 0.0;  // the chosen price, else the current one
    // A chosen price differs from the current one by more than 1e-6 and is not already scheduled.
    bool changed = false;
    // The chosen price is the one the store has scheduled last for the territory (a write sent
    // it): shown as scheduled, with nothing left to write.
    bool scheduled = false;
    bool tappable = false;  // the territory has a ladder
    // The point the price sheet opens on: the override, else the point closest to the current price.
    std::optional<std::string> preselectedPointId{};

    bool operator==(const ApplePriceCell&) const = default;
};

struct StandardTerritoryRow {
    std::string iso3{};  // the key of overrides and computation rows
    std::string iso2{};  // the flag's code
    std::string name{};
    std::string currencyCode{};  // upper-cased
    StorePrice storePrice{};
    // Computed prices are shown and the computation has a row for this territory.
    bool explanationAvailable = false;
    // App Store rows only; a Google row's cell comes from deriveGooglePriceCell.
    std::optional<ApplePriceCell> appleCell{};

    bool operator==(const StandardTerritoryRow&) const = default;
};

struct StandardTerritoryRowInputs {
    StorePlatform platform = StorePlatform::apple;
    std::vector<StorePrice> storePrices{};
    std::map<std::string, std::string> territoryNames{};
    // Upper-cased territory code → the territory's points in ascending price.
    std::map<std::string, std::vector<ApplePricePoint>> ladders{};
    std::optional<PricingComputation> computation{};
    bool includeComputedPrices = false;
    // ISO3 → price point id (App Store) or typed price (Google Play).
    std::map<std::string, std::string> manualOverrides{};
    // App Store: upper-cased territory code → the price its last scheduled change sets.
    std::map<std::string, double> scheduledPrices{};
    std::string searchText{};
    // The user's language: the names shown are in it and the rows follow its alphabetical order.
    std::string locale = "en-US";
};

// The rows that pass the search (trimmed, case-insensitive, anywhere in the list's name, the name
// shown or the code), the US first, then by the name shown (territoryDisplayName in the locale,
// else the alpha-2 code) in the locale's alphabetical order, then by code.
[[nodiscard]] std::vector<StandardTerritoryRow> buildStandardTerritoryRows(const StandardTerritoryRowInputs& inputs);

// The computation row of an alpha-3 key (compared upper-cased), or null. The row lives as long as
// the computation; a computation of its own has its own overload, so that it is never copied into
// a passing optional whose rows would die with it.
[[nodiscard]] const TerritoryPricing* computationRowFor(const std::optional<PricingComputation>& computation,
                                                        std::string_view iso3);
[[nodiscard]] const TerritoryPricing* computationRowFor(const PricingComputation& computation, std::string_view iso3);

// The row's second line: the alpha-2 code, " • " and the currency.
[[nodiscard]] std::string territoryRowSubtitle(const StandardTerritoryRow& row);

}  // namespace ferrolin
