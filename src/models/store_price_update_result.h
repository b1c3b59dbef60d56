#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/pricing_enums.h"
#include "models/write_outcome_codes.h"

// The outcome of one price write to a store, one row result per territory row the caller asked
// to write. Never stored and never sent, so there is no JSON form.

namespace ferrolin {

// notAttempted: the write stopped before it reached the row (its error code says why), so the
// store holds what it held; it is neither written nor refused.
enum class StorePriceUpdateRowStatus { succeeded, failed, notAttempted };
inline constexpr EnumTable<StorePriceUpdateRowStatus, 3> kStorePriceUpdateRowStatusNames{{
    {StorePriceUpdateRowStatus::succeeded, "succeeded"},
    {StorePriceUpdateRowStatus::failed, "failed"},
    {StorePriceUpdateRowStatus::notAttempted, "notAttempted"},
}};
[[nodiscard]] std::string_view name(StorePriceUpdateRowStatus value);
[[nodiscard]] StorePriceUpdateRowStatus storePriceUpdateRowStatusFromName(std::string_view text);
// "StorePriceUpdateRowStatus.<name>".
[[nodiscard]] std::string describe(StorePriceUpdateRowStatus value);

struct StorePriceUpdateRowResult {
    std::string iso3Code{};  // exactly as the written row carried it
    StorePriceUpdateRowStatus status = StorePriceUpdateRowStatus::succeeded;
    // The sanitised error code of a failure or of a row not attempted; on a succeeded row, the
    // warning it carries (see models/write_outcome_codes.h), none when it has none.
    std::optional<std::string> errorCode{};
    bool retryable = false;  // a later retry of the same write may succeed
    // App Store: the day (midnight UTC) the store took the written price from.
    std::optional<DateTime> startDate{};

    bool operator==(const StorePriceUpdateRowResult&) const = default;
};

struct StorePriceUpdateResult {
    std::string operationId{};  // the progress operation the write runs under
    StorePlatform platform = StorePlatform::apple;
    std::string entityKey{};
    // One per row the caller passed, in the caller's order (equality is order-sensitive).
    std::vector<StorePriceUpdateRowResult> rowResults{};
    DateTime startedAt{};    // UTC, just before the store call
    DateTime completedAt{};  // UTC, when the store call returned or failed

    // True when there is at least one row result and every row succeeded.
    [[nodiscard]] bool allSucceeded() const;
    // The latest day a succeeded row was taken from; none when no row names one.
    [[nodiscard]] std::optional<DateTime> latestStartDate() const;

    bool operator==(const StorePriceUpdateResult&) const = default;
};

[[nodiscard]] std::string describe(const StorePriceUpdateRowResult& value);
[[nodiscard]] std::string describe(const StorePriceUpdateResult& value);

}  // namespace ferrolin
