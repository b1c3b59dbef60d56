#include "logic/change_history/write_outcome.h"

#include <set>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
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
constexpr const char* kWrittenState = "write_outcome.states.written";
constexpr const char* kNotConfirmedState = "write_outcome.states.not_confirmed";
constexpr const char* kUnknownState = "write_outcome.states.unknown";
constexpr const char* kNotHeldState = "write_outcome.states.not_held";
constexpr const char* kRefusedState = "write_outcome.states.refused";
constexpr const char* kNotSentState = "write_outcome.states.not_sent";
constexpr const char* kNotConfirmedCount = "write_outcome.counts.not_confirmed";
constexpr const char* kRefusedCount = "write_outcome.counts.refused";
constexpr const char* kConfirmedCount = "write_outcome.counts.confirmed";
constexpr const char* kNotSentCount = "write_outcome.counts.not_sent";
constexpr const char* kUnknownCount = "write_outcome.counts.unknown";
constexpr const char* kNotHeldCount = "write_outcome.counts.not_held";
constexpr const char* kNotHeldReason = "write_outcome.reasons.not_held";
constexpr const char* kCheckStore = "write_outcome.check_store";
constexpr const char* kCheckProduct = "write_outcome.check_product";
constexpr const char* kAnswerLost = "write_outcome.reasons.answer_lost";
constexpr const char* kScheduledKeptCount = "write_outcome.counts.scheduled_kept";
constexpr const char* kMonthlyRefusedCount = "write_outcome.counts.monthly_refused";
constexpr const char* kApplyAgain = "write_outcome.apply_again";
constexpr const char* kScheduledKeptNote = "write_outcome.notes.scheduled_price_kept";
constexpr const char* kScheduledKeptAtNote = "write_outcome.notes.scheduled_price_kept_at";
constexpr const char* kMonthlyRefusedNote = "write_outcome.notes.monthly_price_refused";
constexpr const char* kLineCount = "feature_ux.pricing_editor.audit_price_changes";
constexpr const char* kReverted = "feature_ux.pricing_editor.revert_success";
constexpr const char* kRevertedPartly = "feature_ux.pricing_editor.revert_partial";
constexpr const char* kRevertRefused = "feature_ux.pricing_editor.revert_skipped";
constexpr const char* kNothingToRevert = "feature_ux.pricing_editor.revert_none";
constexpr const char* kRolledBack = "feature_ux.pricing_editor.google_revert_success";
constexpr const char* kRegionRolledBack = "pricing.rollback_region_done";
constexpr const char* kRegionNotRolledBack = "pricing.rollback_region_failed";
constexpr const char* kOffersUpdated = "feature_ux.pricing_editor.intro_updated";
constexpr const char* kOffersScheduled = "feature_ux.pricing_editor.intro_scheduled";

// The store-specific sentence of each ended outcome (written and written-not-confirmed share one).
struct StoreTitles {
    const char* written;
    const char* partlyWritten;
    const char* refused;
    const char* notAttempted;
    const char* unknown;
};
constexpr StoreTitles kAppStoreTitles{.written = "write_outcome.app_store.written",
                                      .partlyWritten = "write_outcome.app_store.partly_written",
                                      .refused = "pricing.app_store_update_failed_title",
                                      .notAttempted = "write_outcome.app_store.not_attempted",
                                      .unknown = "write_outcome.app_store.unknown"};
constexpr StoreTitles kGooglePlayTitles{.written = "prices_updated_google_play",
                                        .partlyWritten = "write_outcome.google_play.partly_written",
                                        .refused = "write_outcome.google_play.failed",
                                        .notAttempted = "write_outcome.google_play.not_attempted",
                                        .unknown = "write_outcome.google_play.unknown"};

UserText text(const char* key, std::map<std::string, std::string> args = {})
{
    return UserText{.key = key, .args = std::move(args)};
}

UserText countText(const char* key, int count)
{
    return text(key, {{"count", std::to_string(count)}});
}

