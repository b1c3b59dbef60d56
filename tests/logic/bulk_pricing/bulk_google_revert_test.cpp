#include "logic/bulk_pricing/bulk_google_revert.h"

#include <gtest/gtest.h>

#include "models/stored_user_text.h"

namespace ferrolin {
namespace {

AuditLogChange line(const std::string& entityId, const std::string& iso3, double oldPrice, double newPrice,
                    WriteLineState state = WriteLineState::written)
{
    return AuditLogChange{.countryCode = iso3,
                          .entityId = entityId,
                          .oldPrice = oldPrice,
                          .newPrice = newPrice,
                          .countryName = iso3,
                          .currencyCode = "EUR",
                          .indexName = "PPP",
                          .basePriceUsd = 4.99,
                          .multiplier = 1.0,
                          .outcome = WriteLineOutcome{.state = state},
                          .created = false};
}

AuditLogEntry entry(const std::string& id, std::vector<AuditLogChange> changes,
                    StorePlatform platform = StorePlatform::google, AuditEntryStatus status = AuditEntryStatus::done)
{
    return AuditLogEntry{.id = id,
                         .platform = platform,
                         .appId = "app",
                         .timestamp = DateTime::utc(2026, 3, 1, 12),
                         .summary = "",
                         .connectionId = "play",
                         .changes = std::move(changes),
                         .success = true,
                         .preserveCurrentPrices = std::nullopt,
                         .automationRuleId = std::nullopt,
                         .automationRunId = std::nullopt,
                         .changeSetId = std::nullopt,
                         .status = status};
}

// Pages newest first: each product keeps the first entry that names it, whatever follows.
TEST(BulkGoogleRevert, TheNewestEntryOfEachProductIsKept)
{
    NewestProductEntries newest({"p1", "p2", "p3"});
    newest.take({entry("e3", {line("p1", "FRA", 1, 2)}), entry("e2", {line("p2", "FRA", 1, 2)})});
    EXPECT_FALSE(newest.complete());
    newest.take({entry("e1", {line("p1", "DEU", 1, 2), line("p3", "FRA", 1, 2)})});
    EXPECT_TRUE(newest.complete());
    ASSERT_EQ(newest.found().size(), 3U);
    EXPECT_EQ(newest.found().at("p1").id, "e3");
    EXPECT_EQ(newest.found().at("p2").id, "e2");
    EXPECT_EQ(newest.found().at("p3").id, "e1");
}

// Only a completed Google Play write the store took something of offers a revert, of the lines it
// took; an undo (a bulk revert, a change-history rollback) offers none.
TEST(BulkGoogleRevert, ARevertIsOfferedForTheTakenLinesOfACompletedWrite)
{
    AuditLogChange refused = line("p", "DEU", 3, 4, WriteLineState::refused);
    AuditLogChange created = line("p", "JPN", 0, 5);
    created.created = true;
    AuditLogChange unchanged = line("p", "ITA", 2, 2.0000001);
    const AuditLogEntry written
        = entry("e", {line("p", "FRA", 1, 2), refused, created, unchanged, line("other", "GBR", 1, 2)});
    const std::optional<BulkGoogleRevert> revert = googleRevertOf(written, "p");
    ASSERT_TRUE(revert);
    EXPECT_EQ(revert->entryId, "e");
    EXPECT_EQ(revert->writtenAt, DateTime::utc(2026, 3, 1, 12));
    EXPECT_EQ(revert->changes, std::vector<AuditLogChange>{line("p", "FRA", 1, 2)});

    // A revert and a rollback name their kind in their summary; older ones stored it as every
    // line's strategy.
    AuditLogEntry reverted = entry("e", {line("p", "FRA", 2, 1)});
    reverted.summary = storedUserText({.key = "feature_ux.pricing_editor.revert_success", .args = {}});
    AuditLogEntry rolledBack = entry("e", {line("p", "FRA", 2, 1)});
    rolledBack.summary = storedUserText({.key = "feature_ux.pricing_editor.google_revert_success", .args = {}});
    AuditLogChange olderRevert = line("p", "FRA", 2, 1);
    olderRevert.indexName = storedUserText({.key = "bulk_pricing.history.reverted", .args = {}});
    AuditLogChange olderRollback = line("p", "FRA", 2, 1);
    olderRollback.indexName = storedUserText({.key = "pricing.rollback_selected", .args = {}});
    struct Case {
        const char* name;
        AuditLogEntry newest;
    };
    const std::vector<Case> none{
        {"an App Store write", entry("e", {line("p", "FRA", 1, 2)}, StorePlatform::apple)},
        {"a write still running",
         entry("e", {line("p", "FRA", 1, 2)}, StorePlatform::google, AuditEntryStatus::inProgress)},
        {"a write whose outcome is unknown",
         entry("e", {line("p", "FRA", 1, 2)}, StorePlatform::google, AuditEntryStatus::outcomeUnknown)},
        {"a write the store refused", entry("e", {refused})},
        {"a bulk revert", reverted},
        {"a rollback", rolledBack},
        {"an older bulk revert", entry("e", {olderRevert})},
        {"an older rollback", entry("e", {olderRollback})},
    };
    for (const Case& c : none) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(googleRevertOf(c.newest, "p"), std::nullopt);
    }
}

// Each taken line goes back from the store's price now to its old price, in the store's currency;
// a region no longer sold, sold in another currency, or at its old price already is left out.
TEST(BulkGoogleRevert, RowsGoFromTheStoresPriceBackToTheOldOne)
{
    AuditLogChange yen = line("p", "JPN", 500, 600);
    yen.currencyCode = "JPY";
    const BulkGoogleRevert revert{.entryId = "e",
                                  .writtenAt = DateTime::utc(2026, 3, 1),
                                  .changes = {line("p", "FRA", 4.99, 5.99), line("p", "DEU", 3.333, 4), yen,
                                              line("p", "ITA", 2, 3), line("p", "ESP", 1, 2)}};
    const std::vector<StorePrice> store{{"FR", "EUR", 5.99}, {"DE", "EUR", 4.5}, {"JP", "USD", 4}, {"IT", "EUR", 2}};
    const std::vector<TerritoryPricing> rows = googleRevertRows(revert, store);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].countryCode, "FR");
    EXPECT_EQ(rows[0].iso3Code, "FRA");
    EXPECT_EQ(rows[0].currencyCode, "EUR");
    EXPECT_EQ(rows[0].oldPricePoint->customerPrice, 5.99);
    EXPECT_EQ(rows[0].newPricePoint->customerPrice, 4.99);
    // Google takes cents: the recorded old price is sent as the write would send it.
    EXPECT_EQ(rows[1].iso3Code, "DEU");
    EXPECT_EQ(rows[1].oldPricePoint->customerPrice, 4.5);
    EXPECT_DOUBLE_EQ(rows[1].newPricePoint->customerPrice, 3.33);
}

}  // namespace
}  // namespace ferrolin
