#pragma once

#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/competitor_price_result.h"
#include "models/competitor_snapshot_change.h"
#include "models/competitor_watch_item.h"

// The rules of the competitor watch list that need nothing but values: which markets an item
// watches, the item a lookup result becomes, and which stored prices changed.

namespace ferrolin {

// Markets as the user edits them: each trimmed and upper-cased, only codes of exactly two
// characters, each once, sorted.
[[nodiscard]] std::vector<std::string> competitorWatchCountryCodes(const std::vector<std::string>& codes);

// The watch item of the app a lookup found, checked at the result's fetch time and seen by the
// user `now`. Its markets are every market of the result (app prices, in-app purchase prices and
// the market part of each status key), upper-cased, each once, sorted.
[[nodiscard]] CompetitorWatchItem competitorWatchItemFromResult(const CompetitorPriceResult& result,
                                                                const DateTime& now);

// The latest change of every market, product and currency among complete priced observations:
// the newest against the one before it, when the amount moved by more than 1e-6. Newest change
// first.
[[nodiscard]] std::vector<CompetitorSnapshotChange>
competitorSnapshotChanges(const std::vector<CompetitorSnapshot>& snapshots);

}  // namespace ferrolin
