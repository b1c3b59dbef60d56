/*
 * Builds the canonical text of a change set's content and hashes it into the fingerprint.
 * rowToJson reduces each row to its territory, both prices, both price point ids and its status,
 * and refuses non-finite prices. rowsToJson sorts those objects so the input order never shows.
 * canonicalText joins them with the entity key, options, strategy key, start date and overrides,
 * and create hashes that text.
 */
#include "models/pricing_change_set_fingerprint.h"

#include <algorithm>
#include <cmath>

#include "foundation/canonical_json.h"
#include "foundation/crypto.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/pricing_models_json.h"

namespace ferrolin {

namespace {

// The JSON writer would turn a non-finite price into null, which would let a broken price
// fingerprint like a missing one.
Json priceToJson(const std::optional<double>& price, const std::string& iso3Code)
{
    // An absent price passes and becomes null; NaN or infinity throws ArgumentError naming the
    // territory.
    if (price && !std::isfinite(*price)) {
        throw ArgumentError("Price of \"" + iso3Code + "\" is not a finite number: " + textFormValue(*price));
    }
    return optionalToJson(price);
}

Json rowToJson(const PricingChangeRow& row)
{
    Json json = Json::object();
    json["iso3Code"] = row.iso3Code;
    json["oldPrice"] = priceToJson(row.oldPrice, row.iso3Code);
    json["newPrice"] = priceToJson(row.newPrice, row.iso3Code);
    json["oldPricePointId"] = optionalToJson(row.oldPricePointId);
    json["newPricePointId"] = optionalToJson(row.newPricePointId);
    // The status goes in by name, so reordering the enum leaves fingerprints unchanged.
    json["status"] = std::string(name(row.status));
    return json;
}

// Sorted by territory; rows of one territory (a duplicate the risk rules block) are ordered by
// their own text so that the input order never shows.
Json rowsToJson(const std::vector<PricingChangeRow>& rows)
{
    std::vector<std::pair<std::string, Json>> keyed;
    keyed.reserve(rows.size());
    for (const auto& row : rows) {
        Json json = rowToJson(row);
        // Each row's canonical text is computed once and kept beside it as the tie-break key, so
        // the comparator never reserialises.
        keyed.emplace_back(canonicalCompactText(json), std::move(json));
    }
    std::ranges::sort(keyed, [](const auto& left, const auto& right) {
        const auto& leftCode = left.second["iso3Code"].template get_ref<const std::string&>();
        const auto& rightCode = right.second["iso3Code"].template get_ref<const std::string&>();
        // Example: rows for FRA, DEU, FRA sort as DEU, FRA, FRA, with the two FRA rows ordered by
        // their text, so swapping them in the input gives the same array and hash.
        return leftCode != rightCode ? leftCode < rightCode : left.first < right.first;
    });
    Json array = Json::array();
    for (auto& [text, json] : keyed) {
        array.push_back(std::move(json));
    }
    return array;
}

}  // namespace

std::string PricingChangeSetFingerprint::canonicalText(const std::optional<DateTime>& effectiveAt,
                                                       const std::string& entityKey, const PricingOptions& options,
                                                       const std::map<std::string, std::string>& overrides,
                                                       const std::vector<PricingChangeRow>& rows,
                                                       const std::string& strategyKey)
{
    Json json = Json::object();
    json["entityKey"] = entityKey;
    json["options"] = pricingOptionsToJson(options);
    json["strategyKey"] = strategyKey;
    // Null when there is no start date, which is the case for Google sets.
    json["effectiveAt"] = timeToJson(effectiveAt);
    // std::map already orders the overrides by key, byte-wise, which for UTF-8 is code order.
    json["overrides"] = overrides;
    json["rows"] = rowsToJson(rows);
    return canonicalCompactText(json);
}

std::string PricingChangeSetFingerprint::create(const std::optional<DateTime>& effectiveAt,
                                                const std::string& entityKey, const PricingOptions& options,
                                                const std::map<std::string, std::string>& overrides,
                                                const std::vector<PricingChangeRow>& rows,
                                                const std::string& strategyKey)
{
    // Any change to a key, a value form or the sort order above changes every hash, and stored
    // fingerprints would no longer match fresh ones.
    return sha256Hex(canonicalText(effectiveAt, entityKey, options, overrides, rows, strategyKey));
}

}  // namespace ferrolin