// A revert counts territories: a territory sold in two plans has a line for each.
int territoryCount(const std::vector<std::string>& territories)
{
    return static_cast<int>(std::set<std::string>(territories.begin(), territories.end()).size());
}

// The title of a write whose every line the store took, in the action's own words.
UserText writtenTitle(const WriteOutcome& outcome, const char* storeTitle, WriteAction action,
                      const std::optional<std::string>& effectiveDate)
{
    switch (action) {
    case WriteAction::revert:
        return countText(kReverted, territoryCount(outcome.writtenTerritories));
    case WriteAction::rollback:
        return countText(kRolledBack, outcome.written);
    case WriteAction::introductoryOffers:
        return effectiveDate ? text(kOffersScheduled, {{"date", *effectiveDate}}) : text(kOffersUpdated);
    case WriteAction::prices:
        break;
    }
    return text(storeTitle);
}

void count(WriteOutcome& outcome, const AuditLogChange& change)
{
    const WriteLineOutcome& line = change.outcome;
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
        if (line.note && line.note->code == kScheduledPriceKeptCode) {
            outcome.scheduledKeptTerritories.push_back(territory);
        } else if (line.note && line.note->code == kMonthlyPriceRefusedCode) {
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
        ++outcome.unknown;
        if (!outcome.unknownReasonCode) {
            outcome.unknownReasonCode = line.reasonCode;
        }
        outcome.unknownTerritories.push_back(territory);
        break;
    case WriteLineState::notHeld:
        ++outcome.notHeld;
        if (!outcome.unknownReasonCode) {
            outcome.unknownReasonCode = line.reasonCode;
        }
        outcome.notHeldTerritories.push_back(territory);
        break;
    }
    ++outcome.total;
}

// The code the outcome names: the first refusal's, else the first code of a line not sent. A line
// whose outcome is not known carries the code of how its answer was lost, which says nothing of
// what the store did: it is told as lost, never by that code.
std::optional<std::string> reasonOf(const std::vector<AuditLogChange>& lines)
{
    std::optional<std::string> notSent;
    for (const AuditLogChange& change : lines) {
        const WriteLineOutcome& line = change.outcome;
        if (!line.reasonCode) {
            continue;
        }
        if (line.state == WriteLineState::refused) {
            return line.reasonCode;
        }
        if (line.state == WriteLineState::notAttempted && !notSent) {
            notSent = line.reasonCode;
        }
    }
    return notSent;
}

WriteOutcomeKind kindOf(const WriteOutcome& outcome, bool success)
{
    if (outcome.total == 0) {
        // No line tells: the entry's word does.
        return success ? WriteOutcomeKind::allWritten : WriteOutcomeKind::refused;
    }
    if (outcome.written == outcome.total) {
        return outcome.unconfirmed > 0 ? WriteOutcomeKind::writtenNotConfirmed : WriteOutcomeKind::allWritten;
    }
    if (outcome.written > 0) {
        return WriteOutcomeKind::partlyWritten;
    }
    // Nothing is known to be taken. A line the store may hold says more than a refusal beside it:
    // "failed" would tell the user the store holds none of the prices.
    if (outcome.unknown > 0) {
        return WriteOutcomeKind::unknown;
    }
    return outcome.refused + outcome.notHeld > 0 ? WriteOutcomeKind::refused : WriteOutcomeKind::notAttempted;
}

}  // namespace

WriteOutcome writeOutcomeOfLines(const std::vector<AuditLogChange>& lines, bool success, AuditEntryStatus status)
{
    WriteOutcome outcome;
    for (const AuditLogChange& change : lines) {
        count(outcome, change);
    }
    outcome.reasonCode = reasonOf(lines);
    switch (status) {
    case AuditEntryStatus::inProgress:
        outcome.kind = WriteOutcomeKind::inProgress;
        break;
    case AuditEntryStatus::outcomeUnknown:
        // The lines say what was sent, not what the store kept.
        outcome.kind = WriteOutcomeKind::unknown;
        outcome.interrupted = true;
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
        line.outcome = row.outcome;
        line.planType = row.planType;
        lines.push_back(std::move(line));
    }
    // The rows carry every status: none needs the entry's word.
    return writeOutcomeOfLines(lines, true);
}

