/*
 * Checks the review built from the pricing editor's state. buildEditorReviewSet gives the rows and
 * risks the user confirms, and buildEditorReview gives that set together with the write it sends.
 * The tests pin which manual choices and computed rows enter the set, and how Google prices are
 * converted, parsed and range-checked. They also pin which risks block, when a territory counts as
 * no change, and that the rows sent are exactly the ready rows shown. appleInput and appleReview
 * build the inputs, and the later block uses the shared territory row fixture.
 */
#include "logic/pricing_editor/editor_review_set.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../territory_rows_fixture.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Computed row with a fixed factor of 0.9 and a pending status. Its point ids are the alpha-3 code
// plus "-old" or "-new", which summaries later show, for example, as "DEU = DEU-new".
TerritoryPricing computedRow(std::string iso2, std::string iso3, std::string currency, double oldPrice, double newPrice)
{
    TerritoryPricing row;
    row.countryCode = std::move(iso2);
    row.iso3Code = std::move(iso3);
    row.currencyCode = std::move(currency);
    row.pppFactor = 0.9;
    row.oldPricePoint = ApplePricePoint{.id = row.iso3Code + "-old", .customerPrice = oldPrice};
    row.newPricePoint = ApplePricePoint{.id = row.iso3Code + "-new", .customerPrice = newPrice};
    row.status = PricingStatus::pending;
    return row;
}

// Apple subscription input where Germany and France go from 4.99 to 3.99 and Japan from 800 to
// 500, with store prices equal to each old price. The ladders are held by pointer, so the map
// passed in must outlive the input.
EditorReviewSetInput appleInput(const std::map<std::string, std::vector<ApplePricePoint>>& ladders)
{
    EditorReviewSetInput input;
    input.entity = PricingEntity{.id = "com.x.app|subscription|123", .name = "Pro", .type = EntityType::subscription};
    input.entity.connectionId = "c1";
    input.entityKey = "apple::c1::com.x.app|subscription|123";
    input.strategyKey = "ppp";
    input.computation = PricingComputation{.rows = {computedRow("DE", "DEU", "EUR", 4.99, 3.99),
                                                    computedRow("FR", "FRA", "EUR", 4.99, 3.99),
                                                    computedRow("JP", "JPN", "JPY", 800, 500)},
                                           .missingIsoMappings = {},
                                           .computedAt = {}};
    input.ladders = &ladders;
    input.storePrices = {{.territoryCode = "DEU", .currencyCode = "EUR", .amount = 4.99},
                         {.territoryCode = "FRA", .currencyCode = "EUR", .amount = 4.99},
                         {.territoryCode = "JPN", .currencyCode = "JPY", .amount = 800}};
    // A fixed clock keeps set ids stable. The id later reads as this time in microseconds:
    // 1,800,000,000,000 ms times 1,000.
    input.now = DateTime::fromMillisecondsSinceEpoch(1'800'000'000'000);
    return input;
}

// Lists the set's alpha-3 codes in row order, marking manual overrides with a star.
std::vector<std::string> codes(const PricingChangeSet& set)
{
    std::vector<std::string> result;
    for (const PricingChangeRow& row : set.rows) {
        result.push_back(row.iso3Code + (row.isManualOverride ? "*" : ""));
    }
    return result;
}

// Ladders for Germany and France only, each with one point priced away from the computed 3.99. A
// row at 5.99 or 6.99 can therefore only come from a manual choice.
const std::map<std::string, std::vector<ApplePricePoint>> kLadders{
    {"DEU", {{.id = "deu-5", .customerPrice = 5.99}}},
    {"FRA", {{.id = "fra-6", .customerPrice = 6.99}}},
};

TEST(PricingReviewModelSetTest, HoldsOnlyTheOverridesTheWriteWouldSendUnlessComputedPricesAreOn)
{
    EditorReviewSetInput input = appleInput(kLadders);
    // The lower-case key still matches France, and Japan's point is in no ladder here. Only
    // Germany and France enter as overrides, priced from their ladder points, so France shows
    // 6.99.
    input.manualOverrides = {{"DEU", "deu-5"}, {"fra", "fra-6"}, {"JPN", "gone-from-ladder"}};
    const PricingChangeSet overridesOnly = buildEditorReviewSet(input);
    EXPECT_EQ(codes(overridesOnly), (std::vector<std::string>{"DEU*", "FRA*"}));
    EXPECT_EQ(overridesOnly.rows[1].newPrice, 6.99);
    EXPECT_EQ(overridesOnly.id, "change-set::1800000000000000");

    // With computed prices on, Japan, the one territory without a manual choice, joins at its
    // computed 500.
    input.includeComputedPrices = true;
    const PricingChangeSet all = buildEditorReviewSet(input);
    EXPECT_EQ(codes(all), (std::vector<std::string>{"DEU*", "FRA*", "JPN"}));
    EXPECT_EQ(all.rows[2].newPrice, 500);

    // No overrides and computed prices off leave nothing to review.
    input.manualOverrides.clear();
    input.includeComputedPrices = false;
    EXPECT_TRUE(buildEditorReviewSet(input).rows.empty());
}

