/*
 * Builds per-territory tables of subscription price points, either from the asset's JSON or from
 * territory ladders already read, and answers price lookups against them. Both builders upper-case
 * and trim the territory code, key each point by its four-decimal price text, and store no
 * territory that is left with no points. Each lookup upper-cases the territory it is given and
 * scans that territory's entries in insertion order through one nearest-price helper, with a
 * filter deciding which entries may win.
 */
#include "logic/static_price_point_table.h"

#include <cmath>

#include "foundation/json.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"
#include "models/ladder_values.h"

namespace ferrolin {
namespace {

constexpr double kNearestPriceTolerance = 0.01;
constexpr double kRangeSlack = 1e-9;

// Both an absent key and a value that is empty after trimming give nullopt, so an id made only of
// spaces counts as missing.
std::optional<std::string> trimmedNonEmpty(const Json& object, std::string_view key)
{
    const std::optional<std::string> value = optionalString(object, key);
    if (!value) {
        return std::nullopt;
    }
    std::string trimmed = trim(*value);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

// The first entry (in table order) whose price passes the filter with the smallest distance to
// the target.
template <typename Entries, typename Filter>
std::optional<StaticPricePointEntry> closest(const Entries& entries, double target, Filter accepts)
{
    std::optional<StaticPricePointEntry> best;
    double bestDistance = 0.0;
    for (const auto& [key, entry] : entries) {
        const double distance = std::abs(entry.customerPrice - target);
        // The strict < means a later entry at the same distance never replaces an earlier one.
        // When no entry passes the filter, the result stays empty.
        if (accepts(entry, distance) && (!best || distance < bestDistance)) {
            best = entry;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

StaticPricePointTable StaticPricePointTable::fromAssetJson(const Json& document)
{
    StaticPricePointTable table;
    const Json* territories = optionalArray(document, "territories");
    if (territories == nullptr) {
        return table;
    }
    for (const Json& territory : *territories) {
        if (!territory.is_object()) {
            continue;
        }
        const std::optional<std::string> code = optionalString(territory, "countryCode");
        // The code is upper-cased before it is trimmed. A code made only of spaces becomes empty,
        // and that territory is skipped.
        const std::string upperCode = code ? trim(toUpperAscii(*code)) : std::string();
        const Json* points = optionalArray(territory, "points");
        if (upperCode.empty() || points == nullptr) {
            continue;
        }
        Entries entries;
        for (const Json& point : *points) {
            if (!point.is_object()) {
                continue;
            }
            const std::optional<std::string> id = trimmedNonEmpty(point, "id");
            const Json* priceValue = presentValue(point, "customerPrice");
            const std::optional<double> price = priceValue != nullptr ? numberOrText(*priceValue) : std::nullopt;
            if (!id || !price) {
                continue;
            }
            // Points whose prices give the same key collapse into one: 0.99 and 0.99001 both give
            // "0.9900", so the second point overwrites the first one's price and tier.
            entries.insertOrAssign(priceKey(*price),
                                   StaticPricePointEntry{.customerPrice = *price, .tier = decodePriceTierFromId(*id)});
        }
        // A later territory with the same upper-cased code replaces the earlier one's entries as a
        // whole rather than merging with them.
        if (!entries.empty()) {
            table.territories_.insert_or_assign(upperCode, std::move(entries));
        }
    }
    return table;
}

StaticPricePointTable StaticPricePointTable::fromTerritories(const std::vector<AppleTerritory>& territories)
{
    StaticPricePointTable table;
    for (const AppleTerritory& territory : territories) {
        const std::string upperCode = trim(toUpperAscii(territory.countryCode));
        Entries entries;
        for (const ApplePricePoint& point : territory.points) {
            // The tier below is decoded from this trimmed id, and only the id is checked; the
            // price is taken as given.
            const std::string id = trim(point.id.str());
            if (!id.empty()) {
                entries.insertOrAssign(
                    priceKey(point.customerPrice),
                    StaticPricePointEntry{.customerPrice = point.customerPrice, .tier = decodePriceTierFromId(id)});
            }
        }
        if (!upperCode.empty() && !entries.empty()) {
            table.territories_.insert_or_assign(upperCode, std::move(entries));
        }
    }
    return table;
}

std::string StaticPricePointTable::priceKey(double price)
{
    return fixedNumberText(price, 4);
}

const StaticPricePointTable::Entries* StaticPricePointTable::entriesOf(std::string_view territory) const
{
    // The argument is upper-cased but not trimmed, while the stored codes were both upper-cased
    // and trimmed.
    const auto found = territories_.find(toUpperAscii(territory));
    return found == territories_.end() ? nullptr : &found->second;
}

std::optional<StaticPricePointEntry> StaticPricePointTable::findStaticPricePointEntry(std::string_view territory,
                                                                                      double price) const
{
    const Entries* entries = entriesOf(territory);
    if (entries == nullptr) {
        return std::nullopt;
    }
    // The match is by four-decimal text, so a price within rounding of a stored one, such as
    // 4.98999999 against 4.99 (both "4.9900"), is found here without the distance scan.
    if (const StaticPricePointEntry* exact = entries->find(priceKey(price))) {
        return *exact;
    }
    // The fallback filter rejects any entry more than 0.01 away: a target of 4.995 can reach a
    // 4.99 entry (0.005 away) but not a 4.98 entry (0.015 away).
    return closest(*entries, price,
                   [](const StaticPricePointEntry&, double distance) { return distance <= kNearestPriceTolerance; });
}

std::optional<StaticPricePointEntry> StaticPricePointTable::findClosestStaticPricePointEntry(std::string_view territory,
                                                                                             double upper, double lower,
                                                                                             double target) const
{
    const Entries* entries = entriesOf(territory);
    if (entries == nullptr) {
        return std::nullopt;
    }
    // The filter tests the entry's price rather than its distance, so an entry nearer the target
    // but outside [lower, upper] loses to a farther one inside. The 1e-9 slack lets a price that
    // equals a bound up to float rounding still count.
    return closest(*entries, target, [&](const StaticPricePointEntry& entry, double) {
        return entry.customerPrice >= lower - kRangeSlack && entry.customerPrice <= upper + kRangeSlack;
    });
}

}  // namespace ferrolin
