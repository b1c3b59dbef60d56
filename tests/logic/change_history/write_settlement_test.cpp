/*
 * Tests settleOpenLines, which takes a newest-first audit history of price writes plus one read of
 * the prices the store holds, and settles lines whose outcome was unknown as written or notHeld.
 * It also tests entryIsSettled, which asks whether anything of an entry is still untaken once
 * newer entries are counted. The helpers build one-territory changes, Apple entries and held
 * prices, so each case changes only the field it is about. Settled lines are expected to carry the
 * read time, and their entry is expected to become done, with success only when the settled line
 * was written.
 */
#include "logic/change_history/write_settlement.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

using S = WriteLineState;

// The read comes after the write, so a settled line's settledAt can be told apart from the entry's
// own timestamp.
const DateTime kWrittenAt = DateTime::utc(2026, 3, 1, 10);
const DateTime kReadAt = DateTime::utc(2026, 3, 2, 9, 30);

// Every line is a change of product "sub" from 4.99. Any state but written gets reasonCode
// "timeout", so the table can check that settling keeps that cause on lines that were not taken.
AuditLogChange line(std::string iso3, double newPrice, S state = S::unknown,
                    std::optional<std::string> planType = std::nullopt)
{
    AuditLogChange change;
    change.countryCode = std::move(iso3);
    change.entityId = "sub";
    change.oldPrice = 4.99;
    change.newPrice = newPrice;
    change.outcome = WriteLineOutcome{
        .state = state, .reasonCode = state == S::written ? std::nullopt : std::optional<std::string>("timeout")};
    change.planType = std::move(planType);
    return change;
}

// success starts false so the tests can see settlement set it. status defaults to done, and
// platform and app are fixed so only the product and territory filters vary.
AuditLogEntry entry(std::string id, std::vector<AuditLogChange> lines, DateTime at = kWrittenAt,
                    AuditEntryStatus status = AuditEntryStatus::done)
{
    AuditLogEntry made;
    made.id = std::move(id);
    made.platform = StorePlatform::apple;
    made.appId = "app";
    made.timestamp = at;
    made.changes = std::move(lines);
    made.success = false;
    made.status = status;
    return made;
}

// An empty from marks the price the store holds now, as opposed to one that scheduled() makes take
// effect from the given day.
StoreHeldPrice now(std::string iso3, double price, std::optional<std::string> planType = std::nullopt)
{
    return StoreHeldPrice{.territory = std::move(iso3), .planType = std::move(planType), .price = price, .from = {}};
}

StoreHeldPrice scheduled(std::string iso3, double price, int day, std::optional<std::string> planType = std::nullopt)
{
    return StoreHeldPrice{.territory = std::move(iso3),
                          .planType = std::move(planType),
                          .price = price,
                          .from = DateTime::utc(2026, 4, day)};
}

