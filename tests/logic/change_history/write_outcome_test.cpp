/*
 * Checks that an audit entry's per-line write states are read into a single WriteOutcome (its
 * kind, its counts and a reason code), and that writeOutcomeWords and writeLineWords turn outcomes
 * into translation keys with arguments and a tone. The helpers build AuditLogChange lines of a
 * chosen state and code. Each test feeds those lines, or a StorePriceUpdateResult, through
 * writeOutcome, writeOutcomeOfLines, writeOutcomeOfResult or writeOutcomeOfFailure, then compares
 * the words whole. One test runs applyStoreWriteResult first, to show that the store's answer and
 * the entry recorded from it give equal outcomes.
 */
#include "logic/change_history/write_outcome.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/write_line_support.h"
#include "foundation/locale_format.h"
#include "logic/change_history/store_write_audit.h"
#include "models/write_outcome_codes.h"

namespace ferrolin {
namespace {

using S = WriteLineState;
using K = WriteOutcomeKind;

// A line of a state; `code` is the reason of a line not written, the note of a written one.
AuditLogChange line(std::string iso3, S state = S::written, std::optional<std::string> code = std::nullopt)
{
    // Only the country code, state and code vary between lines; the entity and the 1 → 2 prices
    // are the same on every line, so counts and words depend on the outcome alone.
    AuditLogChange change;
    change.countryCode = std::move(iso3);
    change.entityId = "sub";
    change.oldPrice = 1;
    change.newPrice = 2;
    // With the default std::nullopt code, the line carries neither a reason nor a note, which is
    // what the plain written cases below rely on.
    change.outcome = test::lineOutcome(state, std::move(code));
    return change;
}

// `count` lines named T0, T1, … of one state and code.
std::vector<AuditLogChange> lines(int count, S status, std::optional<std::string> code = std::nullopt, int first = 0)
{
    // Built by push_back in index order, so the names come out T<first> … T<first+count-1> in that
    // order.
    std::vector<AuditLogChange> made;
    // `first` shifts the numbering so joined batches never repeat a name: lines(75, …) gives
    // T0..T74 and lines(94, …, 75) gives T75..T168, which is 169 distinct territories.
    for (int index = first; index < first + count; ++index) {
        made.push_back(line("T" + std::to_string(index), status, code));
    }
    return made;
}

// `a` is taken by value, so the caller's vector is left as it was and the copy is extended
// instead.
std::vector<AuditLogChange> joined(std::vector<AuditLogChange> a, const std::vector<AuditLogChange>& b)
{
    // Appends b after a, keeping both orders, so a case lists its lines exactly as written.
    a.insert(a.end(), b.begin(), b.end());
    // Returned by value; nesting joined(joined(x, y), z) concatenates three batches in order.
    return a;
}

// Drops the arguments of each text so a test can compare only which keys appear and in what order,
// as the failure check does where counts are not the point.
std::vector<std::string> keys(const std::vector<UserText>& texts)
{
    // Filled in the same order as `texts`, so an order mismatch fails the comparison.
    std::vector<std::string> found;
    for (const UserText& text : texts) {
        // Only the key is kept; any count or other argument on the text is dropped.
        found.push_back(text.key);
    }
    // An empty input gives an empty vector.
    return found;
}

// One record per write, and one table of words: each case is an entry's lines, the outcome read
// from them, and the words the App Store table gives it.
TEST(WriteOutcomeTest, ReadsEachWriteIntoOneOutcomeAndItsWords)
{
    // One row of the table below: the lines of an entry, its success flag, the outcome expected
    // from them and the words expected for that outcome.
    struct Case {
        // Passed to SCOPED_TRACE, so a failure names its case.
        const char* name;
        // Becomes entry.changes unchanged, including any left-out lines.
        std::vector<AuditLogChange> changes;
        // Copied into entry.success; only the cases whose every counted line was taken set it
        // true.
        bool success;
        // Only the writtenTerritories list's size is checked, against `written`.
        WriteOutcome outcome;  // the territory lists are not compared here
        // Compared with == as a whole, so badge, title, details, tone and brief must all match; a
        // case that lists no brief expects it empty.
        WriteOutcomeWords words;
    };
    // Counts overlap by design: in the 75/94 case written and unconfirmed are both 75, because a
    // line taken but not read back is also counted written. A leftOut line adds to leftOut but not
    // to total (2 written + 1 left out gives total 2). Two refusals keep a single reasonCode,
    // rate_limited, which is the first line's. In the "nothing known" case the unknown lines'
    // network_unavailable ends up in neither reasonCode nor unknownReasonCode.
    const std::vector<Case> cases{
        {"all written",
         lines(3, S::written),
         true,
         {.kind = K::allWritten, .total = 3, .written = 3},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {},
          .tone = WriteOutcomeTone::success}},
        {"75 written not confirmed, 94 not reached",
         joined(lines(75, S::writtenNotConfirmed), lines(94, S::notAttempted, "timeout", 75)),
         false,
         {.kind = K::partlyWritten,
          .total = 169,
          .written = 75,
          .unconfirmed = 75,
          .notAttempted = 94,
          .reasonCode = "timeout"},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.not_confirmed", {{"count", "75"}}},
                      {"write_outcome.counts.not_sent", {{"count", "94"}}},
                      {"errors.timeout", {}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.not_confirmed", {{"count", "75"}}},
                    {"write_outcome.counts.not_sent", {{"count", "94"}}},
                    {"write_outcome.apply_again", {}}}}},
        {"one refused",
         joined(lines(2, S::written), {line("FRA", S::refused, "store_refused")}),
         false,
         {.kind = K::partlyWritten, .total = 3, .written = 2, .refused = 1, .reasonCode = "store_refused"},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.confirmed", {{"count", "2"}}},
                      {"write_outcome.counts.refused", {{"count", "1"}}},
                      {"errors.store_refused", {}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.confirmed", {{"count", "2"}}},
                    {"write_outcome.counts.refused", {{"count", "1"}}},
                    {"write_outcome.apply_again", {}}}}},
        {"all refused",
         joined({line("DEU", S::refused, "rate_limited")}, {line("FRA", S::refused, "store_refused")}),
         false,
         {.kind = K::refused, .total = 2, .refused = 2, .reasonCode = "rate_limited"},
         {.badge = {"feature_ux.audit.status.failed", {}},
          .title = {"pricing.app_store_update_failed_title", {}},
          .details = {{"errors.rate_limited", {}}, {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error,
          .brief = {{"write_outcome.counts.refused", {{"count", "2"}}}, {"write_outcome.apply_again", {}}}}},
        {"nothing reached",
         lines(2, S::notAttempted, "network_unavailable"),
         false,
         {.kind = K::notAttempted, .total = 2, .notAttempted = 2, .reasonCode = "network_unavailable"},
         {.badge = {"feature_ux.audit.status.not_applied", {}},
          .title = {"write_outcome.app_store.not_attempted", {}},
          .details = {{"errors.network_unavailable", {}}, {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error,
          .brief = {{"write_outcome.counts.not_sent", {{"count", "2"}}}, {"write_outcome.apply_again", {}}}}},
        // Settled by a read that shows other prices: the store does not hold them, and the write
        // is told as such, never as refused; the lost answer is the only cause known.
        {"not held after a read",
         lines(2, S::notHeld, "network_unavailable"),
         false,
         {.kind = K::refused, .total = 2, .notHeld = 2, .unknownReasonCode = "network_unavailable"},
         {.badge = {"feature_ux.audit.status.failed", {}},
          .title = {"pricing.app_store_update_failed_title", {}},
          .details = {{"write_outcome.counts.not_held", {{"count", "2"}}},
                      {"write_outcome.reasons.answer_lost", {}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error,
          .brief = {{"write_outcome.counts.not_held", {{"count", "2"}}}, {"write_outcome.apply_again", {}}}}},
        // Refused beside not sent: each count is told.
        {"refused and not sent",
         joined({line("DEU", S::refused, "store_refused")}, {line("FRA", S::notAttempted, "network_unavailable")}),
         false,
         {.kind = K::refused, .total = 2, .refused = 1, .notAttempted = 1, .reasonCode = "store_refused"},
         {.badge = {"feature_ux.audit.status.failed", {}},
          .title = {"pricing.app_store_update_failed_title", {}},
          .details = {{"write_outcome.counts.refused", {{"count", "1"}}},
                      {"write_outcome.counts.not_sent", {{"count", "1"}}},
                      {"errors.store_refused", {}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error,
          .brief = {{"write_outcome.counts.refused", {{"count", "1"}}},
                    {"write_outcome.counts.not_sent", {{"count", "1"}}},
                    {"write_outcome.apply_again", {}}}}},
        {"left-out lines are no part of the write",
         joined(lines(2, S::written), {line("BRA", S::leftOut)}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2, .leftOut = 1},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {},
          .tone = WriteOutcomeTone::success}},
        {"monthly price refused",
         joined({line("DEU")}, {line("FRA", S::written, std::string(kMonthlyPriceRefusedCode))}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.monthly_refused", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        {"scheduled price kept",
         joined({line("DEU", S::written, std::string(kScheduledPriceKeptCode))}, {line("FRA")}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.scheduled_kept", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        {"every line taken, one not read back",
         joined({line("DEU", S::writtenNotConfirmed)}, {line("FRA")}),
         true,
         {.kind = K::writtenNotConfirmed, .total = 2, .written = 2, .unconfirmed = 1},
         {.badge = {"feature_ux.audit.status.not_confirmed", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.not_confirmed", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        // The answer to every line was lost and reading them back failed too.
        // The code of a lost answer (a reset connection) never reads as the store out of reach.
        {"nothing known",
         lines(3, S::unknown, "network_unavailable"),
         false,
         {.kind = K::unknown, .total = 3, .unknown = 3},
         {.badge = {"feature_ux.audit.status.outcome_unknown", {}},
          .title = {"write_outcome.app_store.unknown", {}},
          .details = {{"write_outcome.counts.unknown", {{"count", "3"}}},
                      {"write_outcome.reasons.answer_lost", {}},
                      {"write_outcome.check_store", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.unknown", {{"count", "3"}}}, {"write_outcome.check_product", {}}}}},
        // A line the store may hold says more than a refusal beside it.
        {"refused and unknown",
         joined({line("DEU", S::refused, "store_refused")}, {line("FRA", S::unknown, "timeout")}),
         false,
         {.kind = K::unknown, .total = 2, .refused = 1, .unknown = 1, .reasonCode = "store_refused"},
         {.badge = {"feature_ux.audit.status.outcome_unknown", {}},
          .title = {"write_outcome.app_store.unknown", {}},
          .details = {{"write_outcome.counts.unknown", {{"count", "1"}}},
                      {"write_outcome.counts.refused", {{"count", "1"}}},
                      {"errors.store_refused", {}},
                      {"write_outcome.check_store", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.unknown", {{"count", "1"}}},
                    {"write_outcome.counts.refused", {{"count", "1"}}},
                    {"write_outcome.check_product", {}}}}},
        {"written and unknown",
         joined(lines(3, S::written), {line("FRA", S::unknown, "timeout")}),
         false,
         {.kind = K::partlyWritten, .total = 4, .written = 3, .unknown = 1},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.confirmed", {{"count", "3"}}},
                      {"write_outcome.counts.unknown", {{"count", "1"}}},
                      {"write_outcome.reasons.answer_lost", {}},
                      {"write_outcome.check_store", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.confirmed", {{"count", "3"}}},
                    {"write_outcome.counts.unknown", {{"count", "1"}}},
                    {"write_outcome.check_product", {}}}}},
        // Taken and not read back, answers lost, and lines the store was never sent: each count
        // is told, and the reason is the one of the lines not sent.
        {"not read back, unknown and not sent",
         joined(joined(lines(130, S::writtenNotConfirmed), lines(38, S::unknown, "timeout", 130)),
                lines(2, S::notAttempted, "store_sync_failed", 168)),
         false,
         {.kind = K::partlyWritten,
          .total = 170,
          .written = 130,
          .unconfirmed = 130,
          .notAttempted = 2,
          .unknown = 38,
          .reasonCode = "store_sync_failed"},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.not_confirmed", {{"count", "130"}}},
                      {"write_outcome.counts.unknown", {{"count", "38"}}},
                      {"write_outcome.counts.not_sent", {{"count", "2"}}},
                      {"errors.store_sync_failed", {}},
                      {"write_outcome.check_store", {}}},
          .tone = WriteOutcomeTone::warning,
          .brief = {{"write_outcome.counts.not_confirmed", {{"count", "130"}}},
                    {"write_outcome.counts.unknown", {{"count", "38"}}},
                    {"write_outcome.counts.not_sent", {{"count", "2"}}},
                    {"write_outcome.check_product", {}}}}},
    };
    // Each case builds a fresh entry, so no state carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only id, changes and success are set; every other entry field keeps its default.
        AuditLogEntry entry;
        entry.id = "e";
        entry.changes = c.changes;
        entry.success = c.success;
        // writeOutcome reads the whole entry; the later tests call writeOutcomeOfLines directly
        // with the lines and flag.
        WriteOutcome outcome = writeOutcome(entry);
        // Each count field is checked separately, so a failure points at the exact count that
        // differs.
        EXPECT_EQ(outcome.kind, c.outcome.kind);
        EXPECT_EQ(outcome.total, c.outcome.total);
        EXPECT_EQ(outcome.written, c.outcome.written);
        EXPECT_EQ(outcome.unconfirmed, c.outcome.unconfirmed);
        EXPECT_EQ(outcome.refused, c.outcome.refused);
        EXPECT_EQ(outcome.notAttempted, c.outcome.notAttempted);
        EXPECT_EQ(outcome.unknown, c.outcome.unknown);
        EXPECT_EQ(outcome.notHeld, c.outcome.notHeld);
        EXPECT_EQ(outcome.leftOut, c.outcome.leftOut);
        // Only reasonCode is compared here; the not-held case's unknownReasonCode is set in the
        // expected outcome but left unchecked.
        EXPECT_EQ(outcome.reasonCode, c.outcome.reasonCode);
        // One territory is listed per written line, unconfirmed ones included: the
        // 75-not-confirmed case expects 75 territories.
        EXPECT_EQ(outcome.writtenTerritories.size(), static_cast<std::size_t>(c.outcome.written));
        // The App Store table is used in every case; the Google Play keys are checked further
        // down.
        EXPECT_EQ(writeOutcomeWords(outcome, StorePlatform::apple), c.words);
        // A partly written change is never called failed.
        if (outcome.kind == K::partlyWritten) {
            // A partly written outcome may carry a warning tone, but its badge never reads as
            // failed, even when a refusal or not-sent lines sit beside the written ones.
            EXPECT_NE(writeOutcomeWords(outcome, StorePlatform::apple).badge.key, "feature_ux.audit.status.failed");
        }
    }
}

// Turns a single line's outcome into a label, an optional reason, an optional note and a tone,
// each case giving the currency as "EUR".
TEST(WriteOutcomeTest, EachLineReadsInItsOwnWords)
{
    // One row of the table: a trace name, a line outcome, and the words expected for it.
    struct Case {
        const char* name;
        WriteLineOutcome outcome;
        // Compared whole, so any reason or note the case leaves out must come back empty.
        WriteLineWords words;
    };
    // The two note codes are copied into std::string once, so the designated initializers of
    // WriteLineNote below can take them.
    const std::string monthly(kMonthlyPriceRefusedCode);
    const std::string scheduled(kScheduledPriceKeptCode);
    // The rows show the rules at work. A note can add a warning to a written line. An unknown line
    // keeps an actionable cause such as authorization_failed, but shows answer_lost for
    // network_unavailable or timeout. A not-held line gives not_held as its reason and its cause
    // as a note. A code outside the known set is shown as errors.unknown.
    const Case cases[] = {
        {"written",
         {.state = S::written},
         {.label = {"feature_ux.audit.status.applied", {}}, .tone = WriteOutcomeTone::success}},
        {"not read back",
         {.state = S::writtenNotConfirmed},
         {.label = {"feature_ux.audit.status.not_confirmed", {}}, .tone = WriteOutcomeTone::warning}},
        {"a kept price of no known price or day",
         {.state = S::written, .note = WriteLineNote{.code = scheduled}},
         {.label = {"feature_ux.audit.status.applied", {}},
          .note = UserText{"write_outcome.notes.scheduled_price_kept", {}},
          .tone = WriteOutcomeTone::warning}},
        {"a kept price named by its price and day",
         {.state = S::written,
          .note = WriteLineNote{.code = scheduled, .price = 5.49, .date = DateTime::utc(2026, 3, 1)}},
         {.label = {"feature_ux.audit.status.applied", {}},
          .note = UserText{"write_outcome.notes.scheduled_price_kept_at",
                           {{"price", "€5.49"}, {"date", formatShortDate(DateTime::utc(2026, 3, 1), "en-US")}}},
          .tone = WriteOutcomeTone::warning}},
        {"monthly refused, as older entries stored it",
         {.state = S::written, .note = WriteLineNote{.code = monthly}},
         {.label = {"feature_ux.audit.status.applied", {}},
          .note = UserText{"write_outcome.notes.monthly_price_refused", {}},
          .tone = WriteOutcomeTone::warning}},
        {"refused",
         {.state = S::refused, .reasonCode = "store_refused"},
         {.label = {"feature_ux.audit.status.failed", {}},
          .reason = UserText{"errors.store_refused", {}},
          .tone = WriteOutcomeTone::error}},
        {"not reached",
         {.state = S::notAttempted, .reasonCode = "timeout"},
         {.label = {"feature_ux.audit.status.not_applied", {}},
          .reason = UserText{"errors.timeout", {}},
          .tone = WriteOutcomeTone::error}},
        // Its code says how the answer was lost: the request may have reached the store.
        {"unknown, its answer lost",
         {.state = S::unknown, .reasonCode = "network_unavailable"},
         {.label = {"feature_ux.audit.status.outcome_unknown", {}},
          .reason = UserText{"write_outcome.reasons.answer_lost", {}},
          .tone = WriteOutcomeTone::warning}},
        {"unknown, timed out",
         {.state = S::unknown, .reasonCode = "timeout"},
         {.label = {"feature_ux.audit.status.outcome_unknown", {}},
          .reason = UserText{"write_outcome.reasons.answer_lost", {}},
          .tone = WriteOutcomeTone::warning}},
        // A cause the user can act on keeps its sentence.
        {"unknown, the credentials refused",
         {.state = S::unknown, .reasonCode = "authorization_failed"},
         {.label = {"feature_ux.audit.status.outcome_unknown", {}},
          .reason = UserText{"errors.authorization_failed", {}},
          .tone = WriteOutcomeTone::warning}},
        // Taken by the store's answer, not shown when read: no reason claims what the store did.
        {"unknown without a cause",
         {.state = S::unknown},
         {.label = {"feature_ux.audit.status.outcome_unknown", {}}, .tone = WriteOutcomeTone::warning}},
        // A read showed the store without it: its state and the cause known of it, never a refusal.
        {"not held, its answer lost",
         {.state = S::notHeld, .reasonCode = "network_unavailable"},
         {.label = {"feature_ux.audit.status.not_applied", {}},
          .reason = UserText{"write_outcome.reasons.not_held", {}},
          .note = UserText{"write_outcome.reasons.answer_lost", {}},
          .tone = WriteOutcomeTone::error}},
        {"not held, the credentials refused",
         {.state = S::notHeld, .reasonCode = "authorization_failed"},
         {.label = {"feature_ux.audit.status.not_applied", {}},
          .reason = UserText{"write_outcome.reasons.not_held", {}},
          .note = UserText{"errors.authorization_failed", {}},
          .tone = WriteOutcomeTone::error}},
        // A code this program does not know never reaches the screen as itself.
        {"unknown code",
         {.state = S::refused, .reasonCode = "weird_code"},
         {.label = {"feature_ux.audit.status.failed", {}},
          .reason = UserText{"errors.unknown", {}},
          .tone = WriteOutcomeTone::error}},
    };
    // The expected note holds "€5.49" and a date from formatShortDate with en-US, so the format
    // locale must be en-US before the words are built.
    setFormatLocale("en-US");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "EUR" is the currency the scheduled note's price is formatted in; lines without a priced
        // note give the same words whatever the currency.
        EXPECT_EQ(writeLineWords(c.outcome, "EUR"), c.words);
    }
}

// A rollback's marks say whether each region went back: one not read back, or whose outcome is
// not known, is never marked rolled back.
TEST(WriteOutcomeTest, ARollbacksLinesSayWhetherTheyWentBack)
{
    // Only written maps to done, and refused or not attempted map to failed. A line not read back,
    // or one whose outcome is unknown, keeps its plain status label, so neither is shown as gone
    // back or as failed.
    const std::pair<S, const char*> cases[] = {
        {S::written, "pricing.rollback_region_done"},
        {S::writtenNotConfirmed, "feature_ux.audit.status.not_confirmed"},
        {S::refused, "pricing.rollback_region_failed"},
        {S::notAttempted, "pricing.rollback_region_failed"},
        {S::unknown, "feature_ux.audit.status.outcome_unknown"},
    };
    for (const auto& [state, label] : cases) {
        // The trace label comes from name(state), so a failure names the state that was checked.
        SCOPED_TRACE(std::string(name(state)));
        // The outcomes carry no reason or note, so the label depends only on the state and the
        // rollback action.
        EXPECT_EQ(writeLineWords(WriteLineOutcome{.state = state}, "USD", WriteAction::rollback).label.key, label);
    }
}

// A revert, a rollback and an offer write take their own titles where the store took every line;
// what is not known is told in the store's words whatever the write was.
TEST(WriteOutcomeTest, EachActionTitlesItsOwnOutcome)
{
    // Two plans of one territory and one of another: a revert counts territories.
    const WriteOutcome reverted = writeOutcomeOfLines(joined(joined({line("FRA")}, {line("FRA")}), {line("DEU")}), true,
                                                      AuditEntryStatus::done);
    // The three lines cover two territories (FRA twice, DEU once), and the revert title's count is
    // "2", not "3".
    EXPECT_EQ(writeOutcomeWords(reverted, StorePlatform::apple, std::nullopt, WriteAction::revert).title,
              (UserText{"feature_ux.pricing_editor.revert_success", {{"count", "2"}}}));
    // One territory taken and one refused gives reverted 1 and skipped 1, under the partial title
    // rather than the store's partly-written one.
    const WriteOutcome partlyReverted = writeOutcomeOfLines(
        joined({line("FRA")}, {line("DEU", S::refused, "store_refused")}), false, AuditEntryStatus::done);
    EXPECT_EQ(writeOutcomeWords(partlyReverted, StorePlatform::apple, std::nullopt, WriteAction::revert).title,
              (UserText{"feature_ux.pricing_editor.revert_partial", {{"reverted", "1"}, {"skipped", "1"}}}));
    // On Google Play a rollback where all three lines were taken uses the google_revert_success
    // title with count 3; this call leaves out the status argument.
    EXPECT_EQ(writeOutcomeWords(writeOutcomeOfLines(lines(3, S::written), true), StorePlatform::google, std::nullopt,
                                WriteAction::rollback)
                  .title,
              (UserText{"feature_ux.pricing_editor.google_revert_success", {{"count", "3"}}}));
    // The date string given to writeOutcomeWords is passed through unchanged as the
    // intro_scheduled title's date argument.
    EXPECT_EQ(writeOutcomeWords(writeOutcomeOfLines(lines(1, S::written), true), StorePlatform::apple, "Mar 1, 2026",
                                WriteAction::introductoryOffers)
                  .title,
              (UserText{"feature_ux.pricing_editor.intro_scheduled", {{"date", "Mar 1, 2026"}}}));
    // The revert title applies only where the store took every line: two unknown lines keep the
    // store's unknown title and a warning tone, even for a revert.
    const WriteOutcome unknownRevert = writeOutcomeOfLines(lines(2, S::unknown), false, AuditEntryStatus::done);
    const WriteOutcomeWords words
        = writeOutcomeWords(unknownRevert, StorePlatform::apple, std::nullopt, WriteAction::revert);
    EXPECT_EQ(words.title.key, "write_outcome.app_store.unknown");
    EXPECT_EQ(words.tone, WriteOutcomeTone::warning);
}

// The card reads the store's answer before anything is recorded; the history reads the entry.
// Both read one record: a row the write did not reach is a line not attempted with its cause.
TEST(WriteOutcomeTest, TheStoresAnswerAndItsEntryReadAlike)
{
    // 169 rows: indices 0–74 come back taken but not read back, and 75–168 come back not attempted
    // with timeout.
    StorePriceUpdateResult result;
    std::vector<AuditLogChange> changes;
    for (int index = 0; index < 169; ++index) {
        // The same name is used for the row result and the line, so applyStoreWriteResult can
        // match each line to its row by country code.
        const std::string iso3 = "T" + std::to_string(index);
        result.rowResults.push_back(StorePriceUpdateRowResult{.iso3Code = iso3,
                                                              .outcome = index < 75
                                                                  ? test::lineOutcome(S::writtenNotConfirmed)
                                                                  : test::lineOutcome(S::notAttempted, "timeout")});
        // Every line starts out written; only the store's result can give it another state.
        changes.push_back(line(iso3));
    }
    // Each line's outcome is replaced by its row's, so a line the write never reached becomes not
    // attempted, with its cause.
    applyStoreWriteResult(changes, result);
    // Index 80 is past 74, so it is one of the rows that were not attempted, and the line now
    // holds that row's outcome.
    EXPECT_EQ(changes[80].outcome, test::lineOutcome(S::notAttempted, "timeout"));
    // The card reads the outcome straight from the result, before anything is recorded.
    const WriteOutcome answered = writeOutcomeOfResult(result);
    // The history reads it from the updated lines, using result.allWritten() as the success flag.
    const WriteOutcome recorded = writeOutcomeOfLines(changes, result.allWritten());
    // The whole outcome is compared, so every count and the reason must agree between the two
    // readings.
    EXPECT_EQ(answered, recorded);
    EXPECT_EQ(answered.kind, K::partlyWritten);
    // The list's line counts each state: taken but not read back, and not sent.
    EXPECT_EQ(writeOutcomeCountTexts(recorded),
              (std::vector<UserText>{{"write_outcome.states.not_confirmed", {{"count", "75"}}},
                                     {"write_outcome.states.not_sent", {{"count", "94"}}}}));
    // Google Play names its own store.
    EXPECT_EQ(writeOutcomeWords(recorded, StorePlatform::google).title.key, "write_outcome.google_play.partly_written");
    // A write that broke off without an answer per line knows nothing of what the store kept.
    EXPECT_EQ(keys(writeOutcomeWords(writeOutcomeOfFailure("timeout", 3), StorePlatform::google).details),
              (std::vector<std::string>{"write_outcome.counts.unknown", "write_outcome.reasons.answer_lost",
                                        "write_outcome.check_store"}));
}

// An entry whose status says the write has not settled takes its kind from that status, not from
// its lines.
TEST(WriteOutcomeTest, AWriteThatHasNotEndedIsNeitherWrittenNorFailed)
{
    // inProgress gives the in_progress badge. outcomeUnknown gives the unknown kind and badge.
    for (const auto& [status, kind, badge] :
         {std::tuple{AuditEntryStatus::inProgress, K::inProgress, "feature_ux.audit.status.in_progress"},
          std::tuple{AuditEntryStatus::outcomeUnknown, K::unknown, "feature_ux.audit.status.outcome_unknown"}}) {
        // The same two unknown lines are used for both statuses, so only the status tells the two
        // results apart.
        const WriteOutcome outcome = writeOutcomeOfLines(lines(2, S::unknown), false, status);
        EXPECT_EQ(outcome.kind, kind);
        EXPECT_EQ(writeOutcomeWords(outcome, StorePlatform::apple).badge.key, badge);
    }
}

}  // namespace
}  // namespace ferrolin
