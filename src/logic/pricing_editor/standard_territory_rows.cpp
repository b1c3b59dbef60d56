/*
 * Builds the rows of the standard pricing editor's territory list from the store's current prices.
 * Each row gets its codes, a display name, its currency and, when the platform is not Google Play,
 * an Apple price cell. editorTerritoryNames supplies the names, taken from a JSON asset or else
 * from the territory list. buildStandardTerritoryRows drops rows that fail the search text, fills
 * the rest and sorts them. appleCellFor picks each row's new price from a manual override or the
 * computed point, resolves it against the territory's ladder, and marks it as scheduled or
 * changed.
 */
#include "logic/pricing_editor/standard_territory_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/json.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

// Prices are doubles, so two prices count as equal when they differ by at most this much.
constexpr double kPriceTolerance = 1e-6;

// Any parse error or unexpected shape yields an empty map, which makes editorTerritoryNames fall
// back to the territory list. Entries without a string code and a string name are skipped, and a
// repeated code keeps its last name.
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

// Returns a pointer into the ladder, so it is only valid while that ladder lives; nullptr when no
// point has the id.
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
    // A static empty ladder keeps the reference below valid for a territory with no ladder.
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
    // A manual override wins over the computed point; the computed point is only read when
    // includeComputedPrices is set.
    const std::optional<std::string> chosenId
        = overrideId ? overrideId : (computedPoint ? std::optional(computedPoint->id.str()) : std::nullopt);
    if (chosenId) {
        // An id missing from the ladder falls back to the computed point's own price. For example,
        // an override id not on the ladder with a computed point of 4.99 gives a chosen price of
        // 4.99.
        if (const ApplePricePoint* point = pointWithId(ladder, *chosenId)) {
            chosenPrice = point->customerPrice;
        } else if (inputs.includeComputedPrices && computedPoint) {
            chosenPrice = computedPoint->customerPrice;
        }
    }

    ApplePriceCell cell;
    cell.currentPrice = price.amount;
    cell.newPrice = chosenPrice.value_or(price.amount);
    const auto scheduled = inputs.scheduledPrices.find(iso3);
    // A chosen price equal to the scheduled one marks the cell scheduled and never changed. With
    // current 4.99, scheduled 5.99 and chosen 5.99: scheduled is true and changed is false.
    cell.scheduled = chosenPrice && scheduled != inputs.scheduledPrices.end()
        && std::abs(*chosenPrice - scheduled->second) <= kPriceTolerance;
    cell.changed = chosenPrice && !cell.scheduled && std::abs(*chosenPrice - price.amount) > kPriceTolerance;
    cell.tappable = !ladder.empty();
    // The picker opens on the override, else on the ladder point closest to the current price.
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
    // Names from the asset are used whole; the territory list only fills in when the asset gives
    // none. An empty country name falls back to the code.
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

// Only the row's code is upper-cased here, so the iso3 passed in must already be upper-case.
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

    std::vector<StandardTerritoryRow> rows;
    for (const StorePrice& price : inputs.storePrices) {
        StandardTerritoryRow row;
        const std::string upperCode = toUpperAscii(price.territoryCode);
        // Google Play codes are alpha-2 and map to alpha-3 (kept as they are without a mapping);
        // other codes are alpha-3 and map to alpha-2, else stay alpha-3.
        row.iso3 = google ? iso3OrSame(upperCode) : upperCode;
        row.iso2 = google ? upperCode : iso2ForIso3(row.iso3).value_or(row.iso3);
        row.name = territoryDisplayName(row.iso3, inputs.territoryNames, inputs.locale).value_or(row.iso2);
        // The trimmed, lower-cased query matches the listed name, the shown name or the raw store
        // code as a substring; an empty query keeps every row.
        if (!query.empty()) {
            const auto listed = inputs.territoryNames.find(row.iso3);
            const bool listedMatches
                = listed != inputs.territoryNames.end() && contains(toLowerAscii(listed->second), query);
            if (!listedMatches && !contains(toLowerAscii(row.name), query)
                && !contains(toLowerAscii(price.territoryCode), query)) {
                continue;
            }
        }
        row.currencyCode = toUpperAscii(price.currencyCode);
        row.storePrice = price;
        row.explanationAvailable
            = inputs.includeComputedPrices && computationRowFor(inputs.computation, row.iso3) != nullptr;
        // Google Play rows carry no Apple cell.
        if (!google) {
            row.appleCell = appleCellFor(inputs, price, row.iso3);
        }
        rows.push_back(std::move(row));
    }

    // The list reads as sorted by what it shows: the names in the user's language (the code
    // breaks a tie), with the base market first.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        order.emplace_back(nameSortKey(rows[i].name, inputs.locale), i);
    }
    // Rows whose iso3 is "USA" come first, then rows ordered by name key, then by iso3. The stable
    // sort keeps the input order only for fully equal keys.
    std::stable_sort(order.begin(), order.end(), [&rows](const auto& left, const auto& right) {
        const bool leftUs = rows[left.second].iso3 == "USA";
        const bool rightUs = rows[right.second].iso3 == "USA";
        if (leftUs != rightUs) {
            return leftUs;
        }
        if (left.first != right.first) {
            return left.first < right.first;
        }
        return rows[left.second].iso3 < rows[right.second].iso3;
    });
    std::vector<StandardTerritoryRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& [key, index] : order) {
        sorted.push_back(std::move(rows[index]));
    }
    return sorted;
}

// Joins the alpha-2 code and the currency code with a fixed separator.
std::string territoryRowSubtitle(const StandardTerritoryRow& row)
{
    return row.iso2 + " \xE2\x80\xA2 " + row.currencyCode;
}

}  // namespace ferrolin
