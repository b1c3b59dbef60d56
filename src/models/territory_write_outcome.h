#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/failure_cause.h"
#include "models/write_line_outcome.h"

namespace ferrolin {

// What a multi-territory store write did with one territory, or with one plan of it where the
// write prices a territory in two plans (an App Store subscription's UPFRONT and MONTHLY prices):
// one line outcome each, so that a caller never counts a territory without a failure as written.
// A client never answers leftOut: only the user leaves a territory out.
struct TerritoryWriteOutcome {
    std::string iso3Code{};  // upper case, as the write keyed the territory
    WriteLineState state = WriteLineState::notAttempted;
    // English: why the line was not written, or what its missing confirmation or its note is
    // about; absent for a line written as asked.
    std::optional<std::string> reason{};
    // What the store or the network did where the line failed or its answer was lost; for a line
    // the write never reached because it stopped, what stopped it; absent for lines the write left
    // out by its own decision (no price point, no plan).
    std::optional<FailureCause> cause{};
    // App Store: the day (midnight UTC) the store took a written price from, which it may have
    // moved past the day asked for; none where the write sent no day.
    std::optional<DateTime> startDate{};
    // A written line that the user should still know something about (a price scheduled before
    // that stays, with its price and day). Never set on a line that was not written.
    std::optional<WriteLineNote> note{};
    // The plan of the line where the write priced the territory in plans ("UPFRONT", "MONTHLY");
    // none for a write without plans.
    std::optional<std::string> planType{};
    // A plan's line whose prices are not the row's (the MONTHLY commitment price derived from the
    // row's UPFRONT one): the plan's price before and the one sent, in the territory's currency.
    std::optional<double> oldPrice{};
    std::optional<double> newPrice{};
    // The sanitised code of the store's answer where the client read more from it than its cause
    // says (Google names an API turned off in its text); none: the cause's code.
    std::optional<std::string> reasonCode{};

    [[nodiscard]] bool isWritten() const
    {
        return state == WriteLineState::written || state == WriteLineState::writtenNotConfirmed;
    }
    bool operator==(const TerritoryWriteOutcome&) const = default;
};

[[nodiscard]] std::string describe(const TerritoryWriteOutcome& value);

}  // namespace ferrolin
