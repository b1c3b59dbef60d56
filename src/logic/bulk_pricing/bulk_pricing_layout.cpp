/*
 * Computes the workspace's layout figures from widths and density alone: the density factor scales
 * each row's extent, the row extents set the product list's clamped height, and beside these sit
 * the warning cut-off and the rules panel's breakpoints.
 */
#include "logic/bulk_pricing/bulk_pricing_layout.h"

#include <algorithm>

namespace ferrolin {

double densityFactor(std::optional<TableDensity> density)
{
    switch (density.value_or(TableDensity::standard)) {
    case TableDensity::compact:
        return 0.88;
    case TableDensity::standard:
        return 1.0;
    case TableDensity::comfortable:
        return 1.15;
    }
    // Reached only for a value outside the three enumerators, which falls back to the standard
    // factor.
    return 1.0;
}

bool isNarrowProductTable(int width)
{
    return width < kBulkTableFrom;
}

double productRowExtent(bool narrow, std::optional<TableDensity> density)
{
    return (narrow ? 166.0 : 74.0) * densityFactor(density);
}

double productListHeight(std::size_t rowCount, bool narrow, std::optional<TableDensity> density)
{
    const double rows = static_cast<double>(rowCount) * productRowExtent(narrow, density);
    // Ten table rows at compact density give 10 × 74 × 0.88 = 651.2, clamped to 620.
    return std::clamp(rows, narrow ? 166.0 : 96.0, kBulkListMaxHeight);
}

BulkWarningLines warningLines(const std::vector<std::string>& warnings)
{
    const std::size_t shown = std::min(warnings.size(), kBulkShownWarnings);
    const auto shownEnd = warnings.begin() + static_cast<std::ptrdiff_t>(shown);
    // Seven warnings give the first six shown and a moreCount of 1.
    return {.shown = {warnings.begin(), shownEnd}, .moreCount = warnings.size() - shown};
}

PricingRulesLayout pricingRulesLayout(int width)
{
    if (width >= 980) {
        return PricingRulesLayout::oneRow;
    }
    return width >= 640 ? PricingRulesLayout::twoPerLine : PricingRulesLayout::onePerLine;
}

}  // namespace ferrolin
