// Every store write path against every way a store answers, through the App Store Connect and
// Google Play clients the scope builds, talking to the fake servers over loopback. Per territory
// and plan: the price the review carried is what the request carried, the server holds what the
// cell says, and the change history's line says the same (its status and its code). Then the
// card's badge and closing text and the one message the user is told, whole, as en-US reads them:
// the cells spell every word out, so that no table of the program's can agree with itself.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/csv.h"
#include "foundation/text.h"
#include "logic/audit_log_export_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/write_outcome.h"
#include "logic/dashboard/dashboard_rules.h"
#include "logic/dashboard_action_service.h"
#include "logic/operations/operation_card_plan.h"
#include "logic/pricing_editor/price_history_model.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/dashboard_snapshot.h"
#include "models/dashboard_source_data.h"
#include "models/write_outcome_codes.h"
#include "services/http/http_error.h"
#include "services/progress_service.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/dashboard/dashboard_screen_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/store_write_path_runs.h"
#include "state/store_write_rig.h"

namespace ferrolin::store_write_paths {
namespace {

// One territory of a cell: whether the server holds the reviewed price afterwards, the line the
// history keeps of it, and the Status the change history's CSV gives it.
struct Line {
    std::string territory;
    bool changed = false;
    WriteLineState state = WriteLineState::written;
    // The reason of a line not written; the note of a written one.
    std::optional<std::string> code{};
    // The line's state by its stored name, as the file carries it.
    std::string csv{};
    // Taken while the server was still there: whether the write could read it back before the
    // server went is the writer's to decide, so the line may also say "not confirmed".
    bool readBackOptional = false;
    // The plan of a territory's line where it is priced in two.
    std::optional<std::string> plan{};
};

Line written(const std::string& territory, std::optional<std::string_view> note = std::nullopt)
{
    return {territory, true, WriteLineState::written, note ? std::optional(std::string(*note)) : std::nullopt,
            "written"};
}
// Taken by the store's answer, but not read back: written, not confirmed.
Line unconfirmed(const std::string& territory)
{
    return {territory, true, WriteLineState::writtenNotConfirmed, std::nullopt, "written_not_confirmed"};
}
Line takenBeforeTheServerWent(const std::string& territory)
{
    Line line = written(territory);
    line.readBackOptional = true;
    return line;
}
Line refused(const std::string& territory, const std::string& code)
{
    return {territory, false, WriteLineState::refused, code, "refused"};
}
Line notAttempted(const std::string& territory, const std::string& code)
{
    return {territory, false, WriteLineState::notAttempted, code, "not_attempted"};
}
// Sent, with no answer and no read telling what the store kept: the server may hold it or not.
Line notKnown(const std::string& territory, std::optional<std::string> code, bool changed)
{
    return {territory, changed, WriteLineState::unknown, std::move(code), "unknown"};
}
// Sent with its answer lost, and read back without it: the store does not hold it, whether or not
// it ever read the request.
Line notHeld(const std::string& territory, const std::string& code)
{
    return {territory, false, WriteLineState::notHeld, code, "not_held"};
}
Line inPlan(Line line, std::string plan)
{
    line.plan = std::move(plan);
    return line;
}

// How a card ends, as its badge reads: "Completed" (green), "Partly done" (a warning: some line
// is known taken), "Outcome unknown" (a warning: nothing is known taken, something may be),
// "Failed".
enum class CardEnd { completed, partlyDone, unknown, failed };

struct Cell {
    Path path;
    Answer answer;
    std::vector<Line> lines;  // of the reviewed product, in review order
    // The history's entry of the write; none: nothing is recorded.
    std::optional<AuditEntryStatus> entry;
    // The one message, whole, as the user reads it in en-US: the editor's sentence and, on a line
    // of its own, the sentences after it; the workspace's notice as it shows it.
    std::string told;
    CardEnd card;
    // The card's closing text, whole; none: the message's own.
    std::optional<std::string> closing = std::nullopt;
    bool retryable = false;
    // A fault of the program this cell shows and that is not mended yet: the cell is skipped with
    // it, so that it stays in the table and says what remains.
    const char* openFault = nullptr;
};

constexpr auto done = AuditEntryStatus::done;
constexpr auto completed = CardEnd::completed;
constexpr auto partlyDone = CardEnd::partlyDone;
constexpr auto outcomeUnknown = CardEnd::unknown;
constexpr auto failed = CardEnd::failed;
const std::string kRefused = "store_refused";
const std::string kNetwork = "network_unavailable";
const std::string kServer = "store_server_error";
const std::string kRateLimited = "rate_limited";
const std::string kTimeout = "timeout";

// The sentences the cells' words are made of, as en-US reads them.
const std::string kRefusedWhy
    = "The store refused the request. Check the product and the account in the store, then try again.";
const std::string kUnreachable = "The store could not be reached. Check the internet connection, then try again.";
const std::string kSlowDown = "The store asked to slow down. Wait a few minutes, then try again.";
const std::string kApplyAgain = "Prices that were not written stay in the editor, ready to apply again.";
const std::string kCheckStore = "Open the product to read its prices from the store again; what the store does not "
                                "hold can be applied again.";
const std::string kFromJune2 = "The new prices take effect on Jun 2, 2025.";
const std::string kAppleUpdated = "App Store prices updated\n" + kFromJune2;
const std::string kAppleFailed = "App Store update failed\n" + kRefusedWhy + " " + kApplyAgain;
const std::string kPlayFailed = "Google Play update failed\n" + kRefusedWhy + " " + kApplyAgain;
const std::string kAnswerLost = "The request may have reached the store, but its answer was lost.";
const std::string kNotKnown3 = "It is not known whether the store took 3 prices. " + kAnswerLost + " " + kCheckStore;
const std::string kAppleNotKnown = "App Store update outcome unknown\n" + kNotKnown3;
const std::string kPlayNotKnown = "Google Play update outcome unknown\n" + kNotKnown3;
const std::string kNotHeld3 = "The store does not hold 3 prices. " + kAnswerLost + " " + kApplyAgain;
const std::string kPlayRevertedThree = "Reverted the prices of 3 regions on Google Play";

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
// The same where the write then stops before reading anything back: DEU is taken, never read.
const std::vector<Line> firstOnlyNotReadBack{unconfirmed("DEU"), notAttempted("FRA", kNetwork),
                                             notAttempted("GBR", kNetwork)};
// The connection drops with FRA's answer, after DEU was taken: the write stops there, before any
// read back; FRA may have reached the store, GBR never did.
const std::vector<Line> cutOffBeforeReadBack{unconfirmed("DEU"), notKnown("FRA", kNetwork, true),
                                             notAttempted("GBR", kNetwork)};
const std::string kCutOffNotReadBack = "1 price was taken but not read back yet. It is not known whether the store "
                                       "took 1 price. 1 price was not sent. "
    + kUnreachable;
// The write stopped at a read the store kept rate limited: nothing was sent.
const std::vector<Line> notAttemptedRateLimited
    = each([](const std::string& t) { return notAttempted(t, kRateLimited); });
// An entry whose outcome is unknown: no line reads as written or refused.
const std::vector<Line> outcomeUnknownLines
    = each([](const std::string& t) { return notKnown(t, "network_unavailable", false); });

const std::vector<Cell> kCells{
    // The editor's App Store subscription write: one request per territory and plan.
    {Path::editorSubscription, Answer::takesAll, allWritten, done, kAppleUpdated, completed},
    {Path::editorSubscription, Answer::takesPart, partRefused, done,
     "App Store update partly applied\n2 prices were written and read back. The store refused 1 price. " + kRefusedWhy
         + " " + kFromJune2 + " " + kApplyAgain,
     partlyDone},
    {Path::editorSubscription, Answer::refusesAll, allRefused, done, kAppleFailed, failed},
    // DEU was taken and the write stopped with FRA, before reading anything back: DEU is never
    // told as read back.
    {Path::editorSubscription, Answer::goesAway, firstOnlyNotReadBack, done,
     "App Store update partly applied\n1 price was taken but not read back yet. 2 prices were not sent. " + kUnreachable
         + " " + kFromJune2 + " " + kApplyAgain,
     partlyDone},
    // FRA's new price stands and so does its scheduled one; the write goes on after it.
    {Path::editorSubscription,
     Answer::scheduledKept,
     {written("DEU"), written("FRA", kScheduledPriceKeptCode), written("GBR")},
     done,
     kAppleUpdated + " 1 territory keeps a price scheduled earlier.",
     partlyDone},
    // DEU's upfront price stands; only its monthly commitment price was refused, on a line of its own.
    {Path::editorSubscription,
     Answer::monthlyRefused,
     {inPlan(written("DEU"), kUpfront), inPlan(refused("DEU", kRefused), kMonthly), written("FRA"), written("GBR")},
     done,
     "App Store update partly applied\n3 prices were written and read back. The store refused 1 price. " + kRefusedWhy
         + " " + kFromJune2 + " " + kApplyAgain,
     partlyDone},
    // DEU's monthly commitment price was answered as created, and reading back does not show it:
    // which holds is not known, and no reason claims what the store did. Its upfront price,
    // shown, stays written.
    {Path::editorSubscription,
     Answer::monthlyMissing,
     {inPlan(written("DEU"), kUpfront), inPlan(notKnown("DEU", std::nullopt, false), kMonthly), written("FRA"),
      written("GBR")},
     done,
     "App Store update partly applied\n3 prices were written and read back. It is not known whether the store took 1 "
     "price. "
         + kFromJune2 + " " + kCheckStore,
     partlyDone},
    // FRA's price reached the store but its answer did not, and the server went before it could
    // be read back: the program cannot know that the store holds it.
    {Path::editorSubscription, Answer::cutOff, cutOffBeforeReadBack, done,
     "App Store update partly applied\n" + kCutOffNotReadBack + " " + kFromJune2 + " " + kCheckStore, partlyDone},

    // The write's first read stays rate limited: nothing is sent, and every line is not attempted.
    {Path::editorSubscription, Answer::rateLimited, notAttemptedRateLimited, done,
     "App Store prices not updated\n" + kSlowDown + " " + kApplyAgain, failed, std::nullopt, true},
    // GBR's price reached the store and its answer was lost with the server, so the prices cannot
    // be read back: DEU's and FRA's were answered, GBR's is not known.
    {Path::editorSubscription,
     Answer::answerLost,
     {unconfirmed("DEU"), unconfirmed("FRA"), notKnown("GBR", kNetwork, true)},
     done,
     "App Store update partly applied\n2 prices were taken but not read back yet. It is not known whether the store "
     "took 1 price. "
         + kAnswerLost + " " + kFromJune2 + " " + kCheckStore,
     partlyDone},

    // Each price is read whole and its connection reset before it reaches the store, and reading
    // back fails alike: sent once, and not known, never "not sent" nor refused.
    {Path::editorSubscription, Answer::resetAfterSending,
     each([](const std::string& t) { return notKnown(t, kNetwork, false); }), done, kAppleNotKnown, outcomeUnknown},
    // DEU's price reached the store, which took it and answered too late; nothing was answered in
    // time after it, reading back included: no line is known, none is failed.
    {Path::editorSubscription,
     Answer::timesOut,
     {notKnown("DEU", kTimeout, true), notKnown("FRA", kTimeout, false), notKnown("GBR", kTimeout, false)},
     done,
     kAppleNotKnown,
     outcomeUnknown},
    // No price reached the store and its answers were lost; reading back shows the prices the
    // store kept, so each line settles as not written.
    {Path::editorSubscription, Answer::resetThenReadBack,
     each([](const std::string& t) { return notHeld(t, kNetwork); }), done, "App Store update failed\n" + kNotHeld3,
     failed},

    // The editor's in-app purchase write: one schedule carries every territory.
    {Path::editorPurchase, Answer::takesAll, allWritten, done, kAppleUpdated, completed},
    {Path::editorPurchase, Answer::takesPart, allRefused, done, kAppleFailed, failed},
    {Path::editorPurchase, Answer::refusesAll, allRefused, done, kAppleFailed, failed},
    // The store answered the schedule, then went before it could be read back.
    {Path::editorPurchase, Answer::goesAway, allUnconfirmed, done,
     kAppleUpdated + " 3 prices were taken but not read back yet.", partlyDone},
    // The schedule reached the store and its answer was lost with the server: nothing can be read
    // back, and no line is known.
    {Path::editorPurchase, Answer::answerLost, allUnknownTaken, done, kAppleNotKnown, outcomeUnknown},
    {Path::editorPurchase, Answer::rateLimited, notAttemptedRateLimited, done,
     "App Store prices not updated\n" + kSlowDown + " " + kApplyAgain, failed, std::nullopt, true},

    // The editor's Google Play write: one PATCH, taken whole or refused whole. Its answer lost and
    // the read failing too, the program cannot know what Google holds.
    {Path::editorGoogle, Answer::takesAll, allWritten, done, "Prices updated on Google Play", completed},
    {Path::editorGoogle, Answer::takesPart, allRefused, done, kPlayFailed, failed},
    {Path::editorGoogle, Answer::refusesAll, allRefused, done, kPlayFailed, failed},
    {Path::editorGoogle, Answer::goesAway, allUnknownTaken, done, kPlayNotKnown, outcomeUnknown},
    {Path::editorGoogle, Answer::rateLimited, notAttemptedRateLimited, done,
     "Google Play prices not updated\n" + kSlowDown + " " + kApplyAgain, failed, std::nullopt, true},
    {Path::editorGoogle, Answer::resetAfterSending,
     each([](const std::string& t) { return notKnown(t, kNetwork, false); }), done, kPlayNotKnown, outcomeUnknown},
    // The PATCH reached Google, which took it and answered too late; reading back timed out too.
    {Path::editorGoogle, Answer::timesOut, each([](const std::string& t) { return notKnown(t, kTimeout, true); }), done,
     kPlayNotKnown, outcomeUnknown},
    // The PATCH never reached Google and its answer was lost; reading back shows the old prices.
    {Path::editorGoogle, Answer::resetThenReadBack, each([](const std::string& t) { return notHeld(t, kNetwork); }),
     done, "Google Play update failed\n" + kNotHeld3, failed},

    // The editor's revert of the scheduled prices of every territory. Gone before the deletions:
    // the program cannot read back what stayed, so no line claims a deletion it cannot know of.
    // The revert ran to its end all the same: its entry is done, with lines whose outcome is
    // unknown, and never one the program was stopped in (the history would say Ferrolin stopped).
    {Path::editorRevert, Answer::takesAll, allWritten, done, "Reverted 3 territories", completed},
    {Path::editorRevert, Answer::takesPart, partRefused, done,
     "Reverted 2 territories; 1 skipped\n2 prices were written and read back. The store refused 1 price. " + kRefusedWhy
         + " " + kApplyAgain,
     partlyDone},
    {Path::editorRevert, Answer::refusesAll, allRefused, done,
     "3 territories skipped\n" + kRefusedWhy + " " + kApplyAgain, failed},
    {Path::editorRevert, Answer::goesAway, outcomeUnknownLines, done, kAppleNotKnown, outcomeUnknown},

    // The editor's revert of an in-app purchase's scheduled prices, one schedule for them all: its
    // history entry and lines as a subscription's revert has them.
    {Path::editorRevertPurchase, Answer::takesAll, allWritten, done, "Reverted 3 territories", completed},
    {Path::editorRevertPurchase, Answer::refusesAll, allRefused, done,
     "3 territories skipped\n" + kRefusedWhy + " " + kApplyAgain, failed},
    // The store took the schedule without the scheduled prices, and its answer was lost with the
    // server: what it kept cannot be read back.
    {Path::editorRevertPurchase, Answer::answerLost, allUnknownTaken, done, kAppleNotKnown, outcomeUnknown},

    // The editor's introductory offers, one request per territory.
    {Path::introductoryOffers, Answer::takesAll, allWritten, done, "Introductory offers updated", completed},
    {Path::introductoryOffers, Answer::takesPart, partRefused, done,
     "App Store update partly applied\n2 prices were written and read back. The store refused 1 price. " + kRefusedWhy
         + " " + kApplyAgain,
     partlyDone},
    {Path::introductoryOffers, Answer::refusesAll, allRefused, done, kAppleFailed, failed},
    {Path::introductoryOffers, Answer::goesAway, firstOnly, done,
     "App Store update partly applied\n1 price was taken but not read back yet. 2 prices were not sent. " + kUnreachable
         + " " + kApplyAgain,
     partlyDone},

    // Bulk apply: a product the store took nothing of is not recorded; one it took part of, or
    // may have, is. The notice heads with the count of products updated whole.
    {Path::bulkApple, Answer::takesAll, allWritten, done, "Bulk update: 1 product", completed, "Products updated: 1"},
    {Path::bulkApple, Answer::takesPart, partRefused, done,
     "0 products\nPro: App Store update partly applied\n2 prices were written and read back. The store refused 1 "
     "price. "
         + kRefusedWhy + " " + kApplyAgain,
     partlyDone,
     "Products updated: 0\nPro: App Store update partly applied\n2 prices were written and read back. The store "
     "refused 1 price. "
         + kRefusedWhy + " " + kApplyAgain},
    {Path::bulkApple, Answer::refusesAll, allRefused, std::nullopt,
     "0 products · 1 error\nPro was not updated. " + kRefusedWhy, failed,
     "Products updated: 0. Failed: 1.\nPro was not updated. " + kRefusedWhy},
    {Path::bulkApple, Answer::goesAway, firstOnlyNotReadBack, done,
     "0 products\nPro: App Store update partly applied\n1 price was taken but not read back yet. 2 prices were not "
     "sent. "
         + kUnreachable + " " + kApplyAgain,
     partlyDone,
     "Products updated: 0\nPro: App Store update partly applied\n1 price was taken but not read back yet. 2 prices "
     "were not sent. "
         + kUnreachable + " " + kApplyAgain},
    // A bulk write cut off before its read back: the product's card and notice tell DEU as taken
    // but not read back, never as written and read back.
    {Path::bulkApple, Answer::cutOff, cutOffBeforeReadBack, done,
     "0 products\nPro: App Store update partly applied\n" + kCutOffNotReadBack + " " + kCheckStore, partlyDone,
     "Products updated: 0\nPro: App Store update partly applied\n" + kCutOffNotReadBack + " " + kCheckStore},
    {Path::bulkGoogle, Answer::takesAll, allWritten, done, "Bulk update: 1 product", completed, "Products updated: 1"},
    {Path::bulkGoogle, Answer::takesPart, allRefused, std::nullopt,
     "0 products · 1 error\nPro Play was not updated. " + kRefusedWhy, failed,
     "Products updated: 0. Failed: 1.\nPro Play was not updated. " + kRefusedWhy},
    {Path::bulkGoogle, Answer::refusesAll, allRefused, std::nullopt,
     "0 products · 1 error\nPro Play was not updated. " + kRefusedWhy, failed,
     "Products updated: 0. Failed: 1.\nPro Play was not updated. " + kRefusedWhy},
    {Path::bulkGoogle, Answer::goesAway, allUnknownTaken, done,
     "0 products\nPro Play: Google Play update outcome unknown\n" + kNotKnown3, outcomeUnknown,
     "Products updated: 0\nPro Play: Google Play update outcome unknown\n" + kNotKnown3},
    // The first product is written; the second, refused, is named.
    {Path::bulkGoogleTwoProducts, Answer::oneProductRefused, allWritten, done,
     "1 product · 1 error\nPlus Play was not updated. " + kRefusedWhy, partlyDone,
     "Products updated: 1. Failed: 1.\nPlus Play was not updated. " + kRefusedWhy},

    // Bulk revert: the notice's sentences each on a line of their own.
    {Path::bulkRevertApple, Answer::takesAll, allWritten, done, "Reverted 3 territories", completed},
    {Path::bulkRevertApple, Answer::takesPart, partRefused, done,
     "Reverted 2 territories; 1 skipped\n2 prices were written and read back.\nThe store refused 1 price.\n"
         + kRefusedWhy + "\n" + kApplyAgain,
     partlyDone,
     "Reverted 2 territories; 1 skipped\n2 prices were written and read back. The store refused 1 price. " + kRefusedWhy
         + " " + kApplyAgain},
    {Path::bulkRevertApple, Answer::refusesAll, allRefused, std::nullopt,
     "3 territories skipped\n" + kRefusedWhy + "\n" + kApplyAgain, failed,
     "3 territories skipped\n" + kRefusedWhy + " " + kApplyAgain},
    {Path::bulkRevertApple, Answer::goesAway, outcomeUnknownLines, done,
     "App Store update outcome unknown\nIt is not known whether the store took 3 prices.\n" + kAnswerLost + "\n"
         + kCheckStore,
     outcomeUnknown, kAppleNotKnown},
    {Path::bulkRevertPurchase, Answer::takesAll, allWritten, done, "Reverted 3 territories", completed},
    {Path::bulkRevertPurchase, Answer::answerLost, allUnknownTaken, done,
     "App Store update outcome unknown\nIt is not known whether the store took 3 prices.\n" + kAnswerLost + "\n"
         + kCheckStore,
     outcomeUnknown, kAppleNotKnown},
    {Path::bulkRevertGoogle, Answer::takesAll, allWritten, done, kPlayRevertedThree, completed},
    {Path::bulkRevertGoogle, Answer::takesPart, allRefused, std::nullopt,
     "Google Play update failed\n" + kRefusedWhy + "\n" + kApplyAgain, failed, kPlayFailed},
    {Path::bulkRevertGoogle, Answer::refusesAll, allRefused, std::nullopt,
     "Google Play update failed\n" + kRefusedWhy + "\n" + kApplyAgain, failed, kPlayFailed},
    {Path::bulkRevertGoogle, Answer::goesAway, allUnknownTaken, done,
     "Google Play update outcome unknown\nIt is not known whether the store took 3 prices.\n" + kAnswerLost + "\n"
         + kCheckStore,
     outcomeUnknown, kPlayNotKnown},

    // Rollback of a recorded Google Play write from the history.
    {Path::rollback, Answer::takesAll, allWritten, done, kPlayRevertedThree, completed},
    {Path::rollback, Answer::takesPart, allRefused, done, kPlayFailed, failed},
    {Path::rollback, Answer::refusesAll, allRefused, done, kPlayFailed, failed},
    {Path::rollback, Answer::goesAway, allUnknownTaken, done, kPlayNotKnown, outcomeUnknown},
};

// The heading of a message as told: its first line, or, under a bulk run's count of products, the
// product's own heading after its name.
std::string toldHeading(const std::string& told)
{
    std::vector<std::string> lines = split(told, "\n");
    const bool bulk = lines.size() > 1 && std::isdigit(static_cast<unsigned char>(lines.front().front())) != 0
        && lines.front().find(" product") != std::string::npos;
    if (!bulk) {
        return lines.front();
    }
    const std::size_t named = lines[1].find(": ");
    return named == std::string::npos ? lines[1] : lines[1].substr(named + 2);
}

// gtest names a failing cell by its path and answer.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << pathName(cell.path) << "/" << answerName(cell.answer);
}

std::string cellName(const testing::TestParamInfo<Cell>& info)
{
    return std::string(pathName(info.param.path)) + "_" + answerName(info.param.answer);
}

// Words that say a write failed or never reached the store: a write the store took part of
// never reads like that.
const std::vector<std::string> kFailureWords{"update failed", "prices not updated", "was not updated",
                                             "Failed",        "Not applied",        "Could not update"};
// Words that say the store took a write, or that it did not: a write nothing of which is known
// never reads like either.
const std::vector<std::string> kKnownWords{"prices updated", "Prices updated", "partly applied", "Applied",
                                           "was taken",      "were taken",     "Reverted",       "Completed",
                                           "update failed",  "not updated",    "not reached",    "refused"};

// The en-US words of a key and its arguments, as a translator.
const MessageTranslator kEnglish
    = [](const std::string& key, const std::map<std::string, std::string>& args) { return english(key, args); };

// Words that say a price never reached the store: never said of a line whose request may have.
const std::vector<std::string> kNotReachedWords{"not reached", "did not reach", "could not be reached", "Only "};

bool says(const std::string& text, const std::vector<std::string>& words)
{
    return std::ranges::any_of(words,
                               [&text](const std::string& word) { return text.find(word) != std::string::npos; });
}

// An argument that is a code the user should never read ("store_refused").
bool isBareCode(const std::string& value)
{
    static const std::regex code("[a-z]+(_[a-z]+)+");
    return std::regex_match(value, code);
}

// What the change history's CSV says of each line: its territory, its Status and its new price.
using CsvLine = std::tuple<std::string, std::string, std::string>;

// The lines of a CSV the change history exported, in the file's order.
std::vector<CsvLine> csvLines(const std::string& csv)
{
    const std::optional<std::vector<CsvRecord>> records = splitCsvRecords(csv);
    if (!records || records->empty()) {
        ADD_FAILURE() << "not a CSV: " << csv;
        return {};
    }
    const CsvRecord& header = records->front();
    const auto column = [&header](const std::string& name) {
        return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
    };
    const std::size_t country = column("Country Code");
    const std::size_t status = column("Status");
    const std::size_t newPrice = column("New Price");
    std::vector<CsvLine> lines;
    for (std::size_t i = 1; i < records->size(); ++i) {
        const CsvRecord& record = records->at(i);
        lines.emplace_back(record.at(country), record.at(status), record.at(newPrice));
    }
    return lines;
}

// A price as the file writes it: a formula that keeps its digits ("=\"5.99\"").
std::string priceText(double price)
{
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "=\"%.2f\"", price);
    return text.data();
}

