#include "logic/pricing_editor/editor_store_write_rules.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/google_rollback_rows.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/google_play_pricing.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_review_set.h"

namespace ferrolin {
namespace {

// The count summary in a form a test can read: "changes:<count>".
// A partly written entry is counted as "written of total", any other by its lines.
// A count as its key's last part and its number: "refused:1".
std::string countWords(const std::string& key, const std::map<std::string, std::string>& args)
{
    return key.substr(key.rfind('.') + 1) + ":" + args.at("count");
}

AuditLogChange historyChange(std::string code, double oldPrice, double newPrice)
{
    AuditLogChange change;
    change.countryCode = std::move(code);
    change.entityId = "e";
    change.oldPrice = oldPrice;
    change.newPrice = newPrice;
    return change;
}

TerritoryPricing computedRow(std::string iso3, std::string currency, double newPrice,
                             std::optional<double> oldPrice = std::nullopt)
{
    TerritoryPricing row;
    row.countryCode = iso3;
    row.iso3Code = std::move(iso3);
    row.currencyCode = std::move(currency);
    row.pppFactor = 0.8;
    row.factorApplied = 0.75;
    row.newPricePoint = ApplePricePoint{.id = "cp", .customerPrice = newPrice};
    if (oldPrice) {
        row.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    return row;
}

// One US dollar is 0.9 euro; nothing else is known.
std::optional<double> usdToEur(const std::string& from, const std::string& to)
{
    if (from == "USD" && to == "EUR") {
        return 0.9;
    }
    return std::nullopt;
}

PricingEntity appleEntity()
{
    PricingEntity entity;
    entity.id = "com.x.app|subscription|123";
    entity.name = "Pro Monthly";
    entity.platform = StorePlatform::apple;
    entity.connectionId = "conn-1";
    return entity;
}

TEST(EditorStoreWriteRules, MadePointsNameTheirOriginWithTheShortestPriceText)
{
    EXPECT_EQ(storePricePoint(4.99), (ApplePricePoint{.id = "store_4.99", .customerPrice = 4.99}));
    EXPECT_EQ(customPricePoint(5.0), (ApplePricePoint{.id = "custom_5.0", .customerPrice = 5.0}));
    EXPECT_EQ(rollbackPricePoint(0.1 + 0.2).id, "rollback_0.30000000000000004");
}

TEST(EditorStoreWriteRules, OperationIdsFollowTheEntity)
{
    EXPECT_EQ(priceRollbackOperationId(appleEntity()), "price_rollback_apple_com.x.app|subscription|123");
}

TEST(EditorStoreWriteRules, ConvertsAmountsOnlyWithAKnownRate)
{
    struct Case {
        std::string from;
        std::string to;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {" usd ", "eur", 9.0},         // trimmed and upper-cased
        {"EUR", "eur", 10.0},          // same currency: unchanged, no rate needed
        {"USD", "JPY", std::nullopt},  // no rate
        {"", "EUR", std::nullopt},     // blank code
        {"USD", " ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + "->" + c.to);
        const std::optional<double> converted = convertCurrencyAmount(&usdToEur, c.from, c.to, 10.0);
        ASSERT_EQ(converted.has_value(), c.expected.has_value());
        if (converted) {
            EXPECT_DOUBLE_EQ(*converted, *c.expected);
        }
    }
}

TEST(EditorStoreWriteRules, RestatesAComputedGoogleRowInItsStoreCurrency)
{
    const StorePrice storePrice{.territoryCode = "FR", .currencyCode = "eur", .amount = 4.49};

    const std::optional<TerritoryPricing> converted
        = normalizeGoogleComputedRow(&usdToEur, computedRow("FRA", "USD", 5.0, 4.0), &storePrice);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->currencyCode, "EUR");
    EXPECT_EQ(converted->newPricePoint->id, "cp_fx_EUR");
    EXPECT_DOUBLE_EQ(converted->newPricePoint->customerPrice, 4.5);
    EXPECT_EQ(converted->oldPricePoint->id, "old_fx_EUR");
    EXPECT_DOUBLE_EQ(converted->oldPricePoint->customerPrice, 3.6);
    EXPECT_EQ(converted->factorApplied, 0.75);

    // Without an old point the store price stands in.
    const std::optional<TerritoryPricing> noOld
        = normalizeGoogleComputedRow(&usdToEur, computedRow("FRA", "EUR", 5.0), &storePrice);
    ASSERT_TRUE(noOld);
    EXPECT_EQ(noOld->newPricePoint->id, "cp");
    EXPECT_EQ(noOld->oldPricePoint, storePricePoint(4.49));

    // No rate: the territory is left out.
    const StorePrice yen{.territoryCode = "JP", .currencyCode = "JPY", .amount = 600};
    EXPECT_FALSE(normalizeGoogleComputedRow(&usdToEur, computedRow("JPN", "USD", 5.0), &yen));

    // No store price, or a blank store currency: unchanged.
    const TerritoryPricing row = computedRow("DEU", "USD", 5.0);
    EXPECT_EQ(normalizeGoogleComputedRow(&usdToEur, row, nullptr), row);
    const StorePrice blank{.territoryCode = "DE", .currencyCode = " ", .amount = 1};
    EXPECT_EQ(normalizeGoogleComputedRow(&usdToEur, row, &blank), row);
}

// What the review shows of a Google price is what the write sends: whole units in a whole-unit
// currency, cents in another, whether the user typed it or it was converted.
TEST(EditorStoreWriteRules, GooglePricesAreReviewedAsTheWriteRoundsThem)
{
    // One US dollar in each currency.
    const ExchangeRateLookup rates = [](const std::string& from, const std::string& to) -> std::optional<double> {
        static const std::map<std::string, double> perDollar{{"TWD", 30.8641}, {"JPY", 149.8333}, {"EUR", 0.91737}};
        const auto found = perDollar.find(to);
        return from == "USD" && found != perDollar.end() ? std::optional(found->second) : std::nullopt;
    };
    struct Case {
        std::string currency;
        double typed;
        double typedSent;
        double convertedSent;  // 4.0 US dollars restated
    };
    for (const Case& c :
         {Case{"TWD", 123.45, 123.0, 123.0}, Case{"twd", 123.5, 124.0, 123.0}, Case{"JPY", 1200.4, 1200.0, 599.0},
          Case{"EUR", 4.994, 4.99, 3.67}, Case{"EUR", 2.5, 2.5, 3.67}}) {
        SCOPED_TRACE(c.currency + " " + std::to_string(c.typed));
        const StorePrice storePrice{.territoryCode = "TW", .currencyCode = c.currency, .amount = 100};
        const TerritoryPricing typed = googleTypedUpdateRow("TWN", c.typed, nullptr, &storePrice);
        ASSERT_TRUE(typed.newPricePoint);
        EXPECT_DOUBLE_EQ(typed.newPricePoint->customerPrice, c.typedSent);
        EXPECT_DOUBLE_EQ(googleSentAmount(c.currency, c.typed), c.typedSent);

        const std::optional<TerritoryPricing> converted
            = normalizeGoogleComputedRow(rates, computedRow("TWN", "USD", 4.0), &storePrice);
        ASSERT_TRUE(converted);
        EXPECT_DOUBLE_EQ(converted->newPricePoint->customerPrice, c.convertedSent);
    }
}

TEST(EditorStoreWriteRules, GoogleRowsTakeTypedPricesAndRestatedComputedOnes)
{
    const std::vector<StorePrice> storePrices{
        {.territoryCode = "FR", .currencyCode = "EUR", .amount = 4.49},
        {.territoryCode = "DE", .currencyCode = "EUR", .amount = 4.99},
        {.territoryCode = "JP", .currencyCode = "JPY", .amount = 600},
        {.territoryCode = "GB", .currencyCode = "gbp", .amount = 3.99},
    };
    PricingComputation computation;
    computation.rows = {computedRow("DEU", "USD", 5.0), computedRow("FRA", "USD", 6.0), computedRow("JPN", "USD", 5.0),
                        computedRow("GBR", "USD", 4.0)};
    const std::map<std::string, std::string> typed{{"deu", "abc"}, {"gbr", "5"}, {"ita", "3.5"}};
    const auto byIso3 = buildStorePriceByIso3Map(storePrices);
    // The rows a review of these prices sends.
    const auto sentRows = [&](bool includeComputedPrices) {
        EditorReviewSetInput input;
        input.entity = PricingEntity{.id = "com.x.app|oneTime|coins", .name = "Coins"};
        input.entity.platform = StorePlatform::google;
        input.computation = computation;
        input.manualOverrides = typed;
        input.includeComputedPrices = includeComputedPrices;
        input.storePrices = storePrices;
        input.rates = &usdToEur;
        return buildEditorReview(input).write.rows;
    };

    const std::vector<TerritoryPricing> rows = sentRows(true);

    // DEU's text is no number, so no choice: its computed price goes out as the review shows it.
    // JPN has no rate.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0].iso3Code, "GBR");
    EXPECT_EQ(rows[0].countryCode, "GB");
    EXPECT_EQ(rows[0].currencyCode, "GBP");
    EXPECT_EQ(rows[0].newPricePoint, customPricePoint(5.0));
    EXPECT_EQ(rows[0].oldPricePoint, storePricePoint(3.99));
    EXPECT_EQ(rows[0].pppFactor, 0.8);
    EXPECT_EQ(rows[0].factorApplied, 0.75);
    // A region without a store price: US dollars, no old price.
    EXPECT_EQ(rows[1].iso3Code, "ITA");
    EXPECT_EQ(rows[1].currencyCode, "USD");
    EXPECT_FALSE(rows[1].oldPricePoint);
    EXPECT_EQ(rows[1].pppFactor, 1.0);
    EXPECT_FALSE(rows[1].factorApplied);
    EXPECT_EQ(rows[2].iso3Code, "DEU");
    EXPECT_EQ(rows[2].newPricePoint->id, "cp_fx_EUR");
    EXPECT_EQ(rows[3].iso3Code, "FRA");
    EXPECT_EQ(rows[3].newPricePoint->id, "cp_fx_EUR");

    EXPECT_EQ(googleRateCurrencies(computation, true, typed, byIso3), (std::set<std::string>{"USD"}));
    EXPECT_TRUE(googleRateCurrencies(computation, false, typed, byIso3).empty());
    EXPECT_EQ(sentRows(false).size(), 2U);
}

TEST(EditorStoreWriteRules, AuditEntryRecordsTheWriteWithTheStoreStatuses)
{
    TerritoryPricing deu = computedRow("DEU", "eur", 5.0, 4.0);
    TerritoryPricing fra = computedRow("FRA", "EUR", 6.0);  // old price from the store
    TerritoryPricing fraAgain = computedRow("FRA", "EUR", 7.0);
    TerritoryPricing same = computedRow("ITA", "EUR", 4.0, 4.0);
    const StorePriceUpdateResult result{
        .operationId = "op",
        .platform = StorePlatform::apple,
        .entityKey = "k",
        .rowResults = {{.iso3Code = "fra", .outcome = {.state = WriteLineState::refused, .reasonCode = "timeout"}}},
    };
    const std::map<std::string, std::string> names{{"DEU", "Germany"}};
    StoreWriteAuditInput input{.entity = appleEntity(),
                               .strategyLabel = "Big Mac",
                               .basePriceUsd = 4.99,
                               .storePrices = {{.territoryCode = "FRA", .currencyCode = "EUR", .amount = 5.49}},
                               .countryNames = &names,
                               .success = false,
                               .summary = std::nullopt,
                               .preserveCurrentPrices = true,
                               .changeSetId = "set-1",
                               .result = &result,
                               .now = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'123'456)};

    const std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, {fra, deu, fraAgain, same});

    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "apple_com.x.app|subscription|123_1700000000123456");
    EXPECT_EQ(entry->appId, "com.x.app");
    EXPECT_EQ(entry->connectionId, "conn-1");
    // No sentence is stored: the count is put in words when the entry is shown.
    EXPECT_EQ(entry->summary, "");
    // Germany was taken and France refused: a partly written change, never read as failed.
    EXPECT_EQ(auditEntrySummary(*entry, countWords), "written:1 \u00b7 refused:1");
    EXPECT_EQ(entry->preserveCurrentPrices, true);
    EXPECT_EQ(entry->changeSetId, "set-1");
    EXPECT_FALSE(entry->success);
    ASSERT_EQ(entry->changes.size(), 2U);
    EXPECT_EQ(entry->changes[0].countryCode, "DEU");
    EXPECT_EQ(entry->changes[0].countryName, "Germany");
    EXPECT_EQ(entry->changes[0].outcome.state, WriteLineState::written);
    EXPECT_EQ(entry->changes[0].indexName, "Big Mac");
    EXPECT_EQ(entry->changes[1].countryCode, "FRA");
    EXPECT_EQ(entry->changes[1].oldPrice, 5.49);  // the store price: the later row replaces the first
    EXPECT_EQ(entry->changes[1].newPrice, 7.0);
    EXPECT_EQ(entry->changes[1].outcome, (WriteLineOutcome{.state = WriteLineState::refused, .reasonCode = "timeout"}));

