#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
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

    // The distinct currency keys, ascending.
    [[nodiscard]] const std::vector<std::string>& currencyKeys() const { return currencyKeys_; }
    // By territory position: the position of its currency key in currencyKeys().
    [[nodiscard]] const std::vector<std::size_t>& currencyPositions() const { return currencyPositions_; }

    // std::pow(factor, exponent), remembered per territory position for the last factor and
    // exponent asked (compared by bits), since one run asks the same for every product.
    // Not for use from several threads at once.
    [[nodiscard]] double smoothedFactor(std::size_t position, double factor, double exponent) const
    {
        const Smoothed& slot = smoothed_[position];
        if (slot.known && slot.factorBits == std::bit_cast<std::uint64_t>(factor)
            && slot.exponentBits == std::bit_cast<std::uint64_t>(exponent)) {
            return slot.value;
        }
        return rememberSmoothed(position, factor, exponent);
    }

private:
    struct Smoothed {
        std::uint64_t factorBits = 0;
        std::uint64_t exponentBits = 0;
        double value = 0.0;
        bool known = false;
    };

    // Works out and keeps std::pow(factor, exponent) for the position.
    double rememberSmoothed(std::size_t position, double factor, double exponent) const;

    std::vector<LadderTerritory> territories_;
    std::vector<std::size_t> rowOrder_;
    std::vector<std::size_t> iso3Order_;
    std::vector<std::string> currencyKeys_;
    std::vector<std::size_t> currencyPositions_;
    mutable std::vector<Smoothed> smoothed_;
};

}  // namespace ferrolin
