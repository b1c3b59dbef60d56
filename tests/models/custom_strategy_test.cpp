#include "models/custom_strategy.h"

#include <regex>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(CustomStrategy, FreshStrategiesGetDistinctUuidV4Ids)
{
    const std::regex uuidV4Pattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const CustomStrategy first{.name = "A", .factors = {{"DEU", 0.9}}};
    const CustomStrategy second{.name = "A", .factors = {{"DEU", 0.9}}};
    EXPECT_TRUE(std::regex_match(first.id, uuidV4Pattern)) << first.id;
    EXPECT_TRUE(std::regex_match(second.id, uuidV4Pattern)) << second.id;
    EXPECT_NE(first.id, second.id);
}

TEST(CustomStrategy, AbsentTimesAreTheLocalTimeOfConstruction)
{
    const DateTime before = DateTime::nowUtc();
    const CustomStrategy strategy{.id = "given", .name = "B"};
    const DateTime after = DateTime::nowUtc();
    EXPECT_EQ(strategy.id, "given");
    for (const DateTime& time : {strategy.createdAt, strategy.updatedAt}) {
        EXPECT_FALSE(time.isUtc());
        EXPECT_FALSE(time.isBefore(before));
        EXPECT_FALSE(time.isAfter(after));
    }
}

}  // namespace
}  // namespace ferrolin