    // A write that threw: what the store kept of any line is not known, whatever a result said.
    input.failureCode = "network_error";
    const std::optional<AuditLogEntry> thrown = buildStoreWriteAuditEntry(input, {fra, deu});
    ASSERT_TRUE(thrown);
    for (const AuditLogChange& change : thrown->changes) {
        EXPECT_EQ(change.outcome, (WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = "network_error"}));
    }

    // Nothing changed: no entry.
    EXPECT_FALSE(buildStoreWriteAuditEntry(input, {same}));
}

TEST(EditorStoreWriteRules, AuditEntryNamesTheRegionsLeftOutAfterTheWrittenOnes)
{
    PricingEntity entity = appleEntity();
    entity.platform = StorePlatform::google;
    const std::map<std::string, std::string> names{{"BRA", "Brazil"}, {"IND", "India"}};
    StoreWriteAuditInput input{.entity = entity,
                               .strategyLabel = "PPP",
                               .countryNames = &names,
                               .success = true,
                               .now = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000),
                               .leftOutTerritories = {"ind", " BRA", "XKS"}};
    const std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, {computedRow("DEU", "EUR", 5.0, 4.0)});
    ASSERT_TRUE(entry);
    // The left-out regions are no price changes: the summary counts the one written line.
    EXPECT_EQ(auditEntrySummary(*entry, countWords), "audit_price_changes:1");
    ASSERT_EQ(entry->changes.size(), 4U);
    EXPECT_FALSE(isLeftOutChange(entry->changes[0]));
    EXPECT_EQ(withoutLeftOutChanges(entry->changes), std::vector<AuditLogChange>{entry->changes[0]});
    EXPECT_EQ(leftOutNames(entry->changes), (std::vector<std::string>{"Brazil", "India", "XKS"}));
    for (std::size_t i = 1; i < entry->changes.size(); ++i) {
        EXPECT_EQ(entry->changes[i].outcome.state, WriteLineState::leftOut);
        EXPECT_EQ(entry->changes[i].entityId, entity.id);
    }

    // Left-out regions alone make no entry, and a write that threw knows nothing only of what it
    // tried.
    EXPECT_FALSE(buildStoreWriteAuditEntry(input, {}));
    input.failureCode = "network_error";
    const std::optional<AuditLogEntry> thrown = buildStoreWriteAuditEntry(input, {computedRow("DEU", "EUR", 5.0, 4.0)});
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->changes[0].outcome.state, WriteLineState::unknown);
    EXPECT_EQ(leftOutNames(thrown->changes).size(), 3U);
}