// Both exports of the entry, the change-history list's and the product's history sheet's, give
// each line its own Status and new price.
void expectCsvLines(const AuditLogEntry& entry, const PricingEntity& product, const std::vector<Line>& lines,
                    const Review& review)
{
    std::vector<CsvLine> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A line taken before the server went may have been read back or not, as the history says.
        const bool notReadBack = line.readBackOptional && i < entry.changes.size()
            && entry.changes[i].outcome.state == WriteLineState::writtenNotConfirmed;
        expected.emplace_back(line.territory, notReadBack ? "written_not_confirmed" : line.csv,
                              priceText(review.to.at(review.key(line.territory, line.plan))));
    }
    std::ranges::sort(expected);
    const MessageTranslator translate
        = [](const std::string& key, const std::map<std::string, std::string>& args) { return english(key, args); };
    const AuditEntryViewModel listed = auditEntryViewModel(entry, AuditLookup{}, "en-US", translate);
    const std::vector<PriceHistoryItem> items = priceHistoryItems({entry}, product.id);
    ASSERT_EQ(items.size(), 1U);
    const AuditEntryDetails details(items.front(), product.platform);
    for (const auto& [exporter, rows] :
         {std::pair{"list", toExportRows(AuditLookup{}, {listed}, {listed})},
          std::pair{"sheet", priceHistoryExportRows(details, AuditLookup({.entities = {product}}), {entry})}}) {
        SCOPED_TRACE(std::string("the CSV of the ") + exporter);
        std::vector<CsvLine> exported = csvLines(AuditLogExportService().buildCsv(rows));
        std::ranges::sort(exported);
        EXPECT_EQ(exported, expected);
    }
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
    StoreWriteRig rig(overrides(), clock, needsFrontDoors(cell.answer));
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
    // A write request whose connection broke after it went out is never sent again: each arrived
    // once, and none reached the store.
    if (cell.answer == Answer::resetAfterSending || cell.answer == Answer::resetThenReadBack) {
        const std::vector<std::string> arrived = rig.arrived(isGoogle(cell.path) ? "PATCH" : "POST");
        EXPECT_EQ(arrived.size(), isGoogle(cell.path) ? 1U : kTerritories.size());
        EXPECT_EQ(std::set<std::string>(arrived.begin(), arrived.end()).size(), arrived.size())
            << "a write request arrived twice";
        EXPECT_EQ(sent.size(), sentBefore);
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
    // The store took part of the write and the program knows of some of it: a write none of whose
    // lines is known stays unknown, whatever the store holds.
    const bool partly = std::ranges::any_of(cell.lines,
                                            [](const Line& line) {
                                                return line.changed
                                                    && (line.state == WriteLineState::written
                                                        || line.state == WriteLineState::writtenNotConfirmed);
                                            })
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
        // The dashboard's item for the entry: none when the store took it whole, else the words
        // of the entry's outcome, each count of its lines told; a line that may have reached the
        // store is never said not to have.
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
            // Its title is the heading the user was told, after the product's name.
            const std::string title = dashboardItemTitle(*item, kEnglish);
            EXPECT_TRUE(title.ends_with(toldHeading(cell.told))) << title;
            EXPECT_EQ(item->descriptionTexts, writeOutcomeWords(*outcome, entry.platform).brief);
            if (outcome->unknown > 0) {
                const std::string shown
                    = dashboardItemTitle(*item, kEnglish) + " " + dashboardItemDescription(*item, kEnglish);
                EXPECT_FALSE(says(shown, kNotReachedWords)) << shown;
            }
        }
        // The CSV: each line's Status as the line's outcome has it.
        expectCsvLines(entry, review.product, cell.lines, review);
    }
    // (d) The one message, whole, in en-US; never a code among its arguments.
    ASSERT_EQ(rig.told().size(), 1U) << testing::PrintToString(rig.told().size());
    const Said& said = rig.told().front();
    EXPECT_EQ(said.text, cell.told);
    for (const UserText& part : [&said] {
             std::vector<UserText> parts{said.message};
             parts.insert(parts.end(), said.details.begin(), said.details.end());
             return parts;
         }()) {
        for (const auto& [name, value] : part.args) {
            EXPECT_FALSE(isBareCode(value)) << part.key << " shows the code " << value;
        }
    }
    // (e) The card: its badge and its closing text, whole.
    const std::optional<ProgressState> card = rig.card();
    ASSERT_TRUE(card.has_value());
    const std::string closing = card->completionMessage.value_or("");
    EXPECT_EQ(card->success, cell.card == CardEnd::completed);
    EXPECT_EQ(card->outcome == ProgressOutcome::partlyDone, cell.card == CardEnd::partlyDone);
    EXPECT_EQ(card->outcome == ProgressOutcome::unknown, cell.card == CardEnd::unknown);
    EXPECT_EQ(closing, cell.closing.value_or(cell.told));
    // (f) A write the store took part of never reads as failed or as never sent; one nothing of
    // which is known reads neither as taken nor as refused or not sent, and its card is never green.
    if (partly) {
        EXPECT_FALSE(says(said.text, kFailureWords)) << said.text;
        EXPECT_FALSE(says(closing, kFailureWords)) << closing;
        EXPECT_NE(cell.card, CardEnd::failed);
    }
    if (std::ranges::all_of(cell.lines, [](const Line& line) { return line.state == WriteLineState::unknown; })) {
        EXPECT_FALSE(says(said.text, kKnownWords)) << said.text;
        EXPECT_FALSE(says(closing, kKnownWords)) << closing;
        EXPECT_EQ(cell.card, CardEnd::unknown);
    }
    // (g) What the store adapter answered: a rate limit is worth trying again.
    if (cell.retryable) {
        ASSERT_FALSE(rig.answers().empty());
        for (const StorePriceUpdateRowResult& row : rig.answers().back().rowResults) {
            EXPECT_TRUE(row.retryable) << row.iso3Code;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, StoreWritePaths, testing::ValuesIn(kCells), cellName);

// What follows a write: later writes, other products, other surfaces. The clock moves a minute
// between writes, so that each entry has its own moment.
class StoreWriteFollowUps : public test::PricingScopeTest {
protected:
    std::shared_ptr<FixedClock> moving = std::make_shared<FixedClock>(DateTime::utc(2025, 6, 1, 12));

    [[nodiscard]] AppScope::Overrides movingOverrides()
    {
        AppScope::Overrides base = overrides();
        base.clock = moving;
        return base;
    }

    // Prepares and runs the path as the cells do, the store answering as `answer` says.
    static Review run(Path path, Answer answer, StoreWriteRig& rig)
    {
        Review review = prepare(path, answer, rig);
        answerAs(answer, path, rig);
        write(path, review, rig);
        return review;
    }
};

// The dashboard's attention items of change-history entries, in en-US: title and description.
std::vector<std::string> auditItems(StoreWriteRig& rig)
{
    rig.settle();
    const DashboardSnapshot* snapshot = rig.scope().dashboardSnapshotProvider().value().dataOrNull();
    if (snapshot == nullptr) {
        ADD_FAILURE() << "the dashboard has no snapshot";
        return {};
    }
    std::vector<std::string> items;
    for (const DashboardActionItem& item : snapshot->actionItems) {
        if (item.type == DashboardActionType::failedAudit) {
            items.push_back(dashboardItemTitle(item, kEnglish) + ": " + dashboardItemDescription(item, kEnglish));
        }
    }
    return items;
}

// A write the store took part of stays on the dashboard, named by its product, until a later write
// of the same product takes the lines it did not: a write of another product does not settle it,
// nor does the later write send again what the store has scheduled already.
TEST_F(StoreWriteFollowUps, APartialWriteLeavesTheDashboardOnceALaterWriteOfTheProductTakesTheRest)
{
    StoreWriteRig rig(movingOverrides(), moving);
    // As a sync leaves them: the dashboard names a product by its catalogue entry.
    database->cachePricingEntities({rig.subscription, rig.purchase}, StorePlatform::apple);
    (void)waitFor(rig.scope().pricingEntitiesProvider().load());
    static_cast<void>(run(Path::editorSubscription, Answer::takesPart, rig));
    const std::vector<std::string> partial{
        "Pro: App Store update partly applied: 2 prices were written and read back. The store refused 1 price. "
        + kApplyAgain};
    EXPECT_EQ(auditItems(rig), partial);

    moving->advanceSeconds(60);
    static_cast<void>(run(Path::editorPurchase, Answer::takesAll, rig));
    EXPECT_EQ(auditItems(rig), partial);

    moving->advanceSeconds(60);
    const Review again = run(Path::editorSubscription, Answer::takesAll, rig);
    ASSERT_TRUE(again.editor.has_value());
    ASSERT_EQ(again.editor->write.rows.size(), 1U);
    EXPECT_EQ(again.editor->write.rows.front().iso3Code, "FRA");
    EXPECT_DOUBLE_EQ(rig.held(rig.subscription, "FRA", kStartDay).value_or(StorePrice{}).amount, 7.99);
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
}

// What the operation cards show, as the overlay plans them from the progress registry: per card,
// its members' ids, its state, its progress and its step text (a running card's), else its
// closing text.
struct ShownCard {
    std::vector<std::string> members;
    OperationStatus status = OperationStatus::running;
    std::optional<int> totalSteps;
    int currentStep = 0;
    std::string text;

    bool operator==(const ShownCard&) const = default;
};

void PrintTo(const ShownCard& card, std::ostream* out)
{
    *out << testing::PrintToString(card.members) << " " << static_cast<int>(card.status) << " " << card.currentStep
         << "/" << card.totalSteps.value_or(-1) << " \"" << card.text << "\"";
}

std::vector<ShownCard> shownCards(const ProgressService& progress)
{
    const std::vector<ProgressState> operations = progress.operations();
    std::vector<OperationEntry> entries;
    for (const ProgressState& state : operations) {
        OperationStatus status = OperationStatus::running;
        if (state.isCompleted) {
            status = state.success                             ? OperationStatus::succeeded
                : state.outcome == ProgressOutcome::partlyDone ? OperationStatus::partlyDone
                : state.outcome == ProgressOutcome::unknown    ? OperationStatus::unknown
                                                               : OperationStatus::failed;
        }
        entries.push_back(OperationEntry{.id = state.id,
                                         .partOf = state.partOf,
                                         .status = status,
                                         .totalSteps = state.totalSteps,
                                         .currentStep = state.currentStep,
                                         .cancellable = state.isCancellable,
                                         .message = state.completionMessage.value_or("")});
    }
    std::vector<ShownCard> cards;
    for (const OperationCardPlan& plan : planOperationCards(entries)) {
        ShownCard card{.members = {},
                       .status = plan.status,
                       .totalSteps = plan.totalSteps,
                       .currentStep = plan.currentStep,
                       .text = {}};
        for (const std::size_t member : plan.members) {
            card.members.push_back(operations[member].id);
        }
        if (plan.stepFrom) {
            card.text = operations[*plan.stepFrom].currentStepDescription.value_or("");
        } else if (plan.messageFrom) {
            card.text = operations[*plan.messageFrom].completionMessage.value_or("");
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

// Two products written at once, one of them held by the store's rate limit: each write has a card
// of its own, with its own progress, and the wait shows on the held one only.
TEST_F(StoreWriteFollowUps, TwoProductsWrittenAtOnceEachShowTheirOwnCardProgressAndWait)
{
    auto waits = std::make_shared<ManualSleeper>();
    AppScope::Overrides base = movingOverrides();
    base.sleeper = waits;
    StoreWriteRig rig(base, moving);
    const Review subscription = prepare(Path::editorSubscription, Answer::takesAll, rig);
    const Review purchase = prepare(Path::editorPurchase, Answer::takesAll, rig);
    // The purchase's first read is told to come back in a minute; the subscription's second price
    // in half a minute.
    HttpResponse later = FakeAppStoreConnect::storeErrorResponse(429);
    later.headers.emplace_back("Retry-After", "60");
    rig.appStore().enqueue("GET", "/v2/inAppPurchases/" + *rig.purchase.storeResourceId, later);
    rig.subscriptionPrices().refuseNextPrices("FRA", kUpfront, 1, [] {
        HttpResponse soon = FakeAppStoreConnect::storeErrorResponse(429);
        soon.headers.emplace_back("Retry-After", "30");
        return soon;
    }());

    QCoro::Task<bool> subscriptionWrite = startEditorWrite(subscription, rig);
    QCoro::Task<bool> purchaseWrite = startEditorWrite(purchase, rig);
    const std::string subscriptionCard = priceUpdateOperationId(rig.subscription) + "::" + subscription.editor->set.id;
    const std::string purchaseCard = priceUpdateOperationId(rig.purchase) + "::" + purchase.editor->set.id;
    const ProgressService& progress = rig.scope().progressServiceProvider();
    const std::string minute = "The store is busy. Trying again in 60 seconds…";
    const std::vector<ShownCard> bothWaiting{
        {{subscriptionCard}, OperationStatus::running, 3, 1, "The store is busy. Trying again in 30 seconds…"},
        {{purchaseCard}, OperationStatus::running, 3, 0, minute}};
    // Both writes reach their waits in whatever order a loaded machine lets them.
    rig.settleUntil([&] { return waits->pendingCount() == 2 && shownCards(progress) == bothWaiting; });
    EXPECT_EQ(shownCards(progress), bothWaiting);

    // The subscription goes on and ends; the purchase still waits, its card as it was.
    waits->advance(std::chrono::seconds(30));
    rig.settle();
    EXPECT_TRUE(waitFor(std::move(subscriptionWrite)));
    EXPECT_EQ(shownCards(progress),
              (std::vector<ShownCard>{{{subscriptionCard}, OperationStatus::succeeded, std::nullopt, 0, kAppleUpdated},
                                      {{purchaseCard}, OperationStatus::running, 3, 0, minute}}));

    waits->advance(std::chrono::seconds(30));
    rig.settle();
    EXPECT_TRUE(waitFor(std::move(purchaseWrite)));
    EXPECT_EQ(shownCards(progress),
              (std::vector<ShownCard>{{{purchaseCard}, OperationStatus::succeeded, std::nullopt, 0, kAppleUpdated}}));
    EXPECT_DOUBLE_EQ(rig.held(rig.purchase, "GBR", kStartDay).value_or(StorePrice{}).amount, 8.99);
}

// The product's operations the registry lists: the cards of its writes.
std::vector<ProgressState> productCards(StoreWriteRig& rig, const PricingEntity& product)
{
    std::vector<ProgressState> cards;
    for (const ProgressState& state : rig.scope().progressServiceProvider().operations()) {
        if (inOperationFamily(state.id, priceUpdateOperationId(product))) {
            cards.push_back(state);
        }
    }
    return cards;
}

// Google Play takes a write whose answer is lost, and the read after it fails too: nothing tells
// what the store kept, so the lines are unknown, the dashboard asks to open the product and the
// card stays. The next read of the product's prices (the editor opening it) shows the store
// holding every price: the lines are written, the entry says when, and the item and the card go.
TEST_F(StoreWriteFollowUps, AnUnknownWriteSettlesOnTheNextReadOfTheProductAndItsItemAndCardGo)
{
    StoreWriteRig rig(movingOverrides(), moving);
    const Review review = prepare(Path::editorGoogle, Answer::takesAll, rig);
    const std::string path = "/androidpublisher/v3/applications/com.example.play/subscriptions/pro";
    rig.googlePlay().loseAnswerOfNext("PATCH", path, HttpError::Kind::timeout, "timed out");
    // The write reads the subscription once before its PATCH.
    rig.googlePlay().failNextWithTransportError("GET", path, HttpError::Kind::network, "connection reset", 1);
    write(Path::editorGoogle, review, rig);
    const auto entry = [&] { return database->loadAuditLogs(1).front(); };
    ASSERT_EQ(entry().changes.size(), kTerritories.size());
    for (const AuditLogChange& line : entry().changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::unknown) << describe(line);
        EXPECT_DOUBLE_EQ(rig.held(rig.play, line.countryCode, kStartDay).value_or(StorePrice{}).amount,
                         review.to.at(review.key(line.countryCode)));
    }
    EXPECT_EQ(auditItems(rig).size(), 1U);
    ASSERT_EQ(productCards(rig, rig.play).size(), 1U);
    // Nothing of it is known written: not confirmed, never "partly done".
    EXPECT_TRUE(productCards(rig, rig.play).front().outcome == ProgressOutcome::unknown);
    EXPECT_FALSE(productCards(rig, rig.play).front().outcome == ProgressOutcome::partlyDone);

    moving->advanceSeconds(60);
    {
        auto prices = rig.scope().productStorePricesProvider().watch(rig.play);
        rig.settle();
        ASSERT_TRUE(prices->value().hasData());
    }
    const AuditLogEntry settled = entry();
    for (const AuditLogChange& line : settled.changes) {
        SCOPED_TRACE(line.countryCode);
        EXPECT_EQ(line.outcome, (WriteLineOutcome{.state = WriteLineState::written}));
        ASSERT_TRUE(line.settledAt.has_value());
        EXPECT_FALSE(line.settledAt->isBefore(settled.timestamp));
    }
    EXPECT_EQ(settled.status, AuditEntryStatus::done);
    EXPECT_TRUE(settled.success);
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
    EXPECT_TRUE(productCards(rig, rig.play).empty());
}

// Opens the product as the editor does: its prices are read from the store.
void readPrices(StoreWriteRig& rig, const PricingEntity& product)
{
    auto prices = rig.scope().productStorePricesProvider().watch(product);
    rig.settle();
    ASSERT_TRUE(prices->value().hasData());
}

constexpr std::string_view kPlayProPath = "/androidpublisher/v3/applications/com.example.play/subscriptions/pro";

// The editor's Google Play write whose PATCH Google takes (`taken`) or never gets, its answer lost,
// and whose read after it fails: what the store kept is not known.
void writeGoogleUnknown(StoreWriteRig& rig, bool taken)
{
    const Review review = prepare(Path::editorGoogle, Answer::takesAll, rig);
    const std::string path(kPlayProPath);
    if (taken) {
        rig.googlePlay().loseAnswerOfNext("PATCH", path, HttpError::Kind::timeout, "timed out");
    } else {
        rig.googlePlay().failNextWithTransportError("PATCH", path, HttpError::Kind::network, "connection reset");
    }
    // The write reads the subscription once before its PATCH.
    rig.googlePlay().failNextWithTransportError("GET", path, HttpError::Kind::network, "connection reset", 1);
    write(Path::editorGoogle, review, rig);
}

const std::vector<std::string> kPlayUnknownItem{
    "pro: Google Play update outcome unknown: It is not known whether the store took 3 prices. Open the product to "
    "check its prices."};

// An unknown write stays on the dashboard however many writes of other products follow, until a
// read of its product settles it.
TEST_F(StoreWriteFollowUps, AnUnknownWriteStaysOnTheDashboardAfterSixLaterWritesUntilItsProductIsRead)
{
    StoreWriteRig rig(movingOverrides(), moving);
    writeGoogleUnknown(rig, true);
    ASSERT_EQ(auditItems(rig), kPlayUnknownItem);
    for (int n = 0; n < 6; ++n) {
        moving->advanceSeconds(60);
        static_cast<void>(run(Path::editorPurchase, Answer::takesAll, rig));
    }
    EXPECT_EQ(auditItems(rig), kPlayUnknownItem);

    moving->advanceSeconds(60);
    readPrices(rig, rig.play);
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
    EXPECT_TRUE(database->loadOpenAuditLogs().empty());
}

// However old an unknown write grows, it stays on the dashboard, and the read its words ask for
// settles it.
TEST_F(StoreWriteFollowUps, AnUnknownWriteOlderThanAMonthStaysAndSettlesWhenItsProductIsRead)
{
    StoreWriteRig rig(movingOverrides(), moving);
    writeGoogleUnknown(rig, true);
    moving->advanceSeconds(std::int64_t{31} * 24 * 3600);
    EXPECT_EQ(auditItems(rig), kPlayUnknownItem);

    AuditLogController& history = rig.scope().auditLogProvider();
    (void)waitFor(history.load());
    readPrices(rig, rig.play);
    const AuditLogEntry settled = database->loadAuditLogs(1).front();
    for (const AuditLogChange& line : settled.changes) {
        EXPECT_EQ(line.outcome.state, WriteLineState::written) << line.countryCode;
    }
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
    // The change history's loaded pages show the entry as it now is, not as it was loaded.
    const std::vector<AuditLogEntry>* loaded = history.state().dataOrNull();
    ASSERT_NE(loaded, nullptr);
    const auto shown = std::ranges::find(*loaded, settled.id, &AuditLogEntry::id);
    ASSERT_NE(shown, loaded->end());
    EXPECT_EQ(*shown, settled);
}

// A request reset before the store read it is unknown; the next read shows the store without its
// prices: each line is not held by the store, never said refused, and keeps how its answer was
// lost.
TEST_F(StoreWriteFollowUps, ALineTheStoreNeverReadSettlesAsNotHeldNeverAsRefused)
{
    StoreWriteRig rig(movingOverrides(), moving);
    writeGoogleUnknown(rig, false);
    ASSERT_EQ(auditItems(rig), kPlayUnknownItem);
    moving->advanceSeconds(60);
    readPrices(rig, rig.play);

    const AuditLogEntry settled = database->loadAuditLogs(1).front();
    for (const AuditLogChange& line : settled.changes) {
        SCOPED_TRACE(line.countryCode);
        EXPECT_EQ(line.outcome.state, WriteLineState::notHeld);
        EXPECT_EQ(line.outcome.reasonCode, kNetwork);
        EXPECT_TRUE(line.settledAt.has_value());
        EXPECT_EQ(writeLineText(writeLineWords(line), kEnglish),
                  "Not applied \u00b7 The store does not hold this price. " + kAnswerLost);
    }
    const std::vector<std::string> items = auditItems(rig);
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front(), "pro: Google Play update failed: The store does not hold 3 prices. " + kApplyAgain);
}

// The dashboard's pages, none of which a dismissal opens.
class NoDashboardPages : public DashboardNavigator {
public:
    [[nodiscard]] QCoro::Task<> openPricingEditor(std::string, std::optional<std::string>) override { co_return; }
    void openPricePreview() override { }
    void openConnections() override { }
    [[nodiscard]] QCoro::Task<> openCompetitorAnalysis() override { co_return; }
    [[nodiscard]] QCoro::Task<> openCompetitorWatch(std::string) override { co_return; }
};

// Dismisses the dashboard's item of a write, as its button does.
void dismissOnDashboard(StoreWriteRig& rig)
{
    rig.settle();
    const DashboardSnapshot* snapshot = rig.scope().dashboardSnapshotProvider().value().dataOrNull();
    ASSERT_NE(snapshot, nullptr);
    const auto item
        = std::ranges::find(snapshot->actionItems, DashboardActionType::failedAudit, &DashboardActionItem::type);
    ASSERT_NE(item, snapshot->actionItems.end());
    const DashboardActionItem dismissed = *item;
    const std::unique_ptr<DashboardSources> sources = scopeDashboardSources(rig.scope());
    NoDashboardPages pages;
    DashboardScreenController controller(*sources, rig.scope().homeNavigationProvider(), pages);
    waitFor(controller.dismiss(dismissed));
}

// The states of the entry's lines, in their order.
std::vector<WriteLineState> lineStates(const AuditLogEntry& entry)
{
    std::vector<WriteLineState> states;
    for (const AuditLogChange& line : entry.changes) {
        states.push_back(line.outcome.state);
    }
    return states;
}

// The user dismisses an unknown write from the dashboard: its item stays gone after a restart
// and after later writes, while the history and the change history's page still tell its lines
// unknown, until a read of its product settles them.
TEST_F(StoreWriteFollowUps, ADismissedUnknownWriteStaysGoneYetTheNextReadStillSettlesIt)
{
    StoreWriteRig rig(movingOverrides(), moving);
    writeGoogleUnknown(rig, true);
    ASSERT_EQ(auditItems(rig), kPlayUnknownItem);
    const AuditLogEntry written = database->loadAuditLogs(1).front();
    const std::vector<WriteLineState> unknown(written.changes.size(), WriteLineState::unknown);
    ASSERT_EQ(lineStates(written), unknown);

    dismissOnDashboard(rig);
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
    rig.restart();
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
    for (int n = 0; n < 6; ++n) {
        moving->advanceSeconds(60);
        static_cast<void>(run(Path::editorPurchase, Answer::takesAll, rig));
    }
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});

    const auto stored = [&] {
        const std::vector<AuditLogEntry> entries = database->loadAuditLogs(20);
        const auto found = std::ranges::find(entries, written.id, &AuditLogEntry::id);
        return found == entries.end() ? AuditLogEntry{} : *found;
    };
    EXPECT_EQ(stored(), written);
    AuditLogController& history = rig.scope().auditLogProvider();
    (void)waitFor(history.load());
    const std::vector<AuditLogEntry>* page = history.state().dataOrNull();
    ASSERT_NE(page, nullptr);
    const auto shown = std::ranges::find(*page, written.id, &AuditLogEntry::id);
    ASSERT_NE(shown, page->end());
    EXPECT_EQ(lineStates(*shown), unknown);

    moving->advanceSeconds(60);
    readPrices(rig, rig.play);
    EXPECT_EQ(lineStates(stored()), std::vector<WriteLineState>(written.changes.size(), WriteLineState::written));
    EXPECT_TRUE(
        std::ranges::all_of(stored().changes, [](const AuditLogChange& line) { return line.settledAt.has_value(); }));
    EXPECT_TRUE(database->loadOpenAuditLogs().empty());
    EXPECT_EQ(auditItems(rig), std::vector<std::string>{});
}

