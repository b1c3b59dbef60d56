/*
 * Checks the text form of a pricing draft. describe() must open with the draft's identity fields,
 * wrap the snapshot's own text form, and close with the schema version and both timestamps as UTC
 * ISO strings with milliseconds. Platform and entity type appear in the text although the test
 * sets neither field.
 */
#include "models/pricing_draft.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(PricingDraft, TextFormNamesEveryFieldAroundTheSnapshot)
{
    const PricingDraft draft{.id = "draft::apple::c1::app|appPrice|1",
                             .entityKey = "apple::c1::app|appPrice|1",
                             .connectionId = "c1",
                             .entityId = "app|appPrice|1",
                             .snapshot = {.entityKey = "apple::c1::app|appPrice|1", .strategyKey = "ppp"},
                             .createdAt = DateTime::utc(2025, 1, 2),
                             .updatedAt = DateTime::utc(2025, 1, 3)};
    const std::string text = describe(draft);
    EXPECT_TRUE(text.starts_with("PricingDraft(id: draft::apple::c1::app|appPrice|1, entityKey: "
                                 "apple::c1::app|appPrice|1, platform: StorePlatform.apple, connectionId: c1, "
                                 "entityId: app|appPrice|1, entityType: EntityType.appPrice, "
                                 "snapshot: PricingEditSnapshot(entityKey: apple::c1::app|appPrice|1, "))
        << text;
    // Only the two ends are compared, so the snapshot's middle fields are left to the snapshot's
    // own test. schemaVersion 1 is printed although the draft never sets it.
    EXPECT_TRUE(text.ends_with("), schemaVersion: 1, createdAt: 2025-01-02T00:00:00.000Z, "
                               "updatedAt: 2025-01-03T00:00:00.000Z)"))
        << text;
}

}  // namespace
}  // namespace ferrolin
