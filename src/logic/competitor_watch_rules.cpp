/*
 * Builds App Store competitor watch items from lookup results and finds price changes between
 * stored snapshots. Watch countries are limited to App Store storefronts. These are read from a
 * bundled territory list as sorted alpha-2 codes, which competitorWatchCountryCodes searches by
 * bisection. A change pairs the two newest complete snapshots of one market, product and currency.
 */
#include "logic/competitor_watch_rules.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "data/local_assets/asset_formats.h"
#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

constexpr const char* kTerritoryListAsset = "assets/data/apple_territories.json";

// Below this an amount difference is floating-point noise, not a price change.
constexpr double kAmountTolerance = 1e-6;

// Only the three texts named here map to their own statuses; any other text becomes failed.
CompetitorFetchStatus statusOfLookup(const std::string& overallStatus)
{
    if (overallStatus == "success") {
        return CompetitorFetchStatus::complete;
    }
    if (overallStatus == "partial") {
        return CompetitorFetchStatus::partial;
    }
    if (overallStatus == "unsupported") {
        return CompetitorFetchStatus::unsupported;
    }
    return CompetitorFetchStatus::failed;
}

// Collects the markets a result mentions from app price rows, in-app purchase rows and status
// keys, upper-cased, each once, sorted.
std::vector<std::string> marketsOf(const CompetitorPriceResult& result)
{
    std::set<std::string> markets;
    for (const CountryPrice& price : result.prices) {
        markets.insert(toUpperAscii(price.countryCode));
    }
    if (result.iapPrices) {
        for (const IapCountryPrices& prices : *result.iapPrices) {
            markets.insert(toUpperAscii(prices.countryCode));
        }
    }
    for (const auto& [key, status] : result.countryStatusCodes) {
        // A key keeps the part after its first colon, so "iap:fr" names FR; a key without a colon
        // is the code itself.
        const std::size_t separator = key.find(':');
        markets.insert(toUpperAscii(separator == std::string::npos ? key : key.substr(separator + 1)));
    }
    return {markets.begin(), markets.end()};
}

}  // namespace

std::vector<std::string> appStoreStorefronts(const std::vector<AppStoreTerritory>& territories)
{
    std::set<std::string> codes;
    for (const AppStoreTerritory& territory : territories) {
        // An alpha-3 code with no alpha-2 partner is dropped. The set makes the result sorted and
        // unique, which competitorWatchCountryCodes relies on.
        if (std::optional<std::string> iso2 = iso2ForIso3(toUpperAscii(trim(territory.code)))) {
            codes.insert(std::move(*iso2));
        }
    }
    return {codes.begin(), codes.end()};
}

std::vector<std::string> appStoreStorefronts(const AssetBundle& assets)
{
    try {
        // Any Error raised while loading or parsing the list yields no storefronts, and then no
        // watch country passes the filter.
        return appStoreStorefronts(appStoreTerritoriesFromAssetText(assets.loadString(kTerritoryListAsset)));
    } catch (const Error&) {
        return {};
    }
}

std::vector<std::string> competitorWatchCountryCodes(const std::vector<std::string>& codes,
                                                     const std::vector<std::string>& storefronts)
{
    std::set<std::string> kept;
    for (const std::string& code : codes) {
        std::string normalized = toUpperAscii(trim(code));
        // binary_search needs `storefronts` sorted ascending, as appStoreStorefronts returns it.
        if (std::binary_search(storefronts.begin(), storefronts.end(), normalized)) {
            kept.insert(std::move(normalized));
        }
    }
    return {kept.begin(), kept.end()};
}

CompetitorWatchItem competitorWatchItemFromResult(const CompetitorPriceResult& result, const DateTime& now,
                                                  const std::vector<std::string>& storefronts)
{
    const bool succeeded = result.overallStatus == "success";
    CompetitorWatchItem item;
    item.id = competitorWatchItemId(CompetitorStorePlatform::appStore, result.app.id);
    item.platform = CompetitorSourcePlatform::apple;
    item.externalAppId = result.app.id;
    item.displayName = result.app.name;
    item.enabled = true;
    item.countryCodes = competitorWatchCountryCodes(marketsOf(result), storefronts);
    item.includeAppPrice = !result.prices.empty();
    item.includeIapPrices = result.iapPrices.has_value();
    item.createdAt = now.toUtc();
    item.lastCheckedAt = result.fetchedAt.toUtc();
    item.lastViewedAt = now.toUtc();
    item.lastStatus = statusOfLookup(result.overallStatus);
    // A lookup that did not succeed keeps its status text in the code, e.g. "partial" becomes
    // competitor_partial.
    item.lastErrorCode = succeeded ? std::nullopt : std::optional<std::string>("competitor_" + result.overallStatus);
    return item;
}

std::vector<CompetitorSnapshotChange> competitorSnapshotChanges(const std::vector<CompetitorSnapshot>& snapshots)
{
    std::map<std::string, std::vector<const CompetitorSnapshot*>> groups;
    for (const CompetitorSnapshot& snapshot : snapshots) {
        // Only complete snapshots with both an amount and a currency can be compared.
        if (snapshot.status != CompetitorFetchStatus::complete || !snapshot.priceAmount || !snapshot.currencyCode) {
            continue;
        }
        // Currency is part of the key, so a market switching currency starts a new group instead
        // of showing a change.
        groups[toUpperAscii(snapshot.countryCode) + "::" + snapshot.productKey
               + "::" + toUpperAscii(*snapshot.currencyCode)]
            .push_back(&snapshot);
    }
    std::vector<CompetitorSnapshotChange> changes;
    for (auto& [key, group] : groups) {
        if (group.size() < 2) {
            continue;
        }
        // Newest first, and the stable sort keeps input order between equal times, so group[0] and
        // group[1] are the two latest.
        std::stable_sort(group.begin(), group.end(), [](const CompetitorSnapshot* a, const CompetitorSnapshot* b) {
            return a->fetchedAt.microsecondsSinceEpoch() > b->fetchedAt.microsecondsSinceEpoch();
        });
        std::optional<CompetitorSnapshotChange> change = competitorSnapshotChange(*group[0], *group[1]);
        // Differences of 1e-6 or less, such as 0.0000004, count as no change; a pair
        // competitorSnapshotChange rejects is skipped too.
        if (change && change->amountDelta != 0.0 && std::abs(change->amountDelta) > kAmountTolerance) {
            changes.push_back(std::move(*change));
        }
    }
    // Changes from all groups are ordered newest first by their newer snapshot; ties keep group
    // key order.
    std::stable_sort(
        changes.begin(), changes.end(), [](const CompetitorSnapshotChange& a, const CompetitorSnapshotChange& b) {
            return a.current.fetchedAt.microsecondsSinceEpoch() > b.current.fetchedAt.microsecondsSinceEpoch();
        });
    return changes;
}

}  // namespace ferrolin