// A write cut off part-way, then applied again for what the store lacks: the later write takes
// the rest, so the earlier card goes and the later one's own shows.
TEST_F(StoreWriteFollowUps, ALaterWriteThatTakesTheRestClearsTheEarlierCardAndShowsItsOwn)
{
    // A finished success stays listed while no time passes.
    AppScope::Overrides base = movingOverrides();
    base.sleeper = std::make_shared<ManualSleeper>();
    StoreWriteRig rig(base, moving);
    static_cast<void>(run(Path::editorSubscription, Answer::takesPart, rig));
    ASSERT_EQ(productCards(rig, rig.subscription).size(), 1U);
    EXPECT_TRUE(productCards(rig, rig.subscription).front().outcome == ProgressOutcome::partlyDone);

    moving->advanceSeconds(60);
    const Review again = run(Path::editorSubscription, Answer::takesAll, rig);

    const std::vector<ProgressState> cards = productCards(rig, rig.subscription);
    ASSERT_EQ(cards.size(), 1U);
    EXPECT_EQ(cards.front().id, priceUpdateOperationId(rig.subscription) + "::" + again.editor->set.id);
    EXPECT_EQ(
        shownCards(rig.scope().progressServiceProvider()),
        (std::vector<ShownCard>{{{cards.front().id}, OperationStatus::succeeded, std::nullopt, 0, kAppleUpdated}}));
}

}  // namespace
}  // namespace ferrolin::store_write_paths
