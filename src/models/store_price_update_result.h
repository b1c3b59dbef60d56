#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/pricing_enums.h"
#include "models/write_line_outcome.h"

// The outcome of one price write to a store, one row result per territory row the caller asked
// to write. Never stored and never sent, so there is no JSON form.

namespace ferrolin {

struct StorePriceUpdateRowResult {
    std::string iso3Code{};  // exactly as the written row carried it
    // The plan of the line where the write priced the territory in plans; none otherwise. A row
    // priced in two plans has a result for each.
    std::optional<std::string> planType{};
    WriteLineOutcome outcome{};
    bool retryable = false;  // a later retry of the same write may succeed
    // App Store: the day (midnight UTC) the store took the written price from.
    std::optional<DateTime> startDate{};
    // A plan's line whose prices are not the row's (a MONTHLY commitment price): the plan's price
    // before and the one sent.
    std::optional<double> oldPrice{};
    std::optional<double> newPrice{};

    bool operator==(const StorePriceUpdateRowResult&) const = default;
};

struct StorePriceUpdateResult {
    std::string operationId{};  // the progress operation the write runs under
    StorePlatform platform = StorePlatform::apple;
    std::string entityKey{};
    // One per row the caller passed (one per plan of a row priced in plans), in the caller's
    // order (equality is order-sensitive).
    std::vector<StorePriceUpdateRowResult> rowResults{};
    DateTime startedAt{};    // UTC, just before the store call
    DateTime completedAt{};  // UTC, when the store call returned or failed

    // True when there is at least one row result and the store took every one.
    [[nodiscard]] bool allWritten() const;
    // The latest day a written row was taken from; none when no row names one.
    [[nodiscard]] std::optional<DateTime> latestStartDate() const;

    bool operator==(const StorePriceUpdateResult&) const = default;
};

[[nodiscard]] std::string describe(const StorePriceUpdateRowResult& value);
[[nodiscard]] std::string describe(const StorePriceUpdateResult& value);

}  // namespace ferrolin
