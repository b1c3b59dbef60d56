#include "models/store_price_update_result.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

const StorePriceUpdateRowResult kSucceeded{.iso3Code = "DEU"};
const StorePriceUpdateRowResult kFailed{
    .iso3Code = "fra ", .status = StorePriceUpdateRowStatus::failed, .errorCode = "timeout", .retryable = true};

TEST(StorePriceUpdateResult, RowStatusNamesRoundTrip)
{
    test::expectNamesRoundTrip(kStorePriceUpdateRowStatusNames, storePriceUpdateRowStatusFromName);
    EXPECT_EQ(describe(StorePriceUpdateRowStatus::failed), "StorePriceUpdateRowStatus.failed");
}

TEST(StorePriceUpdateResult, AllSucceededTable)
{
    struct Case {
        const char* name;
        std::vector<StorePriceUpdateRowResult> rows;
        bool allSucceeded;
    };
    const std::vector<Case> cases{
        {"no rows", {}, false},
        {"one success", {kSucceeded}, true},
        {"every row succeeded", {kSucceeded, kSucceeded, kSucceeded}, true},
        {"one failure among many", {kSucceeded, kFailed, kSucceeded}, false},
        {"only failures", {kFailed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((StorePriceUpdateResult{.rowResults = c.rows}).allSucceeded(), c.allSucceeded);
    }
}

TEST(StorePriceUpdateResult, TextFormNamesEveryField)
{
    const StorePriceUpdateResult result{.operationId = "op-1",
                                        .platform = StorePlatform::google,
                                        .entityKey = "google::c::pkg|subscription|p|b",
                                        .rowResults = {kSucceeded, kFailed},
                                        .startedAt = DateTime::utc(2025, 5, 1, 10),
                                        .completedAt = DateTime::utc(2025, 5, 1, 10, 0, 2)};
    EXPECT_EQ(describe(result),
              "StorePriceUpdateResult(operationId: op-1, platform: StorePlatform.google, "
              "entityKey: google::c::pkg|subscription|p|b, rowResults: ["
              "StorePriceUpdateRowResult(iso3Code: DEU, status: StorePriceUpdateRowStatus.succeeded, "
              "errorCode: null, retryable: false), "
              "StorePriceUpdateRowResult(iso3Code: fra , status: StorePriceUpdateRowStatus.failed, "
              "errorCode: timeout, retryable: true)], startedAt: 2025-05-01T10:00:00.000Z, "
              "completedAt: 2025-05-01T10:00:02.000Z)");
}

}  // namespace
}  // namespace ferrolin
