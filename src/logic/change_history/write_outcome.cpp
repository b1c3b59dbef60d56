#include "logic/change_history/write_outcome.h"

#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/code_texts.h"
#include "models/write_outcome_codes.h"

namespace ferrolin {

namespace {

constexpr const char* kBadgeApplied = "feature_ux.audit.status.applied";
constexpr const char* kBadgeNotConfirmed = "feature_ux.audit.status.not_confirmed";
constexpr const char* kBadgePartial = "feature_ux.audit.status.partial";
constexpr const char* kBadgeFailed = "feature_ux.audit.status.failed";
constexpr const char* kBadgeNotApplied = "feature_ux.audit.status.not_applied";
constexpr const char* kBadgeInProgress = "feature_ux.audit.status.in_progress";
constexpr const char* kBadgeUnknown = "feature_ux.audit.status.outcome_unknown";
constexpr const char* kUnknownAdvice = "feature_ux.audit.messages.outcome_unknown_advice";
constexpr const char* kAppleEffectiveDate = "prices_updated_notification_body";
constexpr const char* kWrittenOfTotal = "write_outcome.counts.written_of_total";
constexpr const char* kNotConfirmedCount = "write_outcome.counts.not_confirmed";
constexpr const char* kRefusedCount = "write_outcome.counts.refused";
constexpr const char* kNotAttemptedCount = "write_outcome.counts.not_attempted";
constexpr const char* kScheduledKeptCount = "write_outcome.counts.scheduled_kept";
constexpr const char* kMonthlyRefusedCount = "write_outcome.counts.monthly_refused";
constexpr const char* kApplyAgain = "write_outcome.apply_again";
constexpr const char* kScheduledKeptNote = "write_outcome.notes.scheduled_price_kept";
constexpr const char* kMonthlyRefusedNote = "write_outcome.notes.monthly_price_refused";
constexpr const char* kLineCount = "feature_ux.pricing_editor.audit_price_changes";

// The store-specific sentence of each ended outcome (written and written-not-confirmed share one).
struct StoreTitles {
    const char* written;
    const char* partlyWritten;
    const char* refused;
    const char* notAttempted;
};
constexpr StoreTitles kAppStoreTitles{.written = "write_outcome.app_store.written",
                                      .partlyWritten = "write_outcome.app_store.partly_written",
                                      .refused = "pricing.app_store_update_failed_title",
                                      .notAttempted = "write_outcome.app_store.not_attempted"};
constexpr StoreTitles kGooglePlayTitles{.written = "prices_updated_google_play",
                                        .partlyWritten = "write_outcome.google_play.partly_written",
                                        .refused = "write_outcome.google_play.failed",
                                        .notAttempted = "write_outcome.google_play.not_attempted"};

UserText text(const char* key, std::map<std::string, std::string> args = {})
{
    return UserText{.key = key, .args = std::move(args)};
}

UserText countText(const char* key, int count)
{
    return text(key, {{"count", std::to_string(count)}});
}

bool isWarningCode(const std::optional<std::string>& code)
{
    return code == kScheduledPriceKeptCode || code == kMonthlyPriceRefusedCode;
}

void count(WriteOutcome& outcome, const AuditLogChange& change, bool legacyFailure)
{
    WriteLineOutcome line = writeLineOutcome(change);
    if (legacyFailure && line.isWritten()) {
        line = WriteLineOutcome{.state = WriteLineState::refused};
    }
    const std::string territory = toUpperAscii(change.countryCode);
    switch (line.state) {
    case WriteLineState::leftOut:
        ++outcome.leftOut;
        return;
    case WriteLineState::writtenNotConfirmed:
        ++outcome.unconfirmed;
        [[fallthrough]];
    case WriteLineState::written:
        ++outcome.written;
        outcome.writtenTerritories.push_back(territory);
        if (line.noteCode == kScheduledPriceKeptCode) {
            outcome.scheduledKeptTerritories.push_back(territory);
        } else if (line.noteCode == kMonthlyPriceRefusedCode) {
            outcome.monthlyRefusedTerritories.push_back(territory);
        }
        break;
    case WriteLineState::refused:
        ++outcome.refused;
        outcome.refusedTerritories.push_back(territory);
        break;
    case WriteLineState::notAttempted:
        ++outcome.notAttempted;
        outcome.notAttemptedTerritories.push_back(territory);
        break;
    case WriteLineState::unknown:
        // Neither written nor refused: the entry's own status says the outcome is unknown.
        break;
    }
    ++outcome.total;
}

// The code the outcome names: the first refusal's, else the first code of a line not reached.
std::optional<std::string> reasonOf(const std::vector<AuditLogChange>& lines, bool legacyFailure)
{
    std::optional<std::string> notReached;
    for (const AuditLogChange& change : lines) {
        const WriteLineOutcome line = writeLineOutcome(change);
        if (line.state == WriteLineState::refused && line.reasonCode) {
            return line.reasonCode;
        }
        if (line.state == WriteLineState::notAttempted && line.reasonCode && !notReached) {
            notReached = line.reasonCode;
        }
    }
    return legacyFailure ? std::nullopt : notReached;
}

WriteOutcomeKind kindOf(const WriteOutcome& outcome, bool success)
{
    if (outcome.total == 0) {
        // No line tells: the entry's word does.
        return success ? WriteOutcomeKind::allWritten : WriteOutcomeKind::refused;
    }
    if (outcome.written > 0 && outcome.written == outcome.total) {
        return outcome.unconfirmed > 0 ? WriteOutcomeKind::writtenNotConfirmed : WriteOutcomeKind::allWritten;
    }
    if (outcome.written > 0) {
        return WriteOutcomeKind::partlyWritten;
    }
    if (outcome.refused > 0) {
        return WriteOutcomeKind::refused;
    }
    return outcome.notAttempted > 0 ? WriteOutcomeKind::notAttempted : WriteOutcomeKind::allWritten;
}

}  // namespace

WriteLineOutcome writeLineOutcome(AuditChangeStatus status, const std::optional<std::string>& code)
{
    if (code == kOutcomeUnknownCode) {
        return {.state = WriteLineState::unknown};
    }
    switch (status) {
    case AuditChangeStatus::succeeded:
        if (code == kWrittenNotConfirmedCode) {
            return {.state = WriteLineState::writtenNotConfirmed};
        }
        // Any other code on a written line is a note; one this program does not know says nothing.
        return {.state = WriteLineState::written, .noteCode = isWarningCode(code) ? code : std::nullopt};
    case AuditChangeStatus::failed:
        return {.state = WriteLineState::refused, .reasonCode = code};
    case AuditChangeStatus::skipped:
        break;
    }
    if (code == kLeftOutErrorCode) {
        return {.state = WriteLineState::leftOut};
    }
    return {.state = WriteLineState::notAttempted, .reasonCode = code};
}

WriteLineOutcome writeLineOutcome(const AuditLogChange& change)
{
    return writeLineOutcome(change.status, change.errorCode);
}

AuditChangeStatus auditChangeStatusOf(StorePriceUpdateRowStatus status)
{
    switch (status) {
    case StorePriceUpdateRowStatus::succeeded:
        return AuditChangeStatus::succeeded;
    case StorePriceUpdateRowStatus::notAttempted:
        return AuditChangeStatus::skipped;
    case StorePriceUpdateRowStatus::failed:
        break;
    }
    return AuditChangeStatus::failed;
}

WriteOutcome writeOutcomeOfLines(const std::vector<AuditLogChange>& lines, bool success, AuditEntryStatus status)
{
    bool linesTell = success;
    for (const AuditLogChange& change : lines) {
        const WriteLineState state = writeLineOutcome(change).state;
        linesTell = linesTell || change.errorCode.has_value() || state == WriteLineState::refused
            || state == WriteLineState::notAttempted;
    }
    WriteOutcome outcome;
    for (const AuditLogChange& change : lines) {
        count(outcome, change, !linesTell);
    }
    outcome.reasonCode = reasonOf(lines, !linesTell);
    switch (status) {
    case AuditEntryStatus::inProgress:
        outcome.kind = WriteOutcomeKind::inProgress;
        break;
    case AuditEntryStatus::outcomeUnknown:
        // The lines say what was sent, not what the store kept.
        outcome.kind = WriteOutcomeKind::unknown;
        break;
    case AuditEntryStatus::done:
        outcome.kind = kindOf(outcome, success);
        break;
    }
    return outcome;
}

WriteOutcome writeOutcome(const AuditLogEntry& entry)
{
    return writeOutcomeOfLines(entry.changes, entry.success, entry.status);
}

WriteOutcome writeOutcomeOfResult(const StorePriceUpdateResult& result)
{
    std::vector<AuditLogChange> lines;
    lines.reserve(result.rowResults.size());
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        AuditLogChange line;
        line.countryCode = toUpperAscii(row.iso3Code);
        line.status = auditChangeStatusOf(row.status);
        line.errorCode = row.errorCode;
        lines.push_back(std::move(line));
    }
    // The rows carry every status: none needs the entry's word.
    return writeOutcomeOfLines(lines, true);
}

