#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/sorted_ladder.h"
#include "models/ladder_values.h"

namespace ferrolin {

// One ladder territory with what every computation derives from it, worked out once.
struct LadderTerritory {
    std::string countryCode;              // as written in the asset
    std::string iso3Code;                 // countryCode upper-cased
    std::optional<std::string> iso2Code;  // none when the alpha-3 code has no alpha-2 mapping
    std::string currencyCode;             // as written in the asset
    std::string currencyKey;              // upper-cased, as exchange rates are keyed
    SortedLadder ladder;
};

// The territories of one ladder asset prepared for repeated computations. Built from a loaded
// list, which it copies; the list's order is kept.
class LadderSet {
public:
    explicit LadderSet(const std::vector<AppleTerritory>& territories);

    // In the asset's order.
    [[nodiscard]] const std::vector<LadderTerritory>& territories() const { return territories_; }
    // Positions into territories(), ordered by the code a computed row shows (alpha-2, or
    // alpha-3 without a mapping); equal codes keep the asset's order. The territories with an
    // alpha-2 code come in ascending alpha-2 order.
    [[nodiscard]] const std::vector<std::size_t>& rowOrder() const { return rowOrder_; }
    // Positions into territories(), ordered by alpha-3 code.
    [[nodiscard]] const std::vector<std::size_t>& iso3Order() const { return iso3Order_; }
    // The territory whose code is exactly `countryCode`; the later one when two share it.
    [[nodiscard]] const LadderTerritory* find(std::string_view countryCode) const;

private:
    std::vector<LadderTerritory> territories_;
    std::vector<std::size_t> rowOrder_;
    std::vector<std::size_t> iso3Order_;
};

}  // namespace ferrolin