WriteOutcome writeOutcomeOfFailure(const std::string& code, int total)
{
    return WriteOutcome{.kind = WriteOutcomeKind::unknown, .total = total, .unknown = total, .unknownReasonCode = code};
}

UserText writeReasonText(std::string_view code)
{
    return UserText{.key = std::string(errorCodeTextKey(code)), .args = {}};
}

namespace {

// Why a line's outcome is not known, in words. A code of a lost answer (a time-out, a dropped
// connection, a failure of no known kind) says the answer was lost: its own sentence would tell
// the user the store was not reached, or did not complete the request. A code that names a cause
// the user can act on (the credentials, a rate limit) keeps its sentence.
UserText unknownReasonText(const std::string& code)
{
    const bool lostAnswer
        = !isErrorCode(code) || code == "network_unavailable" || code == "timeout" || code == "store_sync_failed";
    return lostAnswer ? text(kAnswerLost) : writeReasonText(code);
}

// One sentence per state the write's lines ended in, written ones first: a write of several
// states is told with each of its counts, so that no count stands for another.
std::vector<UserText> countSentences(const WriteOutcome& outcome)
{
    std::vector<UserText> counts;
    if (const int confirmed = outcome.written - outcome.unconfirmed; confirmed > 0) {
        counts.push_back(countText(kConfirmedCount, confirmed));
    }
    if (outcome.unconfirmed > 0) {
        counts.push_back(countText(kNotConfirmedCount, outcome.unconfirmed));
    }
    if (outcome.unknown > 0) {
        counts.push_back(countText(kUnknownCount, outcome.unknown));
    }
    if (outcome.refused > 0) {
        counts.push_back(countText(kRefusedCount, outcome.refused));
    }
    if (outcome.notHeld > 0) {
        counts.push_back(countText(kNotHeldCount, outcome.notHeld));
    }
    if (outcome.notAttempted > 0) {
        counts.push_back(countText(kNotSentCount, outcome.notAttempted));
    }
    return counts;
}

// Why lines were not written: the store's refusal or what kept a line from being sent, by its
// code; else, where the answers of lines were lost, that they were. A lost answer's own code (a
// time-out, a dropped connection) would tell the user the store was not reached.
std::optional<UserText> reasonWords(const WriteOutcome& outcome)
{
    if (outcome.reasonCode && outcome.refused + outcome.notAttempted > 0) {
        return writeReasonText(*outcome.reasonCode);
    }
    if (outcome.unknownReasonCode && !outcome.interrupted) {
        return unknownReasonText(*outcome.unknownReasonCode);
    }
    return std::nullopt;
}

}  // namespace

std::optional<UserText> writeOutcomeReason(const WriteOutcome& outcome)
{
    return reasonWords(outcome);
}

