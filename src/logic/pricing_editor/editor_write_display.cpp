/*
 * Turns a store write into what the editor shows: the territory the write is at, the overlay's
 * rows with their phases and answered count, and the revert dialog's territories, each listed
 * once. Both lists are built the same way. Each entry is keyed by nameSortKey of its shown name in
 * the locale, stable-sorted on that key, then stripped of the key, so the visible order follows
 * the locale's alphabet. The overlay takes phases in the write's order, as updatingRowPhases gives
 * them, and each overlay row keeps its index back into the write's rows.
 */
#include "logic/pricing_editor/editor_write_display.h"

#include <algorithm>
#include <set>

#include "foundation/text.h"

namespace ferrolin {

std::optional<std::string> writingTerritoryName(const std::vector<TerritoryPricing>& rows, int completed,
                                                const std::map<std::string, std::string>& names,
                                                std::string_view locale)
{
    // `completed` counts finished rows, so rows[completed] is the next one. With 3 rows, completed
    // 3 gives none, and completed -1 also gives none.
    if (completed < 0 || static_cast<std::size_t>(completed) >= rows.size()) {
        return std::nullopt;
    }
    // The code is trimmed and upper-cased before the lookup, so " gbr" and "GBR" find the same
    // name. The normalised code is the text when no name is found.
    const std::string code = toUpperAscii(trim(rows[static_cast<std::size_t>(completed)].iso3Code));
    return territoryDisplayName(code, names, locale).value_or(code);
}

double UpdatingOverlayView::fraction() const
{
    // With 4 rows and 1 answered this gives 0.25. The guard keeps an empty write at 0 instead of
    // dividing by zero.
    return total > 0 ? static_cast<double>(answered) / static_cast<double>(total) : 0.0;
}

UpdatingOverlayView updatingOverlayView(const std::vector<TerritoryPricing>& rows,
                                        const std::vector<UpdatingRowPhase>& phases,
                                        const std::map<std::string, std::string>& names, std::string_view locale)
{
    UpdatingOverlayView view;
    view.total = static_cast<int>(rows.size());
    std::vector<std::pair<std::string, UpdatingOverlayRow>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A phases vector shorter than the rows leaves the extra rows waiting.
        const UpdatingRowPhase phase = i < phases.size() ? phases[i] : UpdatingRowPhase::waiting;
        // Only done, failed and unknown count as answered, because an active row has been sent but
        // not answered. For example, phases done, active, waiting give 1 answered of 3.
        if (phase != UpdatingRowPhase::waiting && phase != UpdatingRowPhase::active) {
            ++view.answered;
        }
        std::string name = territoryNameOfCode(rows[i].iso3Code, names, locale);
        std::string key = nameSortKey(name, locale);
        keyed.emplace_back(std::move(key), UpdatingOverlayRow{.row = i, .name = std::move(name), .phase = phase});
    }
    // Names that sort alike (none should) keep the write's order.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, UpdatingOverlayRow>::first);
    for (auto& [key, row] : keyed) {
        // The first active row in sorted order names the write's place. Its position is read
        // before the push, so it equals its index in the sorted list.
        if (row.phase == UpdatingRowPhase::active && !view.activeName) {
            view.activeName = row.name;
            view.activePosition = view.rows.size();
        }
        view.rows.push_back(std::move(row));
    }
    return view;
}

TerritoryLabel editorTerritoryLabel(std::string_view iso3, const std::map<std::string, std::string>& names,
                                    std::string_view locale)
{
    TerritoryLabel label = territoryLabel(iso3, names, locale);
    // Only a non-empty code is turned into its alpha-2 form.
    if (!label.code.empty()) {
        label.code = territoryAlpha2(label.code);
    }
    return label;
}

std::vector<RevertDialogTerritory> revertDialogTerritories(const std::vector<std::string>& codes,
                                                           const std::map<std::string, std::string>& names,
                                                           std::string_view locale)
{
    std::set<std::string> seen;
    std::vector<std::pair<std::string, RevertDialogTerritory>> keyed;
    for (const std::string& given : codes) {
        // Codes are normalised before deduplication, so "usa" and "USA " make one entry, and the
        // first occurrence is kept.
        std::string iso3 = upperTrimmed(given);
        if (!seen.insert(iso3).second) {
            continue;
        }
        TerritoryLabel label = editorTerritoryLabel(iso3, names, locale);
        std::string key = nameSortKey(label.name, locale);
        keyed.emplace_back(std::move(key), RevertDialogTerritory{.iso3 = std::move(iso3), .label = std::move(label)});
    }
    // Names that sort alike (none should) keep the order of their codes.
    std::ranges::stable_sort(keyed, [](const auto& left, const auto& right) {
        // Equal sort keys fall back to comparing the alpha-3 codes, so ties always come out in the
        // same order.
        return left.first != right.first ? left.first < right.first : left.second.iso3 < right.second.iso3;
    });
    std::vector<RevertDialogTerritory> territories;
    territories.reserve(keyed.size());
    for (auto& [key, territory] : keyed) {
        territories.push_back(std::move(territory));
    }
    return territories;
}

bool revertDialogNamesPlans(const std::vector<std::optional<std::string>>& planTypes)
{
    return std::ranges::any_of(planTypes, [](const std::optional<std::string>& planType) {
        // Trimmed and upper-cased, any single MONTHLY plan makes this true. An empty list, or one
        // with only in-app purchases (no plan), gives false.
        return planType && upperTrimmed(*planType) == "MONTHLY";
    });
}

}  // namespace ferrolin