// The write sends a manual choice whether or not the computation holds its territory, or has
// come at all; the review lists it as sent, from the store's current price.
TEST(PricingReviewModelSetTest, AManualChoiceIsReviewedAsWrittenWithoutItsComputedRow)
{
    struct Case {
        const char* name;
        StorePlatform platform;
        std::string choice;
        double newPrice;
        bool computation;
    };
    // Each case drops France from the computation, or drops the whole computation, and then
    // chooses France by hand. The Google case types a price instead of a point id.
    for (const Case& c : {Case{"apple, no computation yet", StorePlatform::apple, "fra-6", 6.99, false},
                          Case{"apple, outside the computation", StorePlatform::apple, "fra-6", 6.99, true},
                          Case{"google, no computation yet", StorePlatform::google, "3.49", 3.49, false}}) {
        SCOPED_TRACE(c.name);
        EditorReviewSetInput input = appleInput(kLadders);
        input.entity.platform = c.platform;
        input.computation->rows.erase(input.computation->rows.begin() + 1);  // France
        // The computation is dated at the input's clock, as fresh as it can be, while the checks
        // below require that no staleness risk appears.
        input.computation->computedAt = input.now;
        if (!c.computation) {
            input.computation.reset();
        }
        input.manualOverrides = {{"FRA", c.choice}};
        input.includeComputedPrices = true;
        const PricingChangeSet set = buildEditorReviewSet(input);
        // A manual row for a territory outside the computation follows the computed rows.
        const std::vector<std::string> expected
            = c.computation ? std::vector<std::string>{"DEU", "JPN", "FRA*"} : std::vector<std::string>{"FRA*"};
        ASSERT_EQ(codes(set), expected);
        const PricingChangeRow& france = set.rows.back();
        // The old price and the currency come from France's store price of 4.99 in euros.
        EXPECT_EQ(france.oldPrice, 4.99);
        EXPECT_EQ(france.newPrice, c.newPrice);
        EXPECT_EQ(france.currencyCode, "EUR");
        EXPECT_EQ(france.status, PricingChangeRowStatus::ready);
        EXPECT_TRUE(std::ranges::none_of(set.risks, [](const PricingRiskIssue& risk) { return risk.blocking; }));
        EXPECT_TRUE(std::ranges::none_of(
            set.risks, [](const PricingRiskIssue& risk) { return risk.code == PricingRiskCode::staleComputation; }));
    }
}

TEST(PricingReviewModelSetTest, SameEditorStateGivesTheSameFingerprintAndAStoreChangeAnother)
{
    EditorReviewSetInput input = appleInput(kLadders);
    input.includeComputedPrices = true;
    const std::string first = buildEditorReviewSet(input).fingerprint;
    // Moving the clock five seconds keeps the fingerprint, while a changed store price changes it.
    input.now = input.now.addSeconds(5);
    EXPECT_EQ(buildEditorReviewSet(input).fingerprint, first);
    input.storePrices[0].amount = 5.49;
    EXPECT_NE(buildEditorReviewSet(input).fingerprint, first);
}

TEST(PricingReviewModelSetTest, GooglePricesAreReviewedInTheStoreCurrencyTheWriteSends)
{
    EditorReviewSetInput input = appleInput({});
    input.entity.platform = StorePlatform::google;
    input.entity.id = "com.x.app|subscription|pro|monthly";
    // Computed prices here are in dollars, while the store lists euros and yen under alpha-2
    // codes, so every computed row must be converted before review.
    input.computation->rows = {computedRow("DE", "DEU", "USD", 5.0, 4.0), computedRow("FR", "FRA", "USD", 5.0, 4.0),
                               computedRow("JP", "JPN", "USD", 5.0, 4.0)};
    input.storePrices = {{.territoryCode = "DE", .currencyCode = "EUR", .amount = 4.99},
                         {.territoryCode = "FR", .currencyCode = "EUR", .amount = 4.99},
                         {.territoryCode = "JP", .currencyCode = "JPY", .amount = 800}};
    input.rates = [](const std::string& from, const std::string& to) -> std::optional<double> {
        if (from == "USD" && to == "EUR") {
            return 0.5;
        }
        return std::nullopt;  // no JPY rate: Japan is not sent, so not reviewed either
    };
    input.manualOverrides = {{"FRA", "3.49"}, {"JPN", "abc"}};
    input.includeComputedPrices = true;
    const PricingChangeSet set = buildEditorReviewSet(input);
    // Germany's 4.0 dollars at 0.5 give 2.0 euros, with the old price from the euro store price.
    // France is the typed 3.49 in euros, replacing its computed row. Japan is missing because its
    // rate is absent and its typed text is no number.
    EXPECT_EQ(codes(set), (std::vector<std::string>{"DEU", "FRA*"}));
    EXPECT_EQ(set.rows[0].currencyCode, "EUR");
    EXPECT_EQ(set.rows[0].oldPrice, 4.99);
    EXPECT_EQ(set.rows[0].newPrice, 2.0);
    EXPECT_EQ(set.rows[1].newPrice, 3.49);
    EXPECT_EQ(set.rows[1].currencyCode, "EUR");
    // No start date is set, so the set carries no effective time.
    EXPECT_FALSE(set.effectiveAt);
}

