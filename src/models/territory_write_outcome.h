#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/failure_cause.h"

namespace ferrolin {

// What a multi-territory store write did with one territory. `notAttempted` covers territories
// the write skipped (no price to write, no plan to price) or never reached, so that a caller can
// tell them apart from written ones instead of counting every territory without a failure as
// written.
enum class TerritoryWriteStatus { written, failed, notAttempted };
inline constexpr EnumTable<TerritoryWriteStatus, 3> kTerritoryWriteStatusNames{{
    {TerritoryWriteStatus::written, "written"},
    {TerritoryWriteStatus::failed, "failed"},
    {TerritoryWriteStatus::notAttempted, "notAttempted"},
}};
[[nodiscard]] std::string_view name(TerritoryWriteStatus value);
[[nodiscard]] TerritoryWriteStatus territoryWriteStatusFromName(std::string_view text);
// "TerritoryWriteStatus.<name>".
[[nodiscard]] std::string describe(TerritoryWriteStatus value);

struct TerritoryWriteOutcome {
    std::string iso3Code{};  // upper case, as the write keyed the territory
    TerritoryWriteStatus status = TerritoryWriteStatus::notAttempted;
    // English: why the territory was not written; for a written one, what its warning or its
    // missing confirmation is about; absent for a territory written as asked.
    std::optional<std::string> reason{};
    // What the store or the network did where the territory failed; for a territory the write
    // never reached because it stopped, what stopped it; absent for territories the write left
    // out by its own decision (no price point, no plan).
    std::optional<FailureCause> cause{};
    // A written territory the store took (it answered the write) but that could not be read back
    // afterwards: written, not confirmed. Its reason and cause say why the read failed. It is
    // never counted as failed: the store holds the price.
    bool confirmed = true;
    // App Store: the day (midnight UTC) the store took a written price from, which it may have
    // moved past the day asked for; none where the write sent no day.
    std::optional<DateTime> startDate{};
    // A written territory that the user should still know something about: one of the codes of
    // models/write_outcome_codes.h other than kWrittenNotConfirmedCode (which `confirmed` says),
    // such as a scheduled price that stayed. Never set on a territory that was not written.
    std::optional<std::string> warning{};

    bool operator==(const TerritoryWriteOutcome&) const = default;
};

[[nodiscard]] std::string describe(const TerritoryWriteOutcome& value);

}  // namespace ferrolin
