#pragma once

#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// The price indices that ship as data assets. The names are the strategy keys that select them.
enum class PriceIndexKind { ppp, bigMac, spotify, netflix };
inline constexpr EnumTable<PriceIndexKind, 4> kPriceIndexKindNames{{
    {PriceIndexKind::ppp, "ppp"},
    {PriceIndexKind::bigMac, "bigmac"},
    {PriceIndexKind::spotify, "spotify"},
    {PriceIndexKind::netflix, "netflix"},
}};

[[nodiscard]] constexpr std::string_view name(PriceIndexKind value)
{
    return enumName(kPriceIndexKindNames, value);
}

[[nodiscard]] inline PriceIndexKind priceIndexKindFromName(std::string_view text)
{
    return enumFromName(kPriceIndexKindNames, text, "PriceIndexKind");
}

}  // namespace ferrolin