WriteOutcome writeOutcomeOfFailure(const std::string& code, int total)
{
    return WriteOutcome{.kind = WriteOutcomeKind::refused, .total = total, .refused = total, .reasonCode = code};
}

UserText writeReasonText(std::string_view code)
{
    return UserText{.key = std::string(errorCodeTextKey(code)), .args = {}};
}

WriteOutcomeWords writeOutcomeWords(const WriteOutcome& outcome, StorePlatform platform,
                                    const std::optional<std::string>& effectiveDate)
{
    const StoreTitles& titles = platform == StorePlatform::apple ? kAppStoreTitles : kGooglePlayTitles;
    WriteOutcomeWords words;
    const auto reason = [&words, &outcome] {
        if (outcome.reasonCode) {
            words.details.push_back(writeReasonText(*outcome.reasonCode));
        }
    };
    const auto warnings = [&words, &outcome, &effectiveDate, platform] {
        if (effectiveDate && platform == StorePlatform::apple) {
            words.details.push_back(text(kAppleEffectiveDate, {{"date", *effectiveDate}}));
        }
        if (outcome.unconfirmed > 0) {
            words.details.push_back(countText(kNotConfirmedCount, outcome.unconfirmed));
        }
        if (!outcome.scheduledKeptTerritories.empty()) {
            words.details.push_back(
                countText(kScheduledKeptCount, static_cast<int>(outcome.scheduledKeptTerritories.size())));
        }
        if (!outcome.monthlyRefusedTerritories.empty()) {
            words.details.push_back(
                countText(kMonthlyRefusedCount, static_cast<int>(outcome.monthlyRefusedTerritories.size())));
        }
    };
    switch (outcome.kind) {
    case WriteOutcomeKind::allWritten:
    case WriteOutcomeKind::writtenNotConfirmed: {
        const bool confirmed = outcome.kind == WriteOutcomeKind::allWritten;
        words.badge = text(confirmed ? kBadgeApplied : kBadgeNotConfirmed);
        words.title = text(titles.written);
        warnings();
        const bool noted = !outcome.scheduledKeptTerritories.empty() || !outcome.monthlyRefusedTerritories.empty();
        words.tone = confirmed && !noted ? WriteOutcomeTone::success : WriteOutcomeTone::warning;
        break;
    }
    case WriteOutcomeKind::partlyWritten:
        words.badge = text(kBadgePartial);
        words.title = text(titles.partlyWritten);
        words.details.push_back(text(
            kWrittenOfTotal, {{"written", std::to_string(outcome.written)}, {"total", std::to_string(outcome.total)}}));
        if (outcome.refused > 0) {
            words.details.push_back(countText(kRefusedCount, outcome.refused));
        }
        if (outcome.notAttempted > 0) {
            words.details.push_back(countText(kNotAttemptedCount, outcome.notAttempted));
        }
        reason();
        warnings();
        words.details.push_back(text(kApplyAgain));
        words.tone = WriteOutcomeTone::warning;
        break;
    case WriteOutcomeKind::refused:
    case WriteOutcomeKind::notAttempted: {
        const bool refused = outcome.kind == WriteOutcomeKind::refused;
        words.badge = text(refused ? kBadgeFailed : kBadgeNotApplied);
        words.title = text(refused ? titles.refused : titles.notAttempted);
        reason();
        words.details.push_back(text(kApplyAgain));
        words.tone = WriteOutcomeTone::error;
        break;
    }
    case WriteOutcomeKind::inProgress:
        words.badge = text(kBadgeInProgress);
        words.title = words.badge;
        words.tone = WriteOutcomeTone::info;
        break;
    case WriteOutcomeKind::unknown:
        words.badge = text(kBadgeUnknown);
        words.title = words.badge;
        words.details.push_back(text(kUnknownAdvice));
        words.tone = WriteOutcomeTone::warning;
        break;
    }
    return words;
}

