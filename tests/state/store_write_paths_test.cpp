// Every store write path against every way a store answers, through the App Store Connect and
// Google Play clients the scope builds, talking to the fake servers over loopback. Per territory:
// the price the review carried is what the request carried, the server holds what the cell says,
// and the change history's line says the same (its status and its code). Then the card's closing
// text and the one message the user is told, by key and arguments: against the keys each cell
// expects and, where the path speaks in the outcome table's words, against that table read from
// the stored entry, so that neither can agree with itself alone.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "logic/change_history/write_outcome.h"
#include "logic/dashboard_action_service.h"
#include "models/audit_log_entry.h"
#include "models/dashboard_snapshot.h"
#include "models/dashboard_source_data.h"
#include "models/write_outcome_codes.h"
#include "state/pricing_scope_fixture.h"
#include "state/store_write_path_runs.h"
#include "state/store_write_rig.h"

namespace ferrolin::store_write_paths {
namespace {

// One territory of a cell: whether the server holds the reviewed price afterwards, and the line
// the history keeps of it.
struct Line {
    std::string territory;
    bool changed = false;
    WriteLineState state = WriteLineState::written;
    // The reason of a line not written; the note of a written one.
    std::optional<std::string> code{};
    // Taken while the server was still there: whether the write could read it back before the
    // server went is the writer's to decide, so the line may also say "not confirmed".
    bool readBackOptional = false;
    // The plan of a territory's line where it is priced in two.
    std::optional<std::string> plan{};
};

Line written(const std::string& territory, std::optional<std::string_view> note = std::nullopt)
{
    return {territory, true, WriteLineState::written, note ? std::optional(std::string(*note)) : std::nullopt};
}
// Taken by the store's answer, but not read back: written, not confirmed.
Line unconfirmed(const std::string& territory)
{
    return {territory, true, WriteLineState::writtenNotConfirmed};
}
Line takenBeforeTheServerWent(const std::string& territory)
{
    Line line = written(territory);
    line.readBackOptional = true;
    return line;
}
Line refused(const std::string& territory, const std::string& code)
{
    return {territory, false, WriteLineState::refused, code};
}
Line notAttempted(const std::string& territory, const std::string& code)
{
    return {territory, false, WriteLineState::notAttempted, code};
}
// Sent, with no answer and no read telling what the store kept: the server may hold it or not.
Line notKnown(const std::string& territory, std::optional<std::string> code, bool changed)
{
    return {territory, changed, WriteLineState::unknown, std::move(code)};
}
Line inPlan(Line line, std::string plan)
{
    line.plan = std::move(plan);
    return line;
}

// The words a surface shows: a key and its arguments, matched against what the surface holds
// rendered as keys ("key|name=value").
UserText says(std::string key, std::map<std::string, std::string> args = {})
{
    return UserText{.key = std::move(key), .args = std::move(args)};
}

struct Cell {
    Path path;
    Answer answer;
    std::vector<Line> lines;  // of the reviewed product, in review order
    // The history's entry of the write; none: nothing is recorded.
    std::optional<AuditEntryStatus> entry;
    UserText told;  // the one message
    bool cardSucceeded;
    UserText card;  // what the card closes with (its beginning; a bulk run card anywhere in it)
    bool retryable = false;
    // A fault of the program this cell shows and that is not mended yet: the cell is skipped with
    // it, so that it stays in the table and says what remains.
    const char* openFault = nullptr;
};

constexpr auto done = AuditEntryStatus::done;
constexpr auto unknown = AuditEntryStatus::outcomeUnknown;
const std::string kRefused = "store_refused";
const std::string kNetwork = "network_unavailable";
const std::string kServer = "store_server_error";
const std::string kRateLimited = "rate_limited";
const UserText kAppleWritten = says("write_outcome.app_store.written");
const UserText kApplePartly = says("write_outcome.app_store.partly_written");
const UserText kAppleFailed = says("pricing.app_store_update_failed_title");
const UserText kAppleNotAttempted = says("write_outcome.app_store.not_attempted");
const UserText kPlayWritten = says("prices_updated_google_play");
const UserText kPlayFailed = says("write_outcome.google_play.failed");
const UserText kAppleUnknown = says("write_outcome.app_store.unknown");
const UserText kPlayUnknown = says("write_outcome.google_play.unknown");
const UserText kBulkUpdated = says("bulk_pricing.titles.update");

std::vector<Line> each(const std::function<Line(const std::string&)>& line)
{
    std::vector<Line> lines;
    for (const std::string& territory : kTerritories) {
        lines.push_back(line(territory));
    }
    return lines;
}
const std::vector<Line> allWritten = each([](const std::string& t) { return written(t); });
const std::vector<Line> allUnconfirmed = each(unconfirmed);
// The write's answer was lost and reading back failed too: the server holds the new prices, and
// the program cannot know it.
const std::vector<Line> allUnknownTaken
    = each([](const std::string& t) { return notKnown(t, "network_unavailable", true); });
const std::vector<Line> allRefused = each([](const std::string& t) { return refused(t, kRefused); });
const std::vector<Line> partRefused{written("DEU"), refused("FRA", kRefused), written("GBR")};
// The server went once DEU was written: what comes after never reached it.
const std::vector<Line> firstOnly{takenBeforeTheServerWent("DEU"), notAttempted("FRA", kNetwork),
                                  notAttempted("GBR", kNetwork)};
// An entry whose outcome is unknown: no line reads as written or refused.
const std::vector<Line> outcomeUnknownLines
    = each([](const std::string& t) { return notKnown(t, "network_unavailable", false); });

UserText productNotUpdated(const std::string& product)
{
    return says("bulk_pricing.messages.product_not_updated",
                {{"product", product}, {"reason", "errors.store_refused"}});
}
UserText revertedCount(int count)
{
    return says("feature_ux.pricing_editor.revert_success", {{"count", std::to_string(count)}});
}
UserText revertRefused(int count)
{
    return says("feature_ux.pricing_editor.revert_skipped", {{"count", std::to_string(count)}});
}
UserText revertedPart(int reverted, int skipped)
{
    return says("feature_ux.pricing_editor.revert_partial",
                {{"reverted", std::to_string(reverted)}, {"skipped", std::to_string(skipped)}});
}

const std::vector<Cell> kCells{
    // The editor's App Store subscription write: one request per territory and plan.
    {Path::editorSubscription, Answer::takesAll, allWritten, done, kAppleWritten, true, kAppleWritten},
    {Path::editorSubscription, Answer::takesPart, partRefused, done, kApplePartly, false, kApplePartly},
    {Path::editorSubscription, Answer::refusesAll, allRefused, done, kAppleFailed, false, kAppleFailed},
    {Path::editorSubscription, Answer::goesAway, firstOnly, done, kApplePartly, false, kApplePartly},
    // FRA's new price stands and so does its scheduled one; the write goes on after it.
    {Path::editorSubscription,
     Answer::scheduledKept,
     {written("DEU"), written("FRA", kScheduledPriceKeptCode), written("GBR")},
     done,
     kAppleWritten,
     false,
     kAppleWritten},
    // DEU's upfront price stands; only its monthly commitment price was refused, on a line of its own.
    {Path::editorSubscription,
     Answer::monthlyRefused,
     {inPlan(written("DEU"), "UPFRONT"), inPlan(refused("DEU", kRefused), "MONTHLY"), written("FRA"), written("GBR")},
     done,
     kApplePartly,
     false,
     kApplePartly},
    // FRA's price reached the store but its answer did not, and the server went before it could
    // be read back: the program cannot know that the store holds it.
    {Path::editorSubscription,
     Answer::cutOff,
     {takenBeforeTheServerWent("DEU"), notKnown("FRA", kNetwork, true), notAttempted("GBR", kNetwork)},
     done,
     kApplePartly,
     false,
     kApplePartly},

    // The editor's in-app purchase write: one schedule carries every territory.
    {Path::editorPurchase, Answer::takesAll, allWritten, done, kAppleWritten, true, kAppleWritten},
    {Path::editorPurchase, Answer::takesPart, allRefused, done, kAppleFailed, false, kAppleFailed},
    {Path::editorPurchase, Answer::refusesAll, allRefused, done, kAppleFailed, false, kAppleFailed},
    // The store answered the schedule, then went before it could be read back.
    {Path::editorPurchase, Answer::goesAway, allUnconfirmed, done, kAppleWritten, false, kAppleWritten},
    {Path::editorPurchase, Answer::rateLimited,
     each([](const std::string& t) { return notAttempted(t, kRateLimited); }), done, kAppleNotAttempted, false,
     kAppleNotAttempted, true},

    // The editor's Google Play write: one PATCH, taken whole or refused whole. Its answer lost and
    // the read failing too, the program cannot know what Google holds.
    {Path::editorGoogle, Answer::takesAll, allWritten, done, kPlayWritten, true, kPlayWritten},
    {Path::editorGoogle, Answer::takesPart, allRefused, done, kPlayFailed, false, kPlayFailed},
    {Path::editorGoogle, Answer::refusesAll, allRefused, done, kPlayFailed, false, kPlayFailed},
    {Path::editorGoogle, Answer::goesAway, allUnknownTaken, done, kPlayUnknown, false, kPlayUnknown},

    // The editor's revert of the scheduled prices of every territory. Gone before the deletions:
    // the program cannot read back what stayed, so the entry's outcome is unknown, and no line
    // claims a deletion it cannot know of.
    {Path::editorRevert, Answer::takesAll, allWritten, done, revertedCount(3), true, revertedCount(3)},
    {Path::editorRevert, Answer::takesPart, partRefused, done, revertedPart(2, 1), false, revertedPart(2, 1)},
    {Path::editorRevert, Answer::refusesAll, allRefused, done, revertRefused(3), false, revertRefused(3)},
    {Path::editorRevert, Answer::goesAway, outcomeUnknownLines, unknown, kAppleUnknown, false, kAppleUnknown},

    // The editor's introductory offers, one request per territory.
    {Path::introductoryOffers, Answer::takesAll, allWritten, done, says("feature_ux.pricing_editor.intro_updated"),
     true, says("feature_ux.pricing_editor.intro_updated")},
    {Path::introductoryOffers, Answer::takesPart, partRefused, done, kApplePartly, false, kApplePartly},
    {Path::introductoryOffers, Answer::refusesAll, allRefused, done, kAppleFailed, false, kAppleFailed},
    {Path::introductoryOffers, Answer::goesAway, firstOnly, done, kApplePartly, false, kApplePartly},

    // Bulk apply: a product the store took nothing of is not recorded; one it took part of, or
    // may have, is.
    {Path::bulkApple, Answer::takesAll, allWritten, done, kBulkUpdated, true,
     says("bulk_pricing.progress.updated", {{"count", "1"}})},
    {Path::bulkApple, Answer::takesPart, partRefused, done, kApplePartly, false, kApplePartly},
    {Path::bulkApple, Answer::refusesAll, allRefused, std::nullopt, productNotUpdated("Pro"), false,
     productNotUpdated("Pro")},
    {Path::bulkApple, Answer::goesAway, firstOnly, done, kApplePartly, false, kApplePartly},
    {Path::bulkGoogle, Answer::takesAll, allWritten, done, kBulkUpdated, true,
     says("bulk_pricing.progress.updated", {{"count", "1"}})},
    {Path::bulkGoogle, Answer::takesPart, allRefused, std::nullopt, productNotUpdated("Pro Play"), false,
     productNotUpdated("Pro Play")},
    {Path::bulkGoogle, Answer::refusesAll, allRefused, std::nullopt, productNotUpdated("Pro Play"), false,
     productNotUpdated("Pro Play")},
    {Path::bulkGoogle, Answer::goesAway, allUnknownTaken, done, kPlayUnknown, false, kPlayUnknown},
    // The first product is written; the second, refused, is named.
    {Path::bulkGoogleTwoProducts, Answer::oneProductRefused, allWritten, done, productNotUpdated("Plus Play"), false,
     productNotUpdated("Plus Play")},

    // Bulk revert.
    {Path::bulkRevertApple, Answer::takesAll, allWritten, done, revertedCount(3), true, revertedCount(3)},
    {Path::bulkRevertApple, Answer::takesPart, partRefused, done, revertedPart(2, 1), false, revertedPart(2, 1)},
    {Path::bulkRevertApple, Answer::refusesAll, allRefused, std::nullopt, revertRefused(3), false, revertRefused(3)},
    {Path::bulkRevertApple, Answer::goesAway, outcomeUnknownLines, unknown, kAppleUnknown, false, kAppleUnknown},
    {Path::bulkRevertGoogle, Answer::takesAll, allWritten, done,
     says("feature_ux.pricing_editor.google_revert_success", {{"count", "3"}}), true,
     says("feature_ux.pricing_editor.google_revert_success", {{"count", "3"}})},
    {Path::bulkRevertGoogle, Answer::takesPart, allRefused, std::nullopt, kPlayFailed, false, kPlayFailed},
    {Path::bulkRevertGoogle, Answer::refusesAll, allRefused, std::nullopt, kPlayFailed, false, kPlayFailed},
    {Path::bulkRevertGoogle, Answer::goesAway, allUnknownTaken, done, kPlayUnknown, false, kPlayUnknown},

    // Rollback of a recorded Google Play write from the history.
    {Path::rollback, Answer::takesAll, allWritten, done,
     says("feature_ux.pricing_editor.google_revert_success", {{"count", "3"}}), true,
     says("feature_ux.pricing_editor.google_revert_success", {{"count", "3"}})},
    {Path::rollback, Answer::takesPart, allRefused, done, kPlayFailed, false, kPlayFailed},
    {Path::rollback, Answer::refusesAll, allRefused, done, kPlayFailed, false, kPlayFailed},
    {Path::rollback, Answer::goesAway, allUnknownTaken, done, kPlayUnknown, false, kPlayUnknown},
};

// gtest names a failing cell by its path and answer.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << pathName(cell.path) << "/" << answerName(cell.answer);
}

std::string cellName(const testing::TestParamInfo<Cell>& info)
{
    return std::string(pathName(info.param.path)) + "_" + answerName(info.param.answer);
}

// Sentences that say a write failed or never reached the store: a write the store took part of
// never reads like that.
const std::set<std::string> kFailureWords{"pricing.app_store_update_failed_title",
                                          "write_outcome.google_play.failed",
                                          "write_outcome.app_store.not_attempted",
                                          "write_outcome.google_play.not_attempted",
                                          "feature_ux.audit.status.failed",
                                          "feature_ux.audit.status.not_applied",
                                          "bulk_pricing.messages.product_not_updated",
                                          "bulk_pricing.progress.partly_failed",
                                          "pricing.failed_to_update_intro_offers"};

bool readsAsFailure(const std::string& text)
{
    return std::ranges::any_of(kFailureWords,
                               [&text](const std::string& key) { return text.find(key) != std::string::npos; });
}

// An argument that is a code the user should never read ("store_refused").
bool isBareCode(const std::string& value)
{
    static const std::regex code("[a-z]+(_[a-z]+)+");
    return std::regex_match(value, code);
}

class StoreWritePaths
    : public test::PricingScopeTest
    , public testing::WithParamInterface<Cell> {
protected:
    [[nodiscard]] static std::optional<StorePrice> held(const StoreWriteRig& rig, const Review& review,
                                                        const LineKey& key)
    {
        return review.offers ? rig.heldOffer(key.first)
                             : rig.held(review.product, key.first, review.heldOn, key.second);
    }
};

TEST_P(StoreWritePaths, TheServerTheHistoryTheCardAndTheMessageAgree)
{
    const Cell& cell = GetParam();
    if (cell.openFault != nullptr) {
        GTEST_SKIP() << cell.openFault;
    }
    StoreWriteRig rig(overrides(), clock);
    const Review review = prepare(cell.path, cell.answer, rig);
    std::set<std::string> earlier;
    for (const AuditLogEntry& entry : database->loadAuditLogs(50)) {
        earlier.insert(entry.id);
    }
    if (review.editor) {
        // The sheet shows each territory from the store's price to its own new one, each to be sent.
        ASSERT_EQ(review.editor->set.rows.size(), kTerritories.size());
        for (const PricingChangeRow& row : review.editor->set.rows) {
            SCOPED_TRACE("reviewed " + row.iso3Code);
            const LineKey key = review.key(row.iso3Code);
            EXPECT_EQ(row.status, PricingChangeRowStatus::ready);
            EXPECT_NEAR(row.oldPrice.value_or(0), review.from.at(key).value_or(0), 1e-6);
            EXPECT_NEAR(row.newPrice.value_or(0), review.to.at(key), 1e-6);
        }
        EXPECT_EQ(review.editor->write.rows.size(), kTerritories.size());
    }
    const std::size_t sentBefore = rig.sent(review.product, review.offers).size();
    answerAs(cell.answer, cell.path, rig);

    write(cell.path, review, rig);

    // (a) What the requests carried: each line's own reviewed price, in its territory's currency,
    // asking for existing subscribers what the review asked; nothing for a line never attempted.
    const std::vector<SentPrice> sent = rig.sent(review.product, review.offers);
    for (std::size_t i = sentBefore; i < sent.size(); ++i) {
        const LineKey key
            = review.key(sent[i].territory, sent[i].plan.empty() ? std::nullopt : std::optional(sent[i].plan));
        SCOPED_TRACE("sent for " + key.first + " " + key.second);
        ASSERT_TRUE(review.to.contains(key));
        EXPECT_DOUBLE_EQ(sent[i].price, review.to.at(key));
        EXPECT_EQ(sent[i].currency, currencyOf(sent[i].territory));
        if (sent[i].preserve) {
            EXPECT_EQ(*sent[i].preserve, review.preserve);
        }
        EXPECT_FALSE(std::ranges::any_of(cell.lines, [&](const Line& line) {
            return line.state == WriteLineState::notAttempted && review.key(line.territory, line.plan) == key;
        })) << "a price was sent for a line not attempted";
    }
    for (const std::string& id : rig.deleted()) {
        EXPECT_TRUE(id.starts_with("scheduled-")) << "deleted " << id;
    }
    // (b) What the server holds.
    for (const Line& line : cell.lines) {
        const LineKey key = review.key(line.territory, line.plan);
        SCOPED_TRACE("held in " + key.first + " " + key.second);
        const std::optional<double> expected = line.changed ? std::optional(review.to.at(key)) : review.from.at(key);
        const std::optional<StorePrice> price = held(rig, review, key);
        ASSERT_EQ(price.has_value(), expected.has_value());
        if (price) {
            EXPECT_DOUBLE_EQ(price->amount, *expected);
            EXPECT_EQ(price->currencyCode, currencyOf(line.territory));
        }
        if (cell.answer == Answer::scheduledKept) {
            const bool removed = line.changed && line.code != kScheduledPriceKeptCode;
            EXPECT_EQ(rig.scheduledStays(line.territory), !removed);
        }
    }
    if (cell.path == Path::bulkGoogleTwoProducts) {
        for (const TerritoryPrices& prices : kPrices) {
            EXPECT_DOUBLE_EQ(rig.held(rig.playPlus, prices.iso3, kStartDay).value_or(StorePrice{}).amount,
                             prices.before);
        }
    }
    // (c) The history: one entry of the write, one line per territory, as the server says.
    std::vector<AuditLogEntry> entries;
    for (const AuditLogEntry& entry : database->loadAuditLogs(50)) {
        if (!earlier.contains(entry.id) && !entry.changes.empty()
            && entry.changes.front().entityId == review.product.id) {
            entries.push_back(entry);
        }
    }
    ASSERT_EQ(entries.size(), cell.entry ? 1U : 0U);
    const bool partly = std::ranges::any_of(cell.lines, [](const Line& line) { return line.changed; })
        && std::ranges::any_of(cell.lines, [](const Line& line) { return !line.changed; });
    std::optional<WriteOutcome> outcome;
    if (cell.entry) {
        const AuditLogEntry& entry = entries.front();
        EXPECT_EQ(entry.status, *cell.entry);
        ASSERT_EQ(entry.changes.size(), cell.lines.size());
        for (std::size_t i = 0; i < cell.lines.size(); ++i) {
            SCOPED_TRACE("history line " + cell.lines[i].territory);
            const WriteLineOutcome& recorded = entry.changes[i].outcome;
            EXPECT_EQ(entry.changes[i].countryCode, cell.lines[i].territory);
            if (cell.lines[i].plan) {
                EXPECT_EQ(entry.changes[i].planType, cell.lines[i].plan);
            }
            if (!(cell.lines[i].readBackOptional && recorded.state == WriteLineState::writtenNotConfirmed)) {
                EXPECT_EQ(recorded.state, cell.lines[i].state);
                EXPECT_EQ(recorded.isWritten() ? (recorded.note ? std::optional(recorded.note->code) : std::nullopt)
                                               : recorded.reasonCode,
                          cell.lines[i].code);
            }
            EXPECT_EQ(entry.changes[i].currencyCode, currencyOf(cell.lines[i].territory));
            // The entry's sheet tells each row from the same line: written exactly where the store
            // holds the new price.
            if (entry.status == done && recorded.state != WriteLineState::unknown) {
                EXPECT_EQ(recorded.isWritten(), cell.lines[i].changed);
            }
            const LineKey key = review.key(cell.lines[i].territory, cell.lines[i].plan);
            EXPECT_DOUBLE_EQ(entry.changes[i].newPrice, review.to.at(key));
            if (const std::optional<double>& before = review.from.at(key)) {
                EXPECT_DOUBLE_EQ(entry.changes[i].oldPrice, *before);
            } else {
                EXPECT_TRUE(entry.changes[i].created);
            }
        }
        EXPECT_EQ(entry.success, std::ranges::all_of(cell.lines, [](const Line& line) {
                      return line.state == WriteLineState::written || line.state == WriteLineState::writtenNotConfirmed;
                  }));
        outcome = writeOutcome(entry);
        if (partly && entry.status == done) {
            EXPECT_EQ(outcome->kind, WriteOutcomeKind::partlyWritten);
        }
        // The dashboard's item for the entry: none when the store took it whole, "only partly
        // reached the store" when it took part, "could not be confirmed" when nothing is known
        // to be taken and something may be, "did not reach the store" only when nothing did.
        DashboardSourceData source;
        source.audits = {entry};
        const DashboardSnapshot snapshot = DashboardActionService().build(entry.timestamp, source);
        const auto item = std::ranges::find_if(snapshot.actionItems, [](const DashboardActionItem& candidate) {
            return candidate.type == DashboardActionType::failedAudit;
        });
        const bool whole
            = outcome->kind == WriteOutcomeKind::allWritten || outcome->kind == WriteOutcomeKind::writtenNotConfirmed;
        if (whole) {
            EXPECT_EQ(item, snapshot.actionItems.end());
        } else {
            ASSERT_NE(item, snapshot.actionItems.end());
            EXPECT_EQ(item->titleKey.find("partial_audit") != std::string::npos,
                      outcome->kind == WriteOutcomeKind::partlyWritten)
                << item->titleKey;
            EXPECT_EQ(item->titleKey.find("unknown_audit") != std::string::npos,
                      outcome->kind == WriteOutcomeKind::unknown)
                << item->titleKey;
        }
    }
    // (d) The one message, by key and arguments; never a code among them.
    ASSERT_EQ(rig.told().size(), 1U) << testing::PrintToString(rig.told().size());
    const Said& said = rig.told().front();
    if (isBulk(cell.path)) {
        EXPECT_NE(said.text.find(rendered(cell.told)), std::string::npos) << said.text;
    } else {
        EXPECT_EQ(rendered(said.message), rendered(cell.told));
    }
    for (const UserText& part : [&said] {
             std::vector<UserText> parts{said.message};
             parts.insert(parts.end(), said.details.begin(), said.details.end());
             return parts;
         }()) {
        for (const auto& [name, value] : part.args) {
            EXPECT_FALSE(isBareCode(value)) << part.key << " shows the code " << value;
        }
    }
    // (e) The card.
    const std::optional<ProgressState> card = rig.card();
    ASSERT_TRUE(card.has_value());
    const std::string closing = card->completionMessage.value_or("");
    EXPECT_EQ(card->success, cell.cardSucceeded);
    if (isBulk(cell.path)) {
        EXPECT_NE(closing.find(rendered(cell.card)), std::string::npos) << closing;
    } else {
        EXPECT_TRUE(closing.starts_with(rendered(cell.card))) << closing;
    }
    // (f) Where the path speaks in the outcome table's words, the message and the card are that
    // table's words for the entry the history kept.
    const StorePlatform platform = isGoogle(cell.path) ? StorePlatform::google : StorePlatform::apple;
    const bool tableWords = saysTableWords(cell.path)
        || (cell.path == Path::rollback && outcome && outcome->kind != WriteOutcomeKind::allWritten);
    if (tableWords && outcome) {
        const std::optional<std::string> day = platform == StorePlatform::apple
            ? std::optional(formatShortDate(DateTime::local(2025, 6, 2), formatLocale()))
            : std::nullopt;
        const WriteOutcomeWords words = writeOutcomeWords(*outcome, platform, day);
        EXPECT_EQ(said.message, words.title);
        EXPECT_EQ(said.details, words.details);
        EXPECT_EQ(closing, writeOutcomeText(words, &renderKey));
    }
    // (g) A write the store took part of never reads as failed or as never sent.
    if (partly) {
        EXPECT_FALSE(readsAsFailure(said.text)) << said.text;
        EXPECT_FALSE(readsAsFailure(rendered(said.message))) << rendered(said.message);
        EXPECT_FALSE(readsAsFailure(closing)) << closing;
        EXPECT_TRUE(card->partlyDone);
        if (outcome) {
            EXPECT_FALSE(readsAsFailure(writeOutcomeWords(*outcome, platform).badge.key));
        }
    }
    // (h) What the store adapter answered: a rate limit is worth trying again.
    if (cell.retryable) {
        ASSERT_FALSE(rig.answers().empty());
        for (const StorePriceUpdateRowResult& row : rig.answers().back().rowResults) {
            EXPECT_TRUE(row.retryable) << row.iso3Code;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, StoreWritePaths, testing::ValuesIn(kCells), cellName);

}  // namespace
}  // namespace ferrolin::store_write_paths
