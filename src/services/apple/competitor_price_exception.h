#pragma once

#include <map>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"
#include "foundation/errors.h"

namespace ferrolin {

// Why a lookup for the competitor analysis ended without a result. The price service raises
// only appNotFound; noDataTypes and unexpected are the fetch controller's; googleUnavailable
// names a Google Play lookup, which is not offered, and is never raised.
enum class CompetitorErrorCode { appNotFound, googleUnavailable, noDataTypes, unexpected };
inline constexpr EnumTable<CompetitorErrorCode, 4> kCompetitorErrorCodeNames{{
    {CompetitorErrorCode::appNotFound, "appNotFound"},
    {CompetitorErrorCode::googleUnavailable, "googleUnavailable"},
    {CompetitorErrorCode::noDataTypes, "noDataTypes"},
    {CompetitorErrorCode::unexpected, "unexpected"},
}};
[[nodiscard]] std::string_view name(CompetitorErrorCode value);

// The details are the named arguments of the text the screen shows ({"market": "US"}).
// Text form: "CompetitorPriceException(code: appNotFound, details: {market: US})".
class CompetitorPriceException : public MessageError {
public:
    CompetitorPriceException(CompetitorErrorCode code, std::map<std::string, std::string> details);

    [[nodiscard]] CompetitorErrorCode code() const { return code_; }
    [[nodiscard]] const std::map<std::string, std::string>& details() const { return details_; }

private:
    CompetitorErrorCode code_;
    std::map<std::string, std::string> details_;
};

}  // namespace ferrolin
