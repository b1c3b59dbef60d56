#include "state/product_prices/product_price_writer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "services/progress_service.h"
#include "state/app_scope.h"
#include "state/pricing_scope_fixture.h"

namespace ferrolin {
namespace {

PricingEntity product(std::string id, StorePlatform platform = StorePlatform::apple)
{
    return PricingEntity{.id = std::move(id),
                         .name = "Pro",
                         .type = EntityType::subscription,
                         .platform = platform,
                         .storeProductId = "pro",
                         .storeResourceId = "123",
                         .connectionId = "c1"};
}

TerritoryPricing row(const std::string& iso3, double oldPrice, double newPrice)
{
    return TerritoryPricing{.countryCode = iso3.substr(0, 2),
                            .iso3Code = iso3,
                            .currencyCode = "EUR",
                            .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = oldPrice},
                            .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice}};
}

class ProductPriceWriterTest : public test::PricingScopeTest {
protected:
    AppScope& scope()
    {
        if (!scope_) {
            scope_ = std::make_unique<AppScope>(overrides());
        }
        return *scope_;
    }
    ProductPriceWriter& writer() { return scope().productPriceWriterProvider(); }
    std::optional<ProgressState> operation(const std::string& id)
    {
        for (const ProgressState& state : scope().progressServiceProvider().operations()) {
            if (state.id == id) {
                return state;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<AppScope> scope_;
};

// A write holds its product's id family from its start to its finish, whatever part of the
// family it runs under; other products are free.
TEST_F(ProductPriceWriterTest, AWriteHoldsItsProductUntilItFinishes)
{
    const PricingEntity pro = product("app|subscription|pro");
    const PricingEntity other = product("app|subscription|other");
    std::unique_ptr<ProductWriteRun> run = writer().begin(
        {.entity = pro, .operationId = priceUpdateOperationId(pro) + "::bulk", .title = "t", .foreground = false});
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(writer().busy(pro));
    EXPECT_EQ(writer().begin({.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"}), nullptr);
    EXPECT_FALSE(writer().busy(other));

    const ProductPriceWriteResult refused = waitFor(writer().writePrices(
        {.start = {.entity = pro, .operationId = priceUpdateOperationId(pro) + "::set-1", .title = "t"},
         .rows = {row("FRA", 1, 2)}}));
    EXPECT_EQ(refused.status, ProductPriceWriteStatus::busy);
    EXPECT_TRUE(apple->writes().empty());

    run->finish(true, "done");
    EXPECT_FALSE(writer().busy(pro));
    EXPECT_NE(writer().begin({.entity = pro, .operationId = priceUpdateOperationId(pro), .title = "t"}), nullptr);
}

// A whole write: sent as given, each App Store territory a step, one entry, the operation closed
// with the caller's text.
TEST_F(ProductPriceWriterTest, AWriteSendsReportsRecordsAndFinishes)
{
    const PricingEntity pro = product("app|subscription|pro");
    const std::string id = priceUpdateOperationId(pro) + "::set-1";
    std::vector<int> steps;
    QObject::connect(&scope().progressServiceProvider(), &ProgressService::changed, [&] {
        if (const std::optional<ProgressState> state = operation(id); state && !state->isCompleted) {
            steps.push_back(state->currentStep);
        }
    });

    const ProductPriceWriteResult result = waitFor(writer().writePrices(
        {.start = {.entity = pro, .operationId = id, .title = "t"},
         .rows = {row("FRA", 1, 2), row("DEU", 1, 3)},
         .startDate = DateTime::utc(2026, 5, 1),
         .audit = StoreWriteAuditInput{.strategyLabel = "PPP", .basePriceUsd = 4.99},
         .outcomeText = [](const StorePriceUpdateResult& store) { return store.allSucceeded() ? "ok" : "no"; }}));

    EXPECT_EQ(result.status, ProductPriceWriteStatus::written);
    EXPECT_TRUE(result.recorded);
    ASSERT_EQ(apple->writes().size(), 1U);
    EXPECT_EQ(apple->writes()[0].startDate, DateTime::utc(2026, 5, 1));
    EXPECT_EQ(steps.back(), 2);
    const std::optional<ProgressState> done = operation(id);
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->success);
    EXPECT_EQ(done->completionMessage, "ok");
    EXPECT_EQ(done->totalSteps, 2);
    const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_TRUE(entries[0].success);
    EXPECT_EQ(entries[0].appId, pro.appId());
    ASSERT_EQ(entries[0].changes.size(), 2U);
    EXPECT_EQ(entries[0].changes[0].indexName, "PPP");
    EXPECT_FALSE(writer().busy(pro));
}

}  // namespace
}  // namespace ferrolin
