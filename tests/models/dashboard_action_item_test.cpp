/*
 * Tests the dashboard models: enum name tables and their ordering, display sorting of action
 * items, and the text forms and equality of DashboardActionItem, DashboardSnapshot and
 * DashboardSourceData. Enum declaration order matters because sortedForDisplay ranks items by
 * type, so a few comparisons pin the relative positions of types and severities. The item helper
 * builds items that differ only in id, type and creation time, so any order seen in the sort test
 * comes from those three.
 */
#include "models/dashboard_action_item.h"

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "models/dashboard_snapshot.h"
#include "models/dashboard_source_data.h"

namespace ferrolin {
namespace {

// Fixed reference time; items are placed relative to it so the sort test does not depend on the
// real clock.
const DateTime kNow = DateTime::utc(2025, 3, 1, 12);

DashboardActionItem item(std::string id, DashboardActionType type, const DateTime& createdAt)
{
    return {.id = std::move(id),
            .type = type,
            .severity = DashboardActionSeverity::info,
            .titleKey = "feature_ux.dashboard.draft.title",
            .descriptionKey = "feature_ux.dashboard.draft.description",
            .createdAt = createdAt,
            .primaryAction = "continueDraft"};
}

TEST(DashboardEnums, NamesRoundTripInDeclarationOrder)
{
    test::expectNamesRoundTrip(kDashboardActionTypeNames, dashboardActionTypeFromName);
    test::expectNamesRoundTrip(kDashboardActionSeverityNames, dashboardActionSeverityFromName);
    // These checks rely on enum comparison following declaration order, which is what the display
    // sort uses to rank types.
    EXPECT_LT(DashboardActionType::syncFailure, DashboardActionType::neverSynced);
    EXPECT_LT(DashboardActionType::competitorStale, DashboardActionType::competitorSourceHealth);
    EXPECT_LT(DashboardActionSeverity::warning, DashboardActionSeverity::critical);
}

TEST(DashboardActionItem, DisplayOrderIsTypeThenNewestFirst)
{
    // Trace: the syncFailure item comes first although it is the oldest, the three drafts follow
    // newest first, then competitorChange and competitorSourceHealth in type order.
    const std::vector<DashboardActionItem> items{
        item("competitor-change::w1", DashboardActionType::competitorChange, kNow),
        item("draft::old", DashboardActionType::draft, kNow.addDays(-3)),
        item("sync-failure::c1", DashboardActionType::syncFailure, kNow.addDays(-30)),
        item("draft::new", DashboardActionType::draft, kNow.addHours(-1)),
        item("competitor-health::w2", DashboardActionType::competitorSourceHealth, kNow),
        item("draft::new-twin", DashboardActionType::draft, kNow.addHours(-1)),
    };

    // draft::new and draft::new-twin share both type and time and come out in their input order,
    // so ties are expected to keep the order they were given in.
    EXPECT_EQ(test::idsOf(sortedForDisplay(items)),
              (std::vector<std::string>{"sync-failure::c1", "draft::new", "draft::new-twin", "draft::old",
                                        "competitor-change::w1", "competitor-health::w2"}));
}

TEST(DashboardActionItem, TextFormListsEveryFieldInOrder)
{
    DashboardActionItem value = item("upcoming::apple::none::42", DashboardActionType::upcomingChange, kNow);
    // Setting localizationArgs and entityKey shows a map printed as {key: value} and a set
    // optional printed bare; unset optionals print as null and the empty descriptionTexts as [].
    value.localizationArgs = {{"count", "3"}};
    value.entityKey = "apple::none::42";
    EXPECT_EQ(describe(value),
              "DashboardActionItem(id: upcoming::apple::none::42, "
              "type: DashboardActionType.upcomingChange, severity: DashboardActionSeverity.info, "
              "titleKey: feature_ux.dashboard.draft.title, "
              "descriptionKey: feature_ux.dashboard.draft.description, descriptionTexts: [], "
              "localizationArgs: {count: 3}, connectionId: null, entityKey: apple::none::42, "
              "auditId: null, draftId: null, watchId: null, createdAt: 2025-03-01T12:00:00.000Z, "
              "primaryAction: continueDraft)");
}

TEST(DashboardSnapshot, NoRecentSummaryMeansNoUpcomingCount)
{
    // upcomingChangeCount is left unset, and that value differs from an explicit 0: absence means
    // no recent summary, while 0 means a summary with no changes.
    const DashboardSnapshot snapshot{.totalConnections = 1, .generatedAt = kNow};
    EXPECT_EQ(snapshot.upcomingChangeCount, std::nullopt);
    EXPECT_NE(snapshot, (DashboardSnapshot{.totalConnections = 1, .upcomingChangeCount = 0, .generatedAt = kNow}));
    EXPECT_EQ(
        describe(snapshot),
        "DashboardSnapshot(totalConnections: 1, healthyConnections: 0, "
        "staleConnections: 0, totalApps: 0, totalProducts: 0, activeDrafts: 0, "
        "upcomingChangeCount: null, recentFailureCount: 0, activeOperations: 0, "
        "actionItems: [], recentAuditEntries: [], recentAuditProducts: [], generatedAt: 2025-03-01T12:00:00.000Z)");
}

TEST(DashboardSourceData, ListsCompareInOrder)
{
    const auto connection = [](const std::string& id) {
        return AppConnection{.id = id,
                             .platform = StorePlatform::apple,
                             .label = "Account " + id,
                             .createdAt = kNow,
                             .connected = true,
                             .accountIdentifier = std::nullopt,
                             .isPrimary = false};
    };
    const AppConnection a = connection("a");
    const AppConnection b = connection("b");
    const DashboardSourceData data{.connections = {a, b}, .activeOperations = 1};

    EXPECT_EQ(data, (DashboardSourceData{.connections = {a, b}, .activeOperations = 1}));
    // Equality compares connections element by element, so the same two connections in reverse
    // order make a different value.
    EXPECT_NE(data, (DashboardSourceData{.connections = {b, a}, .activeOperations = 1}));
    // An app given only ids and a display name prints platform as StorePlatform.apple and null for
    // the other fields, which pins the AppMetadata defaults.
    EXPECT_EQ(describe(DashboardSourceData{
                  .apps = {{.appId = "com.example", .displayName = "Ex", .bundleId = "com.example"}}}),
              "DashboardSourceData(connections: [], syncStatuses: [], drafts: [], entities: [], "
              "apps: [AppMetadata(appId: com.example, displayName: Ex, bundleId: com.example, "
              "platform: StorePlatform.apple, iconAsset: null, connectionId: null, "
              "connectionLabel: null)], upcomingChanges: [], audits: [], dismissedAudits: [], "
              "competitorWatchItems: [], competitorSnapshots: [], activeOperations: 0)");
}

}  // namespace
}  // namespace ferrolin
