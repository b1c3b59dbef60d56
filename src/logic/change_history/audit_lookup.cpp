/*
 * Answers the change history's questions about an entry or one of its rows from the sources given
 * at construction, and falls back to the entry's own ids and codes when a source has no match. The
 * constructor indexes the entities by id once. entityOf resolves ids through that index, and the
 * account, product id and product name answers build on it, so a row's account comes from the
 * entry first and from the catalogue second. App names go through metadataFor, territory names
 * through the territory table, and currency and purchasing-power values through maps keyed by
 * code. Two free functions build the territory-name and currency maps from their raw inputs.
 */
#include "logic/change_history/audit_lookup.h"

#include <algorithm>

#include "foundation/json.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"

namespace ferrolin {

AuditLookup::AuditLookup(AuditLookupSources sources)
    : sources_(std::move(sources))
{
    // Stores indexes rather than pointers, so a copied or moved AuditLookup still refers into its
    // own vector. An id that occurs several times gets one map entry per occurrence.
    entitiesById_.reserve(sources_.entities.size());
    for (std::size_t at = 0; at < sources_.entities.size(); ++at) {
        entitiesById_.emplace(sources_.entities[at].id, at);
    }
}

std::string AuditLookup::accountIdFor(const AuditLogEntry& entry, const AuditLogChange* change) const
{
    // A connection id that trims to empty counts as absent, so a blank one falls through to the
    // row's product.
    if (entry.connectionId) {
        std::string own = trim(*entry.connectionId);
        if (!own.empty()) {
            return own;
        }
    }
    if (change != nullptr) {
        const PricingEntity* entity = entityFor(entry, *change);
        // The product's id is trimmed but not checked for emptiness, so a blank one still ends as
        // "", the unknown case.
        if (entity != nullptr && entity->connectionId) {
            return trim(*entity->connectionId);
        }
    }
    return {};
}

std::string AuditLookup::accountLabelFor(const AuditLogEntry& entry, const AuditLogChange* change) const
{
    const std::string accountId = accountIdFor(entry, change);
    if (accountId.empty()) {
        return sources_.unknownAccountLabel;
    }
    // A linear scan over the connections. When the id matches no connection, the raw id is shown
    // rather than the unknown label.
    const auto connection = std::find_if(sources_.connections.begin(), sources_.connections.end(),
                                         [&accountId](const AppConnection& each) { return each.id == accountId; });
    return connection != sources_.connections.end() ? connection->label : accountId;
}

const PricingEntity* AuditLookup::entityFor(const AuditLogEntry& entry, const AuditLogChange& change) const
{
    return entityOf(change.entityId, entry.connectionId);
}

const PricingEntity* AuditLookup::entityOf(std::string_view entityId,
                                           const std::optional<std::string>& connectionId) const
{
    // In catalogue order: the first of the account, else the first of any.
    const std::size_t none = sources_.entities.size();
    std::size_t ofAccount = none;
    std::size_t ofAny = none;
    // equal_range visits every entity with the id, but a multimap does not keep catalogue order,
    // hence the minimum of the indexes. For example, with matches at index 4 (account B) and index
    // 1 (account A), asking for B gives 4, and asking with no account gives 1.
    for (auto [at, end] = entitiesById_.equal_range(std::string(entityId)); at != end; ++at) {
        ofAny = std::min(ofAny, at->second);
        // Without a connection id, every match counts as the account's. With one, an entity that
        // has no connection id never matches.
        if (!connectionId || sources_.entities[at->second].connectionId == connectionId) {
            ofAccount = std::min(ofAccount, at->second);
        }
    }
    const std::size_t found = ofAccount != none ? ofAccount : ofAny;
    return found != none ? &sources_.entities[found] : nullptr;
}

std::string AuditLookup::productIdFor(const AuditLogEntry& entry, const AuditLogChange& change) const
{
    // Uses the product's store id when it has one that is not blank.
    if (const PricingEntity* entity = entityFor(entry, change); entity != nullptr && entity->storeProductId) {
        std::string productId = trim(*entity->storeProductId);
        if (!productId.empty()) {
            return productId;
        }
    }
    // Otherwise uses the last "|"-separated piece of the row's entity id.
    return split(change.entityId, "|").back();
}

std::string AuditLookup::productNameFor(const AuditLogEntry& entry, const AuditLogChange& change) const
{
    const PricingEntity* entity = entityFor(entry, change);
    // A row whose product is not in the catalogue is named by its raw entity id.
    return entity != nullptr ? entity->name : change.entityId;
}

const AppMetadata* AuditLookup::metadataFor(const AuditLogEntry& entry, std::string_view accountId) const
{
    const AppMetadata* anyAccount = nullptr;
    for (const AppMetadata& metadata : sources_.appMetadata) {
        // Only metadata of the entry's platform and app id is considered.
        if (metadata.platform != entry.platform || metadata.appId != entry.appId) {
            continue;
        }
        // An empty account accepts the first match. Otherwise only an exact account match returns
        // at once.
        if (accountId.empty() || metadata.connectionId == accountId) {
            return &metadata;
        }
        // Keeps the first match of another account, in catalogue order, as the fallback.
        if (anyAccount == nullptr) {
            anyAccount = &metadata;
        }
    }
    return anyAccount;
}

std::string AuditLookup::appNameFor(const AuditLogEntry& entry, std::string_view accountId) const
{
    const AppMetadata* metadata = metadataFor(entry, accountId);
    // Without metadata, the raw app id stands in for the name.
    return metadata != nullptr ? metadata->displayName : entry.appId;
}

std::string AuditLookup::countryNameFor(const AuditLogChange& change) const
{
    return countryNameFor(change, formatLocale());
}

std::string AuditLookup::countryNameFor(const AuditLogChange& change, std::string_view locale) const
{
    // The code names the territory in the user's language; the name stored with the row is the
    // store's English one, kept for a code that nothing else names.
    return territoryNameOfCode(change.countryCode, sources_.territoryNames, locale, change.countryName);
}

std::optional<std::string> AuditLookup::currencyCodeFor(const AuditLogChange& change) const
{
    // The row's own currency, trimmed and upper-cased, wins. A blank one counts as absent.
    if (change.currencyCode) {
        std::string own = upperTrimmed(*change.currencyCode);
        if (!own.empty()) {
            return own;
        }
    }
    // Otherwise uses the currency stored for the upper-cased country code; none when the map has
    // no entry.
    const auto currency = sources_.currencyByIso3.find(toUpperAscii(change.countryCode));
    if (currency == sources_.currencyByIso3.end()) {
        return std::nullopt;
    }
    return currency->second;
}

std::optional<double> AuditLookup::pppMultiplierFor(const AuditLogChange& change) const
{
    std::string code = toUpperAscii(change.countryCode);
    // A two-character code is used as it is. Any other length, empty included, must be found in
    // iso3ToIso2, or there is no value.
    if (code.size() != 2) {
        const auto iso2 = iso3ToIso2().find(code);
        if (iso2 == iso3ToIso2().end()) {
            return std::nullopt;
        }
        code = std::string(iso2->second);
    }
    const auto entry = sources_.pppIndex.find(code);
    if (entry == sources_.pppIndex.end()) {
        return std::nullopt;
    }
    return entry->second.ppp;
}

std::map<std::string, std::string> auditTerritoryNames(std::string_view json)
{
    std::map<std::string, std::string> names;
    // Parsing without exceptions yields a discarded value on bad input. That value is not an
    // object, so the result is an empty map.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) {
        return names;
    }
    const auto territories = document.find("territories");
    if (territories == document.end() || !territories->is_array()) {
        return names;
    }
    for (const nlohmann::json& territory : *territories) {
        if (!territory.is_object()) {
            continue;
        }
        const auto code = territory.find("code");
        const auto name = territory.find("name");
        if (code != territory.end() && name != territory.end() && code->is_string() && name->is_string()) {
            // Codes are upper-cased before use, so a later element with the same code in any case
            // overwrites an earlier one.
            names[toUpperAscii(code->get<std::string>())] = name->get<std::string>();
        }
    }
    return names;
}

std::map<std::string, std::string> auditCurrencyByIso3(const std::vector<AppleTerritory>& subscription,
                                                       const std::vector<AppleTerritory>& nonRenewing)
{
    std::map<std::string, std::string> currencies;
    // The non-renewing ladder is read second, which is why its currency overwrites the
    // subscription one for a shared code.
    for (const std::vector<AppleTerritory>* ladder : {&subscription, &nonRenewing}) {
        for (const AppleTerritory& territory : *ladder) {
            currencies[toUpperAscii(territory.countryCode)] = toUpperAscii(territory.currencyCode);
        }
    }
    return currencies;
}

}  // namespace ferrolin
