#include "logic/change_history/write_outcome.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/change_history/store_write_audit.h"
#include "models/write_outcome_codes.h"

namespace ferrolin {
namespace {

using S = AuditChangeStatus;
using K = WriteOutcomeKind;

AuditLogChange line(std::string iso3, S status = S::succeeded, std::optional<std::string> code = std::nullopt)
{
    AuditLogChange change;
    change.countryCode = std::move(iso3);
    change.entityId = "sub";
    change.oldPrice = 1;
    change.newPrice = 2;
    change.status = status;
    change.errorCode = std::move(code);
    return change;
}

// `count` lines named T0, T1, … of one status and code.
std::vector<AuditLogChange> lines(int count, S status, std::optional<std::string> code = std::nullopt, int first = 0)
{
    std::vector<AuditLogChange> made;
    for (int index = first; index < first + count; ++index) {
        made.push_back(line("T" + std::to_string(index), status, code));
    }
    return made;
}

std::vector<AuditLogChange> joined(std::vector<AuditLogChange> a, const std::vector<AuditLogChange>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> keys(const std::vector<UserText>& texts)
{
    std::vector<std::string> found;
    for (const UserText& text : texts) {
        found.push_back(text.key);
    }
    return found;
}

const std::string kUnconfirmed(kWrittenNotConfirmedCode);
const std::string kLeftOut(kLeftOutErrorCode);

// One record per write, and one table of words: each case is an entry's lines, the outcome read
// from them, and the words the App Store table gives it.
TEST(WriteOutcomeTest, ReadsEachWriteIntoOneOutcomeAndItsWords)
{
    struct Case {
        const char* name;
        std::vector<AuditLogChange> changes;
        bool success;
        WriteOutcome outcome;  // the territory lists are not compared here
        WriteOutcomeWords words;
    };
    const std::vector<Case> cases{
        {"all written",
         lines(3, S::succeeded),
         true,
         {.kind = K::allWritten, .total = 3, .written = 3},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {},
          .tone = WriteOutcomeTone::success}},
        {"75 written not confirmed, 94 not reached",
         joined(lines(75, S::succeeded, kUnconfirmed), lines(94, S::skipped, "timeout", 75)),
         false,
         {.kind = K::partlyWritten,
          .total = 169,
          .written = 75,
          .unconfirmed = 75,
          .notAttempted = 94,
          .reasonCode = "timeout"},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.written_of_total", {{"written", "75"}, {"total", "169"}}},
                      {"write_outcome.counts.not_attempted", {{"count", "94"}}},
                      {"errors.timeout", {}},
                      {"write_outcome.counts.not_confirmed", {{"count", "75"}}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::warning}},
        {"one refused",
         joined(lines(2, S::succeeded), {line("FRA", S::failed, "store_refused")}),
         false,
         {.kind = K::partlyWritten, .total = 3, .written = 2, .refused = 1, .reasonCode = "store_refused"},
         {.badge = {"feature_ux.audit.status.partial", {}},
          .title = {"write_outcome.app_store.partly_written", {}},
          .details = {{"write_outcome.counts.written_of_total", {{"written", "2"}, {"total", "3"}}},
                      {"write_outcome.counts.refused", {{"count", "1"}}},
                      {"errors.store_refused", {}},
                      {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::warning}},
        {"all refused",
         joined({line("DEU", S::failed, "rate_limited")}, {line("FRA", S::failed, "store_refused")}),
         false,
         {.kind = K::refused, .total = 2, .refused = 2, .reasonCode = "rate_limited"},
         {.badge = {"feature_ux.audit.status.failed", {}},
          .title = {"pricing.app_store_update_failed_title", {}},
          .details = {{"errors.rate_limited", {}}, {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error}},
        {"nothing reached",
         lines(2, S::skipped, "network_unavailable"),
         false,
         {.kind = K::notAttempted, .total = 2, .notAttempted = 2, .reasonCode = "network_unavailable"},
         {.badge = {"feature_ux.audit.status.not_applied", {}},
          .title = {"write_outcome.app_store.not_attempted", {}},
          .details = {{"errors.network_unavailable", {}}, {"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error}},
        {"left-out lines are no part of the write",
         joined(lines(2, S::succeeded), {line("BRA", S::skipped, kLeftOut)}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2, .leftOut = 1},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {},
          .tone = WriteOutcomeTone::success}},
        {"monthly price refused",
         joined({line("DEU")}, {line("FRA", S::succeeded, std::string(kMonthlyPriceRefusedCode))}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.monthly_refused", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        {"scheduled price kept",
         joined({line("DEU", S::succeeded, std::string(kScheduledPriceKeptCode))}, {line("FRA")}),
         true,
         {.kind = K::allWritten, .total = 2, .written = 2},
         {.badge = {"feature_ux.audit.status.applied", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.scheduled_kept", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        {"every line taken, one not read back",
         joined({line("DEU", S::succeeded, kUnconfirmed)}, {line("FRA")}),
         true,
         {.kind = K::writtenNotConfirmed, .total = 2, .written = 2, .unconfirmed = 1},
         {.badge = {"feature_ux.audit.status.not_confirmed", {}},
          .title = {"write_outcome.app_store.written", {}},
          .details = {{"write_outcome.counts.not_confirmed", {{"count", "1"}}}},
          .tone = WriteOutcomeTone::warning}},
        // Stored before lines had statuses: every line reads succeeded, the entry says it failed.
        {"an older failed entry",
         lines(2, S::succeeded),
         false,
         {.kind = K::refused, .total = 2, .refused = 2},
         {.badge = {"feature_ux.audit.status.failed", {}},
          .title = {"pricing.app_store_update_failed_title", {}},
          .details = {{"write_outcome.apply_again", {}}},
          .tone = WriteOutcomeTone::error}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuditLogEntry entry;
        entry.id = "e";
        entry.changes = c.changes;
        entry.success = c.success;
        WriteOutcome outcome = writeOutcome(entry);
        EXPECT_EQ(outcome.kind, c.outcome.kind);
        EXPECT_EQ(outcome.total, c.outcome.total);
        EXPECT_EQ(outcome.written, c.outcome.written);
        EXPECT_EQ(outcome.unconfirmed, c.outcome.unconfirmed);
        EXPECT_EQ(outcome.refused, c.outcome.refused);
        EXPECT_EQ(outcome.notAttempted, c.outcome.notAttempted);
        EXPECT_EQ(outcome.leftOut, c.outcome.leftOut);
        EXPECT_EQ(outcome.reasonCode, c.outcome.reasonCode);
        EXPECT_EQ(outcome.writtenTerritories.size(), static_cast<std::size_t>(c.outcome.written));
        EXPECT_EQ(writeOutcomeWords(outcome, StorePlatform::apple), c.words);
        // A partly written change is never called failed.
        if (outcome.kind == K::partlyWritten) {
            EXPECT_NE(writeOutcomeWords(outcome, StorePlatform::apple).badge.key, "feature_ux.audit.status.failed");
        }
    }
}

TEST(WriteOutcomeTest, EachLineReadsFromItsStatusAndCode)
{
    struct Case {
        AuditLogChange change;
        WriteLineOutcome outcome;
        WriteLineWords words;
    };
    const std::string monthly(kMonthlyPriceRefusedCode);
    const std::string scheduled(kScheduledPriceKeptCode);
    const Case cases[] = {
        {line("FRA"),
         {.state = WriteLineState::written},
         {.label = {"feature_ux.audit.status.applied", {}}, .tone = WriteOutcomeTone::success}},
        {line("FRA", S::succeeded, kUnconfirmed),
         {.state = WriteLineState::writtenNotConfirmed},
         {.label = {"feature_ux.audit.status.not_confirmed", {}}, .tone = WriteOutcomeTone::warning}},
        {line("FRA", S::succeeded, scheduled),
         {.state = WriteLineState::written, .noteCode = scheduled},
         {.label = {"feature_ux.audit.status.applied", {}},
          .note = UserText{"write_outcome.notes.scheduled_price_kept", {}},
          .tone = WriteOutcomeTone::warning}},
        {line("FRA", S::succeeded, monthly),
         {.state = WriteLineState::written, .noteCode = monthly},
         {.label = {"feature_ux.audit.status.applied", {}},
          .note = UserText{"write_outcome.notes.monthly_price_refused", {}},
          .tone = WriteOutcomeTone::warning}},
        {line("FRA", S::failed, "store_refused"),
         {.state = WriteLineState::refused, .reasonCode = "store_refused"},
         {.label = {"feature_ux.audit.status.failed", {}},
          .reason = UserText{"errors.store_refused", {}},
          .tone = WriteOutcomeTone::error}},
        {line("FRA", S::skipped, "timeout"),
         {.state = WriteLineState::notAttempted, .reasonCode = "timeout"},
         {.label = {"feature_ux.audit.status.not_applied", {}},
          .reason = UserText{"errors.timeout", {}},
          .tone = WriteOutcomeTone::error}},
        // A code this program does not know never reaches the screen as itself.
        {line("FRA", S::failed, "weird_code"),
         {.state = WriteLineState::refused, .reasonCode = "weird_code"},
         {.label = {"feature_ux.audit.status.failed", {}},
          .reason = UserText{"errors.unknown", {}},
          .tone = WriteOutcomeTone::error}},
        {line("FRA", S::skipped, kLeftOut), {.state = WriteLineState::leftOut}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.change));
        EXPECT_EQ(writeLineOutcome(c.change), c.outcome);
        if (c.outcome.state != WriteLineState::leftOut) {
            EXPECT_EQ(writeLineWords(c.outcome), c.words);
        }
    }
}

// The card reads the store's answer before anything is recorded; the history reads the entry.
// Both read one record: a row the write did not reach is a skipped line with its cause.
TEST(WriteOutcomeTest, TheStoresAnswerAndItsEntryReadAlike)
{
    StorePriceUpdateResult result;
    std::vector<AuditLogChange> changes;
    for (int index = 0; index < 169; ++index) {
        const std::string iso3 = "T" + std::to_string(index);
        result.rowResults.push_back(index < 75
                                        ? StorePriceUpdateRowResult{.iso3Code = iso3,
                                                                    .status = StorePriceUpdateRowStatus::succeeded,
                                                                    .errorCode = kUnconfirmed}
                                        : StorePriceUpdateRowResult{.iso3Code = iso3,
                                                                    .status = StorePriceUpdateRowStatus::notAttempted,
                                                                    .errorCode = "timeout"});
        changes.push_back(line(iso3));
    }
    applyStoreWriteResult(changes, result);
    EXPECT_EQ(changes[80].status, AuditChangeStatus::skipped);
    EXPECT_EQ(changes[80].errorCode, "timeout");
    const WriteOutcome answered = writeOutcomeOfResult(result);
    const WriteOutcome recorded = writeOutcomeOfLines(changes, result.allSucceeded());
    EXPECT_EQ(answered, recorded);
    EXPECT_EQ(answered.kind, K::partlyWritten);
    EXPECT_EQ(writeOutcomeCountText(recorded),
              (UserText{"write_outcome.counts.written_of_total", {{"written", "75"}, {"total", "169"}}}));
    // Google Play names its own store.
    EXPECT_EQ(writeOutcomeWords(recorded, StorePlatform::google).title.key, "write_outcome.google_play.partly_written");
    EXPECT_EQ(keys(writeOutcomeWords(writeOutcomeOfFailure("timeout", 3), StorePlatform::google).details),
              (std::vector<std::string>{"errors.timeout", "write_outcome.apply_again"}));
}

TEST(WriteOutcomeTest, AWriteThatHasNotEndedIsNeitherWrittenNorFailed)
{
    for (const auto& [status, kind, badge] :
         {std::tuple{AuditEntryStatus::inProgress, K::inProgress, "feature_ux.audit.status.in_progress"},
          std::tuple{AuditEntryStatus::outcomeUnknown, K::unknown, "feature_ux.audit.status.outcome_unknown"}}) {
        const WriteOutcome outcome = writeOutcomeOfLines(lines(2, S::failed, "timeout"), false, status);
        EXPECT_EQ(outcome.kind, kind);
        EXPECT_EQ(writeOutcomeWords(outcome, StorePlatform::apple).badge.key, badge);
    }
}

}  // namespace
}  // namespace ferrolin