TEST(EditorStoreWriteRules, RollbackRowsGoBackToTheOldPriceWhereTheStoreStillPrices)
{
    const std::vector<StorePrice> storePrices{
        {.territoryCode = "FR", .currencyCode = "eur", .amount = 5.99},
        {.territoryCode = "DE", .currencyCode = "EUR", .amount = 4.99},
    };
    const std::vector<AuditLogChange> changes{
        historyChange(" fra ", 4.99, 5.99), historyChange("DEU", 4.99, 5.49),  // already back
        historyChange("ITA", 3.0, 4.0),                                        // no store price
    };

    const std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(changes, storePrices);

    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].iso3Code, "FRA");
    EXPECT_EQ(rows[0].countryCode, "FR");
    EXPECT_EQ(rows[0].currencyCode, "EUR");
    EXPECT_EQ(rows[0].oldPricePoint, storePricePoint(5.99));
    EXPECT_EQ(rows[0].newPricePoint, rollbackPricePoint(4.99));
}

// A region now sold in another currency cannot take its recorded amount back: $4.99 would be
// sent as 5 VND. It is named, and no row is built for it.
TEST(EditorStoreWriteRules, RollbackNamesTheRegionsWhoseCurrencyChanged)
{
    const std::vector<StorePrice> storePrices{
        {.territoryCode = "VN", .currencyCode = "VND", .amount = 120000},
        {.territoryCode = "FR", .currencyCode = "EUR", .amount = 5.99},
        {.territoryCode = "TW", .currencyCode = "TWD", .amount = 150},
    };
    AuditLogChange vietnam = historyChange("VNM", 4.99, 5.99);
    vietnam.currencyCode = "USD";
    AuditLogChange france = historyChange("FRA", 4.99, 5.99);
    france.currencyCode = "eur";
    AuditLogChange taiwan = historyChange("TWN", 123.45, 150);  // recorded before amounts were rounded
    taiwan.currencyCode = "TWD";
    const AuditLogChange unnamed = historyChange("DEU", 4.99, 5.99);  // no currency recorded, no store price

    EXPECT_EQ(googleRollbackCurrencyChanges({vietnam, france, taiwan, unnamed}, storePrices),
              std::vector<std::string>{"VNM"});
    EXPECT_TRUE(googleRollbackCurrencyChanges({france, taiwan}, storePrices).empty());

    const std::vector<TerritoryPricing> rows = buildGoogleRollbackRows({vietnam, france, taiwan}, storePrices);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].iso3Code, "FRA");
    EXPECT_EQ(rows[0].newPricePoint, rollbackPricePoint(4.99));
    EXPECT_EQ(rows[1].iso3Code, "TWN");
    EXPECT_EQ(rows[1].newPricePoint, rollbackPricePoint(123));
}

