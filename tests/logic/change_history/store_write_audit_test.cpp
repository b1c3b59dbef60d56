#include "logic/change_history/store_write_audit.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/price_update_rows.h"
#include "models/pricing_models.h"
#include "models/store_price.h"

namespace ferrolin {
namespace {

TerritoryPricing row(std::string iso3, std::optional<double> oldPrice, std::optional<double> newPrice,
                     std::string currency = "eur")
{
    TerritoryPricing value;
    value.iso3Code = std::move(iso3);
    value.currencyCode = std::move(currency);
    value.pppFactor = 0.8;
    if (oldPrice) {
        value.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    if (newPrice) {
        value.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = *newPrice};
    }
    return value;
}

TEST(StoreWriteAuditTest, KeepsOnlyRealChangesOnePerTerritorySortedByCode)
{
    TerritoryPricing laterFra = row("fra", 4.99, 6.99);
    laterFra.factorApplied = 0.7;
    const std::vector<TerritoryPricing> rows{
        row("FRA", 4.99, 5.99),         row("DEU", 4.99, 4.99 + 1e-7), row("AUT", std::nullopt, 3.99),
        row("ITA", 4.99, std::nullopt), row("BEL", 2.99, 3.49),        laterFra,
    };
    const auto changes
        = buildStoreWriteAuditChanges({.entityId = "e1", .indexName = "PPP", .basePriceUsd = 4.99}, rows);

    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].countryCode, "BEL");
    EXPECT_EQ(changes[0].countryName, "BEL");
    EXPECT_EQ(changes[0].multiplier, 0.8);
    EXPECT_EQ(changes[1].countryCode, "FRA");
    EXPECT_EQ(changes[1].newPrice, 6.99);
    EXPECT_EQ(changes[1].multiplier, 0.7);
    EXPECT_EQ(changes[1].currencyCode, "EUR");
    EXPECT_EQ(changes[1].indexName, "PPP");
    EXPECT_EQ(changes[1].basePriceUsd, 4.99);
    EXPECT_EQ(changes[1].outcome.state, WriteLineState::written);
}

// A row sent to hold its price (an in-app purchase territory kept at its price as a fixed price
// when the base price changes) changed the store, so it has its line though the price is the same.
TEST(StoreWriteAuditTest, ARowSentToHoldItsPriceKeepsItsLine)
{
    TerritoryPricing held = row("ITA", 0.89, 0.89);
    held.status = PricingStatus::unchanged;
    const auto changes = buildStoreWriteAuditChanges({.entityId = "e1"}, {row("DEU", 0.89, 0.89), held});

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].countryCode, "ITA");
    EXPECT_EQ(changes[0].oldPrice, 0.89);
    EXPECT_EQ(changes[0].newPrice, 0.89);
}

// A territory left out of the change whose price the write fixed all the same (it would have
// followed a new base price) has the one line of the price sent; one not sent is left out.
TEST(StoreWriteAuditTest, ALeftOutTerritoryWhosePriceWasFixedHasOnlyItsFixedLine)
{
    TerritoryPricing held = row("ITA", 0.89, 0.89);
    held.status = PricingStatus::unchanged;
    const StoreWriteAuditInput input{.entity = PricingEntity{.id = "tokens", .platform = StorePlatform::apple},
                                     .storePrices = {{.territoryCode = "ITA", .currencyCode = "EUR", .amount = 0.89},
                                                     {.territoryCode = "TWN", .currencyCode = "TWD", .amount = 32}},
                                     .leftOutTerritories = {"ita", "TWN"}};

    const std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, {row("USA", 0.99, 1.49, "usd"), held});

    ASSERT_TRUE(entry);
    std::vector<std::pair<std::string, WriteLineState>> lines;
    for (const AuditLogChange& line : entry->changes) {
        lines.emplace_back(line.countryCode, line.outcome.state);
    }
    EXPECT_EQ(lines,
              (std::vector<std::pair<std::string, WriteLineState>>{{"ITA", WriteLineState::written},
                                                                   {"USA", WriteLineState::written},
                                                                   {"TWN", WriteLineState::leftOut}}));
}

TEST(StoreWriteAuditTest, FallsBackToTheStorePriceAndTheCountryNameMap)
{
    const auto storePrices
        = buildStorePriceByIso3Map({{.territoryCode = "fr", .currencyCode = "EUR", .amount = 4.99},
                                    {.territoryCode = "DEU", .currencyCode = "EUR", .amount = 5.49}});
    const std::map<std::string, std::string> names{{"FRA", "France"}};
    const auto changes = buildStoreWriteAuditChanges(
        {.entityId = "e1", .storePricesByIso3 = &storePrices, .countryNames = &names},
        {row("FRA", std::nullopt, 5.99), row("DEU", std::nullopt, 5.49), row("ESP", std::nullopt, 1.0)});

    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].oldPrice, 4.99);
    EXPECT_EQ(changes[0].countryName, "France");
    EXPECT_FALSE(buildStoreWriteAuditChanges({.entityId = "e1", .countryNames = &names}, {row("DEU", 1.0, 2.0)})
                     .front()
                     .countryName.has_value());
}

