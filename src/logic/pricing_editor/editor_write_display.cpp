#include "logic/pricing_editor/editor_write_display.h"

#include "foundation/text.h"
#include "logic/territory_names.h"

namespace ferrolin {

std::optional<std::string> writingTerritoryName(const std::vector<TerritoryPricing>& rows, int completed,
                                                const std::map<std::string, std::string>& names,
                                                std::string_view locale)
{
    if (completed < 0 || static_cast<std::size_t>(completed) >= rows.size()) {
        return std::nullopt;
    }
    const std::string code = toUpperAscii(trim(rows[static_cast<std::size_t>(completed)].iso3Code));
    return territoryDisplayName(code, names, locale).value_or(code);
}

std::vector<std::size_t> revertDialogChanges(const std::vector<std::pair<std::string, DateTime>>& scheduled)
{
    std::map<std::string, std::size_t> first;
    for (std::size_t i = 0; i < scheduled.size(); ++i) {
        const std::string code = toUpperAscii(trim(scheduled[i].first));
        const auto [found, added] = first.emplace(code, i);
        if (!added && scheduled[i].second.isBefore(scheduled[found->second].second)) {
            found->second = i;
        }
    }
    std::vector<std::size_t> indexes;
    indexes.reserve(first.size());
    for (const auto& [code, index] : first) {
        indexes.push_back(index);
    }
    return indexes;
}

}  // namespace ferrolin
