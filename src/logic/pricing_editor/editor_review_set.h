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

// The change set the editor shows before a standard write, and the requests that write sends:
// built together from one set of rows, so that what is reviewed is what is written.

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
    // The App Store start date as the page holds it (the set records it in UTC); none for Google
    // Play.
    std::optional<DateTime> startDate{};
    bool preserveCurrentPrices = true;  // App Store
    DateTime now{};
    // Google Play computed prices are reviewed and sent in each region's store currency, at these
    // rates.
    ExchangeRateLookup rates{};
    // Territories the user left out of this write: not in the set at all.
    std::set<std::string> leftOutTerritories{};
    // App Store: alpha-3 code → the price the territory's last scheduled change sets. A territory
    // whose price to send is that one was written already: it is reviewed as unchanged and not
    // sent again.
    std::map<std::string, double> scheduledPrices{};
};

// "change-set::" and the microseconds since the epoch.
[[nodiscard]] std::string editorChangeSetId(DateTime now);

// The manual choices the write would send: an App Store id found in its territory's ladder, a
// Google Play text that is a number ("custom_" point); anything else is no choice.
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

// A review: the set the user reads and the requests confirming it sends. A territory is sent only
// where the set shows it ready (a row shown unchanged or blocked is not, and a territory left out
// is in neither); the manual choices go first, in territory order, then the computed prices in
// the computation's order. A manual choice the write cannot send (an App Store id its territory's
// ladder lacks, a Google Play text that is no number) is no choice: the territory is reviewed and
// written as without one.
// An App Store in-app purchase's write that sends a new base price also sends, last, every
// territory that follows the base price today at the price the review shows it at
// (basePriceHoldRows), those left out at the price the store holds: the review shows them kept,
// and without a fixed price of their own they would move with the base.
struct EditorReview {
    PricingChangeSet set{};
    EditorWriteRequests write{};

    bool operator==(const EditorReview&) const = default;
};

// Without computed prices (or before the computation has come) only the territories with a manual
// choice are in the review.
[[nodiscard]] EditorReview buildEditorReview(const EditorReviewSetInput& input);
// The set of buildEditorReview.
[[nodiscard]] PricingChangeSet buildEditorReviewSet(const EditorReviewSetInput& input);

}  // namespace ferrolin
