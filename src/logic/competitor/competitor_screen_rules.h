#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/competitor_price_result.h"
#include "models/competitor_snapshot.h"
#include "models/competitor_snapshot_change.h"
#include "models/competitor_watch_item.h"

// The decisions of the competitor analysis, watch list and watch detail pages that need nothing
// but values: which text a status shows, which prices a strategy is built from, how a typed
// country list splits, and what a price change card says.

namespace ferrolin {

// Whether a trimmed app id can name an App Store app at all: digits only, not empty.
[[nodiscard]] bool isCompetitorAppId(std::string_view trimmed);
// How far the progress bar is filled, 0…1; empty while the total is below 1.
[[nodiscard]] double competitorProgressFraction(int progress, int total);
// Whether the result offers a strategy from in-app purchase prices: some row has an item.
[[nodiscard]] bool hasIapItems(const CompetitorPriceResult& result);

// One priced market a strategy's factors are computed from.
struct CompetitorMarketPrice {
    std::string countryCode{};  // alpha-2
    double amount = 0.0;        // in `currency`
    std::string currency{};

    bool operator==(const CompetitorMarketPrice&) const = default;
};

// A strategy's factors by alpha-3 territory, and how many priced markets had no exchange rate
// (or no alpha-3 code) and so got no factor.
struct CompetitorFactorTable {
    std::map<std::string, double> factors{};
    int skipped = 0;

    bool operator==(const CompetitorFactorTable&) const = default;
};

// Each market's price in US dollars divided by the base price in US dollars, with `ratesPerUsd` (units per one
// US dollar, by upper-case currency). A base whose currency has no rate leaves every market without a factor.
[[nodiscard]] CompetitorFactorTable competitorFactorTable(const std::vector<CompetitorMarketPrice>& prices,
                                                          const CompetitorMarketPrice& base,
                                                          const std::map<std::string, double>& ratesPerUsd);

// The base of a strategy from app prices: the "US" row, else the first row; none without rows.
[[nodiscard]] std::optional<CountryPrice> competitorBasePrice(const std::vector<CountryPrice>& prices);
[[nodiscard]] std::vector<CompetitorMarketPrice> competitorMarketPrices(const std::vector<CountryPrice>& prices);

// "Competitor: <app name>", the app id when the result names no app.
[[nodiscard]] std::string competitorStrategyName(const CompetitorApp& app);
// "Competitor: <app name> – <item name>".
[[nodiscard]] std::string competitorIapStrategyName(const CompetitorApp& app, std::string_view itemName);

// The in-app purchase names of every market, trimmed, without empty ones, each once, sorted.
[[nodiscard]] std::vector<std::string> collectIapPackageNames(const CompetitorPriceResult& result);
// The price of the named item (names compared trimmed) in each market that has one, in the
// result's order; an item without a currency takes the currency of the market's app price.
[[nodiscard]] std::vector<CompetitorMarketPrice> competitorIapMarketPrices(const CompetitorPriceResult& result,
                                                                           std::string_view itemName);
// The named item's base price: in the "US" market first, else the first market that prices it.
// A price of 0 is no base, as nothing can be measured against it.
[[nodiscard]] std::optional<CompetitorMarketPrice> findBaseIapPrice(const CompetitorPriceResult& result,
                                                                    std::string_view itemName);

// The dotted key of a watch item's last status; none for an item checked without one ("—").
[[nodiscard]] std::optional<std::string> competitorStatusLabelKey(std::optional<CompetitorFetchStatus> status);
[[nodiscard]] std::string competitorPlatformLabelKey(CompetitorSourcePlatform platform);
// Whether a watch item can be checked now: App Store items only, one check at a time.
[[nodiscard]] bool canRefreshWatchItem(const CompetitorWatchItem& item, bool refreshing);

// The typed countries, split at every run of blanks, commas and semicolons.
[[nodiscard]] std::vector<std::string> splitCountryInput(std::string_view text);

// The names of markets (alpha-2 codes, any of the 250) as a list shows them: each named in the
// user's language as territoryDisplayName names it (its code where the locale data names none),
// in the locale's alphabetical order.
[[nodiscard]] std::vector<std::string> competitorCountryNames(const std::vector<std::string>& codes,
                                                              std::string_view locale);

// The tracked markets whose observations of the latest check are not complete, each once, in
// the snapshots' order. A market the watch no longer tracks (a region checked before the watch
// kept to the store's storefronts) had no price to miss and is not named.
[[nodiscard]] std::vector<std::string> failedCountries(const std::vector<CompetitorSnapshot>& snapshots,
                                                       const std::vector<std::string>& tracked);

// What one price change card shows.
struct CompetitorChangeCardText {
    std::string country{};
    std::string product{};   // the store's name, without its bidi controls
    std::string oldPrice{};  // "USD 10.00"
    std::string newPrice{};
    std::string percent{};  // "25.0", "-12.5"
    bool rising = true;

    bool operator==(const CompetitorChangeCardText&) const = default;
};
[[nodiscard]] CompetitorChangeCardText competitorChangeCardText(const CompetitorSnapshotChange& change);

}  // namespace ferrolin
