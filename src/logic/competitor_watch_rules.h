#pragma once

#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/competitor_price_result.h"
#include "models/competitor_snapshot_change.h"
#include "models/competitor_watch_item.h"
#include "models/ladder_values.h"

// The rules of the competitor watch list that need nothing but values: which markets an item
// watches, the item a lookup result becomes, and which stored prices changed.

namespace ferrolin {

class AssetBundle;

// The App Store's storefronts, the markets a competitor lookup asks and a watch tracks: the
// alpha-2 code of every territory of the store's list, each once, sorted. A territory without an
// alpha-2 code is left out.
[[nodiscard]] std::vector<std::string> appStoreStorefronts(const std::vector<AppStoreTerritory>& territories);
// The storefronts of the shipped list (assets/data/apple_territories.json); none when the list
// cannot be read, so that a lookup asks no market rather than every ISO region.
[[nodiscard]] std::vector<std::string> appStoreStorefronts(const AssetBundle& assets);

// Markets as the user edits them: each trimmed and upper-cased, only codes among `storefronts`
// (sorted, as appStoreStorefronts gives them), each once, sorted. A region the store does not
// sell in (Antarctica, Bouvet Island) is no market: nothing could ever be priced there.
[[nodiscard]] std::vector<std::string> competitorWatchCountryCodes(const std::vector<std::string>& codes,
                                                                   const std::vector<std::string>& storefronts);

// The watch item of the app a lookup found, checked at the result's fetch time and seen by the
// user `now`. Its markets are the storefronts among the markets of the result (app prices,
// in-app purchase prices and the market part of each status key), as competitorWatchCountryCodes
// keeps them.
[[nodiscard]] CompetitorWatchItem competitorWatchItemFromResult(const CompetitorPriceResult& result,
                                                                const DateTime& now,
                                                                const std::vector<std::string>& storefronts);

// The latest change of every market, product and currency among complete priced observations:
// the newest against the one before it, when the amount moved by more than 1e-6. Newest change
// first.
[[nodiscard]] std::vector<CompetitorSnapshotChange>
competitorSnapshotChanges(const std::vector<CompetitorSnapshot>& snapshots);

}  // namespace ferrolin
