/*
 * Table-driven checks of the dashboard's pure rule functions: reading action codes, choosing which
 * platforms to refresh, finding a connection or entity from an item's reference, building metric
 * tiles, picking what the upcoming tile opens, trimming the attention list, deciding which item
 * may be dismissed, judging connection health and building a draft's title. Tests build plain
 * values, often with the two helpers below, and compare each result with an expected value. Table
 * rows stream their name into the failure message so that a failing row names itself.
 */
#include "logic/dashboard/dashboard_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Fixes the label and creation time and leaves the account identifier empty and the account not
// primary; only id, platform and connected state vary, as these are what the rules under test
// read.
AppConnection account(std::string id, StorePlatform platform, bool connected = true)
{
    return {.id = std::move(id),
            .platform = platform,
            .label = "Account",
            .createdAt = DateTime::utc(2025, 1, 1),
            .connected = connected,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

// Sets only id and type and leaves every other field at its default, so a case that needs more,
// such as an auditId, sets it afterwards.
DashboardActionItem item(std::string id, DashboardActionType type)
{
    DashboardActionItem value;
    value.id = std::move(id);
    value.type = type;
    return value;
}

TEST(DashboardController, ActionCodesAreReadExactly)
{
    // Case changes, a leading space and the empty string all give no action, so a code matches
    // only when it is spelled exactly, with no trimming and no folding of case.
    const struct {
        std::string code;
        std::optional<DashboardAction> action;
    } cases[] = {
        {"sync", DashboardAction::sync},
        {"continueDraft", DashboardAction::continueDraft},
        {"openProduct", DashboardAction::openProduct},
        {"deleteDraft", DashboardAction::deleteDraft},
        {"openAudit", DashboardAction::openAudit},
        {"showOperations", DashboardAction::showOperations},
        {"inspect", DashboardAction::inspect},
        {"openCompetitors", DashboardAction::openCompetitors},
        {"bogus", std::nullopt},
        {"Sync", std::nullopt},
        {" sync", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(dashboardActionFromCode(row.code), row.action) << row.code;
    }
}

TEST(DashboardController, RefreshPlatformsAreTheConnectedOnesInFirstAppearanceOrder)
{
    // In the third row the disconnected g1 is skipped, so apple is seen first and google is placed
    // only at g2, which reverses the order of the second row.
    const struct {
        std::string name;
        std::vector<AppConnection> accounts;
        std::vector<StorePlatform> platforms;
    } cases[] = {
        {"none", {}, {}},
        {"google first",
         {account("g1", StorePlatform::google), account("a1", StorePlatform::apple),
          account("g2", StorePlatform::google)},
         {StorePlatform::google, StorePlatform::apple}},
        {"disconnected accounts do not count",
         {account("g1", StorePlatform::google, false), account("a1", StorePlatform::apple),
          account("g2", StorePlatform::google)},
         {StorePlatform::apple, StorePlatform::google}},
        {"only disconnected", {account("a1", StorePlatform::apple, false)}, {}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(dashboardRefreshPlatforms(row.accounts), row.platforms) << row.name;
    }
}

TEST(DashboardController, TargetsAreFoundByIdAndEntityKey)
{
    const std::vector<AppConnection> accounts{account("a1", StorePlatform::apple),
                                              account("a1", StorePlatform::google)};
    // Both accounts share the id "a1" and the apple one is returned, so the first match in list
    // order wins.
    EXPECT_EQ(findDashboardConnection(accounts, "a1")->platform, StorePlatform::apple);
    EXPECT_EQ(findDashboardConnection(accounts, "zz"), std::nullopt);

    // An entity key reads platform::connection::id. An entity with no connection is keyed under
    // "none", and an id may itself hold '|'.
    PricingEntity unassigned{.id = "com.example|iap|gems", .platform = StorePlatform::apple};
    PricingEntity assigned = unassigned;
    assigned.connectionId = " c1 ";
    const std::vector<PricingEntity> entities{unassigned, assigned};
    EXPECT_EQ(findDashboardEntity(entities, "apple::none::com.example|iap|gems"), unassigned);
    // The entity's connection id " c1 " is padded, yet the key "c1" finds it, so the connection
    // part is compared without surrounding blanks.
    EXPECT_EQ(findDashboardEntity(entities, "apple::c1::com.example|iap|gems"), assigned);
    // Same connection and id but another platform finds nothing, so the platform is part of the
    // match.
    EXPECT_EQ(findDashboardEntity(entities, "google::c1::com.example|iap|gems"), std::nullopt);
}

TEST(DashboardController, UpcomingTileExistsOnlyWithACount)
{
    DashboardSnapshot snapshot;
    snapshot.totalApps = 2;
    snapshot.totalProducts = 9;
    snapshot.activeDrafts = 1;
    // upcomingChangeCount is still unset here, so only three tiles come back.
    EXPECT_EQ(dashboardMetricTiles(snapshot),
              (std::vector<DashboardMetricTile>{
                  {.metric = DashboardMetric::apps, .value = 2},
                  {.metric = DashboardMetric::products, .value = 9},
                  {.metric = DashboardMetric::drafts, .value = 1},
              }));
    // Setting the count to zero adds the fourth tile, so the tile depends on the count being
    // present, not on its value.
    snapshot.upcomingChangeCount = 0;
    ASSERT_EQ(dashboardMetricTiles(snapshot).size(), 4U);
    EXPECT_EQ(dashboardMetricTiles(snapshot).back(),
              (DashboardMetricTile{.metric = DashboardMetric::upcoming, .value = 0}));
}

TEST(DashboardController, UpcomingTileOpensTheOnlyUpcomingItem)
{
    const DashboardActionItem draft = item("draft", DashboardActionType::draft);
    const DashboardActionItem first = item("up1", DashboardActionType::upcomingChange);
    const DashboardActionItem second = item("up2", DashboardActionType::upcomingChange);
    // Only exactly one upcomingChange item is opened from the tile. Two such items give nothing,
    // even when a draft separates them, and draft items never count.
    const struct {
        std::string name;
        std::vector<DashboardActionItem> items;
        std::optional<DashboardActionItem> opened;
    } cases[] = {
        {"none", {draft}, std::nullopt},
        {"one among others", {draft, first}, first},
        {"two", {first, draft, second}, std::nullopt},
    };
    for (const auto& row : cases) {
        DashboardSnapshot snapshot;
        snapshot.actionItems = row.items;
        EXPECT_EQ(upcomingTileItem(snapshot), row.opened) << row.name;
    }
}

TEST(DashboardController, AttentionShowsTheFirstFiveInOrder)
{
    std::vector<DashboardActionItem> items;
    for (int n = 0; n < 7; ++n) {
        items.push_back(item("i" + std::to_string(n), DashboardActionType::draft));
    }
    // Seven items give the first five in their given order, a shorter list comes back whole and an
    // empty list stays empty.
    const std::vector<DashboardActionItem> rows = dashboardAttentionRows(items);
    EXPECT_EQ(rows, std::vector<DashboardActionItem>(items.begin(), items.begin() + 5));
    EXPECT_EQ(dashboardAttentionRows({items[3]}), std::vector<DashboardActionItem>{items[3]});
    EXPECT_TRUE(dashboardAttentionRows({}).empty());
}

// Only a write's item may be dismissed, and only where it names its entry: every other item goes
// once its cause does.
TEST(DashboardController, OnlyAWritesItemIsDismissible)
{
    DashboardActionItem write = item("audit-failure::a1", DashboardActionType::failedAudit);
    write.auditId = "a1";
    DashboardActionItem sync = item("sync-failure::c1", DashboardActionType::syncFailure);
    sync.auditId = "a1";
    // The dismissible write carries auditId "a1". The sync item carries the same auditId but is of
    // another type, and the write item with the id "audit-failure::" sets no auditId; both give
    // nothing.
    const struct {
        const char* name;
        DashboardActionItem item;
        std::optional<std::string> dismissed;
    } cases[] = {
        {"a write's open outcome", write, "a1"},
        {"a write's item naming no entry", item("audit-failure::", DashboardActionType::failedAudit), std::nullopt},
        {"another kind naming an entry", sync, std::nullopt},
        {"a draft", item("draft::d1", DashboardActionType::draft), std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(dashboardDismissibleAudit(row.item), row.dismissed) << row.name;
    }
}

TEST(DashboardController, HealthNeedsAttentionWithAnyStaleConnection)
{
    DashboardSnapshot snapshot;
    snapshot.totalConnections = 3;
    snapshot.healthyConnections = 2;
    snapshot.staleConnections = 1;
    // Healthy and stale add up to the total, yet one stale connection is enough to make health
    // false; the two connection counts pass through unchanged.
    EXPECT_EQ(dashboardHealth(snapshot),
              (DashboardHealth{.healthy = false, .healthyConnections = 2, .totalConnections = 3}));
    snapshot.staleConnections = 0;
    // Only the stale count changed, so it alone decides the flag here.
    EXPECT_TRUE(dashboardHealth(snapshot).healthy);
}

// A draft's title names its product once: an unfinished draft's before its words, an orphaned
// one's in its own words.
TEST(DashboardController, ADraftsTitleNamesItsProductOnce)
{
    // Echoes the key followed by " name=value" for each argument, in std::map's key order, so the
    // expected strings show which key was translated and with which arguments.
    const MessageTranslator translate = [](const std::string& key, const std::map<std::string, std::string>& args) {
        std::string text = key;
        for (const auto& [name, value] : args) {
            text += " " + name + "=" + value;
        }
        return text;
    };
    struct Case {
        const char* titleKey;
        std::string expected;
    };
    // The unfinished draft's own title is translated first and then passed as summary into the
    // recent_change text beside its product. The orphan's title is translated directly with the
    // product and is not wrapped.
    for (const Case& c :
         {Case{"feature_ux.dashboard.draft.title",
               "feature_ux.dashboard.recent_change product=Coins - buy summary=feature_ux.dashboard.draft.title "
               "product=Coins - buy"},
          Case{"feature_ux.dashboard.orphan_draft.title",
               "feature_ux.dashboard.orphan_draft.title product=Coins - buy"}}) {
        SCOPED_TRACE(c.titleKey);
        DashboardActionItem draft = item("draft::d1", DashboardActionType::draft);
        draft.titleKey = c.titleKey;
        draft.localizationArgs = {{"product", "Coins - buy"}};
        EXPECT_EQ(dashboardItemTitle(draft, translate), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
