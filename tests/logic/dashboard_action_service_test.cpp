/*
 * Tests of DashboardActionService::build, which turns one DashboardSourceData (connections, sync
 * statuses, drafts, catalogue entities, apps, audits, upcoming change summaries, competitor
 * watches and snapshots, dismissed audits and the count of running operations) into a
 * DashboardSnapshot of action items and counts. Every build gets a fresh service and the fixed
 * moment kNow, so results never depend on the clock. The helpers below make inputs aged relative
 * to kNow, and line() renders an item as one string, so a case lists its expected items in order.
 * The cases pin the thresholds for sync staleness, drafts, failed writes and their settling,
 * upcoming changes, competitor checks, sort order and metrics.
 */
#include "logic/dashboard_action_service.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/write_line_support.h"
#include "models/pricing_entity_key.h"
#include "models/write_outcome_codes.h"

namespace ferrolin {
namespace {

// Every age in these tests is measured from this moment, so a boundary such as exactly 24 hours
// can be hit to the second.
const DateTime kNow = DateTime::utc(2025, 6, 15, 12);
constexpr std::int64_t kHourSeconds = 3600;
constexpr std::int64_t kDaySeconds = 24 * kHourSeconds;

DateTime ago(std::int64_t seconds)
{
    // A positive count of seconds gives a moment that many seconds before kNow.
    return kNow.addSeconds(-seconds);
}

// Created 40 days before kNow, so an item dated at the connection's creation renders as @-3456000s
// (40 × 86400).
AppConnection connection(std::string id)
{
    AppConnection result;
    result.label = "Account " + id;
    result.id = std::move(id);
    result.createdAt = ago(40 * kDaySeconds);
    return result;
}

// The last attempt is the failure if one is given, else the success, else a default DateTime.
// Success and failure are both kept so that a case can set their order.
ConnectionSyncStatus status(std::string connectionId, std::optional<DateTime> success,
                            std::optional<DateTime> failure = std::nullopt, int partialFailures = 0)
{
    ConnectionSyncStatus result;
    result.connectionId = std::move(connectionId);
    result.lastAttemptAt = failure.value_or(success.value_or(DateTime{}));
    result.lastSuccessAt = success;
    result.lastFailureAt = failure;
    result.partialFailureCount = partialFailures;
    return result;
}

// The platform is left at its default, and the cases key such entities under apple. Every entity
// is named "Pro", which shows when a draft's product is taken from the catalogue.
PricingEntity entity(std::string id, std::optional<std::string> connectionId)
{
    return PricingEntity{.id = std::move(id), .name = "Pro", .connectionId = std::move(connectionId)};
}

// The draft id is "draft::" followed by the key, so its item's id reads "draft::draft::<key>".
PricingDraft draft(const std::string& entityKey, const DateTime& updatedAt)
{
    return PricingDraft{.id = "draft::" + entityKey, .entityKey = entityKey, .updatedAt = updatedAt};
}

// Leaves the status and changes at their defaults; a case sets them when it needs them.
AuditLogEntry audit(std::string id, bool success, const DateTime& timestamp)
{
    AuditLogEntry result;
    result.id = std::move(id);
    result.timestamp = timestamp;
    result.success = success;
    return result;
}

// fetchedAt is separate from nearestEffectiveAt because the service also judges how recent the
// summary is.
UpcomingChangeSummary upcoming(std::string entityKey, int count, std::optional<DateTime> nearest,
                               const DateTime& fetchedAt)
{
    UpcomingChangeSummary result;
    result.entityKey = std::move(entityKey);
    result.changeCount = count;
    result.nearestEffectiveAt = nearest;
    result.fetchedAt = fetchedAt;
    return result;
}

// Created 90 days ago and last checked an hour ago, so a watch whose check is cleared is dated at
// creation: @-7776000s. lastViewedAt is unset unless given.
CompetitorWatchItem watch(std::string id, std::optional<DateTime> lastViewed = std::nullopt)
{
    return CompetitorWatchItem{.id = std::move(id),
                               .externalAppId = "1",
                               .createdAt = ago(90 * kDaySeconds),
                               .lastCheckedAt = ago(kHourSeconds),
                               .lastViewedAt = lastViewed};
}

// Defaults to a complete US observation at 4.99 USD for product "app"; cases override the status,
// price or country to build a series.
CompetitorSnapshot observation(std::string watchId, const DateTime& fetchedAt,
                               CompetitorFetchStatus fetchStatus = CompetitorFetchStatus::complete,
                               std::optional<double> price = 4.99, std::string country = "US")
{
    return CompetitorSnapshot{.watchItemId = std::move(watchId),
                              .countryCode = std::move(country),
                              .productKey = "app",
                              .priceAmount = price,
                              .currencyCode = "USD",
                              .fetchedAt = fetchedAt,
                              .status = fetchStatus};
}

// "<type>/<severity> <id> <action> <arg=value …> @<seconds relative to now>".
std::string line(const DashboardActionItem& item)
{
    std::string text = std::string(name(item.type)) + "/" + std::string(name(item.severity)) + " " + item.id + " "
        + item.primaryAction;
    for (const auto& [key, value] : item.localizationArgs) {
        text += " " + key + "=" + value;
    }
    // The difference is taken from createdAt to kNow, so an item created 60 seconds earlier gives
    // -60. Integer division drops the microseconds.
    const std::int64_t offset = item.createdAt.differenceMicroseconds(kNow) / 1'000'000;
    return text + " @" + std::to_string(offset) + "s";
}

std::vector<std::string> lines(const DashboardSnapshot& snapshot)
{
    std::vector<std::string> result;
    // Items are rendered in snapshot order, so comparing vectors also checks the sorting.
    for (const DashboardActionItem& item : snapshot.actionItems) {
        result.push_back(line(item));
    }
    return result;
}

// Gathers the four counters every table case checks, with zero defaults so a case names only the
// ones it expects to be set.
struct Counts {
    int healthy = 0;
    int stale = 0;
    int recentFailures = 0;
    // Optional because the snapshot can have no upcoming count at all, which differs from a count
    // of zero.
    std::optional<int> upcoming{};
    bool operator==(const Counts&) const = default;
};

Counts counts(const DashboardSnapshot& snapshot)
{
    return {snapshot.healthyConnections, snapshot.staleConnections, snapshot.recentFailureCount,
            snapshot.upcomingChangeCount};
}

TEST(DashboardActionService, ItemsAndCountsAtAFixedMoment)
{
    struct Case {
        std::string label;
        DashboardSourceData source;
        std::vector<std::string> items;
        Counts counts;
    };
    // Stale begins at exactly 24 hours as a warning and turns critical at exactly 7 days; hours is
    // the whole hours of the age, so 604799 s gives 167. A failure later than the last success
    // gives a critical syncFailure and counts the connection as stale, while an earlier failure
    // leaves it healthy. With no status at all the item is neverSynced and dated at creation.
    // Partial failures add a partialSync item with the inspect action, beside staleness or on its
    // own, and a recent partial sync still counts as healthy.
    const std::vector<Case> cases{
        {"nothing at all", {}, {}, {}},
        {"synced just under 24 hours ago",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(kDaySeconds - 1))}},
         {},
         {.healthy = 1}},
        {"synced exactly 24 hours ago",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(kDaySeconds))}},
         {"staleSync/warning stale-sync::c1 sync account=Account c1 hours=24 @-86400s"},
         {.stale = 1}},
        {"synced just under 7 days ago",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(7 * kDaySeconds - 1))}},
         {"staleSync/warning stale-sync::c1 sync account=Account c1 hours=167 @-604799s"},
         {.stale = 1}},
        {"synced exactly 7 days ago",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(7 * kDaySeconds))}},
         {"staleSync/critical stale-sync::c1 sync account=Account c1 hours=168 @-604800s"},
         {.stale = 1}},
        {"a failure one second after the success",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(600), ago(599))}},
         {"syncFailure/critical sync-failure::c1 sync account=Account c1 @-599s"},
         {.stale = 1}},
        {"a failure one second before a recent success",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(600), ago(601))}},
         {},
         {.healthy = 1}},
        {"a failure and no success",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", std::nullopt, ago(60))}},
         {"syncFailure/critical sync-failure::c1 sync account=Account c1 @-60s"},
         {.stale = 1}},
        {"no status: never synced, at the connection's creation",
         {.connections = {connection("c1")}},
         {"neverSynced/warning never-synced::c1 sync account=Account c1 @-3456000s"},
         {.stale = 1}},
        {"two partial failures on a recent sync",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(300), std::nullopt, 2)}},
         {"partialSync/warning partial-sync::c1 inspect account=Account c1 count=2 @-300s"},
         {.healthy = 1}},
        {"partial failures on a stale sync",
         {.connections = {connection("c1")}, .syncStatuses = {status("c1", ago(2 * kDaySeconds), std::nullopt, 1)}},
         {"staleSync/warning stale-sync::c1 sync account=Account c1 hours=48 @-172800s",
          "partialSync/warning partial-sync::c1 inspect account=Account c1 count=1 @-172800s"},
         {.stale = 1}},
        {"a later status of the same connection wins",
         {.connections = {connection("c1")},
          .syncStatuses = {status("c1", std::nullopt, ago(60)), status("c1", ago(30))}},
         {},
         {.healthy = 1}},
        {"a draft of a catalogue product, with a blank connection id taken as none",
         {.drafts = {draft("apple::none::com.a|subscription|1", ago(50))},
          .entities = {entity("com.a|subscription|1", "  ")}},
         {"draft/info draft::draft::apple::none::com.a|subscription|1 continueDraft product=Pro @-50s"},
         {}},
        {"an orphan draft",
         {.drafts = {draft("apple::c1::com.gone|inAppPurchase|9", ago(50))},
          .entities = {entity("com.a|subscription|1", "c1")}},
         {"draft/warning draft::draft::apple::c1::com.gone|inAppPurchase|9 deleteDraft product=9 @-50s"},
         {}},
        {"drafts matched by the whole key: an id holding \"::\" matches, another platform does not",
         {.drafts = {draft("apple::c1::odd::id", ago(50)), draft("google::c1::com.a|subscription|1", ago(60))},
          .entities = {entity("odd::id", "c1"), entity("com.a|subscription|1", "c1")}},
         {"draft/info draft::draft::apple::c1::odd::id continueDraft product=Pro @-50s",
          "draft/warning draft::draft::google::c1::com.a|subscription|1 deleteDraft product=1 @-60s"},
         {}},
        {"drafts of two options of one product, named as the catalogue names each, or by their ids once orphaned",
         {.drafts = {draft("google::c1::com.a|inAppPurchase|coins|buy", ago(50)),
                     draft("google::c1::com.a|inAppPurchase|coins|rent", ago(60)),
                     draft("google::c1::com.gone|inAppPurchase|maps|buy", ago(70)),
                     draft("google::c1::com.gone|inAppPurchase|maps|rent", ago(80))},
          .entities = {[] {
                           // A google entity named by the catalogue. The orphaned drafts below
                           // have no entity, and their product is named from the last two '|'
                           // parts of the id, so "maps|buy" reads "maps - buy".
                           PricingEntity buy = entity("com.a|inAppPurchase|coins|buy", "c1");
                           buy.platform = StorePlatform::google;
                           buy.name = "Coins - buy";
                           return buy;
                       }(),
                       [] {
                           // Its sibling option under the same product, named separately, which
                           // shows that each draft is matched to its own entity.
                           PricingEntity rent = entity("com.a|inAppPurchase|coins|rent", "c1");
                           rent.platform = StorePlatform::google;
                           rent.name = "Coins - rent";
                           return rent;
                       }()}},
         {"draft/info draft::draft::google::c1::com.a|inAppPurchase|coins|buy continueDraft product=Coins - buy @-50s",
          "draft/info draft::draft::google::c1::com.a|inAppPurchase|coins|rent continueDraft product=Coins - rent "
          "@-60s",
          "draft/warning draft::draft::google::c1::com.gone|inAppPurchase|maps|buy deleteDraft product=maps - buy "
          "@-70s",
          "draft/warning draft::draft::google::c1::com.gone|inAppPurchase|maps|rent deleteDraft product=maps - rent "
          "@-80s"},
         {}},
        // A failure stays however old it grows, until the store or a later write settles it.
        {"failed audits count however old, a success never",
         {.audits = {audit("a1", false, ago(29 * kDaySeconds)), audit("a2", false, ago(30 * kDaySeconds)),
                     audit("a3", false, ago(365 * kDaySeconds)), audit("a4", true, ago(60))}},
         {"failedAudit/warning audit-failure::a1 openAudit @-2505600s",
          "failedAudit/warning audit-failure::a2 openAudit @-2592000s",
          "failedAudit/warning audit-failure::a3 openAudit @-31536000s"},
         {.recentFailures = 3}},
        {"a write still running has not failed",
         {.audits = {[] {
              // The entry is not marked successful, but its status is inProgress, and the case
              // expects no item and no failure count.
              AuditLogEntry running = audit("a1", false, ago(60));
              running.status = AuditEntryStatus::inProgress;
              return running;
          }()}},
         {},
         {}},
        {"a change due in 6 days gives an item, one in 8 days only counts",
         {.upcomingChanges = {upcoming("k6", 2, kNow.addSeconds(6 * kDaySeconds), ago(60)),
                              upcoming("k8", 3, kNow.addSeconds(8 * kDaySeconds), ago(60))}},
         {"upcomingChange/info upcoming::k6 openProduct count=2 product=k6 @-60s"},
         {.upcoming = 5}},
        {"a summary fetched 24 hours ago is not recent",
         {.upcomingChanges = {upcoming("k", 2, kNow.addSeconds(kDaySeconds), ago(kDaySeconds))}},
         {},
         {}},
        {"a recent summary without a nearest change counts zero changes",
         {.upcomingChanges = {upcoming("k", 0, std::nullopt, ago(60))}},
         {},
         {.upcoming = 0}},
        {"running operations",
         {.activeOperations = 3},
         {"backgroundOperation/info background-operations showOperations count=3 @0s"},
         {}},
    };
    // The later table cases: a failed audit counts as a warning at any age and a successful one
    // never does. An upcoming change gives an item only when due within 7 days, yet every change
    // of a recent summary is counted (2 + 3 = 5). A summary fetched 24 hours ago is ignored, and a
    // recent one with no nearest change counts 0. Running operations give one item dated at kNow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // now is passed in rather than read from a clock, which makes every threshold case
        // repeatable.
        const DashboardSnapshot snapshot = DashboardActionService().build(kNow, c.source);
        EXPECT_EQ(lines(snapshot), c.items);
        EXPECT_EQ(counts(snapshot), c.counts);
    }
}

