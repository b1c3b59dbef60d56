#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/competitor_price_result.h"

// The raw outcome of one run of a competitor price source: one result per market and request
// kind, before the analysis screen's service or the watch list turn it into their own values.

namespace ferrolin {

// The outcome of one request for one market.
enum class CompetitorCountryFetchStatus { success, empty, notFound, parseFailed, rateLimited, timeout, failed };
inline constexpr EnumTable<CompetitorCountryFetchStatus, 7> kCompetitorCountryFetchStatusNames{{
    {CompetitorCountryFetchStatus::success, "success"},
    {CompetitorCountryFetchStatus::empty, "empty"},
    {CompetitorCountryFetchStatus::notFound, "notFound"},
    {CompetitorCountryFetchStatus::parseFailed, "parseFailed"},
    {CompetitorCountryFetchStatus::rateLimited, "rateLimited"},
    {CompetitorCountryFetchStatus::timeout, "timeout"},
    {CompetitorCountryFetchStatus::failed, "failed"},
}};
[[nodiscard]] std::string_view name(CompetitorCountryFetchStatus value);

// The outcome of one run. The App Store source gives the first three only; `unsupported` is
// what a watch list check records for a source that cannot be read.
enum class CompetitorOverallFetchStatus { success, partial, failed, unsupported };
inline constexpr EnumTable<CompetitorOverallFetchStatus, 4> kCompetitorOverallFetchStatusNames{{
    {CompetitorOverallFetchStatus::success, "success"},
    {CompetitorOverallFetchStatus::partial, "partial"},
    {CompetitorOverallFetchStatus::failed, "failed"},
    {CompetitorOverallFetchStatus::unsupported, "unsupported"},
}};
[[nodiscard]] std::string_view name(CompetitorOverallFetchStatus value);

// The public lookup of one market.
struct CompetitorCountryResult {
    std::string countryCode{};  // upper-case alpha-2, as asked
    CompetitorCountryFetchStatus status = CompetitorCountryFetchStatus::failed;
    std::optional<CountryPrice> price{};     // only with success
    std::optional<CompetitorApp> app{};      // only with success
    std::optional<std::string> errorCode{};  // absent with success

    bool operator==(const CompetitorCountryResult&) const = default;
};

// The public App Store page of one market.
struct CompetitorIapCountryResult {
    std::string countryCode{};
    CompetitorCountryFetchStatus status = CompetitorCountryFetchStatus::failed;
    std::vector<IAPItem> items{};            // empty unless success
    std::optional<std::string> errorCode{};  // absent with success

    bool operator==(const CompetitorIapCountryResult&) const = default;
};

inline constexpr std::string_view kCompetitorLookupSource = "itunes_lookup";

struct CompetitorFetchResult {
    // Absent when no market found the app.
    std::optional<CompetitorApp> app{};
    // One per market in market order when app prices were asked for, else empty.
    std::vector<CompetitorCountryResult> countryResults{};
    DateTime fetchedAt{};  // UTC, when the run ended
    std::string source{kCompetitorLookupSource};
    // "<market>:<error code>" per failed market: lookups first, then pages.
    std::vector<std::string> failures{};
    CompetitorOverallFetchStatus overallStatus = CompetitorOverallFetchStatus::failed;
    // One per market in market order when in-app purchase prices were asked for, else empty.
    std::vector<CompetitorIapCountryResult> iapCountryResults{};

    bool operator==(const CompetitorFetchResult&) const = default;
};

}  // namespace ferrolin
