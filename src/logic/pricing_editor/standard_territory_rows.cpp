#include "logic/pricing_editor/standard_territory_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/json.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

constexpr double kPriceTolerance = 1e-6;

std::map<std::string, std::string> namesFromAsset(std::string_view text)
{
    std::map<std::string, std::string> names;
    Json json;
    try {
        json = parseJson(text);
    } catch (const std::exception&) {
        return names;
    }
    if (!json.is_object() || !json.contains("territories") || !json["territories"].is_array()) {
        return names;
    }
    for (const Json& entry : json["territories"]) {
        if (!entry.is_object()) {
            continue;
        }
        const auto code = entry.find("code");
        const auto name = entry.find("name");
        if (code == entry.end() || name == entry.end() || !code->is_string() || !name->is_string()) {
            continue;
        }
        names[code->get<std::string>()] = name->get<std::string>();
    }
    return names;
}

const ApplePricePoint* pointWithId(const std::vector<ApplePricePoint>& ladder, std::string_view id)
{
    for (const ApplePricePoint& point : ladder) {
        if (point.id == id) {
            return &point;
        }
    }
    return nullptr;
}

ApplePriceCell appleCellFor(const StandardTerritoryRowInputs& inputs, const StorePrice& price, const std::string& iso3)
{
    static const std::vector<ApplePricePoint> kNoLadder;
    const auto ladderEntry = inputs.ladders.find(iso3);
    const std::vector<ApplePricePoint>& ladder = ladderEntry == inputs.ladders.end() ? kNoLadder : ladderEntry->second;

    std::optional<ApplePricePoint> computedPoint;
    if (inputs.includeComputedPrices) {
        if (const TerritoryPricing* row = computationRowFor(inputs.computation, iso3)) {
            computedPoint = row->newPricePoint;
        }
    }
    std::optional<std::string> overrideId;
    if (const auto found = inputs.manualOverrides.find(iso3); found != inputs.manualOverrides.end()) {
        overrideId = found->second;
    }

    std::optional<double> chosenPrice;
    const std::optional<std::string> chosenId
        = overrideId ? overrideId : (computedPoint ? std::optional(computedPoint->id.str()) : std::nullopt);
    if (chosenId) {
        if (const ApplePricePoint* point = pointWithId(ladder, *chosenId)) {
            chosenPrice = point->customerPrice;
        } else if (inputs.includeComputedPrices && computedPoint) {
            chosenPrice = computedPoint->customerPrice;
        }
    }

    ApplePriceCell cell;
    cell.currentPrice = price.amount;
    cell.newPrice = chosenPrice.value_or(price.amount);
    cell.changed = chosenPrice && std::abs(*chosenPrice - price.amount) > kPriceTolerance;
    cell.tappable = !ladder.empty();
    if (overrideId) {
        cell.preselectedPointId = overrideId;
    } else if (const std::optional<ApplePricePoint> closest = findClosestByPrice(ladder, price.amount)) {
        cell.preselectedPointId = closest->id;
    }
    return cell;
}

}  // namespace

std::map<std::string, std::string> editorTerritoryNames(std::optional<std::string_view> assetText,
                                                        const std::vector<AppleTerritory>& territories)
{
    std::map<std::string, std::string> names
        = assetText ? namesFromAsset(*assetText) : std::map<std::string, std::string>{};
    if (!names.empty()) {
        return names;
    }
    for (const AppleTerritory& territory : territories) {
        const std::string code = toUpperAscii(territory.countryCode);
        names[code] = territory.countryName.empty() ? code : territory.countryName;
    }
    return names;
}

const TerritoryPricing* computationRowFor(const std::optional<PricingComputation>& computation, std::string_view iso3)
{
    return computation ? computationRowFor(*computation, iso3) : nullptr;
}

const TerritoryPricing* computationRowFor(const PricingComputation& computation, std::string_view iso3)
{
    for (const TerritoryPricing& row : computation.rows) {
        if (toUpperAscii(row.iso3Code) == iso3) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<StandardTerritoryRow> buildStandardTerritoryRows(const StandardTerritoryRowInputs& inputs)
{
    const bool google = inputs.platform == StorePlatform::google;
    const std::string query = toLowerAscii(trim(inputs.searchText));

    std::vector<const StorePrice*> shown;
    for (const StorePrice& price : inputs.storePrices) {
        if (!query.empty()) {
            const std::string nameKey = google ? iso3OrSame(toUpperAscii(price.territoryCode)) : price.territoryCode;
            const auto name = inputs.territoryNames.find(nameKey);
            const bool nameMatches = name != inputs.territoryNames.end() && contains(toLowerAscii(name->second), query);
            if (!nameMatches && !contains(toLowerAscii(price.territoryCode), query)) {
                continue;
            }
        }
        shown.push_back(&price);
    }

    const std::string_view usCode = google ? "US" : "USA";
    std::stable_sort(shown.begin(), shown.end(), [usCode](const StorePrice* left, const StorePrice* right) {
        const std::string leftCode = toUpperAscii(left->territoryCode);
        const std::string rightCode = toUpperAscii(right->territoryCode);
        const bool leftUs = leftCode == usCode;
        const bool rightUs = rightCode == usCode;
        if (leftUs != rightUs) {
            return leftUs;
        }
        return leftCode < rightCode;
    });

    std::vector<StandardTerritoryRow> rows;
    rows.reserve(shown.size());
    for (const StorePrice* price : shown) {
        StandardTerritoryRow row;
        const std::string upperCode = toUpperAscii(price->territoryCode);
        row.iso3 = google ? iso3OrSame(upperCode) : upperCode;
        row.iso2 = google ? upperCode : iso2ForIso3(row.iso3).value_or(row.iso3);
        const auto name = inputs.territoryNames.find(row.iso3);
        row.name = name != inputs.territoryNames.end() ? name->second : row.iso2;
        row.currencyCode = toUpperAscii(price->currencyCode);
        row.storePrice = *price;
        row.explanationAvailable
            = inputs.includeComputedPrices && computationRowFor(inputs.computation, row.iso3) != nullptr;
        if (!google) {
            row.appleCell = appleCellFor(inputs, *price, row.iso3);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string territoryRowSubtitle(const StandardTerritoryRow& row)
{
    return row.iso2 + " \xE2\x80\xA2 " + row.currencyCode;
}

}  // namespace ferrolin
