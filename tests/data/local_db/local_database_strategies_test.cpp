/*
 * Checks how custom pricing strategies and their per-country factors are saved, read and deleted.
 * The tests cover newest-first order, UTC times, upper-cased and merged country codes, and full
 * replacement of factors on save. They also check that a save failing midway leaves the stored
 * strategy as it was. The strategy helper builds the inputs; raw SQL inserts and a trigger
 * reproduce stored rows and failures that the save method does not produce itself.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "database_fixture.h"

namespace ferrolin {
namespace {

using test::countRows;

class CustomStrategiesTest : public test::DatabaseFixture { };

// Builds a strategy with two factors whose update time is one day after its creation time.
CustomStrategy strategy(const std::string& id, const DateTime& createdAt)
{
    return CustomStrategy{.id = id,
                          .name = "Strategy " + id,
                          .factors = {{"DEU", 1.1}, {"FRA", 0.9}},
                          .createdAt = createdAt,
                          .updatedAt = createdAt.addDays(1)};
}

TEST_F(CustomStrategiesTest, StrategiesRoundTripNewestFirstWithTheirFactors)
{
    const CustomStrategy older = strategy("s1", DateTime::utc(2025, 1, 1));
    CustomStrategy newer = strategy("s2", DateTime::utc(2025, 2, 1));
    // An empty factor map still round trips.
    newer.factors = {};
    database.upsertCustomStrategy(older);
    database.upsertCustomStrategy(newer);

    // Ordered by creation time, so s2 from February precedes s1.
    EXPECT_EQ(database.loadCustomStrategies(), (std::vector<CustomStrategy>{newer, older}));
}

TEST_F(CustomStrategiesTest, TimesAreStoredInUtc)
{
    // Paris is UTC+1 in January, so local noon is stored as 11:00Z, and the update time a day
    // later as 11:00Z on the 2nd.
    const test::ScopedTimeZone paris("Europe/Paris");
    const CustomStrategy local = strategy("s1", DateTime::local(2025, 1, 1, 12));
    database.upsertCustomStrategy(local);

    EXPECT_EQ(column("SELECT created_at || ' ' || updated_at FROM custom_strategies"),
              std::vector<std::string>{"2025-01-01T11:00:00.000Z 2025-01-02T11:00:00.000Z"});
    CustomStrategy inUtc = local;
    inUtc.createdAt = local.createdAt.toUtc();
    inUtc.updatedAt = local.updatedAt.toUtc();
    EXPECT_EQ(database.loadCustomStrategies(), std::vector<CustomStrategy>{inUtc});
}

TEST_F(CustomStrategiesTest, FactorCodesThatMeetKeepTheLaterValue)
{
    CustomStrategy mixed = strategy("s1", DateTime::utc(2025, 1, 1));
    // Map order: " fra", "FRA", "fra".
    mixed.factors = {{" fra", 0.5}, {"FRA", 0.6}, {"fra", 0.7}, {"deu ", 1.2}};

    // Codes are trimmed and upper-cased, so three keys meet as FRA and the last in map order,
    // "fra" with 0.7, wins; "deu " becomes DEU.
    database.upsertCustomStrategy(mixed);

    EXPECT_EQ(column("SELECT iso3 || '=' || factor FROM custom_strategy_factors ORDER BY iso3"),
              (std::vector<std::string>{"DEU=1.2", "FRA=0.7"}));
    const std::map<std::string, double> expected{{"DEU", 1.2}, {"FRA", 0.7}};
    EXPECT_EQ(database.loadCustomStrategies().at(0).factors, expected);
}

TEST_F(CustomStrategiesTest, SavingAgainReplacesTheFactors)
{
    CustomStrategy saved = strategy("s1", DateTime::utc(2025, 1, 1));
    database.upsertCustomStrategy(saved);
    saved.name = "Renamed";
    saved.factors = {{"ITA", 0.8}};

    database.upsertCustomStrategy(saved);

    EXPECT_EQ(database.loadCustomStrategies(), std::vector<CustomStrategy>{saved});
    // The earlier DEU and FRA factors are gone and only ITA remains.
    EXPECT_EQ(countRows(raw(), "custom_strategy_factors"), 1);
}

TEST_F(CustomStrategiesTest, SavingAgainUpdatesTheStrategyRowInPlace)
{
    CustomStrategy saved = strategy("s1", DateTime::utc(2025, 1, 1));
    database.upsertCustomStrategy(saved);
    database.upsertCustomStrategy(strategy("s2", DateTime::utc(2025, 1, 2)));
    // The rowid of s1 is taken after another row was added. It stays the same after saving again,
    // so s1 is updated in place.
    const std::int64_t rowId = test::rowIdOf(raw(), "custom_strategies", "s1");
    saved.name = "Renamed";

    database.upsertCustomStrategy(saved);

    EXPECT_EQ(test::rowIdOf(raw(), "custom_strategies", "s1"), rowId);
}

TEST_F(CustomStrategiesTest, StoredCodesAreReadUpperCased)
{
    // Factor rows stored with lower-case codes are read back upper-cased.
    raw().exec("INSERT INTO custom_strategies VALUES ('s1', 'Old', '2025-01-01T00:00:00.000Z', "
               "'2025-01-02T00:00:00.000Z');"
               "INSERT INTO custom_strategy_factors VALUES ('s1', 'fra', 0.9)");

    const std::map<std::string, double> expected{{"FRA", 0.9}};
    EXPECT_EQ(database.loadCustomStrategies().at(0).factors, expected);
}

TEST_F(CustomStrategiesTest, MissingUpdateTimeReadsAsTheTimeOfReading)
{
    raw().exec("INSERT INTO custom_strategies VALUES ('s1', 'Old', '2025-01-01T00:00:00.000Z', NULL)");

    const DateTime before = DateTime::nowUtc();
    const std::vector<CustomStrategy> loaded = database.loadCustomStrategies();
    const DateTime after = DateTime::nowUtc();

    ASSERT_EQ(loaded.size(), 1U);
    EXPECT_EQ(loaded[0].createdAt, DateTime::utc(2025, 1, 1));
    // A NULL update time falls back to the current time, which must lie between the two clock
    // readings taken around the load.
    EXPECT_FALSE(loaded[0].updatedAt.isBefore(before));
    EXPECT_FALSE(loaded[0].updatedAt.isAfter(after));
    EXPECT_TRUE(loaded[0].factors.empty());
}

TEST_F(CustomStrategiesTest, UnreadableStrategyRowFailsTheWholeLoad)
{
    database.upsertCustomStrategy(strategy("s1", DateTime::utc(2025, 1, 1)));
    // Rather than skipping s2, the load throws a FormatException naming the column and value.
    raw().exec("INSERT INTO custom_strategies VALUES ('s2', 'Bad', 'someday', NULL)");

    EXPECT_EQ(test::thrownText([&] { (void)database.loadCustomStrategies(); }),
              "FormatException: Invalid date in column \"created_at\": someday");
}

TEST_F(CustomStrategiesTest, DeletingAStrategyRemovesItsFactors)
{
    database.upsertCustomStrategy(strategy("s1", DateTime::utc(2025, 1, 1)));
    database.upsertCustomStrategy(strategy("s2", DateTime::utc(2025, 1, 2)));

    database.deleteCustomStrategy("s1");

    EXPECT_EQ(column("SELECT id FROM custom_strategies"), std::vector<std::string>{"s2"});
    EXPECT_EQ(column("SELECT DISTINCT strategy_id FROM custom_strategy_factors"), std::vector<std::string>{"s2"});
}

TEST_F(CustomStrategiesTest, FailedSaveLeavesTheStoredStrategy)
{
    const CustomStrategy saved = strategy("s1", DateTime::utc(2025, 1, 1));
    database.upsertCustomStrategy(saved);
    // The trigger aborts the insert of the ITA factor, after AUT would have been written.
    raw().exec("CREATE TRIGGER no_italy BEFORE INSERT ON custom_strategy_factors "
               "WHEN new.iso3 = 'ITA' BEGIN SELECT RAISE(ABORT, 'no Italy'); END");
    CustomStrategy changed = saved;
    changed.name = "Changed";
    changed.factors = {{"AUT", 1.0}, {"ITA", 0.8}};

    EXPECT_EQ(test::thrownText([&] { database.upsertCustomStrategy(changed); }), "no Italy");

    // Name and factors are unchanged, so the failed save's earlier steps did not persist.
    EXPECT_EQ(database.loadCustomStrategies(), std::vector<CustomStrategy>{saved});
}

}  // namespace
}  // namespace ferrolin
