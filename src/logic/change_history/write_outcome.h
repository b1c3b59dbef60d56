#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/audit_log_change.h"
#include "models/audit_log_entry.h"
#include "models/pricing_enums.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"

// What a store write of prices did, read once from its record: every surface that tells the user
// (the operation card, the editor's history, an entry's sheet, the change history, the dashboard,
// the notices) reads this record, and the one table below puts it in words.

namespace ferrolin {

// How one line (territory) of a write ended.
// unknown: the program stopped before the store answered, so what it kept of the line is not known.
enum class WriteLineState { written, writtenNotConfirmed, refused, notAttempted, leftOut, unknown };

struct WriteLineOutcome {
    WriteLineState state = WriteLineState::written;
    // Refused or not attempted: the sanitised code of the cause; none when the line names none.
    std::optional<std::string> reasonCode{};
    // Written: what the user should still know of it (kScheduledPriceKeptCode,
    // kMonthlyPriceRefusedCode); none when nothing.
    std::optional<std::string> noteCode{};

    [[nodiscard]] bool isWritten() const
    {
        return state == WriteLineState::written || state == WriteLineState::writtenNotConfirmed;
    }
    bool operator==(const WriteLineOutcome&) const = default;
};

// A stored line: succeeded with no code is written, with a warning code written with that note,
// with the not-confirmed code written but not confirmed; failed is refused for its code; skipped
// with the left-out code is left out by the user, with any other code not attempted.
[[nodiscard]] WriteLineOutcome writeLineOutcome(AuditChangeStatus status, const std::optional<std::string>& code);
[[nodiscard]] WriteLineOutcome writeLineOutcome(const AuditLogChange& change);
// How the history records a store's row result: a row the write did not reach is skipped.
[[nodiscard]] AuditChangeStatus auditChangeStatusOf(StorePriceUpdateRowStatus status);

enum class WriteOutcomeKind {
    allWritten,           // every line taken and read back
    writtenNotConfirmed,  // every line taken, some not read back
    partlyWritten,        // some lines taken, others refused or not reached
    refused,              // nothing taken, something refused or failed
    notAttempted,         // nothing taken, the write stopped before it reached any line
    inProgress,           // the store has not answered yet
    unknown,              // the program stopped before the store answered
};

// One write's outcome. Left-out lines are counted apart: the user left them out, they were never
// part of the write.
struct WriteOutcome {
    WriteOutcomeKind kind = WriteOutcomeKind::allWritten;
    int total = 0;        // lines the write was about
    int written = 0;      // taken by the store, read back or not
    int unconfirmed = 0;  // of the written ones, not read back
    int refused = 0;
    int notAttempted = 0;
    int leftOut = 0;
    // The code of the first refused line, else of the first line not attempted; none without one.
    std::optional<std::string> reasonCode{};
    // Upper-case alpha-3 codes, in line order.
    std::vector<std::string> writtenTerritories{};
    std::vector<std::string> refusedTerritories{};
    std::vector<std::string> notAttemptedTerritories{};
    std::vector<std::string> scheduledKeptTerritories{};   // written, a price scheduled before stays
    std::vector<std::string> monthlyRefusedTerritories{};  // written, the monthly plan's price refused

    bool operator==(const WriteOutcome&) const = default;
};

// The outcome of lines of a write that ended (`success`: the entry says the store took all).
// Lines stored before their statuses were recorded all read as succeeded: when the entry says it
// failed and no line says otherwise, none is counted as written.
[[nodiscard]] WriteOutcome writeOutcomeOfLines(const std::vector<AuditLogChange>& lines, bool success,
                                               AuditEntryStatus status = AuditEntryStatus::done);
[[nodiscard]] WriteOutcome writeOutcome(const AuditLogEntry& entry);
// The outcome of a store's answer, before it is recorded: the rows as the history records them.
[[nodiscard]] WriteOutcome writeOutcomeOfResult(const StorePriceUpdateResult& result);
// A write that ended in an error before the store answered: its `total` lines failed with `code`.
[[nodiscard]] WriteOutcome writeOutcomeOfFailure(const std::string& code, int total);

// How a text of an outcome reads.
enum class WriteOutcomeTone { success, info, warning, error };

// The words of an outcome: a short badge, a sentence that names the store, and what follows it
// (counts, the reason in words, what to do), each a key with its arguments.
struct WriteOutcomeWords {
    UserText badge{};
    UserText title{};
    std::vector<UserText> details{};
    WriteOutcomeTone tone = WriteOutcomeTone::success;

    bool operator==(const WriteOutcomeWords&) const = default;
};

// The one table from an outcome to words. `effectiveDate`: an App Store write's first day as the
// user reads it, added where prices were written.
[[nodiscard]] WriteOutcomeWords writeOutcomeWords(const WriteOutcome& outcome, StorePlatform platform,
                                                  const std::optional<std::string>& effectiveDate = std::nullopt);

// The words of one line: its state, the reason in words, and a note.
struct WriteLineWords {
    UserText label{};
    std::optional<UserText> reason{};
    std::optional<UserText> note{};
    WriteOutcomeTone tone = WriteOutcomeTone::success;

    bool operator==(const WriteLineWords&) const = default;
};
[[nodiscard]] WriteLineWords writeLineWords(const WriteLineOutcome& line);

// The sentence of a sanitised failure code, never the code itself.
[[nodiscard]] UserText writeReasonText(std::string_view code);

// The text of several parts in the current language, one space between them.
[[nodiscard]] std::string joinedWords(const std::vector<UserText>& parts, const MessageTranslator& translate);
// The title and the details of an outcome as one text.
[[nodiscard]] std::string writeOutcomeText(const WriteOutcomeWords& words, const MessageTranslator& translate);
// The details alone.
[[nodiscard]] std::string writeOutcomeDetailText(const WriteOutcomeWords& words, const MessageTranslator& translate);
// A line's label, reason and note as one text.
[[nodiscard]] std::string writeLineText(const WriteLineWords& words, const MessageTranslator& translate);

// The message a list shows for the entry of a write: "75 of 169 prices written" for a write
// partly taken, else the count of its lines.
[[nodiscard]] UserText writeOutcomeCountText(const WriteOutcome& outcome);

}  // namespace ferrolin