WriteLineWords writeLineWords(const WriteLineOutcome& line)
{
    WriteLineWords words;
    switch (line.state) {
    case WriteLineState::written:
        words.label = text(kBadgeApplied);
        if (line.noteCode == kScheduledPriceKeptCode) {
            words.note = text(kScheduledKeptNote);
        } else if (line.noteCode == kMonthlyPriceRefusedCode) {
            words.note = text(kMonthlyRefusedNote);
        }
        words.tone = words.note ? WriteOutcomeTone::warning : WriteOutcomeTone::success;
        break;
    case WriteLineState::writtenNotConfirmed:
        words.label = text(kBadgeNotConfirmed);
        words.tone = WriteOutcomeTone::warning;
        break;
    case WriteLineState::refused:
    case WriteLineState::notAttempted:
    case WriteLineState::leftOut:
        words.label = text(line.state == WriteLineState::refused ? kBadgeFailed : kBadgeNotApplied);
        if (line.reasonCode) {
            words.reason = writeReasonText(*line.reasonCode);
        }
        words.tone = WriteOutcomeTone::error;
        break;
    case WriteLineState::unknown:
        words.label = text(kBadgeUnknown);
        words.tone = WriteOutcomeTone::warning;
        break;
    }
    return words;
}

std::string joinedWords(const std::vector<UserText>& parts, const MessageTranslator& translate)
{
    std::vector<std::string> texts;
    texts.reserve(parts.size());
    for (const UserText& part : parts) {
        texts.push_back(translate(part.key, part.args));
    }
    return join(texts, " ");
}

