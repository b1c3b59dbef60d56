#pragma once

#include <map>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// What a progress message of the competitor analysis reports. The price service sends
// fetchingIaps, fetchingIapMarkets, fetchingPrices and completed; the fetch controller sends
// starting and failed itself.
enum class CompetitorProgressCode { starting, fetchingIaps, fetchingIapMarkets, fetchingPrices, completed, failed };
inline constexpr EnumTable<CompetitorProgressCode, 6> kCompetitorProgressCodeNames{{
    {CompetitorProgressCode::starting, "starting"},
    {CompetitorProgressCode::fetchingIaps, "fetchingIaps"},
    {CompetitorProgressCode::fetchingIapMarkets, "fetchingIapMarkets"},
    {CompetitorProgressCode::fetchingPrices, "fetchingPrices"},
    {CompetitorProgressCode::completed, "completed"},
    {CompetitorProgressCode::failed, "failed"},
}};
[[nodiscard]] std::string_view name(CompetitorProgressCode value);

// One progress message: its code and the named arguments of its text (none, or "markets").
struct CompetitorProgressStatus {
    CompetitorProgressCode code = CompetitorProgressCode::starting;
    std::map<std::string, std::string> args{};

    bool operator==(const CompetitorProgressStatus&) const = default;
};

}  // namespace ferrolin
