#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "models/custom_strategy.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/pricing_options.h"

// The price preview: a United States base price, a strategy and an ending tried on a synthetic App
// Store subscription, with the resulting price in every territory. Nothing here is stored or sent.

namespace ferrolin {

// What one preview computes; the key of the kept previews. Base prices compare as numbers, so a NaN
// never equals anything (which is why a non-finite base price is refused as a request).
struct PricePreviewRequest {
    double basePriceUsd = 4.99;
    std::string strategyKey = "ppp";
    std::optional<double> preferredEnding{};

    bool operator==(const PricePreviewRequest&) const = default;
};

// Whether the request may be computed and kept: a finite base price.
[[nodiscard]] bool isValidPricePreviewRequest(const PricePreviewRequest& request);

// One territory's result.
struct PricePreviewRow {
    std::string iso2{};
    std::string iso3{};  // upper case
    std::string countryName{};
    std::string currency{};  // upper case
    double factor = 1.0;     // the computed row's index factor
    double price = 0.0;      // the matched ladder price, in `currency`
    double basePrice = 0.0;  // the chosen United States ladder price

    bool operator==(const PricePreviewRow&) const = default;
};

// One selectable United States base price.
struct PricePreviewBaseOption {
    double price = 0.0;

    bool operator==(const PricePreviewBaseOption&) const = default;
};

struct PricePreviewData {
    std::vector<PricePreviewRow> rows{};
    std::vector<PricePreviewBaseOption> baseOptions{};  // one per United States point, ladder order
    std::size_t chosenIndex = 0;                        // of the base point among the options

    bool operator==(const PricePreviewData&) const = default;
};

// A preview that cannot be computed, with a stable kind that the page shows in place of a message.
class PricePreviewError : public StateError {
public:
    PricePreviewError(std::string kind, const std::string& message);
    [[nodiscard]] const std::string& kind() const { return kind_; }

private:
    std::string kind_;
};

// The kinds of failure: the shipped ladders or names cannot be read or hold no United States
// ladder, the US dollar rates cannot be loaded, or the computation itself failed.
inline constexpr std::string_view kPreviewAssetUnavailable = "asset_unavailable";
inline constexpr std::string_view kPreviewRatesUnavailable = "rates_unavailable";
inline constexpr std::string_view kPreviewComputationFailed = "computation_failed";

// The kind of a failure: a PricePreviewError's own, "computation_failed" for anything else.
[[nodiscard]] std::string pricePreviewFailureKind(const std::exception_ptr& failure);

// The index of the first point with the smallest distance to `basePrice` (a later point wins only
// when strictly nearer, so a tie keeps the cheaper point of a sorted ladder); none for no points.
[[nodiscard]] std::optional<std::size_t> chooseBasePoint(const std::vector<ApplePricePoint>& sortedLadder,
                                                         double basePrice);

// Everything one computation needs, decided from the loaded data.
struct PricePreviewPlan {
    std::vector<ApplePricePoint> usLadder{};  // sorted
    std::size_t baseIndex = 0;
    std::string computeKey{};  // the key given to the computation
    PricingEntity entity{};
    PricingOptions options{};
    std::optional<CustomStrategy> custom{};

    bool operator==(const PricePreviewPlan&) const = default;
};

// The synthetic subscription over the United States ladder of `subscriptionLadders` and its
// options. "nearest", an unknown key and a custom key whose strategy is gone compute with the
// purchasing-power index; `custom` is the strategy a custom key found. Throws PricePreviewError
// (asset_unavailable) without a "USA" territory or with an empty one.
[[nodiscard]] PricePreviewPlan planPricePreview(const std::vector<AppleTerritory>& subscriptionLadders,
                                                const PricePreviewRequest& request,
                                                std::optional<CustomStrategy> custom);

// Territory name by upper-cased alpha-3 code.
[[nodiscard]] std::map<std::string, std::string> territoryNames(const std::vector<AppStoreTerritory>& territories);

// The preview row of one computed row; none without a new price point or without an alpha-2 code
// for its alpha-3 code. A territory without a recorded name is named by its alpha-3 code.
[[nodiscard]] std::optional<PricePreviewRow> previewRowForTerritory(const TerritoryPricing& computed,
                                                                    const std::map<std::string, std::string>& names,
                                                                    double basePrice);

// The United States first, the rest by name (byte order).
void sortPreviewRows(std::vector<PricePreviewRow>& rows);

// The rows as the page lists them in `locale`: each territory named in that language (the rows'
// names are the shipped English ones, see territoryDisplayName), the United States first, the
// rest in the language's alphabetical order.
[[nodiscard]] std::vector<PricePreviewRow> shownPreviewRows(std::vector<PricePreviewRow> rows, std::string_view locale);

// The page's data from the plan and its computation.
[[nodiscard]] PricePreviewData pricePreviewData(const PricePreviewPlan& plan, const PricingComputation& computation,
                                                const std::map<std::string, std::string>& names);

// What the country badge shows: the flag only for exactly two letters A to Z (after trimming, any
// case), and the code.
struct CountryBadgeContent {
    std::string flag{};  // empty: the code takes the flag's place
    std::string code{};

    bool operator==(const CountryBadgeContent&) const = default;
};
[[nodiscard]] CountryBadgeContent countryBadgeContent(std::string_view iso2);

}  // namespace ferrolin
