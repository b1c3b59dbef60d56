#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "models/app_preferences.h"

// The bulk pricing workspace's geometry: where its sections switch layout and how tall the product
// list is, decided from widths alone so that tests need no pixels.

namespace ferrolin {

// Below this width the header's buttons stack full width.
inline constexpr int kBulkHeaderStackBelow = 700;
// From this width the products' search field stands beside their heading.
inline constexpr int kBulkSearchBesideHeadingFrom = 620;
// From this width the products show as a table with a header; below it as cards.
inline constexpr int kBulkTableFrom = 720;
inline constexpr int kBulkSearchMaxWidth = 320;
inline constexpr double kBulkListMaxHeight = 620.0;
inline constexpr std::size_t kBulkShownWarnings = 6;

// The row height factor of a density; standard while the preferences are not loaded.
[[nodiscard]] double densityFactor(std::optional<TableDensity> density);

[[nodiscard]] bool isNarrowProductTable(int width);

// Every row of the list is this tall: 166 (cards) or 74 (table) times the density factor.
[[nodiscard]] double productRowExtent(bool narrow, std::optional<TableDensity> density);

// The rows' total height clamped to [166 (cards) or 96 (table), 620]; the list scrolls inside it.
[[nodiscard]] double productListHeight(std::size_t rowCount, bool narrow, std::optional<TableDensity> density);

// The warnings shown (the first six) and how many more there are.
struct BulkWarningLines {
    std::vector<std::string> shown{};
    std::size_t moreCount = 0;

    bool operator==(const BulkWarningLines&) const = default;
};

[[nodiscard]] BulkWarningLines warningLines(const std::vector<std::string>& warnings);

// The rules panel's three fields: one row from 980, two per line from 640, else one per line.
enum class PricingRulesLayout { oneRow, twoPerLine, onePerLine };

[[nodiscard]] PricingRulesLayout pricingRulesLayout(int width);

}  // namespace ferrolin
