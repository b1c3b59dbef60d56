/*
 * Checks how pricing drafts are stored and loaded: round trips ordered by update time, UTC
 * storage, replacement by entity key, skipping and recording of unreadable rows, and deletion by
 * expiry or id. The draft helper builds drafts whose id derives from the entity key.
 * insertDraftRow writes rows through SQL to reproduce damaged or unsupported rows.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database_fixture.h"
#include "foundation/json.h"
#include "models/pricing_edit_snapshot_json.h"

namespace ferrolin {
namespace {

using test::countRows;

class PricingDraftsTest : public test::DatabaseFixture { };

// Builds a Google subscription draft with id "draft::" plus the entity key, so "k1" gives
// "draft::k1". The snapshot's capture time follows updatedAt.
PricingDraft draft(const std::string& entityKey, const DateTime& updatedAt)
{
    return PricingDraft{
        .id = "draft::" + entityKey,
        .entityKey = entityKey,
        .platform = StorePlatform::google,
        .connectionId = "acc1",
        .entityId = "com.example|subscription|" + entityKey,
        .entityType = EntityType::subscription,
        .snapshot = {.entityKey = entityKey,
                     .options = {.baseCountryCode = "DE", .smoothingExponent = 0.8},
                     .strategyKey = "bigmac",
                     .overridesByIso3 = {{"FRA", {.id = "pp-fra", .customerPrice = 4.99}}},
                     .preserveCurrentPrices = false,
                     .startDate = DateTime::utc(2025, 4, 1),
                     .capturedAt = updatedAt,
                     .descriptionCode = "feature_ux.pricing_editor.pricing_change"},
        .schemaVersion = 1,
        .createdAt = DateTime::utc(2025, 3, 1, 8),
        .updatedAt = updatedAt,
    };
}

// A draft row as an older or damaged writer may have left it.
void insertDraftRow(SQLite::Database& db, const std::string& id, int schemaVersion, const std::string& platform,
                    const std::string& snapshotJson)
{
    // Positional insert with fixed literals for the other columns; the five slots are bound below
    // in order.
    SQLite::Statement insert(db,
                             "INSERT INTO pricing_drafts VALUES (?, ?, ?, NULL, 'e', "
                             "'appPrice', ?, ?, '2025-03-01T00:00:00.000Z', "
                             "'2025-03-09T00:00:00.000Z')");
    insert.bind(1, id);
    // The entity key is "key-" plus the id, which is why the test looks up "key-d-v2".
    insert.bind(2, "key-" + id);
    insert.bind(3, platform);
    insert.bind(4, snapshotJson);
    insert.bind(5, schemaVersion);
    insert.exec();
}

TEST_F(PricingDraftsTest, DraftsRoundTripMostRecentlyUpdatedFirst)
{
    const PricingDraft older = draft("k1", DateTime::utc(2025, 3, 2, 9));
    PricingDraft newer = draft("k2", DateTime::utc(2025, 3, 5, 9));
    // Covers an absent connection and the other platform and entity type.
    newer.connectionId = std::nullopt;
    newer.platform = StorePlatform::apple;
    newer.entityType = EntityType::inAppPurchase;
    database.upsertPricingDraft(older);
    database.upsertPricingDraft(newer);

    // newer was updated on 2025-03-05, so it comes first. loadPricingDraft looks up by entity key
    // and gives nullopt for an unknown one.
    EXPECT_EQ(database.loadPricingDrafts(), (std::vector<PricingDraft>{newer, older}));
    EXPECT_EQ(database.loadPricingDraft("k1"), older);
    EXPECT_EQ(database.loadPricingDraft("k9"), std::nullopt);
}

TEST_F(PricingDraftsTest, TimesAreStoredAndReadInUtc)
{
    // Both times are given in local form, yet the stored text and loaded values are in UTC.
    PricingDraft local = draft("k1", DateTime::utc(2025, 3, 2, 9, 30).toLocal());
    local.createdAt = local.createdAt.toLocal();
    database.upsertPricingDraft(local);

    EXPECT_EQ(column("SELECT updated_at FROM pricing_drafts"), std::vector<std::string>{"2025-03-02T09:30:00.000Z"});
    const std::optional<PricingDraft> loaded = database.loadPricingDraft("k1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->updatedAt, local.updatedAt.toUtc());
    EXPECT_EQ(loaded->createdAt, local.createdAt.toUtc());
}

TEST_F(PricingDraftsTest, SavingADraftOfTheSameEntityKeyReplacesItUnderAnyId)
{
    database.upsertPricingDraft(draft("k1", DateTime::utc(2025, 3, 2)));
    PricingDraft renamed = draft("k1", DateTime::utc(2025, 3, 3));
    // Same entity key k1 under another id; afterwards only this draft is loaded.
    renamed.id = "legacy-id";

    database.upsertPricingDraft(renamed);

    EXPECT_EQ(database.loadPricingDrafts(), std::vector<PricingDraft>{renamed});
}

TEST_F(PricingDraftsTest, UnreadableDraftRowsAreSkippedAndRecorded)
{
    const PricingDraft good = draft("k1", DateTime::utc(2025, 3, 2));
    database.upsertPricingDraft(good);
    // A valid snapshot text, so d-v2 and d-store are faulty only in schema version and platform.
    const std::string snapshot = compactText(pricingEditSnapshotToJson(good.snapshot));
    insertDraftRow(raw(), "d-v2", 2, "apple", snapshot);
    insertDraftRow(raw(), "d-text", 1, "apple", "not json");
    insertDraftRow(raw(), "d-array", 1, "apple", "[]");
    insertDraftRow(raw(), "d-store", 1, "amazon", snapshot);

    EXPECT_EQ(database.loadPricingDrafts(), std::vector<PricingDraft>{good});
    // Version 2 is unsupported, so even a direct lookup finds nothing.
    EXPECT_EQ(database.loadPricingDraft("key-d-v2"), std::nullopt);
    // After three reads, readIssues still lists each faulty row once.
    EXPECT_EQ(database.loadPricingDrafts(), std::vector<PricingDraft>{good});

    // d-v2 is unsupported_schema; the other three, with text, an array or an unknown platform, are
    // invalid_record.
    const std::vector<DatabaseRecordIssue> expected{
        {"pricing_drafts", "d-v2", "unsupported_schema"},
        {"pricing_drafts", "d-text", "invalid_record"},
        {"pricing_drafts", "d-array", "invalid_record"},
        {"pricing_drafts", "d-store", "invalid_record"},
    };
    EXPECT_EQ(database.readIssues(), expected);
}

TEST_F(PricingDraftsTest, DeletingExpiredDraftsCountsThem)
{
    database.upsertPricingDraft(draft("k1", DateTime::utc(2025, 3, 1)));
    database.upsertPricingDraft(draft("k2", DateTime::utc(2025, 3, 2)));
    database.upsertPricingDraft(draft("k3", DateTime::utc(2025, 3, 3)));

    // Drafts updated before the cut-off are deleted. Feb 1 removes none, and Mar 2, given in local
    // time, removes only k1 because k2 at exactly the cut-off stays. Apr 1 removes k2 and k3.
    EXPECT_EQ(database.deleteExpiredPricingDrafts(DateTime::utc(2025, 2, 1)), 0);
    EXPECT_EQ(database.deleteExpiredPricingDrafts(DateTime::utc(2025, 3, 2).toLocal()), 1);
    EXPECT_EQ(database.deleteExpiredPricingDrafts(DateTime::utc(2025, 4, 1)), 2);
    EXPECT_EQ(countRows(raw(), "pricing_drafts"), 0);
}

TEST_F(PricingDraftsTest, DeletingADraftById)
{
    database.upsertPricingDraft(draft("k1", DateTime::utc(2025, 3, 1)));
    database.upsertPricingDraft(draft("k2", DateTime::utc(2025, 3, 2)));

    database.deletePricingDraft("draft::k1");
    // An unknown id is ignored without an error.
    database.deletePricingDraft("draft::unknown");

    EXPECT_EQ(column("SELECT id FROM pricing_drafts"), std::vector<std::string>{"draft::k2"});
}

}  // namespace
}  // namespace ferrolin
