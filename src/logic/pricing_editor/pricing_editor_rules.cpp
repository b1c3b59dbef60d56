/*
 * The pricing editor's decisions that need no widget: which catalogue entry the page edits, which
 * base price point it starts from, which page it shows and where the steps indicator stands. Two
 * private helpers feed the base-point choice. firstPointNear matches a store price to a ladder
 * point. baseCountryStorePrice finds the base country's own store price. effectiveBasePricePointId
 * and automaticBasePricePoint both go through firstPointNear. repairedBasePricePointId only hands
 * on an already computed effective id when the options' id is absent from the ladder. Every
 * function reads only its arguments.
 */
#include "logic/pricing_editor/pricing_editor_rules.h"

#include <cmath>

#include "foundation/text.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

// Ladder order wins over nearness: with a price of 9.99, a point at 9.994 listed before one at
// 9.99 is the one returned. No price gives null.
const ApplePricePoint* firstPointNear(const std::vector<ApplePricePoint>& ladder, std::optional<double> price)
{
    if (!price) {
        return nullptr;
    }
    for (const ApplePricePoint& point : ladder) {
        if (std::abs(point.customerPrice - *price) <= kBasePointMatchTolerance) {
            return &point;
        }
    }
    return nullptr;
}

std::optional<double> baseCountryStorePrice(const std::vector<StorePrice>& prices, StorePlatform platform,
                                            std::string_view baseIso3)
{
    // The first matching entry wins. Codes are trimmed and upper-cased first, so " usa " matches
    // "USA".
    for (const StorePrice& price : prices) {
        const std::string code = upperTrimmed(price.territoryCode);
        // Google regions come as alpha-2 and are mapped to alpha-3 to compare with baseIso3; App
        // Store territories are compared as they stand.
        const std::string key = platform == StorePlatform::google ? iso3OrSame(code) : code;
        if (key == baseIso3) {
            return price.amount;
        }
    }
    return std::nullopt;
}

}  // namespace

const PricingEntity* findEditorEntity(const std::vector<PricingEntity>& catalogue, std::string_view entityId,
                                      std::string_view connectionId)
{
    // Only the connection id is trimmed; entity ids must match exactly. An entity with no
    // connection compares as empty, so it matches only when the asked connection is blank.
    const std::string connection = trim(connectionId);
    for (const PricingEntity& entity : catalogue) {
        if (entity.id != entityId) {
            continue;
        }
        if (connection.empty() || entity.connectionId.value_or("") == connection) {
            return &entity;
        }
    }
    return nullptr;
}

std::string editorBaseIso3(std::string_view baseCountry)
{
    return iso3OrSame(upperTrimmed(baseCountry));
}

std::optional<double> usStorePrice(const std::vector<StorePrice>& prices, StorePlatform platform)
{
    // Google Play keys regions by alpha-2, the App Store by alpha-3.
    const std::string_view usCode = platform == StorePlatform::google ? "US" : "USA";
    for (const StorePrice& price : prices) {
        // Upper-cased but not trimmed, so a code with spaces around it does not match here.
        if (toUpperAscii(price.territoryCode) == usCode) {
            return price.amount;
        }
    }
    return std::nullopt;
}

std::optional<std::string> effectiveBasePricePointId(const std::vector<ApplePricePoint>& baseLadder,
                                                     std::string_view optionsBasePointId, std::optional<double> usPrice)
{
    for (const ApplePricePoint& point : baseLadder) {
        if (point.id == optionsBasePointId) {
            return point.id;
        }
    }
    // Without a US price, firstPointNear gives null and the front of the ladder is taken.
    if (const ApplePricePoint* near = firstPointNear(baseLadder, usPrice)) {
        return near->id;
    }
    if (!baseLadder.empty()) {
        return baseLadder.front().id;
    }
    return std::nullopt;
}

std::optional<ApplePricePoint> automaticBasePricePoint(const std::vector<StorePrice>& prices, StorePlatform platform,
                                                       const std::vector<ApplePricePoint>& baseLadder,
                                                       std::string_view baseIso3, bool basePricePointPicked)
{
    // Once the user has picked a base point, the editor never replaces it by itself.
    if (prices.empty() || baseLadder.empty() || basePricePointPicked) {
        return std::nullopt;
    }
    // The US price is tried first; the base country's price is tried only when no point lies near
    // the US price.
    if (const ApplePricePoint* near = firstPointNear(baseLadder, usStorePrice(prices, platform))) {
        return *near;
    }
    if (const ApplePricePoint* near = firstPointNear(baseLadder, baseCountryStorePrice(prices, platform, baseIso3))) {
        return *near;
    }
    return std::nullopt;
}

std::optional<std::string> repairedBasePricePointId(const std::vector<ApplePricePoint>& baseLadder,
                                                    std::string_view optionsBasePointId,
                                                    const std::optional<std::string>& effectiveId)
{
    if (baseLadder.empty()) {
        return std::nullopt;
    }
    // The options' point is still on the ladder, so there is nothing to repair.
    for (const ApplePricePoint& point : baseLadder) {
        if (point.id == optionsBasePointId) {
            return std::nullopt;
        }
    }
    // May itself be none, and then the options are left as they are.
    return effectiveId;
}

PricingEditorPage decidePricingEditorPage(const PricingEditorPageInputs& inputs)
{
    // The order matters: a missing product is reported before the ladders or store prices finish,
    // so that page never waits on loads it does not need.
    if (inputs.catalogueLoading) {
        return PricingEditorPage::loading;
    }
    if (inputs.catalogueFailed) {
        return PricingEditorPage::catalogueFailed;
    }
    if (!inputs.entityFound) {
        return PricingEditorPage::productNotFound;
    }
    if (!inputs.laddersLoaded || inputs.storePricesLoading) {
        return PricingEditorPage::loading;
    }
    return PricingEditorPage::editor;
}

// Steps count from 0 (Product), so 1 is Strategy, 2 Review and 3 Confirm. A content change at step
// 3 returns 1; at step 0 or 1 it stays put. In introductory-offer mode only contentChanged moves
// the indicator.
int nextPricingEditorStep(int current, PricingEditorStepEvent event, bool introductoryOfferMode)
{
    switch (event) {
    case PricingEditorStepEvent::correctPrices:
        return introductoryOfferMode ? current : 1;
    case PricingEditorStepEvent::reviewStarted:
        return introductoryOfferMode ? current : 2;
    case PricingEditorStepEvent::reviewConfirmed:
        return introductoryOfferMode ? current : 3;
    case PricingEditorStepEvent::contentChanged:
        return current > 1 ? 1 : current;
    }
    // Reached only for an event value outside the listed ones.
    return current;
}

}  // namespace ferrolin
