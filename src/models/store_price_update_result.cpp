#include "models/store_price_update_result.h"

#include <algorithm>

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(StorePriceUpdateRowStatus value)
{
    return enumName(kStorePriceUpdateRowStatusNames, value);
}

StorePriceUpdateRowStatus storePriceUpdateRowStatusFromName(std::string_view text)
{
    return enumFromName(kStorePriceUpdateRowStatusNames, text, "StorePriceUpdateRowStatus");
}

std::string describe(StorePriceUpdateRowStatus value)
{
    return enumText(kStorePriceUpdateRowStatusNames, value, "StorePriceUpdateRowStatus");
}

std::optional<DateTime> StorePriceUpdateResult::latestStartDate() const
{
    std::optional<DateTime> latest;
    for (const StorePriceUpdateRowResult& row : rowResults) {
        if (row.status == StorePriceUpdateRowStatus::succeeded && row.startDate
            && (!latest || latest->isBefore(*row.startDate))) {
            latest = row.startDate;
        }
    }
    return latest;
}

bool StorePriceUpdateResult::allSucceeded() const
{
    return !rowResults.empty() && std::ranges::all_of(rowResults, [](const StorePriceUpdateRowResult& row) {
        return row.status == StorePriceUpdateRowStatus::succeeded;
    });
}

std::string describe(const StorePriceUpdateRowResult& value)
{
    return TextForm("StorePriceUpdateRowResult")
        .field("iso3Code", value.iso3Code)
        .field("status", value.status)
        .field("errorCode", value.errorCode)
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
