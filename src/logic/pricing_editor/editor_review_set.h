#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "models/pricing_change_set.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/pricing_options.h"
#include "models/store_price.h"

// The change set the editor shows before a standard write: the same territories the write would
// send, at the prices it would send, so that what is reviewed is what is written.

namespace ferrolin {

struct EditorReviewSetInput {
    PricingEntity entity{};
    std::string entityKey{};
    std::string strategyKey{};
    PricingOptions options{};
    std::optional<PricingComputation> computation{};
    // Alpha-3 code → the territory's price points (App Store products).
    const std::map<std::string, std::vector<ApplePricePoint>>* ladders = nullptr;
    // Alpha-3 code → price point id (App Store) or typed price (Google Play).
    std::map<std::string, std::string> manualOverrides{};
    bool includeComputedPrices = false;
    std::vector<StorePrice> storePrices{};
    std::optional<DateTime> effectiveAt{};  // the App Store start date; none for Google Play
    DateTime now{};
    // Google Play computed prices are restated in each region's store currency, as the write does.
    ExchangeRateLookup rates{};
    // Territories the user left out of this write: not in the set at all.
    std::set<std::string> leftOutTerritories{};
};

// "change-set::" and the microseconds since the epoch.
[[nodiscard]] std::string editorChangeSetId(DateTime now);

// The manual choices the write would send: an App Store id found in its territory's ladder, a
// Google Play text that is a number ("custom_" point); anything else is left out.
[[nodiscard]] std::map<std::string, ApplePricePoint>
editorOverridePoints(StorePlatform platform, const std::map<std::string, std::vector<ApplePricePoint>>* ladders,
                     const std::map<std::string, std::string>& manualOverrides);

// The current store prices keyed as the write keys them (trimmed, upper-cased, alpha-2 → alpha-3).
[[nodiscard]] std::map<std::string, double> editorCurrentPrices(const std::vector<StorePrice>& storePrices);

// Alpha-3 code → the point of the territory's ladder that is its current store price (within
// 1e-6): what keeps the territory's price as it is. Territories without a store price, or whose
// price is no point of their ladder, are not in it.
[[nodiscard]] std::map<std::string, ApplePricePoint>
editorCurrentStorePoints(const std::map<std::string, std::vector<ApplePricePoint>>& ladders,
                         const std::vector<StorePrice>& storePrices);

// The reviewed set. Without computed prices (or before the computation has come) only the
// territories with a manual choice are in it.
[[nodiscard]] PricingChangeSet buildEditorReviewSet(const EditorReviewSetInput& input);

}  // namespace ferrolin