// One line of one entry (and what a newer entry of the product did with the same territory),
// and what a read of the store's prices makes of it.
TEST(WriteSettlementTest, AReadSettlesEachUnknownLineByThePriceTheStoreHoldsLast)
{
    // settled as nullopt means the older entry must be absent from the result altogether. newer,
    // when set, becomes a second entry written 60 seconds after the case's line.
    struct Case {
        const char* name;
        AuditLogChange line;
        std::vector<StoreHeldPrice> held;
        std::optional<S> settled;  // none: the read settles nothing of it
        std::optional<AuditLogChange> newer = std::nullopt;
        DateTime writtenAt = kWrittenAt;
        AuditEntryStatus status = AuditEntryStatus::done;
    };
    const std::vector<Case> cases{
        {"held now", line("FRA", 5.99), {now("FRA", 5.99)}, S::written},
        {"held within the tolerance", line("FRA", 5.99), {now("FRA", 5.9900000004)}, S::written},
        {"held at another price", line("FRA", 5.99), {now("FRA", 4.99)}, S::notHeld},
        {"just beyond the tolerance", line("FRA", 5.99), {now("FRA", 5.990002)}, S::notHeld},
        {"taken, not read back, held now", line("FRA", 5.99, S::writtenNotConfirmed), {now("FRA", 5.99)}, S::written},
        {"taken, not read back, held at another price",
         line("FRA", 5.99, S::writtenNotConfirmed),
         {now("FRA", 4.99)},
         std::nullopt},
        {"territory not read", line("FRA", 5.99), {now("DEU", 5.99)}, std::nullopt},
        {"scheduled from a later day", line("FRA", 5.99), {now("FRA", 4.99), scheduled("FRA", 5.99, 2)}, S::written},
        {"held now, another price scheduled after it",
         line("FRA", 4.99),
         {now("FRA", 4.99), scheduled("FRA", 5.99, 2)},
         S::notHeld},
        {"the latest of two scheduled",
         line("FRA", 6.99),
         {scheduled("FRA", 6.99, 9), now("FRA", 4.99), scheduled("FRA", 5.99, 2)},
         S::written},
        {"a monthly line, read up front only",
         line("FRA", 5.99, S::unknown, "MONTHLY"),
         {now("FRA", 5.99)},
         std::nullopt},
        {"a monthly line, its plan scheduled",
         line("FRA", 5.99, S::unknown, "MONTHLY"),
         {now("FRA", 4.99), scheduled("FRA", 5.99, 2, "MONTHLY")},
         S::written},
        {"an upfront line, read with no plan",
         line("FRA", 5.99, S::unknown, "UPFRONT"),
         {now("FRA", 5.99)},
         S::written},
        {"a written line", line("FRA", 5.99, S::written), {now("FRA", 4.99)}, std::nullopt},
        {"a refused line", line("FRA", 5.99, S::refused), {now("FRA", 5.99)}, std::nullopt},
        {"a newer write took the territory",
         line("FRA", 5.99),
         {now("FRA", 6.99)},
         std::nullopt,
         line("FRA", 6.99, S::written)},
        {"a newer write may have", line("FRA", 5.99), {now("FRA", 6.99)}, std::nullopt, line("FRA", 6.99)},
        {"a newer write was refused the territory",
         line("FRA", 5.99),
         {now("FRA", 5.99)},
         S::written,
         line("FRA", 6.99, S::refused)},
        {"a newer write of another territory",
         line("FRA", 5.99),
         {now("FRA", 5.99)},
         S::written,
         line("DEU", 6.99, S::written)},
        {"still running",
         line("FRA", 5.99),
         {now("FRA", 5.99)},
         std::nullopt,
         std::nullopt,
         kWrittenAt,
         AuditEntryStatus::inProgress},
        {"the program stopped in it",
         line("FRA", 5.99),
         {now("FRA", 5.99)},
         S::written,
         std::nullopt,
         kWrittenAt,
         AuditEntryStatus::outcomeUnknown},
        {"a year old, held now",
         line("FRA", 5.99),
         {now("FRA", 5.99)},
         S::written,
         std::nullopt,
         kReadAt.addSeconds(-std::int64_t{366} * 24 * 3600)},
        {"a year old, held at another price",
         line("FRA", 5.99),
         {now("FRA", 4.99)},
         S::notHeld,
         std::nullopt,
         kReadAt.addSeconds(-std::int64_t{366} * 24 * 3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AuditLogEntry> history;
        if (c.newer) {
            // Pushed first because the history is newest first, and it is stamped 60 seconds after
            // the older entry so it counts as newer.
            history.push_back(entry("newer", {*c.newer}, c.writtenAt.addSeconds(60)));
        }
        history.push_back(entry("older", {c.line}, c.writtenAt, c.status));

        // Both entries share the platform and product "sub" that the read is for, so the newer one
        // may come back settled as well.
        const std::vector<AuditLogEntry> settled
            = settleOpenLines(history, StorePlatform::apple, "sub", c.held, kReadAt);

        // A newer entry may be settled too; only the older one's line is the case's.
        const auto older = std::ranges::find(settled, std::string("older"), &AuditLogEntry::id);
        // An entry is returned only when the read changed it, so "settles nothing" is checked as
        // absence.
        if (!c.settled) {
            EXPECT_EQ(older, settled.end());
            continue;
        }
        ASSERT_NE(older, settled.end());
        // Each case's entry has exactly one change, so front() is the line under test.
        const AuditLogChange& after = older->changes.front();
        EXPECT_EQ(after.outcome.state, *c.settled);
        EXPECT_EQ(after.settledAt, kReadAt);
        // A line not taken keeps the cause that lost its answer; a written one names none.
        EXPECT_EQ(after.outcome.reasonCode,
                  *c.settled == S::written ? std::nullopt : std::optional<std::string>("timeout"));
        // With its only line settled, no line is unknown, so the entry is done even when it
        // started as outcomeUnknown.
        EXPECT_EQ(older->status, AuditEntryStatus::done);
        EXPECT_EQ(older->success, *c.settled == S::written);
    }
}

// An entry keeps its word until no line of it is unknown; other products', stores' and offers'
// lines are not read into it.
TEST(WriteSettlementTest, AnEntryIsDoneOnlyOnceNoLineOfItIsUnknown)
{
    // Same territory and price as a held one, but another product, so a read of "sub" must not
    // touch it.
    AuditLogChange otherProduct = line("DEU", 5.99);
    otherProduct.entityId = "other";
    // ESP is leftOut, a state the read does not change. It must neither settle nor keep the entry
    // open.
    const AuditLogEntry stopped = entry("stopped", {line("FRA", 5.99), line("ITA", 5.99), line("ESP", 0, S::leftOut)},
                                        kWrittenAt, AuditEntryStatus::outcomeUnknown);
    // An entry from the other store holds a matching FRA line, yet it must not be returned from an
    // Apple read.
    AuditLogEntry google = entry("google", {line("FRA", 5.99)});
    google.platform = StorePlatform::google;

    // Only FRA is read, so ITA stays unknown and the entry stays outcomeUnknown even though it is
    // returned with FRA settled.
    const std::vector<AuditLogEntry> partly
        = settleOpenLines({google, stopped}, StorePlatform::apple, "sub", {now("FRA", 5.99)}, kReadAt);
    ASSERT_EQ(partly.size(), 1U);
    EXPECT_EQ(partly.front().id, "stopped");
    EXPECT_EQ(partly.front().status, AuditEntryStatus::outcomeUnknown);
    EXPECT_FALSE(partly.front().success);
    EXPECT_EQ(partly.front().changes[1].outcome.state, S::unknown);
    EXPECT_EQ(partly.front().changes[1].settledAt, std::nullopt);

    // Every territory is read. FRA and ITA settle as written, so the entry becomes done and
    // successful, while ESP stays leftOut with no settledAt despite its held 1.99.
    const std::vector<AuditLogEntry> whole = settleOpenLines(
        {stopped}, StorePlatform::apple, "sub", {now("FRA", 5.99), now("ITA", 5.99), now("ESP", 1.99)}, kReadAt);
    ASSERT_EQ(whole.size(), 1U);
    EXPECT_EQ(whole.front().status, AuditEntryStatus::done);
    EXPECT_TRUE(whole.front().success);
    EXPECT_EQ(whole.front().changes[2].outcome.state, S::leftOut);
    EXPECT_EQ(whole.front().changes[2].settledAt, std::nullopt);

    EXPECT_TRUE(
        settleOpenLines({entry("mixed", {otherProduct})}, StorePlatform::apple, "sub", {now("DEU", 5.99)}, kReadAt)
            .empty());
    // An offer write's lines are offer prices, which the product's prices do not show.
    AuditLogEntry offers = entry("offers", {line("FRA", 1.99)});
    offers.introductoryOffers = true;
    EXPECT_TRUE(settleOpenLines({offers}, StorePlatform::apple, "sub", {now("FRA", 5.99)}, kReadAt).empty());
}

// Nothing of an entry needs the user once the store holds every line, or newer writes took each
// line it did not.
TEST(WriteSettlementTest, AnEntryIsSettledOnceEveryLineIsTaken)
{
    // FRA was written but DEU was never attempted, so the entry alone leaves DEU open.
    const AuditLogEntry cutOff = entry("cut-off", {line("FRA", 5.99, S::written), line("DEU", 5.99, S::notAttempted)});
    const AuditLogEntry reapplied = entry("again", {line("DEU", 5.99, S::written)}, kWrittenAt.addSeconds(60));
    const AuditLogEntry reappliedUnknown = entry("again", {line("DEU", 5.99)}, kWrittenAt.addSeconds(60));
    const AuditLogEntry earlier = entry("earlier", {line("DEU", 5.99, S::written)}, kWrittenAt.addSeconds(-60));
    AuditLogEntry running = entry("running", {line("FRA", 5.99, S::written)}, kWrittenAt, AuditEntryStatus::inProgress);

    // Alone in the history, DEU stays untaken.
    EXPECT_FALSE(entryIsSettled(cutOff, {cutOff}));
    // A newer entry that wrote DEU takes the line cut-off left, so nothing of it is open.
    EXPECT_TRUE(entryIsSettled(cutOff, {reapplied, cutOff}));
    // A newer line whose own outcome is unknown does not count as taking the territory.
    EXPECT_FALSE(entryIsSettled(cutOff, {reappliedUnknown, cutOff}));
    // A write from before the entry cannot take its line, even one that was written.
    EXPECT_FALSE(entryIsSettled(cutOff, {cutOff, earlier}));
    // An entry whose every line is written is settled with no other history.
    EXPECT_TRUE(entryIsSettled(reapplied, {}));
    // An inProgress entry is never settled, even when all its lines are written.
    EXPECT_FALSE(entryIsSettled(running, {}));
    // An entry with no lines at all is not settled.
    EXPECT_FALSE(entryIsSettled(entry("empty", {}), {}));
}

}  // namespace
}  // namespace ferrolin