std::string writeOutcomeText(const WriteOutcomeWords& words, const MessageTranslator& translate)
{
    const std::string title = translate(words.title.key, words.title.args);
    const std::string details = writeOutcomeDetailText(words, translate);
    // The title is a heading without a full stop: the details start a line of their own.
    return details.empty() ? title : title + "\n" + details;
}

std::string writeOutcomeDetailText(const WriteOutcomeWords& words, const MessageTranslator& translate)
{
    return joinedWords(words.details, translate);
}

std::string writeLineText(const WriteLineWords& words, const MessageTranslator& translate)
{
    std::vector<UserText> parts{words.label};
    for (const std::optional<UserText>& part : {words.reason, words.note}) {
        if (part) {
            parts.push_back(*part);
        }
    }
    std::vector<std::string> texts;
    for (const UserText& part : parts) {
        texts.push_back(translate(part.key, part.args));
    }
    // The label is a word, the rest sentences.
    return texts.size() == 1 ? texts.front() : texts.front() + " \u00b7 " + join({texts.begin() + 1, texts.end()}, " ");
}

UserText writeOutcomeCountText(const WriteOutcome& outcome)
{
    if (outcome.kind == WriteOutcomeKind::partlyWritten) {
        return text(kWrittenOfTotal,
                    {{"written", std::to_string(outcome.written)}, {"total", std::to_string(outcome.total)}});
    }
    return countText(kLineCount, outcome.total);
}

}  // namespace ferrolin
