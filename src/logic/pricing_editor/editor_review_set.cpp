#include "logic/pricing_editor/editor_review_set.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/base_price_followers.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_change_set_builder.h"
#include "logic/store_price_range.h"
#include "models/iso_mappings.h"

namespace ferrolin {

std::string editorChangeSetId(DateTime now)
{
    return "change-set::" + std::to_string(now.microsecondsSinceEpoch());
}

std::map<std::string, ApplePricePoint>
editorOverridePoints(StorePlatform platform, const std::map<std::string, std::vector<ApplePricePoint>>* ladders,
                     const std::map<std::string, std::string>& manualOverrides)
{
    std::map<std::string, ApplePricePoint> points;
    for (const auto& [territory, text] : manualOverrides) {
        const std::string iso3 = toUpperAscii(territory);
        if (platform == StorePlatform::google) {
            if (const std::optional<double> typed = parseDouble(text)) {
                points.insert_or_assign(iso3, customPricePoint(*typed));
            }
            continue;
        }
        if (const ApplePricePoint* point = ladders != nullptr ? findLadderPoint(*ladders, iso3, text) : nullptr) {
            points.insert_or_assign(iso3, *point);
        }
    }
    return points;
}

std::map<std::string, double> editorCurrentPrices(const std::vector<StorePrice>& storePrices)
{
    std::map<std::string, double> prices;
    for (const auto& [iso3, price] : buildStorePriceByIso3Map(storePrices)) {
        prices.insert_or_assign(iso3, price.amount);
    }
    return prices;
}

std::map<std::string, ApplePricePoint>
editorCurrentStorePoints(const std::map<std::string, std::vector<ApplePricePoint>>& ladders,
                         const std::vector<StorePrice>& storePrices)
{
    constexpr double kSamePrice = 1e-6;
    std::map<std::string, ApplePricePoint> points;
    for (const auto& [iso3, price] : editorCurrentPrices(storePrices)) {
        const auto ladder = ladders.find(iso3);
        if (ladder == ladders.end()) {
            continue;
        }
        const auto point = std::ranges::find_if(ladder->second, [price](const ApplePricePoint& candidate) {
            return std::abs(candidate.customerPrice - price) <= kSamePrice;
        });
        if (point != ladder->second.end()) {
            points.emplace(iso3, *point);
        }
    }
    return points;
}

namespace {

// A Google Play row in its store currency. A territory with a typed price keeps its row (the
// typed price replaces the computed one) with the store's currency; another is restated in the
// store currency, and left out where no rate is known.
std::optional<TerritoryPricing> googleReviewRow(const EditorReviewSetInput& input, const TerritoryPricing& row,
                                                const InsertionOrderedMap<std::string, StorePrice>& storePrices,
                                                bool typed)
{
    const StorePrice* storePrice = storePrices.find(toUpperAscii(row.iso3Code));
    if (!typed) {
        return normalizeGoogleComputedRow(input.rates, row, storePrice);
    }
    TerritoryPricing kept = row;
    if (storePrice != nullptr && !trim(storePrice->currencyCode).empty()) {
        kept.currencyCode = upperTrimmed(storePrice->currencyCode);
        kept.oldPricePoint = storePricePoint(storePrice->amount);
    }
    return kept;
}

// The rate of US dollars into each currency a Google Play row is sent in, where one is known: the
// review's ranges take their tops at it, and the write is bound by them.
std::map<std::string, double> googleReviewUsdRates(const EditorReviewSetInput& input,
                                                   const std::vector<TerritoryPricing>& rows)
{
    std::map<std::string, double> rates;
    if (!input.rates) {
        return rates;
    }
    for (const TerritoryPricing& row : rows) {
        const std::string currency = upperTrimmed(row.currencyCode);
        if (currency.empty() || currency == "USD" || rates.contains(currency)) {
            continue;
        }
        if (const std::optional<double> rate = input.rates("USD", currency)) {
            rates.emplace(currency, *rate);
        }
    }
    return rates;
}

// Google Play's prices in each region of the set, in the currency its row is sent in, with the top
// at today's rate (`usdRates`, googleReviewUsdRates). An App Store price is a point of its
// territory's ladder, computed or chosen, so it lies within the ladder's range by itself.
std::map<std::string, StorePriceRange> googleReviewPriceRanges(const std::map<std::string, double>& usdRates,
                                                               const std::vector<TerritoryPricing>& rows)
{
    std::map<std::string, StorePriceRange> ranges;
    for (const TerritoryPricing& row : rows) {
        const std::string currency = upperTrimmed(row.currencyCode);
        if (currency.empty()) {
            continue;
        }
        const auto rate = usdRates.find(currency);
        ranges.insert_or_assign(
            toUpperAscii(row.iso3Code),
            googlePlayPriceRange(currency,
                                 rate == usdRates.end() ? std::nullopt : std::optional<double>(rate->second)));
    }
    return ranges;
}

}  // namespace

EditorReview buildEditorReview(const EditorReviewSetInput& input)
{
    const StorePlatform platform = input.entity.platform;
    const bool google = platform == StorePlatform::google;
    const InsertionOrderedMap<std::string, StorePrice> storePrices = buildStorePriceByIso3Map(input.storePrices);
    std::map<std::string, ApplePricePoint> overrides
        = editorOverridePoints(platform, input.ladders, input.manualOverrides);
    if (google) {
        // A typed price is reviewed as the write sends it, in the region's currency: ¥1,200.40 as
        // ¥1,200, NT$123.45 as NT$123.
        for (auto& [iso3, point] : overrides) {
            point = googleTypedUpdateRow(iso3, point.customerPrice, nullptr, storePrices.find(iso3))
                        .newPricePoint.value_or(point);
        }
    }

    // Before the first computation has come there is nothing computed to send, and nothing stale.
    PricingComputation scoped = input.computation
        ? *input.computation
        : PricingComputation{.rows = {}, .missingIsoMappings = {}, .computedAt = input.now};
    scoped.rows.clear();
    // A territory the computation could not map is in the set only where the write could send
    // it: with computed prices, or with a manual choice of its own.
    std::erase_if(scoped.missingIsoMappings, [&](const std::string& code) {
        return !input.includeComputedPrices && !overrides.contains(toUpperAscii(code));
    });
    // The rows each territory would send, beside the rows the set is built from: a manual choice
    // is reviewed over its computed row and sent as a row of its own.
    std::map<std::string, const TerritoryPricing*> computedRows;
    std::vector<TerritoryPricing> computedSent;
    const std::vector<TerritoryPricing> none;
    for (const TerritoryPricing& row : input.computation ? input.computation->rows : none) {
        const std::string iso3 = toUpperAscii(row.iso3Code);
        computedRows.emplace(iso3, &row);
        const bool overridden = overrides.contains(iso3);
        if (!input.includeComputedPrices && !overridden) {
            continue;
        }
        if (!google) {
            scoped.rows.push_back(row);
            if (!overridden) {
                computedSent.push_back(row);
            }
        } else if (std::optional<TerritoryPricing> restated = googleReviewRow(input, row, storePrices, overridden)) {
            scoped.rows.push_back(*restated);
            if (!overridden) {
                computedSent.push_back(std::move(*restated));
            }
        }
    }
    std::vector<TerritoryPricing> sent;
    for (const auto& [iso3, point] : overrides) {
        const auto found = computedRows.find(iso3);
        const TerritoryPricing* computed = found == computedRows.end() ? nullptr : found->second;
        TerritoryPricing chosen = google
            ? googleTypedUpdateRow(iso3, point.customerPrice, computed, storePrices.find(iso3))
            : appleManualUpdateRow(iso3, point, computed, input.storePrices);
        // The write sends a manual choice whether or not the computation has its territory.
        if (computed == nullptr) {
            scoped.rows.push_back(chosen);
        }
        sent.push_back(std::move(chosen));
    }
    sent.insert(sent.end(), std::make_move_iterator(computedSent.begin()), std::make_move_iterator(computedSent.end()));

    PricingChangeSetBuildRequest request;
    request.connectionId = input.entity.connectionId;
    request.currentPrices = editorCurrentPrices(input.storePrices);
    if (!google) {
        // A price the store already has scheduled from an earlier write is no change to make:
        // the review compares with it, so the territory reads unchanged and nothing is sent.
        for (const TerritoryPricing& row : sent) {
            const auto scheduled = input.scheduledPrices.find(toUpperAscii(row.iso3Code));
            if (row.newPricePoint && scheduled != input.scheduledPrices.end()
                && std::abs(row.newPricePoint->customerPrice - scheduled->second) <= 1e-6) {
                request.currentPrices[scheduled->first] = scheduled->second;
            }
        }
    }
    request.entityId = input.entity.id;
    request.entityKey = input.entityKey;
    request.entityType = input.entity.type;
    request.id = editorChangeSetId(input.now);
    request.now = input.now;
    request.options = input.options;
    request.platform = platform;
    request.strategyKey = input.strategyKey;
    request.effectiveAt
        = platform == StorePlatform::apple && input.startDate ? std::optional(input.startDate->toUtc()) : std::nullopt;
    request.overrides = overrides;
    request.excludedTerritories = input.leftOutTerritories;
    std::map<std::string, double> usdRates;
    if (google) {
        usdRates = googleReviewUsdRates(input, scoped.rows);
        request.priceRanges = googleReviewPriceRanges(usdRates, scoped.rows);
    }

    EditorReview review{.set = PricingChangeSetBuilder().build(scoped, request), .write = {}};
    // Only what the set shows as a change goes out: a territory shown unchanged, blocked or not at
    // all (left out, outside the set's scope) sends nothing.
    std::map<std::string, std::optional<double>> ready;
    for (const PricingChangeRow& row : review.set.rows) {
        if (row.status == PricingChangeRowStatus::ready) {
            ready.emplace(row.iso3Code, row.oldPrice);
        }
    }
    // A price the store would refuse is shown blocked and never sent, whatever else goes.
    for (const PricingRiskIssue& risk : review.set.risks) {
        if (risk.code == PricingRiskCode::priceOutOfRange) {
            for (const std::string& territory : risk.affectedIso3Codes) {
                ready.erase(territory);
            }
        }
    }
    std::erase_if(sent, [&ready](const TerritoryPricing& row) {
        return !row.newPricePoint || !ready.contains(toUpperAscii(row.iso3Code));
    });
    // An App Store computation knows no current prices; the set took them from the store. The
    // request carries the price the review showed, so that the write's progress reads from it to
    // the new one as the review did.
    for (TerritoryPricing& row : sent) {
        const std::optional<double>& shownOld = ready.at(toUpperAscii(row.iso3Code));
        if (!row.oldPricePoint && shownOld) {
            row.oldPricePoint = storePricePoint(*shownOld);
        }
    }
    review.write.rows = std::move(sent);
    review.write.startDate = platform == StorePlatform::apple ? input.startDate : std::nullopt;
    review.write.preserveCurrentPrices = input.preserveCurrentPrices;
    review.write.googleUsdRates = std::move(usdRates);
    for (const std::string& territory : input.leftOutTerritories) {
        if (std::string code = upperTrimmed(territory); !code.empty()) {
            review.write.leftOutTerritories.insert(std::move(code));
        }
    }
    if (pricedByBaseSchedule(input.entity)) {
        // A new base price would move every territory that follows it today; the review shows those
        // kept (or left out, at the price the store holds), so the write keeps each at the price
        // the review shows it at, as a fixed price.
        std::map<std::string, double> shownPrices;
        for (const PricingChangeRow& row : review.set.rows) {
            if (row.oldPrice) {
                shownPrices.emplace(row.iso3Code, *row.oldPrice);
            }
        }
        std::vector<StorePrice> shown = input.storePrices;
        for (StorePrice& price : shown) {
            const auto found = shownPrices.find(iso3OrSame(toUpperAscii(trim(price.territoryCode))));
            if (found != shownPrices.end()) {
                price.amount = found->second;
            }
        }
        std::vector<TerritoryPricing> held
            = basePriceHoldRows(shown, review.write.rows,
                                input.ladders != nullptr ? editorCurrentStorePoints(*input.ladders, shown)
                                                         : std::map<std::string, ApplePricePoint>{});
        std::ranges::move(held, std::back_inserter(review.write.rows));
    }
    return review;
}

PricingChangeSet buildEditorReviewSet(const EditorReviewSetInput& input)
{
    return buildEditorReview(input).set;
}

}  // namespace ferrolin
