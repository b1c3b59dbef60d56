/*
 * Answers questions over a store write's row results and renders both result types as labelled
 * text through TextForm.
 */
#include "models/store_price_update_result.h"

#include <algorithm>

#include "foundation/text_form.h"

namespace ferrolin {

std::optional<DateTime> StorePriceUpdateResult::latestStartDate() const
{
    std::optional<DateTime> latest;
    for (const StorePriceUpdateRowResult& row : rowResults) {
        // Only written rows with a start date count, and isBefore keeps the first of equal days.
        // The result is none when no written row names a day, even if an unwritten one does.
        if (row.outcome.isWritten() && row.startDate && (!latest || latest->isBefore(*row.startDate))) {
            latest = row.startDate;
        }
    }
    return latest;
}

bool StorePriceUpdateResult::allWritten() const
{
    // The empty check is needed because all_of is true over no rows, so an empty result would
    // otherwise read as fully written.
    return !rowResults.empty() && std::ranges::all_of(rowResults, [](const StorePriceUpdateRowResult& row) {
        return row.outcome.isWritten();
    });
}

// Only the code, plan, outcome and retry flag appear; the start date and plan prices are left out
// of the text.
std::string describe(const StorePriceUpdateRowResult& value)
{
    return TextForm("StorePriceUpdateRowResult")
        .field("iso3Code", value.iso3Code)
        .field("planType", value.planType)
        .field("outcome", value.outcome)
        .field("retryable", value.retryable)
        .str();
}

std::string describe(const StorePriceUpdateResult& value)
{
    return TextForm("StorePriceUpdateResult")
        .field("operationId", value.operationId)
        .field("platform", value.platform)
        .field("entityKey", value.entityKey)
        .field("rowResults", value.rowResults)
        .field("startedAt", value.startedAt)
        .field("completedAt", value.completedAt)
        .str();
}

}  // namespace ferrolin
