/*
 * Tests the coverage snapshot, which counts how many ladder territories each pricing source can
 * price. The ladder holds alpha-3 codes in any case. The four index tables are keyed by alpha-2
 * codes, and a custom strategy's factors are keyed by alpha-3 codes. The tests check the per-key
 * counts, the upper-cased ladder set, and how `countForCustom` matches factor keys against the
 * same ladder.
 */
#include "logic/strategy_coverage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/custom_strategy.h"

namespace ferrolin {
namespace {

// Builds a territory with no price points, so each test varies only its code.
AppleTerritory territory(std::string code)
{
    return {.countryCode = std::move(code), .countryName = "", .currencyCode = "USD", .points = {}};
}

// Every listed code gets the same entry, so only which codes are present matters to the counts.
PppIndex index(std::initializer_list<std::string> codes)
{
    PppIndex entries;
    for (const std::string& code : codes) {
        entries[code] = {.ppp = 1.0, .year = 2024};
    }
    return entries;
}

// USA and Germany as the assets write them, Japan in lower case, and a code the ISO table does
// not know.
const std::vector<AppleTerritory> kLadder{territory("USA"), territory("DEU"), territory("jpn"), territory("ZZZ")};

TEST(StrategyCoverageTest, IndicesCountTheLadderTerritoriesTheyHaveAValueFor)
{
    // Trace of the counts: US, DE and JP match USA, DEU and JPN, so ppp counts 3, and FR adds
    // nothing because FRA is off the ladder. The lower-case us and de still count 2. ZZ and XX
    // match nothing, since ZZZ has no alpha-2 code.
    const PppIndex ppp = index({"US", "DE", "JP", "FR"});
    const PppIndex bigMac = index({"us", "de"});
    const PppIndex spotify = index({"ZZ", "XX"});
    const PppIndex netflix;

    // The tables are passed in the order ppp, bigmac, spotify, netflix, matching the keys expected
    // below.
    const StrategyCoverageSnapshot snapshot = buildStrategyCoverage(kLadder, {ppp, bigMac, spotify, netflix});

    EXPECT_EQ(snapshot.territoryCount, 4);
    // The lower-case "jpn" is stored upper-cased.
    EXPECT_EQ(snapshot.ladderTerritories, (std::set<std::string>{"DEU", "JPN", "USA", "ZZZ"}));
    // ZZZ has no alpha-2 code: it counts for nearest-rank matching only.
    const std::map<std::string, int> expected{
        {"nearest", 4}, {"ppp", 3}, {"bigmac", 2}, {"spotify", 0}, {"netflix", 0}};
    EXPECT_EQ(snapshot.countsByKey, expected);
}

TEST(StrategyCoverageTest, CustomFactorsCountWhateverTheCaseOfTheirKeys)
{
    const PppIndex none;
    // Empty index tables, since only `countForCustom` is under test here.
    const StrategyCoverageSnapshot snapshot = buildStrategyCoverage(kLadder, {none, none, none, none});

    struct Case {
        const char* name;
        std::map<std::string, double> factors;
        int count;
    };
    const Case cases[] = {
        {"upper case", {{"DEU", 0.9}, {"USA", 1.0}}, 2},
        {"lower case", {{"deu", 0.9}, {"usa", 1.0}}, 2},
        {"a code outside the ladder", {{"DEU", 0.9}, {"FRA", 0.8}}, 1},
        {"no alpha-2 code still on the ladder", {{"zzz", 1.1}}, 1},
        {"alpha-2 keys", {{"DE", 0.9}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomStrategy strategy;
        strategy.factors = c.factors;
        // Keys are matched against the alpha-3 ladder ignoring case. FRA is off the ladder and DE
        // is alpha-2, so neither adds to the count.
        EXPECT_EQ(snapshot.countForCustom(strategy), c.count);
    }
}

}  // namespace
}  // namespace ferrolin