WriteOutcomeWords writeOutcomeWords(const WriteOutcome& outcome, StorePlatform platform,
                                    const std::optional<std::string>& effectiveDate, WriteAction action)
{
    const StoreTitles& titles = platform == StorePlatform::apple ? kAppStoreTitles : kGooglePlayTitles;
    WriteOutcomeWords words;
    const auto reason = [&words, &outcome] {
        if (std::optional<UserText> why = reasonWords(outcome)) {
            words.details.push_back(std::move(*why));
        }
    };
    const auto effectiveDay = [&words, &effectiveDate, platform, action] {
        if (effectiveDate && platform == StorePlatform::apple && action == WriteAction::prices) {
            words.details.push_back(text(kAppleEffectiveDate, {{"date", *effectiveDate}}));
        }
    };
    const auto notes = [&words, &outcome] {
        if (!outcome.scheduledKeptTerritories.empty()) {
            words.details.push_back(
                countText(kScheduledKeptCount, static_cast<int>(outcome.scheduledKeptTerritories.size())));
        }
        if (!outcome.monthlyRefusedTerritories.empty()) {
            words.details.push_back(
                countText(kMonthlyRefusedCount, static_cast<int>(outcome.monthlyRefusedTerritories.size())));
        }
    };
    // The counts first and what to do last, in the details and in the brief alike.
    const auto counted = [&words, &outcome](const UserText& advice) {
        words.brief = countSentences(outcome);
        words.details.insert(words.details.begin(), words.brief.begin(), words.brief.end());
        words.details.push_back(advice);
        words.brief.push_back(outcome.unknown > 0 ? text(kCheckProduct) : advice);
    };
    if (action == WriteAction::revert && outcome.total == 0 && outcome.kind == WriteOutcomeKind::allWritten) {
        // Nothing was scheduled in the chosen territories.
        words.badge = text(kBadgeApplied);
        words.title = text(kNothingToRevert);
        words.tone = WriteOutcomeTone::info;
        return words;
    }
    switch (outcome.kind) {
    case WriteOutcomeKind::allWritten:
    case WriteOutcomeKind::writtenNotConfirmed: {
        const bool confirmed = outcome.kind == WriteOutcomeKind::allWritten;
        words.badge = text(confirmed ? kBadgeApplied : kBadgeNotConfirmed);
        words.title = writtenTitle(outcome, titles.written, action, effectiveDate);
        effectiveDay();
        if (outcome.unconfirmed > 0) {
            words.details.push_back(countText(kNotConfirmedCount, outcome.unconfirmed));
        }
        notes();
        const bool noted = !outcome.scheduledKeptTerritories.empty() || !outcome.monthlyRefusedTerritories.empty();
        words.tone = confirmed && !noted ? WriteOutcomeTone::success : WriteOutcomeTone::warning;
        break;
    }
    case WriteOutcomeKind::partlyWritten:
        words.badge = text(kBadgePartial);
        words.title = action == WriteAction::revert
            ? text(kRevertedPartly,
                   {{"reverted", std::to_string(territoryCount(outcome.writtenTerritories))},
                    {"skipped",
                     std::to_string(territoryCount(outcome.refusedTerritories)
                                    + territoryCount(outcome.notAttemptedTerritories)
                                    + territoryCount(outcome.notHeldTerritories))}})
            : text(titles.partlyWritten);
        reason();
        effectiveDay();
        notes();
        counted(text(outcome.unknown > 0 ? kCheckStore : kApplyAgain));
        words.tone = WriteOutcomeTone::warning;
        break;
    case WriteOutcomeKind::refused:
    case WriteOutcomeKind::notAttempted: {
        const bool refused = outcome.kind == WriteOutcomeKind::refused;
        words.badge = text(refused ? kBadgeFailed : kBadgeNotApplied);
        words.title = text(refused ? titles.refused : titles.notAttempted);
        if (refused && action == WriteAction::revert) {
            // The store kept the chosen territories' scheduled prices.
            words.title
                = countText(kRevertRefused,
                            territoryCount(outcome.refusedTerritories) + territoryCount(outcome.notHeldTerritories));
        }
        reason();
        counted(text(kApplyAgain));
        if (outcome.notHeld == 0 && (outcome.refused == 0 || outcome.notAttempted == 0)) {
            // One state the title names: its count adds nothing to the title and the reason.
            words.details.erase(words.details.begin());
        }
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
        words.title = text(titles.unknown);
        if (outcome.interrupted) {
            words.details.push_back(text(kUnknownAdvice));
            words.brief = {text(kCheckProduct)};
        } else {
            reason();
            counted(text(kCheckStore));
        }
        words.tone = WriteOutcomeTone::warning;
        break;
    }
    return words;
}

WriteLineWords writeLineWords(const WriteLineOutcome& line, std::string_view currencyCode, WriteAction action)
{
    WriteLineWords words;
    // A rollback's lines say whether the region went back, in its own words.
    const bool rollback = action == WriteAction::rollback;
    const auto reason = [&words, &line] {
        if (line.reasonCode) {
            words.reason = writeReasonText(*line.reasonCode);
        }
    };
    switch (line.state) {
    case WriteLineState::written:
        words.label = text(rollback ? kRegionRolledBack : kBadgeApplied);
        if (const std::optional<WriteLineNote>& note = line.note; note && note->code == kScheduledPriceKeptCode) {
            // Named by its price and first day where the write knew them; a line stored before
            // they were recorded says only that it stays.
            words.note = note->price && note->date ? text(kScheduledKeptAtNote,
                                                          {{"price", shownMoney(*note->price, currencyCode)},
                                                           {"date", formatShortDate(*note->date, formatLocale())}})
                                                   : text(kScheduledKeptNote);
        } else if (note && note->code == kMonthlyPriceRefusedCode) {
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
        words.label = text(rollback ? kRegionNotRolledBack
                                    : (line.state == WriteLineState::refused ? kBadgeFailed : kBadgeNotApplied));
        reason();
        words.tone = WriteOutcomeTone::error;
        break;
    case WriteLineState::unknown:
        words.label = text(kBadgeUnknown);
        if (line.reasonCode) {
            words.reason = unknownReasonText(*line.reasonCode);
        }
        words.tone = WriteOutcomeTone::warning;
        break;
    case WriteLineState::notHeld:
        // What the store holds is known, why is not: the request may never have reached it, been
        // cut off before it was read, or been refused with its answer lost.
        words.label = text(rollback ? kRegionNotRolledBack : kBadgeNotApplied);
        words.reason = text(kNotHeldReason);
        if (line.reasonCode) {
            words.note = unknownReasonText(*line.reasonCode);
        }
        words.tone = WriteOutcomeTone::error;
        break;
    }
    return words;
}

WriteLineWords writeLineWords(const AuditLogChange& change)
{
    return writeLineWords(change.outcome, change.currencyCode.value_or(""));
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
    return writeOutcomeTextOfParts(writeOutcomeTextParts(words), translate);
}

std::vector<UserText> writeOutcomeTextParts(const WriteOutcomeWords& words)
{
    std::vector<UserText> parts{words.title};
    parts.insert(parts.end(), words.details.begin(), words.details.end());
    return parts;
}

std::string writeOutcomeTextOfParts(const std::vector<UserText>& parts, const MessageTranslator& translate)
{
    if (parts.empty()) {
        return {};
    }
    const std::string title = translate(parts.front().key, parts.front().args);
    const std::string details = joinedWords({parts.begin() + 1, parts.end()}, translate);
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

std::vector<UserText> writeOutcomeCountTexts(const WriteOutcome& outcome)
{
    if (outcome.kind == WriteOutcomeKind::allWritten) {
        return {countText(kLineCount, outcome.total)};
    }
    std::vector<UserText> parts;
    const auto add = [&parts](const char* key, int count) {
        if (count > 0) {
            parts.push_back(countText(key, count));
        }
    };
    add(kWrittenState, outcome.written - outcome.unconfirmed);
    add(kNotConfirmedState, outcome.unconfirmed);
    add(kUnknownState, outcome.unknown);
    add(kNotHeldState, outcome.notHeld);
    add(kRefusedState, outcome.refused);
    add(kNotSentState, outcome.notAttempted);
    if (parts.empty()) {
        // An entry without lines: its count says it.
        parts.push_back(countText(kLineCount, outcome.total));
    }
    return parts;
}

std::string writeOutcomeCountLine(const WriteOutcome& outcome, const MessageTranslator& translate)
{
    std::vector<std::string> texts;
    for (const UserText& part : writeOutcomeCountTexts(outcome)) {
        texts.push_back(translate(part.key, part.args));
    }
    return join(texts, kCountPartSeparator);
}

}  // namespace ferrolin
