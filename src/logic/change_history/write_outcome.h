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
#include "models/write_line_outcome.h"

// What a store write of prices did, read once from its record: every surface that tells the user
// (the operation card, the editor's history, an entry's sheet, the change history, the dashboard,
// the notices) reads this record, and the one table below puts it in words.

namespace ferrolin {

enum class WriteOutcomeKind {
    allWritten,           // every line taken and read back
    writtenNotConfirmed,  // every line taken, some not read back
    partlyWritten,        // some lines taken, others refused, not sent or unknown
    refused,              // nothing taken, something refused or, read later, not held
    notAttempted,         // nothing taken, nothing sent: the write stopped before it reached any line
    inProgress,           // the store has not answered yet
    unknown,              // nothing known to be taken, and what the store kept of some lines is not known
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
    int unknown = 0;  // sent, or maybe sent, with no answer or read that tells what the store kept
    int notHeld = 0;  // its answer lost, and a later read showed the store without it
    int leftOut = 0;
    // The code of the first line of unknown outcome, or not held, that names one: how its answer
    // was lost (a time-out, a dropped connection) or what broke the write off; none where no such
    // line names one (the store said it took the price and its list does not show it).
    std::optional<std::string> unknownReasonCode{};
    // The program stopped before the write ended (the entry was left in progress): nothing of its
    // lines is known.
    bool interrupted = false;
    // The code of the first refused line, else of the first line not attempted; none without one.
    // A line whose outcome is not known gives none: its code says how its answer was lost.
    std::optional<std::string> reasonCode{};
    // Upper-case alpha-3 codes, in line order.
    std::vector<std::string> writtenTerritories{};
    std::vector<std::string> refusedTerritories{};
    std::vector<std::string> notAttemptedTerritories{};
    std::vector<std::string> unknownTerritories{};
    std::vector<std::string> notHeldTerritories{};
    std::vector<std::string> scheduledKeptTerritories{};   // written, a price scheduled before stays
    std::vector<std::string> monthlyRefusedTerritories{};  // written, the monthly plan's price refused

    bool operator==(const WriteOutcome&) const = default;
};

// The outcome of the lines of a write; `success` (the entry says the store took all) decides only
// for an entry without lines.
[[nodiscard]] WriteOutcome writeOutcomeOfLines(const std::vector<AuditLogChange>& lines, bool success,
                                               AuditEntryStatus status = AuditEntryStatus::done);
[[nodiscard]] WriteOutcome writeOutcome(const AuditLogEntry& entry);
// The outcome of a store's answer, before it is recorded: the rows as the history records them.
[[nodiscard]] WriteOutcome writeOutcomeOfResult(const StorePriceUpdateResult& result);
// A write that ended in an error before the store answered: what its `total` lines did is not
// known; `code` names the error.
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
    // What a short item (the dashboard's) says under the title of a write not wholly taken: a
    // sentence per state its lines ended in, and what to do; empty for a write taken whole.
    std::vector<UserText> brief{};

    bool operator==(const WriteOutcomeWords&) const = default;
};

// What a write did to the store's prices, where its title says so in its own words: a revert of
// scheduled prices, a rollback of recorded ones, introductory offers; prices otherwise.
enum class WriteAction { prices, revert, rollback, introductoryOffers };

// The one table from an outcome to words. `effectiveDate`: an App Store write's first day as the
// user reads it (prices: added where prices were written; offers: the day the offer starts).
[[nodiscard]] WriteOutcomeWords writeOutcomeWords(const WriteOutcome& outcome, StorePlatform platform,
                                                  const std::optional<std::string>& effectiveDate = std::nullopt,
                                                  WriteAction action = WriteAction::prices);

// The words of one line: its state, the reason in words, and a note (a kept scheduled price named
// by its price, in `currencyCode`, and its first day).
struct WriteLineWords {
    UserText label{};
    std::optional<UserText> reason{};
    std::optional<UserText> note{};
    WriteOutcomeTone tone = WriteOutcomeTone::success;

    bool operator==(const WriteLineWords&) const = default;
};
[[nodiscard]] WriteLineWords writeLineWords(const WriteLineOutcome& line, std::string_view currencyCode = {},
                                            WriteAction action = WriteAction::prices);
[[nodiscard]] WriteLineWords writeLineWords(const AuditLogChange& change);

// Why an outcome's lines were not written, in words: the refusal's or what kept lines from being
// sent, else that the answers of lines were lost; none when nothing needs a reason.
[[nodiscard]] std::optional<UserText> writeOutcomeReason(const WriteOutcome& outcome);

// The sentence of a sanitised failure code, never the code itself.
[[nodiscard]] UserText writeReasonText(std::string_view code);

// The text of several parts in the current language, one space between them.
[[nodiscard]] std::string joinedWords(const std::vector<UserText>& parts, const MessageTranslator& translate);
// The title and the details of an outcome as one text.
[[nodiscard]] std::string writeOutcomeText(const WriteOutcomeWords& words, const MessageTranslator& translate);
// The parts of that text: the title, then the details.
[[nodiscard]] std::vector<UserText> writeOutcomeTextParts(const WriteOutcomeWords& words);
// The text of such parts, as writeOutcomeText makes it.
[[nodiscard]] std::string writeOutcomeTextOfParts(const std::vector<UserText>& parts,
                                                  const MessageTranslator& translate);
// The details alone.
[[nodiscard]] std::string writeOutcomeDetailText(const WriteOutcomeWords& words, const MessageTranslator& translate);
// A line's label, reason and note as one text.
[[nodiscard]] std::string writeLineText(const WriteLineWords& words, const MessageTranslator& translate);

// The message a list shows for the entry of a write, in parts joined by " · ": the count of its
// lines for a write taken whole and read back, else a count of each state its lines ended in
// ("131 taken, not read back · 39 unknown"), so that no count stands for another.
inline constexpr std::string_view kCountPartSeparator = " \u00b7 ";
[[nodiscard]] std::vector<UserText> writeOutcomeCountTexts(const WriteOutcome& outcome);
// Those parts in the current language, joined.
[[nodiscard]] std::string writeOutcomeCountLine(const WriteOutcome& outcome, const MessageTranslator& translate);

}  // namespace ferrolin
