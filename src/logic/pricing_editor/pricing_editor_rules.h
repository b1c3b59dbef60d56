#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/product_write_operation.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_enums.h"
#include "models/store_price.h"

// The pricing editor's decisions that need no widget: which product the page edits, which base
// price point it starts from, which page it shows and where its steps indicator stands.

namespace ferrolin {

// How close (in the base currency) a ladder point must lie to a store price to stand for it.
inline constexpr double kBasePointMatchTolerance = 0.005;

// The first catalogue entry with the id; a connection id that is blank after trimming matches
// any connection, any other only an entry of exactly that (trimmed) connection. Null when none.
[[nodiscard]] const PricingEntity* findEditorEntity(const std::vector<PricingEntity>& catalogue,
                                                    std::string_view entityId, std::string_view connectionId);

// The options' base country as an alpha-3 key: trimmed, upper-cased and mapped from alpha-2
// when it is a known alpha-2 code ("us" → "USA"); an unknown code is kept ("XX").
[[nodiscard]] std::string editorBaseIso3(std::string_view baseCountry);

// The current US store price: the price of territory "USA" for the App Store, "US" for Google Play.
[[nodiscard]] std::optional<double> usStorePrice(const std::vector<StorePrice>& prices, StorePlatform platform);

// The base price point the editor works from: the options' point when the base ladder has it,
// else the first point within kBasePointMatchTolerance of the US store price, else the cheapest
// point; none for an empty ladder.
[[nodiscard]] std::optional<std::string> effectiveBasePricePointId(const std::vector<ApplePricePoint>& baseLadder,
                                                                   std::string_view optionsBasePointId,
                                                                   std::optional<double> usPrice);

// The point the editor picks by itself from the store prices, or none. Only with known,
// non-empty store prices and a non-empty base ladder, and only while the user has not picked a
// base point: the first point close to the US price, else the first point close to the base
// country's own store price (an App Store territory equal to `baseIso3`, a Google region whose
// alpha-2 code maps to it).
[[nodiscard]] std::optional<ApplePricePoint> automaticBasePricePoint(const std::vector<StorePrice>& prices,
                                                                     StorePlatform platform,
                                                                     const std::vector<ApplePricePoint>& baseLadder,
                                                                     std::string_view baseIso3,
                                                                     bool basePricePointPicked);

// The id that replaces an options' base point missing from the base ladder (an id left by
// another product, or none at all): `effectiveId` then, else none. Never with an empty ladder.
[[nodiscard]] std::optional<std::string> repairedBasePricePointId(const std::vector<ApplePricePoint>& baseLadder,
                                                                  std::string_view optionsBasePointId,
                                                                  const std::optional<std::string>& effectiveId);

// What the editor page shows, decided in this order.
enum class PricingEditorPage { loading, catalogueFailed, productNotFound, editor };

struct PricingEditorPageInputs {
    bool catalogueLoading = false;
    bool catalogueFailed = false;
    bool entityFound = false;
    // Both ladder loads (the base territory and all territories) have finished.
    bool laddersLoaded = false;
    // The store prices load or reload (after an apply or a revert too).
    bool storePricesLoading = false;

    bool operator==(const PricingEditorPageInputs&) const = default;
};

[[nodiscard]] PricingEditorPage decidePricingEditorPage(const PricingEditorPageInputs& inputs);

// The steps indicator: Product, Strategy, Review, Confirm.
inline constexpr int kPricingEditorStepCount = 4;

enum class PricingEditorStepEvent {
    correctPrices,    // in standard mode
    reviewStarted,    // standard mode: the review set is being built
    reviewConfirmed,  // the user confirmed the review
    contentChanged,   // a new content fingerprint was recorded
};

// The step after the event. Introductory-offer actions never move the indicator; a changed
// content takes a step beyond Strategy back to Strategy.
[[nodiscard]] int nextPricingEditorStep(int current, PricingEditorStepEvent event, bool introductoryOfferMode);

}  // namespace ferrolin