// A region left out of a write keeps what the store held: that price is the line's, before and
// after; a region whose store price was not read holds none, never a price of 0.
TEST(StoreWriteAuditTest, ALeftOutRegionHoldsTheStoresPriceOrNone)
{
    const auto storePrices
        = buildStorePriceByIso3Map({{.territoryCode = "TW", .currencyCode = "twd", .amount = 157},
                                    {.territoryCode = "AIA", .currencyCode = "USD", .amount = 4.99}});
    struct Case {
        std::string territory;
        double price;
        std::optional<std::string> currency;
        bool noPrice;
    };
    const std::vector<Case> cases{
        {"TWN", 157, "TWD", false},
        {"AIA", 4.99, "USD", false},
        {"MSR", 0, std::nullopt, true},
    };
    const std::vector<AuditLogChange> lines
        = buildLeftOutAuditChanges({.entityId = "e1", .storePricesByIso3 = &storePrices}, {" twn", "AIA", "MSR"});
    ASSERT_EQ(lines.size(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.territory);
        const auto line = std::ranges::find(lines, c.territory, &AuditLogChange::countryCode);
        ASSERT_NE(line, lines.end());
        EXPECT_EQ(line->outcome.state, WriteLineState::leftOut);
        EXPECT_EQ(line->oldPrice, c.price);
        EXPECT_EQ(line->newPrice, c.price);
        EXPECT_EQ(line->currencyCode, c.currency);
        EXPECT_EQ(holdsNoPrice(*line), c.noPrice);
    }
    // Without the store's prices at all, no line holds one.
    for (const AuditLogChange& line : buildLeftOutAuditChanges({.entityId = "e1"}, {"TWN"})) {
        EXPECT_TRUE(holdsNoPrice(line));
    }
    // A written line is never one without a price.
    AuditLogChange written = lines.front();
    written.outcome = WriteLineOutcome{.state = WriteLineState::written};
    written.currencyCode = std::nullopt;
    EXPECT_FALSE(holdsNoPrice(written));
}

TEST(StoreWriteAuditTest, TakesTheStoreResultPerTerritoryAndKnowsNothingOnAThrow)
{
    auto changes = buildStoreWriteAuditChanges({.entityId = "e1"},
                                               {row("FRA", 1.0, 2.0), row("DEU", 1.0, 2.0), row("ITA", 1.0, 2.0)});
    StorePriceUpdateResult result;
    result.rowResults
        = {{.iso3Code = "fra", .outcome = {.state = WriteLineState::refused, .reasonCode = "rate_limited"}},
           {.iso3Code = "DEU", .outcome = {.state = WriteLineState::written}}};
    applyStoreWriteResult(changes, result);
    EXPECT_EQ(changes[0].countryCode, "DEU");
    EXPECT_EQ(changes[0].outcome.state, WriteLineState::written);
    EXPECT_EQ(changes[1].outcome, (WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "rate_limited"}));
    EXPECT_EQ(changes[2].outcome.state, WriteLineState::written);

    markAllUnknown(changes, "network");
    for (const AuditLogChange& change : changes) {
        EXPECT_EQ(change.outcome, (WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = "network"}));
    }
}

// A territory the store answered for in two plans becomes a line per plan: the UPFRONT line keeps
// the row's prices, the MONTHLY line names its own, and each keeps its own outcome.
TEST(StoreWriteAuditTest, ATerritoryPricedInTwoPlansGetsALinePerPlan)
{
    auto changes = buildStoreWriteAuditChanges({.entityId = "e1"}, {row("FRA", 59.99, 69.99), row("DEU", 1.0, 2.0)});
    StorePriceUpdateResult result;
    result.rowResults = {{.iso3Code = "FRA", .planType = "UPFRONT", .outcome = {.state = WriteLineState::written}},
                         {.iso3Code = "FRA",
                          .planType = "MONTHLY",
                          .outcome = {.state = WriteLineState::unknown},
                          .oldPrice = 5.99,
                          .newPrice = 6.99},
                         {.iso3Code = "DEU", .outcome = {.state = WriteLineState::written}}};
    applyStoreWriteResult(changes, result);
    ASSERT_EQ(changes.size(), 3U);
    EXPECT_EQ(changes[0].countryCode, "DEU");
    EXPECT_EQ(changes[1].planType, "UPFRONT");
    EXPECT_EQ(changes[1].newPrice, 69.99);
    EXPECT_EQ(changes[1].outcome.state, WriteLineState::written);
    EXPECT_EQ(changes[2].planType, "MONTHLY");
    EXPECT_EQ(changes[2].oldPrice, 5.99);
    EXPECT_EQ(changes[2].newPrice, 6.99);
    EXPECT_EQ(changes[2].outcome.state, WriteLineState::unknown);
}

}  // namespace
}  // namespace ferrolin
