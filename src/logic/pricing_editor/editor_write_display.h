#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/territory_names.h"
#include "models/pricing_models.h"

// What the editor shows around a store write: the territory the write is at, the rows of the
// overlay while it runs, and the scheduled changes its revert dialog offers.

namespace ferrolin {

// The territory a write is at once `completed` of its rows are done: the next row, named as the
// user reads it (territoryDisplayName in `locale` over `names`, upper-cased alpha-3 → English
// name; its code when unnamed). None before the write knows its progress (a negative count) and
// once every row is done. The store reports a row when it is done, so the row it names last is no
// longer the one in progress.
[[nodiscard]] std::optional<std::string> writingTerritoryName(const std::vector<TerritoryPricing>& rows, int completed,
                                                              const std::map<std::string, std::string>& names,
                                                              std::string_view locale);

// One row of the update overlay: the write's row it shows (an index into the write's rows), the
// territory's name as the user reads it and how far the store is with it.
struct UpdatingOverlayRow {
    std::size_t row = 0;
    std::string name{};
    UpdatingRowPhase phase = UpdatingRowPhase::waiting;

    bool operator==(const UpdatingOverlayRow&) const = default;
};

// What the update overlay shows of a running write: its rows named in `locale` (territoryNameOfCode
// over `names`, upper-cased alpha-3 → English name) in that language's alphabetical order, how many
// of them the store has answered (done, failed or unknown: a row sent is not yet answered), and
// the territory the write is at, the row whose phase is active, with its place in the list.
struct UpdatingOverlayView {
    std::vector<UpdatingOverlayRow> rows{};
    int answered = 0;
    int total = 0;
    std::optional<std::string> activeName{};
    std::optional<std::size_t> activePosition{};

    bool operator==(const UpdatingOverlayView&) const = default;

    // answered ÷ total, 0 without rows.
    [[nodiscard]] double fraction() const;
};

// The overlay's view of the write's rows with their phases (one per row, in the write's order, as
// updatingRowPhases gives them; a missing phase reads as waiting).
[[nodiscard]] UpdatingOverlayView updatingOverlayView(const std::vector<TerritoryPricing>& rows,
                                                      const std::vector<UpdatingRowPhase>& phases,
                                                      const std::map<std::string, std::string>& names,
                                                      std::string_view locale);

// A territory as the editor's lists show it: territoryLabel's name in `locale` over `names`
// (upper-cased alpha-3 → English name), and beneath it its alpha-2 code, the code the editor and
// its review show (the alpha-3 code of a territory without one). A territory nothing names is
// named by its code, shown once.
[[nodiscard]] TerritoryLabel
editorTerritoryLabel(std::string_view iso3, const std::map<std::string, std::string>& names, std::string_view locale);

// One territory of the revert dialog: its upper-cased alpha-3 code, the key of the revert, and how
// it is shown.
struct RevertDialogTerritory {
    std::string iso3{};
    TerritoryLabel label{};

    bool operator==(const RevertDialogTerritory&) const = default;
};

// The territories of the scheduled changes' codes, each once however many changes it holds (a
// revert removes them all), labelled by editorTerritoryLabel and listed in the alphabetical order
// of `locale` of the names shown, as the user looks for them.
[[nodiscard]] std::vector<RevertDialogTerritory>
revertDialogTerritories(const std::vector<std::string>& codes, const std::map<std::string, std::string>& names,
                        std::string_view locale);

// Whether the revert dialog names the plan of each scheduled price: where the product sells in
// two plans, which its scheduled prices show by holding one of the MONTHLY plan (the plan types
// as the scheduled changes give them; none for an in-app purchase). A territory may then list a
// price of each plan, and the two must not read as one timeline.
[[nodiscard]] bool revertDialogNamesPlans(const std::vector<std::optional<std::string>>& planTypes);

}  // namespace ferrolin