TEST(DashboardActionService, CompetitorItems)
{
    const auto failed = CompetitorFetchStatus::failed;
    const auto partial = CompetitorFetchStatus::partial;
    struct Case {
        std::string label;
        std::vector<CompetitorWatchItem> watches;
        std::vector<CompetitorSnapshot> snapshots;
        std::vector<std::string> items;
    };
    // With no last check, staleness is measured from creation 90 days ago.
    CompetitorWatchItem neverChecked = watch("w");
    neverChecked.lastCheckedAt.reset();
    // Exactly 7 days since the last check already counts as stale.
    CompetitorWatchItem checkedAWeekAgo = watch("w");
    checkedAWeekAgo.lastCheckedAt = ago(7 * kDaySeconds);
    // Copied from the never-checked watch, so it would be stale if enabled; disabling alone
    // removes the item.
    CompetitorWatchItem disabled = neverChecked;
    disabled.enabled = false;
    // The health item needs three failed or partial checks among the newest ones, is dated at the
    // newest and is cancelled by a complete one among them. A price change compares the two newest
    // complete observations of one market and needs a difference above 1e-6; a view after the
    // change hides it. In the out-of-order case the two newest by fetchedAt both read 4.99, so the
    // older 1.0 is never compared.
    const std::vector<Case> cases{
        {"checked an hour ago, nothing observed", {watch("w")}, {}, {}},
        {"never checked: stale since its creation",
         {neverChecked},
         {},
         {"competitorStale/warning competitor-stale::w openCompetitors @-7776000s"}},
        {"checked exactly 7 days ago",
         {checkedAWeekAgo},
         {},
         {"competitorStale/warning competitor-stale::w openCompetitors @-604800s"}},
        {"a disabled item gives nothing", {disabled}, {}, {}},
        {"three failed or partial checks",
         {watch("w")},
         {observation("w", ago(100), failed), observation("w", ago(100), partial), observation("w", ago(200), failed),
          observation("w", ago(300), partial)},
         {"competitorSourceHealth/warning competitor-health::w openCompetitors @-100s"}},
        {"only two failed checks",
         {watch("w")},
         {observation("w", ago(100), failed), observation("w", ago(200), failed)},
         {}},
        {"a complete observation among the three newest checks",
         {watch("w")},
         {observation("w", ago(100), failed), observation("w", ago(100)), observation("w", ago(200), failed),
          observation("w", ago(300), failed)},
         {}},
        {"a price change never viewed",
         {watch("w")},
         {observation("w", ago(100), CompetitorFetchStatus::complete, 5.99),
          observation("w", ago(200), CompetitorFetchStatus::complete, 4.99)},
         {"competitorChange/info competitor-change::w openCompetitors @-100s"}},
        {"a price change seen before the last view",
         {watch("w", ago(50))},
         {observation("w", ago(100), CompetitorFetchStatus::complete, 5.99),
          observation("w", ago(200), CompetitorFetchStatus::complete, 4.99)},
         {}},
        {"a difference within 1e-6 is no change",
         {watch("w")},
         {observation("w", ago(100), CompetitorFetchStatus::complete, 4.9900005),
          observation("w", ago(200), CompetitorFetchStatus::complete, 4.99)},
         {}},
        {"the newest market series decides, older observations out of order",
         {watch("w")},
         {observation("w", ago(300), CompetitorFetchStatus::complete, 1.0, "DE"),
          observation("w", ago(100), CompetitorFetchStatus::complete, 4.99, "DE"),
          observation("w", ago(200), CompetitorFetchStatus::complete, 4.99, "DE")},
         {}},
        {"snapshots of another watch item are not counted",
         {watch("w")},
         {observation("x", ago(100), failed), observation("x", ago(200), failed), observation("x", ago(300), failed)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only competitor inputs are given, so any item here comes from the watches and snapshots
        // alone.
        const DashboardSnapshot snapshot = DashboardActionService().build(
            kNow, {.competitorWatchItems = c.watches, .competitorSnapshots = c.snapshots});
        EXPECT_EQ(lines(snapshot), c.items);
    }
}

TEST(DashboardActionService, ItemsCarryTheirKeysAndReferences)
{
    const PricingEntity product = entity("com.a|subscription|1", "c1");
    // The draft is keyed with pricingEntityKey of the catalogue entity, so it matches and gives a
    // continueDraft item rather than an orphan.
    const DashboardSnapshot snapshot
        = DashboardActionService().build(kNow,
                                         {.connections = {connection("c1")},
                                          .syncStatuses = {status("c1", ago(2 * kDaySeconds))},
                                          .drafts = {draft(pricingEntityKey(product), ago(60))},
                                          .entities = {product}});

    ASSERT_EQ(snapshot.actionItems.size(), 2U);
    // Besides the rendered fields, a stale sync item carries its connection id and both
    // localization keys, and its hours argument is 48 for an age of two days.
    EXPECT_EQ(snapshot.actionItems[0],
              (DashboardActionItem{.id = "stale-sync::c1",
                                   .type = DashboardActionType::staleSync,
                                   .severity = DashboardActionSeverity::warning,
                                   .titleKey = "feature_ux.dashboard.stale_sync.title",
                                   .descriptionKey = "feature_ux.dashboard.stale_sync.description",
                                   .localizationArgs = {{"account", "Account c1"}, {"hours", "48"}},
                                   .connectionId = "c1",
                                   .createdAt = ago(2 * kDaySeconds),
                                   .primaryAction = "sync"}));
    // A draft item carries the entity key and the draft id so that the actions can find both; it
    // comes after the stale sync item.
    EXPECT_EQ(snapshot.actionItems[1],
              (DashboardActionItem{.id = "draft::draft::apple::c1::com.a|subscription|1",
                                   .type = DashboardActionType::draft,
                                   .severity = DashboardActionSeverity::info,
                                   .titleKey = "feature_ux.dashboard.draft.title",
                                   .descriptionKey = "feature_ux.dashboard.draft.description",
                                   .localizationArgs = {{"product", "Pro"}},
                                   .entityKey = "apple::c1::com.a|subscription|1",
                                   .draftId = "draft::apple::c1::com.a|subscription|1",
                                   .createdAt = ago(60),
                                   .primaryAction = "continueDraft"}));
}

// The attention item of a write is told in the one table's words: its title, and a sentence for
// each state its lines ended in, so that a mixed entry is never told by one count (the lines the
// store holds, or may hold, never read as not having reached it). A write the store took whole,
// read back or not, needs no attention.
TEST(DashboardActionService, AFailedWriteItemTellsEachCountOfItsLines)
{
    using test::lineOutcome;
    using S = WriteLineState;
    // Builds a run of identical line outcomes; joined concatenates such runs into one entry's
    // lines.
    const auto many
        = [](std::size_t count, WriteLineOutcome outcome) { return std::vector<WriteLineOutcome>(count, outcome); };
    const auto joined = [](std::vector<std::vector<WriteLineOutcome>> parts) {
        std::vector<WriteLineOutcome> all;
        for (const std::vector<WriteLineOutcome>& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    };
    // Each count sentence is a key under write_outcome.counts with the number of lines as its
    // count argument.
    const auto counted = [](std::string key, int count) {
        return UserText{.key = "write_outcome.counts." + key, .args = {{"count", std::to_string(count)}}};
    };
    // In these cases the last sentence is check_product whenever some line is unknown, and
    // apply_again otherwise.
    const UserText checkProduct{"write_outcome.check_product", {}};
    const UserText applyAgain{"write_outcome.apply_again", {}};
    struct Case {
        const char* name;
        StorePlatform platform;
        std::vector<WriteLineOutcome> lines;
        std::optional<std::string> title;  // none: no item
        std::vector<UserText> description;
    };
    const std::vector<Case> cases{
        // The App Store write the store held 160 of: taken but not read back, answers lost, and
        // two lines never sent. Told with its three counts, never "only 130 reached the store".
        {"not read back, unknown and not sent",
         StorePlatform::apple,
         joined({many(130, lineOutcome(S::writtenNotConfirmed)), many(38, lineOutcome(S::unknown, "timeout")),
                 many(2, lineOutcome(S::notAttempted, "store_sync_failed"))}),
         "write_outcome.app_store.partly_written",
         {counted("not_confirmed", 130), counted("unknown", 38), counted("not_sent", 2), checkProduct}},
        {"written, unknown and refused",
         StorePlatform::apple,
         joined({many(130, lineOutcome(S::written)), many(38, lineOutcome(S::unknown, "network_unavailable")),
                 many(2, lineOutcome(S::refused, "store_refused"))}),
         "write_outcome.app_store.partly_written",
         {counted("confirmed", 130), counted("unknown", 38), counted("refused", 2), checkProduct}},
        // Google Play's one request, its answer lost: nothing is known to be taken.
        {"every line unknown",
         StorePlatform::google,
         many(170, lineOutcome(S::unknown, "network_unavailable")),
         "write_outcome.google_play.unknown",
         {counted("unknown", 170), checkProduct}},
        {"unknown beside refused",
         StorePlatform::apple,
         {lineOutcome(S::unknown, "timeout"), lineOutcome(S::refused)},
         "write_outcome.app_store.unknown",
         {counted("unknown", 1), counted("refused", 1), checkProduct}},
        {"written, the rest not sent",
         StorePlatform::apple,
         {lineOutcome(S::writtenNotConfirmed), lineOutcome(S::notAttempted, "timeout"),
          lineOutcome(S::notAttempted, "timeout")},
         "write_outcome.app_store.partly_written",
         {counted("not_confirmed", 1), counted("not_sent", 2), applyAgain}},
        {"refused and not sent",
         StorePlatform::google,
         {lineOutcome(S::notAttempted, "timeout"), lineOutcome(S::refused, "store_refused")},
         "write_outcome.google_play.failed",
         {counted("refused", 1), counted("not_sent", 1), applyAgain}},
        {"nothing sent",
         StorePlatform::apple,
         {lineOutcome(S::notAttempted, "network_unavailable")},
         "write_outcome.app_store.not_attempted",
         {counted("not_sent", 1), applyAgain}},
        {"taken whole, one not read back",
         StorePlatform::apple,
         {lineOutcome(S::writtenNotConfirmed), lineOutcome(S::written)},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built as a failed entry 60 seconds old, with one change per outcome. The country codes
        // T0, T1, … keep any two lines from sharing product and territory.
        AuditLogEntry entry = audit("entry", false, ago(60));
        entry.platform = c.platform;
        for (const WriteLineOutcome& outcome : c.lines) {
            AuditLogChange change;
            change.countryCode = "T" + std::to_string(entry.changes.size());
            change.entityId = "product";
            change.outcome = outcome;
            entry.changes.push_back(change);
        }
        const DashboardSnapshot snapshot = DashboardActionService().build(kNow, {.audits = {entry}});
        // Only the failedAudit item is examined, as the entry may give other items.
        const auto item = std::ranges::find_if(snapshot.actionItems, [](const DashboardActionItem& candidate) {
            return candidate.type == DashboardActionType::failedAudit;
        });
        // A case with no title expects neither the item nor a counted failure.
        if (!c.title) {
            EXPECT_EQ(item, snapshot.actionItems.end());
            EXPECT_EQ(snapshot.recentFailureCount, 0);
            continue;
        }
        ASSERT_NE(item, snapshot.actionItems.end());
        // The title depends on the platform as well as the states: the same unknown lines read
        // under app_store or google_play keys.
        EXPECT_EQ(item->titleKey, *c.title);
        EXPECT_EQ(item->descriptionTexts, c.description);
        EXPECT_EQ(item->auditId, "entry");
        EXPECT_EQ(snapshot.recentFailureCount, 1);
    }
}

// A write that left lines unwritten needs the user until a later write of the same product takes
// them; one that takes only some leaves the item, and lines of another product settle nothing.
TEST(DashboardActionService, AFailedWriteItemGoesOnceALaterWriteTookItsLines)
{
    // Builds a failed entry of one product with one line per territory, each in the given state.
    const auto entry = [](std::string id, std::int64_t secondsAgo, std::string product,
                          std::vector<std::pair<std::string, WriteLineState>> lines) {
        AuditLogEntry value = audit(std::move(id), false, ago(secondsAgo));
        for (const auto& [territory, state] : lines) {
            AuditLogChange change;
            change.countryCode = territory;
            change.entityId = product;
            change.outcome = WriteLineOutcome{.state = state};
            value.changes.push_back(change);
        }
        return value;
    };
    using S = WriteLineState;
    // DZA is taken, FRA was never sent and DEU is unknown, so FRA and DEU are the lines a later
    // write must take.
    const AuditLogEntry partial
        = entry("partial", 600, "p", {{"DZA", S::written}, {"FRA", S::notAttempted}, {"DEU", S::unknown}});
    // Later writes that take both FRA and DEU of p, in one write or across two, remove the item.
    const std::vector<std::pair<const char*, std::vector<AuditLogEntry>>> cases{
        {"the rest applied again", {entry("again", 60, "p", {{"FRA", S::written}, {"DEU", S::written}})}},
        {"in two writes",
         {entry("first", 300, "p", {{"FRA", S::written}}), entry("second", 60, "p", {{"DEU", S::written}})}},
    };
    for (const auto& [name, later] : cases) {
        SCOPED_TRACE(name);
        std::vector<AuditLogEntry> audits = later;
        // The partial entry is placed last in the input, so settling follows the entries'
        // timestamps, not their order in the list.
        audits.push_back(partial);
        const DashboardSnapshot snapshot = DashboardActionService().build(kNow, {.audits = audits});
        EXPECT_TRUE(std::ranges::none_of(snapshot.actionItems,
                                         [](const DashboardActionItem& item) { return item.auditId == "partial"; }));
    }
    // The item stays when FRA alone is taken, when DEU is refused, when the lines are of product
    // q, or when the full write is older than the partial one.
    const std::vector<std::pair<const char*, std::vector<AuditLogEntry>>> unsettled{
        {"only part of it", {entry("again", 60, "p", {{"FRA", S::written}})}},
        {"refused again", {entry("again", 60, "p", {{"FRA", S::written}, {"DEU", S::refused}})}},
        {"another product", {entry("other", 60, "q", {{"FRA", S::written}, {"DEU", S::written}})}},
        {"an earlier write", {entry("before", 900, "p", {{"FRA", S::written}, {"DEU", S::written}})}},
    };
    for (const auto& [name, others] : unsettled) {
        SCOPED_TRACE(name);
        std::vector<AuditLogEntry> audits = others;
        audits.push_back(partial);
        const DashboardSnapshot snapshot = DashboardActionService().build(kNow, {.audits = audits});
        EXPECT_TRUE(std::ranges::any_of(snapshot.actionItems,
                                        [](const DashboardActionItem& item) { return item.auditId == "partial"; }));
    }
}

// A write's item the user dismissed is gone, and counts as no failure, however open its lines
// stay; the dismissal of one entry leaves another's item, and the recent changes list both.
TEST(DashboardActionService, ADismissedWriteHasNoItemWhileItsLinesStayOpen)
{
    // One unknown line whose product is the entry's own id, so the two entries below never settle
    // each other.
    const auto open = [](std::string id, std::int64_t secondsAgo) {
        AuditLogEntry value = audit(std::move(id), false, ago(secondsAgo));
        AuditLogChange change;
        change.countryCode = "FRA";
        change.entityId = value.id;
        change.outcome = WriteLineOutcome{.state = WriteLineState::unknown};
        value.changes.push_back(change);
        return value;
    };
    const std::vector<AuditLogEntry> audits{open("kept", 60), open("dismissed", 120)};

    // "gone" names no entry and has no effect; only "dismissed" removes an item.
    const DashboardSnapshot snapshot
        = DashboardActionService().build(kNow, {.audits = audits, .dismissedAudits = {"dismissed", "gone"}});

    std::vector<std::optional<std::string>> items;
    for (const DashboardActionItem& item : snapshot.actionItems) {
        items.push_back(item.auditId);
    }
    EXPECT_EQ(items, std::vector<std::optional<std::string>>{"kept"});
    // The dismissed entry counts as no failure, leaving only "kept".
    EXPECT_EQ(snapshot.recentFailureCount, 1);
    // Dismissal hides the item but leaves both entries among the recent entries.
    EXPECT_EQ(snapshot.recentAuditEntries, audits);
}

// The dashboard names the product a scheduled change or a recent change is of: by its name in the
// catalogue, else by the product id its key ends with, never by the whole key.
TEST(DashboardActionService, ScheduledAndRecentChangesNameTheirProduct)
{
    PricingEntity pro;
    pro.id = "app|subscription|pro";
    pro.name = "Pro Monthly";
    pro.platform = StorePlatform::apple;
    pro.connectionId = "c1";
    AuditLogEntry written = audit("written", true, ago(60));
    AuditLogChange line;
    line.countryCode = "DEU";
    line.entityId = pro.id;
    written.changes = {line};
    // The line object is reused with another product id that is not in the catalogue, so only the
    // catalogue lookup can fail for this entry.
    AuditLogEntry gone = audit("gone", true, ago(120));
    line.entityId = "app|subscription|yearly";
    gone.changes = {line};
    // Both summaries are fetched 60 seconds ago and due within a day, so each gives an item; both
    // audits succeeded, so they give no failure item.
    const DashboardSnapshot snapshot = DashboardActionService().build(
        kNow,
        {.entities = {pro},
         .upcomingChanges = {upcoming(pricingEntityKey(pro), 2, kNow.addSeconds(kDaySeconds), ago(60)),
                             upcoming("apple::c1::app|subscription|yearly", 1, kNow.addSeconds(kDaySeconds), ago(60))},
         .audits = {written, gone}});
    std::vector<std::string> named;
    for (const DashboardActionItem& item : snapshot.actionItems) {
        named.push_back(item.localizationArgs.at("product"));
    }
    // The catalogue product is named "Pro Monthly", and the unknown one by the last part of its
    // id, "yearly".
    EXPECT_EQ(named, (std::vector<std::string>{"Pro Monthly", "yearly"}));
    // Recent entries are named by the same rule.
    EXPECT_EQ(snapshot.recentAuditProducts, (std::vector<std::string>{"Pro Monthly", "yearly"}));
}

TEST(DashboardActionService, ItemsSortByKindThenNewestFirst)
{
    // "never" has no status and the two failures have no success. Keys without "::" match no
    // entity, so both drafts are orphans named by the whole key.
    const DashboardSnapshot snapshot = DashboardActionService().build(
        kNow,
        {.connections = {connection("old-failure"), connection("never"), connection("new-failure")},
         .syncStatuses
         = {status("old-failure", std::nullopt, ago(30 * kDaySeconds)), status("new-failure", std::nullopt, ago(60))},
         .drafts = {draft("k-old", ago(500)), draft("k-new", ago(5))},
         .activeOperations = 1});

    // Kinds come in the order syncFailure, neverSynced, draft, backgroundOperation, and within a
    // kind the newest comes first: the 60 s failure before the 30-day one.
    EXPECT_EQ(lines(snapshot),
              (std::vector<std::string>{
                  "syncFailure/critical sync-failure::new-failure sync account=Account new-failure @-60s",
                  "syncFailure/critical sync-failure::old-failure sync account=Account old-failure @-2592000s",
                  "neverSynced/warning never-synced::never sync account=Account never @-3456000s",
                  "draft/warning draft::draft::k-new deleteDraft product=k-new @-5s",
                  "draft/warning draft::draft::k-old deleteDraft product=k-old @-500s",
                  "backgroundOperation/info background-operations showOperations count=1 @0s",
              }));
}

TEST(DashboardActionService, MetricsAndRecentEntries)
{
    std::vector<AuditLogEntry> audits;
    for (int i = 0; i < 7; ++i) {
        // Ages of (i·37 mod 7) hours spread the entries out of input order, so the newest-first
        // choice below is really tested.
        audits.push_back(audit("a" + std::to_string(i), true, ago((i * 37 % 7) * kHourSeconds)));
    }
    const DashboardSnapshot snapshot = DashboardActionService().build(
        kNow,
        {.connections = {connection("c1"), connection("c2")},
         .syncStatuses = {status("c1", ago(60))},
         .drafts = {draft("k1", ago(1)), draft("k2", ago(2))},
         .entities = {entity("e1", "c1"), entity("e2", "c1"), entity("e3", "c2")},
         .apps = {AppMetadata{.appId = "com.a"}, AppMetadata{.appId = "com.b"}, AppMetadata{.appId = "com.a"}},
         .audits = audits,
         .activeOperations = 4});

    EXPECT_EQ(snapshot.totalConnections, 2);
    // c2 has no status, so it is counted as stale.
    EXPECT_EQ(snapshot.healthyConnections, 1);
    EXPECT_EQ(snapshot.staleConnections, 1);
    EXPECT_EQ(snapshot.totalApps, 2);
    EXPECT_EQ(snapshot.totalProducts, 3);
    EXPECT_EQ(snapshot.activeDrafts, 2);
    EXPECT_EQ(snapshot.activeOperations, 4);
    EXPECT_EQ(snapshot.generatedAt, kNow);
    std::vector<std::string> recentIds;
    for (const AuditLogEntry& entry : snapshot.recentAuditEntries) {
        recentIds.push_back(entry.id);
    }
    // Ages in hours: a0 0, a1 2, a2 4, a3 6, a4 1, a5 3, a6 5.
    EXPECT_EQ(recentIds, (std::vector<std::string>{"a0", "a4", "a1", "a5", "a2"}));
}

TEST(DashboardActionService, NoInputsGiveAnEmptySnapshot)
{
    // With no inputs only generatedAt is set: there are no items, every count is zero and the
    // upcoming count stays absent.
    EXPECT_EQ(DashboardActionService().build(kNow, {}), (DashboardSnapshot{.generatedAt = kNow}));
}

}  // namespace
}  // namespace ferrolin
