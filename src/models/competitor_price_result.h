#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "foundation/insertion_ordered_map.h"

// The result of one competitor price lookup, as the competitor analysis screen shows it and the
// watch list turns it into a new watch item. Written to JSON only; nothing reads it back.
// Every writer gives exactly its keys in field order, absent optionals as null.

namespace ferrolin {

// The public store a lookup reads.
enum class CompetitorStorePlatform { appStore, playStore };
inline constexpr EnumTable<CompetitorStorePlatform, 2> kCompetitorStorePlatformNames{{
    {CompetitorStorePlatform::appStore, "appStore"},
    {CompetitorStorePlatform::playStore, "playStore"},
}};
[[nodiscard]] std::string_view name(CompetitorStorePlatform value);
[[nodiscard]] CompetitorStorePlatform competitorStorePlatformFromName(std::string_view text);
[[nodiscard]] std::string describe(CompetitorStorePlatform value);

// The identity of a competitor app.
struct CompetitorApp {
    std::string id{};  // the store app id that was looked up
    CompetitorStorePlatform platform = CompetitorStorePlatform::appStore;
    std::optional<std::string> name{};
    std::optional<std::string> iconUrl{};
    std::optional<std::string> developerName{};

    bool operator==(const CompetitorApp&) const = default;
};

// The app's own price in one market.
struct CountryPrice {
    std::string countryCode{};  // alpha-2, as it was asked
    double price = 0.0;         // major units of `currency`
    std::string currency{};     // ISO 4217, as the store gave it
    std::optional<double> priceUsd{};
    std::optional<std::string> formattedPrice{};

    bool operator==(const CountryPrice&) const = default;
};

// One in-app purchase row of a store page.
struct IAPItem {
    std::string name{};   // never empty
    std::string price{};  // the price as displayed; never empty
    std::optional<double> priceAmount{};
    std::optional<std::string> currencyCode{};

    bool operator==(const IAPItem&) const = default;
};

// The in-app purchase rows of one market.
struct IapCountryPrices {
    std::string countryCode{};
    std::vector<IAPItem> items{};

    bool operator==(const IapCountryPrices&) const = default;
};

struct CompetitorPriceResult {
    CompetitorApp app{};
    // One entry per market that gave a price, in market order.
    std::vector<CountryPrice> prices{};
    DateTime fetchedAt{};  // UTC
    // The currency of the base market's price.
    std::optional<std::string> baseCurrency{};
    // Left absent by the lookup.
    std::optional<double> basePrice{};
    // Absent when in-app purchase prices were not asked for.
    std::optional<std::vector<IapCountryPrices>> iapPrices{};
    // "success", "partial", "failed" or "unsupported".
    std::string overallStatus{};
    // "app:<market>", then "iap:<market>", to the name of that market's fetch status; written in
    // the order the lookup recorded them.
    InsertionOrderedMap<std::string, std::string> countryStatusCodes{};
    // One "<market>:<reason>" per market that failed.
    std::vector<std::string> warnings{};

    bool operator==(const CompetitorPriceResult&) const = default;
};

}  // namespace ferrolin
