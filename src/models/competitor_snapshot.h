#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/competitor_watch_item.h"

namespace ferrolin {

// Which kind of product an observation prices.
enum class CompetitorProductType { app, inAppPurchase };
inline constexpr EnumTable<CompetitorProductType, 2> kCompetitorProductTypeNames{{
    {CompetitorProductType::app, "app"},
    {CompetitorProductType::inAppPurchase, "inAppPurchase"},
}};
[[nodiscard]] std::string_view name(CompetitorProductType value);
[[nodiscard]] CompetitorProductType competitorProductTypeFromName(std::string_view text);
[[nodiscard]] std::string describe(CompetitorProductType value);

// One stored price observation of one product of a watched app in one market.
struct CompetitorSnapshot {
    std::string id{};           // unique per observation: competitor*SnapshotId below
    std::string watchItemId{};  // the owning CompetitorWatchItem
    std::string countryCode{};  // alpha-2, upper case as stored
    // "app", "iap::<purchase name>", or "iap" for a market whose page gave no purchase rows.
    std::string productKey{};
    // The app's display name for "app", the purchase name for "iap::…", absent for "iap".
    std::optional<std::string> productName{};
    CompetitorProductType productType = CompetitorProductType::app;
    std::optional<double> priceAmount{};          // major units of currencyCode; absent without a price
    std::optional<std::string> currencyCode{};    // ISO 4217, upper case as stored
    std::optional<std::string> formattedPrice{};  // as the store displayed it
    DateTime fetchedAt{};                         // UTC; shared by every observation of one check
    // complete for a usable result, failed otherwise.
    CompetitorFetchStatus status = CompetitorFetchStatus::complete;
    std::string source{};  // "itunes_lookup" for every observation the system writes

    bool operator==(const CompetitorSnapshot&) const = default;
};

// "CompetitorSnapshot(id: …, watchItemId: …, …)" naming every field in order.
[[nodiscard]] std::string describe(const CompetitorSnapshot& value);

// Product keys.
inline constexpr std::string_view kCompetitorAppProductKey = "app";
inline constexpr std::string_view kCompetitorEmptyIapProductKey = "iap";
// "iap::" + the purchase name as it is.
[[nodiscard]] std::string competitorIapProductKey(std::string_view purchaseName);

// Observation ids, µs being fetchedAt in microseconds since the epoch as a decimal integer.
// The app's price: "<watch id>::<country>::<µs>".
[[nodiscard]] std::string competitorAppSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                                  const DateTime& fetchedAt);
// One purchase row: "<watch id>::<country>::iap::<name>::<µs>", the name as URL-safe base64 of
// its UTF-8 bytes with "=" padding, so any name fits between the separators.
[[nodiscard]] std::string competitorIapSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                                  std::string_view purchaseName, const DateTime& fetchedAt);
// A market without purchase rows: "<watch id>::<country>::iap::<µs>".
[[nodiscard]] std::string competitorEmptyIapSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                                       const DateTime& fetchedAt);

}  // namespace ferrolin