// A computed Google Play price the store would refuse (the $10,000 base times a factor of 100, a
// price that rounds to nothing) is blocked in the review with that reason, and the review sends
// nothing while it stands; the row just inside is ready.
TEST(PricingReviewModelSetTest, AComputedPriceOutsideTheStoresRangeIsBlocked)
{
    struct Case {
        const char* name;
        std::string currency;
        double newPrice;
        bool blocked;
    };
    // The top follows the rate: 10,000 dollars at 0.853 is 8,530 euros, so one cent more is over
    // it. At the bottom, 0.004 rounds to zero cents. Dollar rows need no rate.
    const std::vector<Case> cases{
        {"euros at the top at the rate", "EUR", 8'530.0, false},
        {"euros just above the top at the rate", "EUR", 8'530.01, true},
        {"euros a hundred times the top", "EUR", 853'000.0, true},
        {"euros at the cent", "EUR", 0.01, false},
        {"euros rounding to nothing", "EUR", 0.004, true},
        {"dollars at the top", "USD", 10'000.0, false},
        {"dollars above the top", "USD", 1'000'000.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorReviewSetInput input = appleInput({});
        input.entity.platform = StorePlatform::google;
        input.computation->rows = {computedRow("DE", "DEU", c.currency, 4.99, c.newPrice)};
        input.storePrices = {{.territoryCode = "DE", .currencyCode = c.currency, .amount = 4.99}};
        input.rates = [](const std::string& from, const std::string& to) -> std::optional<double> {
            return from == "USD" && to == "EUR" ? std::optional(0.853) : std::nullopt;
        };
        input.includeComputedPrices = true;
        // buildEditorReview is used because the test also inspects the write, which stays empty
        // while a blocking risk stands.
        const EditorReview review = buildEditorReview(input);
        const auto outOfRange
            = std::ranges::find(review.set.risks, PricingRiskCode::priceOutOfRange, &PricingRiskIssue::code);
        EXPECT_EQ(outOfRange != review.set.risks.end(), c.blocked);
        EXPECT_EQ(review.write.rows.empty(), c.blocked);
        // The write carries the rate its range was checked at, so that the writer's last check
        // has the same top.
        const std::map<std::string, double> rates
            = c.currency == "EUR" ? std::map<std::string, double>{{"EUR", 0.853}} : std::map<std::string, double>{};
        EXPECT_EQ(review.write.googleUsdRates, rates);
        if (outOfRange != review.set.risks.end()) {
            EXPECT_TRUE(outOfRange->blocking);
            EXPECT_EQ(outOfRange->affectedIso3Codes, std::vector<std::string>{"DEU"});
        }
    }
}

// The shipped ladders may lack a region of the Play Console: the write sends its typed price all
// the same, so the review holds it and nothing blocks it as an orphan.
TEST(PricingReviewModelSetTest, GoogleTypedPriceOutsideTheComputationIsReviewedAsTheWriteSendsIt)
{
    EditorReviewSetInput input = appleInput({});
    input.entity.platform = StorePlatform::google;
    input.entity.id = "com.x.app|subscription|pro|monthly";
    // Only the United States is computed, and France's store price is keyed by its alpha-2 code.
    // The typed French price must therefore be matched to FR to find its old price and currency.
    input.computation->rows = {computedRow("US", "USA", "USD", 4.99, 4.99)};
    input.storePrices = {{.territoryCode = "US", .currencyCode = "USD", .amount = 4.99},
                         {.territoryCode = "FR", .currencyCode = "EUR", .amount = 4.99}};
    input.manualOverrides = {{"FRA", "5.99"}};

    const std::optional<PricingChangeSet> set = buildEditorReviewSet(input);

    ASSERT_TRUE(set);
    ASSERT_EQ(codes(*set), std::vector<std::string>{"FRA*"});
    EXPECT_EQ(set->rows[0].currencyCode, "EUR");
    EXPECT_EQ(set->rows[0].oldPrice, 4.99);
    EXPECT_EQ(set->rows[0].newPrice, 5.99);
    EXPECT_EQ(set->rows[0].status, PricingChangeRowStatus::ready);
    EXPECT_TRUE(std::ranges::none_of(
        set->risks, [](const PricingRiskIssue& risk) { return risk.code == PricingRiskCode::orphanOverride; }));
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

TEST(PricingReviewModelSetTest, AnUnmappedTerritoryBlocksOnlyASetThatCouldSendIt)
{
    EditorReviewSetInput input = appleInput(kLadders);
    // An unmapped territory, XKS, could only enter through computed prices. It blocks once they
    // are included, and not while only France's manual choice would be sent.
    input.computation->missingIsoMappings = {"XKS"};
    input.manualOverrides = {{"FRA", "fra-6"}};
    const auto blocked = [](const PricingChangeSet& set) {
        return std::ranges::any_of(set.risks, [](const PricingRiskIssue& risk) {
            return risk.code == PricingRiskCode::missingTerritoryMapping && risk.blocking;
        });
    };
    EXPECT_FALSE(blocked(buildEditorReviewSet(input)));
    input.includeComputedPrices = true;
    EXPECT_TRUE(blocked(buildEditorReviewSet(input)));
}

}  // namespace
}  // namespace ferrolin

namespace ferrolin {
namespace {

TEST(PricingReviewModelSetTest, TheCurrentStorePointIsTheLadderPointOfTheStorePrice)
{
    // Anguilla has two points and Montserrat and Taiwan one each. The store list differs from them
    // in case, spacing and float noise.
    const std::map<std::string, std::vector<ApplePricePoint>> ladders{
        {"AIA", {{.id = "aia-4", .customerPrice = 4.99}, {.id = "aia-5", .customerPrice = 5.99}}},
        {"MSR", {{.id = "msr-4", .customerPrice = 4.99}}},
        {"TWN", {{.id = "twn-150", .customerPrice = 150.0}}},
    };
    // The Anguilla code matches after trimming and upper-casing, and 5.9900000001 still counts as
    // the 5.99 point, so the match allows a tiny difference.
    const std::vector<StorePrice> store{{.territoryCode = "aia ", .currencyCode = "USD", .amount = 5.9900000001},
                                        {.territoryCode = "MSR", .currencyCode = "USD", .amount = 4.49},
                                        {.territoryCode = "VGB", .currencyCode = "USD", .amount = 4.99}};
    // Montserrat's price is no point of its ladder, the British Virgin Islands have no ladder, and
    // Taiwan has no store price: only Anguilla can keep its price.
    EXPECT_EQ(editorCurrentStorePoints(ladders, store),
              (std::map<std::string, ApplePricePoint>{{"AIA", {.id = "aia-5", .customerPrice = 5.99}}}));
}

TEST(PricingReviewModelSetTest, LeftOutTerritoriesAreNotInTheSetNorBlockIt)
{
    EditorReviewSetInput input = appleInput(kLadders);
    input.includeComputedPrices = true;
    // Japan has no price in the store yet.
    input.storePrices.pop_back();
    // With its computed old point gone too, Japan has no current price from either source, which
    // raises a blocking risk.
    input.computation->rows[2].oldPricePoint = std::nullopt;
    const auto missingCurrent = [](const PricingChangeSet& set) {
        return std::ranges::any_of(set.risks, [](const PricingRiskIssue& risk) {
            return risk.code == PricingRiskCode::missingCurrentPrice && risk.blocking;
        });
    };
    const PricingChangeSet all = buildEditorReviewSet(input);
    EXPECT_TRUE(missingCurrent(all));
    // Leaving Japan out removes both its row and its risk, and the fingerprint changes with it.
    input.leftOutTerritories = {"JPN"};
    const PricingChangeSet leftOut = buildEditorReviewSet(input);
    EXPECT_EQ(codes(leftOut), (std::vector<std::string>{"DEU", "FRA"}));
    EXPECT_FALSE(missingCurrent(leftOut));
    EXPECT_NE(leftOut.fingerprint, all.fingerprint);
}

}  // namespace
}  // namespace ferrolin

// The requests of a review: one builder gives the set and what confirming it sends.
namespace ferrolin {
namespace {

using test::point;
using test::row;
using test::summary;

// Germany's d0 costs the computed old 5.49 and France's f1 costs 3.99. ZZZ has a ladder although
// it has no alpha-2 code. The United States and Japan have no ladder.
const std::map<std::string, std::vector<ApplePricePoint>> kWriteLadders{
    {"DEU", {point("d0", 5.49), point("d1", 4.99), point("d2", 5.99)}},
    {"FRA", {point("f1", 3.99), point("f2", 5.0)}},
    {"BRA", {point("b1", 19.9)}},
    {"ZZZ", {point("z1", 1.0)}},
};

// Germany changes, France has a new point but no old one, the United States changes, and Japan has
// no new point. Japan is therefore never among the rows sent in the table below.
PricingComputation writeComputation()
{
    return PricingComputation{.rows = {row("DEU", point("cd-old", 5.49), point("cd", 5.99)),
                                       row("FRA", std::nullopt, point("cf", 3.49)),
                                       row("USA", point("cu-old", 8.99), point("cu", 9.99)),
                                       row("JPN", point("cj-old", 800.0), std::nullopt)}};
}

// Builds a full review for an Apple subscription over kWriteLadders with a start date. Each case
// then varies only the computation, the computed-price switch, the manual choices and the store
// prices.
EditorReview appleReview(std::optional<PricingComputation> computation, bool includeComputedPrices,
                         std::map<std::string, std::string> manual, std::vector<StorePrice> storePrices)
{
    EditorReviewSetInput input;
    input.entity = PricingEntity{.id = "com.x.app|subscription|123", .name = "Pro", .type = EntityType::subscription};
    input.entityKey = "apple::c1::com.x.app|subscription|123";
    input.strategyKey = "ppp";
    input.computation = std::move(computation);
    input.ladders = &kWriteLadders;
    input.manualOverrides = std::move(manual);
    input.includeComputedPrices = includeComputedPrices;
    input.storePrices = std::move(storePrices);
    input.startDate = DateTime::utc(2026, 3, 5);
    input.now = DateTime::fromMillisecondsSinceEpoch(1'800'000'000'000);
    return buildEditorReview(input);
}

TEST(EditorReviewWrite, ManualAndComputedRowsTable)
{
    struct Case {
        const char* name;
        std::optional<PricingComputation> computation;
        bool includeComputedRows;
        std::map<std::string, std::string> manual;
        std::vector<StorePrice> storePrices;
        std::vector<std::string> rows;
    };
    // Manual rows come first in the map's code order, then the computed rows no manual choice
    // replaced. A choice whose point the ladder lacks is dropped. So is one equal to the store
    // price, within float noise as 3.9900004 shows, or one equal to the computed old point, as d0
    // at 5.49 shows.
    const std::vector<Case> cases{
        {"manual choices first, then the other computed rows with a new point",
         writeComputation(),
         true,
         {{"BRA", "b1"}, {"DEU", "d1"}},
         {},
         {"BRA = b1", "DEU = d1", "FRA = cf", "USA = cu"}},
        {"a manual choice keyed in lower case still keeps the computed row out",
         writeComputation(),
         true,
         {{"deu", "d1"}},
         {},
         {"DEU = d1", "FRA = cf", "USA = cu"}},
        // The review shows the computed price of a territory whose chosen point the ladder lost,
        // so that price is what goes out.
        {"a point id outside the ladder is no choice: the computed row stands",
         writeComputation(),
         true,
         {{"DEU", "missing"}},
         {},
         {"DEU = cd", "FRA = cf", "USA = cu"}},
        {"a territory without a ladder gives no row", writeComputation(), false, {{"GBR", "g1"}}, {}, {}},
        {"only manual choices without computed rows", writeComputation(), false, {{"BRA", "b1"}}, {}, {"BRA = b1"}},
        {"an absent computation gives the same", std::nullopt, true, {{"BRA", "b1"}}, {}, {"BRA = b1"}},
        {"a manual choice equal to the store price is removed",
         std::nullopt,
         false,
         {{"FRA", "f1"}, {"BRA", "b1"}},
         {{"FRA", "EUR", 3.9900004}},
         {"BRA = b1"}},
        {"a manual choice equal to the computed old point is removed",
         writeComputation(),
         false,
         {{"DEU", "d0"}, {"BRA", "b1"}},
         {},
         {"BRA = b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each write row is summarised as "code = point id".
        EXPECT_EQ(summary(appleReview(c.computation, c.includeComputedRows, c.manual, c.storePrices).write.rows),
                  c.rows);
    }
}

TEST(EditorReviewWrite, BuildsManualRowsTable)
{
    struct Case {
        const char* name;
        std::string territory;
        std::string pricePointId;
        std::vector<StorePrice> storePrices;
        TerritoryPricing expected;
    };
    // Each case sends one manual choice with computed prices off and checks the whole row built.
    // The currency and old point come from the first store price matching the alpha-3 code in any
    // case, and without a match the currency is dollars. The factor is 0.8 where a computed row
    // exists and 1.0 where none does. A computed old point wins over the store price, and a
    // store-based old point gets an id made from its amount.
    const std::vector<Case> cases{
        {"no computed row and no store price: USD, factor 1.0, no old point",
         "bra",
         "b1",
         {},
         {.countryCode = "BR",
          .iso3Code = "BRA",
          .currencyCode = "USD",
          .pppFactor = 1.0,
          .newPricePoint = point("b1", 19.9)}},
        {"a store price gives the currency and the synthetic old point",
         "FRA",
         "f1",
         {{"fra", "eur", 5.0}, {"FRA", "USD", 1.0}},
         {.countryCode = "FR",
          .iso3Code = "FRA",
          .currencyCode = "EUR",
          .pppFactor = 0.8,
          .oldPricePoint = point("store_5.0", 5.0),
          .newPricePoint = point("f1", 3.99)}},
        {"the computed old point and factor win over the store price",
         "DEU",
         "d1",
         {{"DEU", "eur", 4.49}},
         {.countryCode = "DE",
          .iso3Code = "DEU",
          .currencyCode = "EUR",
          .pppFactor = 0.8,
          .oldPricePoint = point("cd-old", 5.49),
          .newPricePoint = point("d1", 4.99)}},
        {"a store price matches only an alpha-3 code, not trimmed",
         "DEU",
         "d2",
         {{"DE", "EUR", 4.99}, {" DEU", "EUR", 4.99}},
         {.countryCode = "DE",
          .iso3Code = "DEU",
          .currencyCode = "USD",
          .pppFactor = 0.8,
          .oldPricePoint = point("cd-old", 5.49),
          .newPricePoint = point("d2", 5.99)}},
        {"a territory without an alpha-2 code keeps its alpha-3 code",
         "ZZZ",
         "z1",
         {{"ZZZ", "usd", 4.99}},
         {.countryCode = "ZZZ",
          .iso3Code = "ZZZ",
          .currencyCode = "USD",
          .pppFactor = 1.0,
          .oldPricePoint = point("store_4.99", 4.99),
          .newPricePoint = point("z1", 1.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows
            = appleReview(writeComputation(), false, {{c.territory, c.pricePointId}}, c.storePrices).write.rows;
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0], c.expected) << describe(rows[0]);
    }
}

// Every request a review sends is a row the set shows as a change, at the point, price and
// currency shown, and every row shown as a change with a price is sent: whatever decides the rows
// decides both.
TEST(EditorReviewWrite, TheRequestsAreTheRowsTheSetShowsAsChangesTable)
{
    struct Case {
        const char* name;
        StorePlatform platform;
        bool includeComputedPrices;
        std::map<std::string, std::string> manual;
        std::set<std::string> leftOut;
    };
    // Covers Apple and Google, manual choices alone and with computed prices, a lost point, a
    // lower-case left-out code, a typed Google price outside the computation, and a text that is
    // no price.
    const std::vector<Case> cases{
        {"apple, manual choices only", StorePlatform::apple, false, {{"DEU", "deu-5"}, {"FRA", "fra-6"}}, {}},
        {"apple, computed and a lost point", StorePlatform::apple, true, {{"JPN", "gone"}}, {}},
        {"apple, a territory left out", StorePlatform::apple, true, {{"FRA", "fra-6"}}, {"deu"}},
        {"google, typed and restated", StorePlatform::google, true, {{"FRA", "3.49"}, {"ITA", "2"}}, {}},
        {"google, a text that is no price", StorePlatform::google, true, {{"DEU", "abc"}}, {"FRA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorReviewSetInput input = appleInput(kLadders);
        input.entity.platform = c.platform;
        input.includeComputedPrices = c.includeComputedPrices;
        input.manualOverrides = c.manual;
        input.leftOutTerritories = c.leftOut;
        input.startDate = DateTime::utc(2026, 3, 5);
        input.preserveCurrentPrices = false;
        // Google rows are computed in dollars and converted at 0.5 into the euros of the store
        // prices; Japan has no rate.
        if (c.platform == StorePlatform::google) {
            input.computation->rows
                = {computedRow("DE", "DEU", "USD", 5.0, 4.0), computedRow("FR", "FRA", "USD", 5.0, 4.0),
                   computedRow("JP", "JPN", "USD", 5.0, 4.0)};
            input.rates = [](const std::string& from, const std::string& to) -> std::optional<double> {
                return from == "USD" && to == "EUR" ? std::optional(0.5) : std::nullopt;
            };
        }
        const EditorReview review = buildEditorReview(input);

        // The ready rows with a new price are the changes the set shows. Every write row must be
        // among them at the same point id, price and currency, and the two sets of codes must
        // match.
        std::map<std::string, const PricingChangeRow*> changes;
        for (const PricingChangeRow& shown : review.set.rows) {
            if (shown.status == PricingChangeRowStatus::ready && shown.newPrice) {
                changes[shown.iso3Code] = &shown;
            }
        }
        std::set<std::string> sent;
        for (const TerritoryPricing& request : review.write.rows) {
            SCOPED_TRACE(request.iso3Code);
            ASSERT_TRUE(changes.contains(request.iso3Code));
            const PricingChangeRow& shown = *changes.at(request.iso3Code);
            ASSERT_TRUE(request.newPricePoint);
            EXPECT_EQ(std::optional<std::string>(request.newPricePoint->id), shown.newPricePointId);
            EXPECT_EQ(std::optional(request.newPricePoint->customerPrice), shown.newPrice);
            EXPECT_EQ(request.currencyCode, shown.currencyCode);
            sent.insert(request.iso3Code);
        }
        std::set<std::string> shownAsChanges;
        for (const auto& [iso3, shown] : changes) {
            shownAsChanges.insert(iso3);
        }
        EXPECT_EQ(sent, shownAsChanges);
        EXPECT_FALSE(sent.empty());
        // Left-out codes are compared upper-cased, since the input gave Germany as "deu".
        for (const std::string& territory : c.leftOut) {
            EXPECT_FALSE(sent.contains(toUpperAscii(territory)));
            EXPECT_TRUE(review.write.leftOutTerritories.contains(toUpperAscii(territory)));
        }
        // Only an Apple write carries the start date. The set's effective time is that date in
        // UTC, and it is absent when the date is.
        EXPECT_EQ(review.write.startDate,
                  c.platform == StorePlatform::apple ? std::optional(DateTime::utc(2026, 3, 5)) : std::nullopt);
        EXPECT_EQ(review.set.effectiveAt,
                  review.write.startDate ? std::optional(review.write.startDate->toUtc()) : std::nullopt);
        EXPECT_FALSE(review.write.preserveCurrentPrices);
    }
}

// After a write the store holds its prices as scheduled: a territory whose price to send is the
// one scheduled last is not a change, so the review offers nothing to write again.
TEST(EditorReviewWrite, APriceAlreadyScheduledIsNotSentAgain)
{
    struct Case {
        const char* name;
        std::map<std::string, double> scheduled;
        std::vector<std::string> sent;
    };
    // In the third case Germany's scheduled 3.99 equals its new price, so Germany drops out.
    // France's 5.49 differs and Japan has nothing scheduled, so both are sent.
    const std::vector<Case> cases{
        {"nothing scheduled", {}, {"DEU = DEU-new", "FRA = FRA-new", "JPN = JPN-new"}},
        {"all written before", {{"DEU", 3.99}, {"FRA", 3.99}, {"JPN", 500}}, {}},
        {"another price scheduled", {{"DEU", 3.99}, {"FRA", 5.49}}, {"FRA = FRA-new", "JPN = JPN-new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorReviewSetInput input = appleInput(kLadders);
        input.includeComputedPrices = true;
        input.scheduledPrices = c.scheduled;

        const EditorReview review = buildEditorReview(input);

        EXPECT_EQ(summary(review.write.rows), c.sent);
        for (const PricingChangeRow& row : review.set.rows) {
            const bool sent = std::ranges::any_of(review.write.rows, [&row](const TerritoryPricing& request) {
                return request.iso3Code == row.iso3Code;
            });
            // A row is ready exactly when it is sent.
            EXPECT_EQ(row.status == PricingChangeRowStatus::ready, sent) << row.iso3Code;
        }
    }
}

// An App Store computation knows no current prices: each request carries the price its review
// row showed, so that the write's progress reads "$39.99 → $7.49" as the review did; a territory
// without a price yet carries none.
TEST(EditorReviewWrite, AppStoreRequestsCarryTheCurrentPriceTheReviewShowed)
{
    EditorReviewSetInput input = appleInput(kLadders);
    input.includeComputedPrices = true;
    // Clearing every computed old point leaves the store prices as the only source of a current
    // price.
    for (TerritoryPricing& computed : input.computation->rows) {
        computed.oldPricePoint = std::nullopt;
    }
    // France has no store price here, so its request must carry no old price.
    input.storePrices = {{.territoryCode = "DEU", .currencyCode = "EUR", .amount = 39.99},
                         {.territoryCode = "JPN", .currencyCode = "JPY", .amount = 800}};
    // France by hand, over a computed row that knows no old price either.
    input.manualOverrides = {{"FRA", "fra-6"}};

    const EditorReview review = buildEditorReview(input);

    std::map<std::string, std::optional<double>> shown;
    for (const PricingChangeRow& row : review.set.rows) {
        if (row.status == PricingChangeRowStatus::ready) {
            shown[row.iso3Code] = row.oldPrice;
        }
    }
    std::map<std::string, std::optional<double>> carried;
    for (const TerritoryPricing& request : review.write.rows) {
        carried[request.iso3Code]
            = request.oldPricePoint ? std::optional(request.oldPricePoint->customerPrice) : std::nullopt;
    }
    // Each request carries the same old price its ready row showed, and the ready territories and
    // the requests cover the same codes.
    EXPECT_EQ(carried, shown);
    EXPECT_EQ(carried,
              (std::map<std::string, std::optional<double>>{{"DEU", 39.99}, {"FRA", std::nullopt}, {"JPN", 800.0}}));
}

// A typed Google price is reviewed as the write will send it: NT$123.45 as NT$123, ¥1,200.40 as
// ¥1,200, €3.499 as €3.50.
TEST(EditorReviewWrite, GoogleTypedPricesAreReviewedAndSentRoundedAsTheStoreTakesThem)
{
    EditorReviewSetInput input = appleInput({});
    input.entity.platform = StorePlatform::google;
    input.entity.id = "com.x.app|subscription|pro|monthly";
    // Only the United States is computed. The typed prices are for territories outside the
    // computation, each matched to its store price by alpha-2 code.
    input.computation->rows = {computedRow("US", "USA", "USD", 4.99, 4.99)};
    input.storePrices = {{.territoryCode = "TW", .currencyCode = "TWD", .amount = 150},
                         {.territoryCode = "JP", .currencyCode = "JPY", .amount = 1000},
                         {.territoryCode = "FR", .currencyCode = "EUR", .amount = 4.99}};
    input.manualOverrides = {{"TWN", "123.45"}, {"JPN", "1200.4"}, {"FRA", "3.499"}};

    const EditorReview review = buildEditorReview(input);

    // The set rows and the write requests must both hold these rounded amounts, one per typed
    // territory.
    const std::map<std::string, double> expected{{"TWN", 123.0}, {"JPN", 1200.0}, {"FRA", 3.5}};
    ASSERT_EQ(review.set.rows.size(), expected.size());
    for (const PricingChangeRow& row : review.set.rows) {
        SCOPED_TRACE(row.iso3Code);
        EXPECT_EQ(row.newPrice, expected.at(row.iso3Code));
    }
    ASSERT_EQ(review.write.rows.size(), expected.size());
    for (const TerritoryPricing& request : review.write.rows) {
        SCOPED_TRACE(request.iso3Code);
        ASSERT_TRUE(request.newPricePoint);
        EXPECT_EQ(request.newPricePoint->customerPrice, expected.at(request.iso3Code));
    }
}

// A territory the set shows unchanged, blocked or not at all is never sent.
TEST(EditorReviewWrite, ARowShownUnchangedBlockedOrLeftOutIsNotSent)
{
    EditorReviewSetInput input = appleInput(kLadders);
    input.includeComputedPrices = true;
    // France keeps its store price by hand, Japan's computed row failed, Germany is left out.
    input.manualOverrides = {{"FRA", "fra-keep"}};
    // This local ladder replaces kLadders, so France's chosen point costs exactly its store price
    // of 4.99.
    const std::map<std::string, std::vector<ApplePricePoint>> ladders{
        {"FRA", {{.id = "fra-keep", .customerPrice = 4.99}}}};
    input.ladders = &ladders;
    // Japan's computed row is marked as failed, and Italy is added as a plain change from 4.99 to
    // 2.99.
    input.computation->rows[2].status = PricingStatus::error;
    input.computation->rows.push_back(computedRow("IT", "ITA", "EUR", 4.99, 2.99));
    input.storePrices.push_back({.territoryCode = "ITA", .currencyCode = "EUR", .amount = 4.99});
    input.leftOutTerritories = {"DEU"};

    const EditorReview review = buildEditorReview(input);

    std::map<std::string, PricingChangeRowStatus> shown;
    for (const PricingChangeRow& row : review.set.rows) {
        shown[row.iso3Code] = row.status;
    }
    // France shows as unchanged, Japan as blocked and Germany not at all. Only Italy is ready and
    // sent, and the write still lists Germany as left out.
    EXPECT_EQ(shown,
              (std::map<std::string, PricingChangeRowStatus>{{"FRA", PricingChangeRowStatus::unchanged},
                                                             {"ITA", PricingChangeRowStatus::ready},
                                                             {"JPN", PricingChangeRowStatus::blocked}}));
    EXPECT_EQ(summary(review.write.rows), std::vector<std::string>{"ITA = ITA-new"});
    EXPECT_EQ(review.write.leftOutTerritories, std::set<std::string>{"DEU"});
}

// An in-app purchase whose other territories follow the base price: a new US base price would
// move them all, so the write also sends each territory it leaves as it is (unchanged, kept by
// hand, or left out) at the price it holds, last, in code order; the review tells how many.
TEST(EditorReviewWrite, ANewBasePriceOfAnInAppPurchaseKeepsTheTerritoriesThatFollowIt)
{
    EditorReviewSetInput input = appleInput(kLadders);
    input.entity = PricingEntity{.id = "com.x.app|iap|tokens", .name = "Tokens", .type = EntityType::inAppPurchase};
    input.includeComputedPrices = true;
    // The US base and Germany change; France's computed price is its store price; Japan keeps
    // its price by hand; Italy is left out, yet follows the base like the others; Canada has a
    // manual price of its own.
    input.computation->rows = {computedRow("US", "USA", "USD", 0.99, 1.49), computedRow("DE", "DEU", "EUR", 4.99, 3.99),
                               computedRow("FR", "FRA", "EUR", 4.99, 4.99), computedRow("JP", "JPN", "JPY", 800, 500),
                               computedRow("CA", "CAN", "CAD", 1.99, 2.49)};
    // Japan's and France's ladders each hold a point priced at their store price, so those two
    // follow at ladder points. Italy has no ladder, so it follows at a point built from its store
    // price.
    const std::map<std::string, std::vector<ApplePricePoint>> ladders{
        {"JPN", {{.id = "jpn-800", .customerPrice = 800}}}, {"FRA", {{.id = "fra-499", .customerPrice = 4.99}}}};
    input.ladders = &ladders;
    input.manualOverrides = {{"JPN", "jpn-800"}};
    input.leftOutTerritories = {"ITA"};
    // Builds a store price marked as following the base; the US price is marked as the base and
    // Canada's as set by hand.
    const auto automatic = [](std::string code, std::string currency, double amount) {
        return StorePrice{.territoryCode = std::move(code),
                          .currencyCode = std::move(currency),
                          .amount = amount,
                          .origin = SchedulePriceOrigin::automatic};
    };
    input.storePrices
        = {{.territoryCode = "USA", .currencyCode = "USD", .amount = 0.99, .origin = SchedulePriceOrigin::base},
           automatic("DEU", "EUR", 4.99),
           automatic("FRA", "EUR", 4.99),
           automatic("JPN", "JPY", 800),
           automatic("ITA", "EUR", 4.99),
           {.territoryCode = "CAN", .currencyCode = "CAD", .amount = 1.99, .origin = SchedulePriceOrigin::manual}};

    const EditorReview review = buildEditorReview(input);

    // The changed territories come first in computation order. The followers France, Italy and
    // Japan come after them in code order, each at the price it holds.
    EXPECT_EQ(summary(review.write.rows),
              (std::vector<std::string>{"USA = USA-new", "DEU = DEU-new", "CAN = CAN-new", "FRA = fra-499",
                                        "ITA = store_4.99", "JPN = jpn-800"}));
    // Italy is still the territory the user left out of the change; its fixed price is what the
    // history records of it.
    EXPECT_EQ(review.write.leftOutTerritories, std::set<std::string>{"ITA"});
    // A follower is sent with its old point as its new one and an unchanged status.
    for (const TerritoryPricing& row : review.write.rows) {
        if (row.iso3Code == "FRA" || row.iso3Code == "ITA" || row.iso3Code == "JPN") {
            EXPECT_EQ(row.oldPricePoint, row.newPricePoint) << row.iso3Code;
            EXPECT_EQ(row.status, PricingStatus::unchanged) << row.iso3Code;
        }
    }

    // Without the base among the territories sent, nothing follows it anywhere.
    input.computation->rows[0] = computedRow("US", "USA", "USD", 0.99, 0.99);
    // With the US price unchanged only Germany and Canada change, and no follower is added.
    EXPECT_EQ(summary(buildEditorReview(input).write.rows),
              (std::vector<std::string>{"DEU = DEU-new", "CAN = CAN-new"}));
    // A subscription has no base schedule: the same prices send only the changes.
    input.computation->rows[0] = computedRow("US", "USA", "USD", 0.99, 1.49);
    input.entity.type = EntityType::subscription;
    EXPECT_EQ(summary(buildEditorReview(input).write.rows),
              (std::vector<std::string>{"USA = USA-new", "DEU = DEU-new", "CAN = CAN-new"}));
}

}  // namespace
}  // namespace ferrolin