// A created line stored 0 only as a placeholder for its missing old price: rolling it back would
// write a free price.
TEST(EditorStoreWriteRules, RollbackSkipsACreatedLine)
{
    const std::vector<StorePrice> storePrices{
        {.territoryCode = "FR", .currencyCode = "EUR", .amount = 5.99},
        {.territoryCode = "DE", .currencyCode = "EUR", .amount = 5.49},
    };
    AuditLogChange created = historyChange("FRA", 0, 5.99);
    created.created = true;

    const std::vector<TerritoryPricing> rows
        = buildGoogleRollbackRows({created, historyChange("DEU", 4.99, 5.49)}, storePrices);

    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].iso3Code, "DEU");
    EXPECT_EQ(rows[0].newPricePoint, rollbackPricePoint(4.99));
}

TEST(EditorStoreWriteRules, RevertOutcomeNamesWhatWasDeletedAndRefused)
{
    struct Case {
        int reverted;
        int skipped;
        UserText expected;
    };
    const std::vector<Case> cases{
        {0, 0, {"feature_ux.pricing_editor.revert_none", {}}},
        {3, 0, {"feature_ux.pricing_editor.revert_success", {{"count", "3"}}}},
        {0, 2, {"feature_ux.pricing_editor.revert_skipped", {{"count", "2"}}}},
        {2, 1, {"feature_ux.pricing_editor.revert_partial", {{"reverted", "2"}, {"skipped", "1"}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(revertOutcomeMessage(c.reverted, c.skipped), c.expected) << c.reverted << "/" << c.skipped;
    }
}

TEST(EditorStoreWriteRules, RevertAuditRowsRunFromTheScheduledToTheCurrentPrice)
{
    const StoreWriteAuditSource source{.entityId = "sub-1", .indexName = "revert"};
    const RevertAudit audit = buildRevertAudit(
        {
            {.iso3Code = "fra", .currencyCode = "eur", .scheduledPrice = 6.99, .currentPrice = 5.99},
            {.iso3Code = "DEU",
             .currencyCode = "EUR",
             .scheduledPrice = 6.49,
             .currentPrice = 5.49,
             .stillScheduled = true},
            {.iso3Code = "ITA", .currencyCode = "EUR", .scheduledPrice = 4.0, .currentPrice = std::nullopt},
            // Scheduled at the price in effect: the store was asked to delete it all the same.
            {.iso3Code = "JPN", .currencyCode = "JPY", .scheduledPrice = 500.0, .currentPrice = 500.0},
        },
        source);

    ASSERT_EQ(audit.rows.size(), 3U);
    EXPECT_EQ(audit.rows[0].iso3Code, "FRA");
    EXPECT_EQ(audit.rows[0].currencyCode, "EUR");
    EXPECT_DOUBLE_EQ(audit.rows[0].oldPricePoint->customerPrice, 6.99);
    EXPECT_DOUBLE_EQ(audit.rows[0].newPricePoint->customerPrice, 5.99);
    // The lines by code: DEU, FRA, JPN.
    ASSERT_EQ(audit.changes.size(), 3U);
    EXPECT_EQ(audit.changes[2].countryCode, "JPN");
    EXPECT_EQ(audit.changes[2].outcome.state, WriteLineState::written);
    EXPECT_DOUBLE_EQ(audit.changes[2].oldPrice, 500.0);
    EXPECT_DOUBLE_EQ(audit.changes[2].newPrice, 500.0);
    EXPECT_EQ(audit.changes[0].countryCode, "DEU");
    EXPECT_EQ(audit.changes[0].outcome.state, WriteLineState::refused);
    EXPECT_EQ(audit.changes[1].countryCode, "FRA");
    EXPECT_EQ(audit.changes[1].outcome.state, WriteLineState::written);
    EXPECT_DOUBLE_EQ(audit.changes[1].oldPrice, 6.99);
    EXPECT_DOUBLE_EQ(audit.changes[1].newPrice, 5.99);
    EXPECT_EQ(audit.changes[1].entityId, "sub-1");
    EXPECT_EQ(audit.changes[1].indexName, "revert");
    // A line the store kept scheduled says why, so its sheet can name the reason.
    EXPECT_EQ(audit.changes[0].outcome.reasonCode, std::optional<std::string>("store_refused"));
    EXPECT_EQ(audit.changes[1].outcome.reasonCode, std::nullopt);
}

// A subscription territory sold in two plans holds a scheduled price of each: both are lines of
// the entry, each with its own prices and its own outcome, while the write shows the territory
// once.
TEST(EditorStoreWriteRules, RevertAuditKeepsEachPlansPriceApart)
{
    const RevertAudit audit = buildRevertAudit(
        {
            {.iso3Code = "DEU",
             .currencyCode = "EUR",
             .scheduledPrice = 59.99,
             .currentPrice = 49.99,
             .planType = "UPFRONT"},
            {.iso3Code = "DEU",
             .currencyCode = "EUR",
             .scheduledPrice = 5.99,
             .currentPrice = 4.99,
             .stillScheduled = true,
             .planType = "MONTHLY"},
            {.iso3Code = "AUT", .currencyCode = "EUR", .scheduledPrice = 59.99, .currentPrice = 49.99},
        },
        StoreWriteAuditSource{.entityId = "sub-1"});

    ASSERT_EQ(audit.rows.size(), 2U);
    EXPECT_EQ(audit.rows[0].iso3Code, "DEU");
    EXPECT_DOUBLE_EQ(audit.rows[0].newPricePoint->customerPrice, 49.99);
    ASSERT_EQ(audit.changes.size(), 3U);
    EXPECT_EQ(audit.changes[0].countryCode, "AUT");
    EXPECT_EQ(audit.changes[1].countryCode, "DEU");
    EXPECT_DOUBLE_EQ(audit.changes[1].oldPrice, 59.99);
    EXPECT_EQ(audit.changes[1].outcome.state, WriteLineState::written);
    EXPECT_EQ(audit.changes[2].countryCode, "DEU");
    EXPECT_DOUBLE_EQ(audit.changes[2].oldPrice, 5.99);
    EXPECT_DOUBLE_EQ(audit.changes[2].newPrice, 4.99);
    EXPECT_EQ(audit.changes[2].outcome.state, WriteLineState::refused);
    // Each line names its plan, so the two lines of one country can be told apart.
    EXPECT_EQ(audit.changes[0].planType, std::nullopt);
    EXPECT_EQ(audit.changes[1].planType, "UPFRONT");
    EXPECT_EQ(audit.changes[2].planType, "MONTHLY");
}

TEST(EditorStoreWriteRules, RevertToggleCountsTerritoriesNotChanges)
{
    EXPECT_TRUE(revertToggleClears(2, 2));  // 3 changes in 2 territories, all selected
    EXPECT_FALSE(revertToggleClears(1, 2));
    EXPECT_FALSE(revertToggleClears(0, 2));
}

TEST(EditorStoreWriteRules, OverlayFractionAndRowPhasesFollowTheStep)
{
    EXPECT_FALSE(overlayProgressFraction(std::nullopt, 2));
    EXPECT_DOUBLE_EQ(*overlayProgressFraction(5, 2), 0.4);
    EXPECT_DOUBLE_EQ(*overlayProgressFraction(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(*overlayProgressFraction(5, 9), 1.0);
    EXPECT_DOUBLE_EQ(*overlayProgressFraction(5, -1), 0.0);

    // Step 2 of 5: rows 0 and 1 are done, 2 is being written.
    const std::vector<UpdatingRowPhase> phases{updatingRowPhase(0, 2), updatingRowPhase(1, 2), updatingRowPhase(2, 2),
                                               updatingRowPhase(3, 2)};
    EXPECT_EQ(phases,
              (std::vector<UpdatingRowPhase>{UpdatingRowPhase::done, UpdatingRowPhase::done, UpdatingRowPhase::active,
                                             UpdatingRowPhase::waiting}));
}

// An answered row's mark is the tone of its lines' words in the one table of write outcomes: a
// row never sent reads as failed there, so it is marked failed, not as a warning; a row whose
// answer was lost is a warning, never done.
TEST(EditorStoreWriteRules, AnAnsweredRowIsMarkedAsItsLinesWordsRead)
{
    using S = WriteLineState;
    using P = UpdatingRowPhase;
    const WriteLineOutcome kept{
        .state = S::written, .reasonCode = std::nullopt, .note = WriteLineNote{.code = "scheduled_price_kept"}};
    const std::vector<std::pair<std::vector<WriteLineOutcome>, P>> cases{
        {{{.state = S::written}}, P::done},
        {{{.state = S::writtenNotConfirmed}}, P::unknown},
        {{{.state = S::unknown, .reasonCode = "timeout"}}, P::unknown},
        {{{.state = S::refused, .reasonCode = "store_refused"}}, P::failed},
        {{{.state = S::notAttempted, .reasonCode = "network_unavailable"}}, P::failed},
        {{kept}, P::unknown},
        // One line per plan: the gravest of them.
        {{{.state = S::written}, {.state = S::unknown}}, P::unknown},
        {{{.state = S::unknown}, {.state = S::refused}}, P::failed},
    };
    for (const auto& [lines, phase] : cases) {
        SCOPED_TRACE(testing::PrintToString(lines.size()) + " " + std::string(name(lines.front().state)));
        EXPECT_EQ(answeredRowPhase(lines), phase);
    }
}

TEST(EditorStoreWriteRules, OverlayScrollsTheDoneRowsToTheBottomEdge)
{
    struct Case {
        double maxExtent;
        double viewport;
        int rows;
        int step;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {300, 100, 8, 4, 100.0},                              // (300 + 100) / 8 × 4 − 100
        {300, 100, 8, 1, 0.0},                                // above the top: clamped to 0
        {300, 100, 8, 8, 300.0},                              // all done: the end
        {300, 100, 8, 20, 300.0},                             // the step clamped to the rows
        {300, 100, 8, -3, 0.0},         {0, 100, 3, 2, 0.0},  // nothing to scroll
        {300, 100, 0, 2, std::nullopt},                       // no rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, step " + std::to_string(c.step));
        const std::optional<double> target = overlayScrollTarget(c.maxExtent, c.viewport, c.rows, c.step);
        ASSERT_EQ(target.has_value(), c.expected.has_value());
        if (target) {
            EXPECT_DOUBLE_EQ(*target, *c.expected);
        }
    }
}

}  // namespace
}  // namespace ferrolin
