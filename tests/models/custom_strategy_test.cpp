/*
 * Checks how CustomStrategy::create fills a strategy from a clock and an id generator, and that
 * plain construction and copying use neither. create takes the id from the given generator and
 * both timestamps from the clock's current time converted to local time. Copying and editing name
 * or factors leaves id and both timestamps as they were.
 */
#include "models/custom_strategy.h"

#include <regex>

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/crypto.h"

namespace ferrolin {
namespace {

TEST(CustomStrategy, FreshStrategiesGetDistinctUuidV4Ids)
{
    // Version 4 UUID text: lowercase hex, 4 as the version digit and one of 8, 9, a or b as the
    // variant digit.
    const std::regex uuidV4Pattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const FixedClock clock(DateTime::utc(2024, 5, 6));
    const CustomStrategy first = CustomStrategy::create("A", {{"DEU", 0.9}}, clock, &uuidV4);
    const CustomStrategy second = CustomStrategy::create("A", {{"DEU", 0.9}}, clock, &uuidV4);
    EXPECT_TRUE(std::regex_match(first.id, uuidV4Pattern)) << first.id;
    EXPECT_TRUE(std::regex_match(second.id, uuidV4Pattern)) << second.id;
    EXPECT_NE(first.id, second.id);
}

TEST(CustomStrategy, CreatedStrategiesTakeIdAndLocalTimesFromWhatTheyAreGiven)
{
    const FixedClock clock(DateTime::utc(2024, 5, 6, 7, 8, 9));
    const CustomStrategy strategy = CustomStrategy::create("B", {{"USA", 1.0}}, clock, [] { return "given"; });
    EXPECT_EQ(strategy.id, "given");
    EXPECT_EQ(strategy.name, "B");
    EXPECT_EQ(strategy.factors, (std::map<std::string, double>{{"USA", 1.0}}));
    for (const DateTime& time : {strategy.createdAt, strategy.updatedAt}) {
        // Both stamps come from one clock reading converted to local time, so createdAt and
        // updatedAt are equal and neither is in UTC form.
        EXPECT_FALSE(time.isUtc());
        EXPECT_EQ(time, clock.now().toLocal());
    }
}

TEST(CustomStrategy, PlainValuesReadNeitherClockNorRandomBytes)
{
    // Two default-constructed strategies compare equal, which could not hold if the default id or
    // times were drawn from random bytes or the clock.
    EXPECT_EQ(CustomStrategy{}, CustomStrategy{});
}

TEST(CustomStrategy, CopyWithNewFactorsKeepsIdentityAndTimes)
{
    const DateTime created = DateTime::utc(2024, 1, 2).toLocal();
    const DateTime updated = DateTime::utc(2024, 3, 4).toLocal();
    const CustomStrategy original{.name = "Old", .factors = {{"USA", 1.0}}, .createdAt = created, .updatedAt = updated};
    CustomStrategy changed = original;
    changed.name = "New";
    changed.factors = {{"USA", 1.0}, {"IND", 0.4}};
    EXPECT_EQ(changed.id, original.id);
    EXPECT_EQ(changed.createdAt, created);
    EXPECT_EQ(changed.updatedAt, updated);
    EXPECT_NE(changed, original);
}

}  // namespace
}  // namespace ferrolin
