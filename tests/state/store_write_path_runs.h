#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/pricing_editor/editor_review_set.h"
#include "models/audit_log_change.h"
#include "models/bulk_pricing_preview.h"
#include "models/pricing_entity.h"
#include "models/pricing_enums.h"
#include "models/pricing_models.h"
#include "models/store_price.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/store_write_rig.h"

// The write paths of the store-write table and the ways the stores answer them: each path is
// prepared the way the program prepares it (reviews read the store's prices first; a revert or
// rollback is offered from a write the history recorded), the store's answer is set up on the
// servers, and the path runs as the page or the workspace runs it.

namespace ferrolin::store_write_paths {

enum class Path {
    editorSubscription,     // the editor's App Store write of an auto-renewable subscription
    editorPurchase,         // the editor's App Store write of an in-app purchase
    editorGoogle,           // the editor's Google Play write
    editorRevert,           // the editor's revert of scheduled App Store prices
    editorRevertPurchase,   // the editor's revert of an in-app purchase's scheduled prices
    introductoryOffers,     // the editor's introductory-offer write
    bulkApple,              // bulk apply of the App Store subscription
    bulkGoogle,             // bulk apply of a Google Play subscription
    bulkGoogleTwoProducts,  // bulk apply of two Google Play subscriptions
    bulkRevertApple,        // bulk revert of the subscription's scheduled prices
    bulkRevertGoogle,       // bulk revert of a recorded Google Play bulk write
    bulkRevertPurchase,     // bulk revert of the in-app purchase's scheduled prices
    rollback,               // rollback of a recorded Google Play write from the history
};

enum class Answer {
    takesAll,
    takesPart,          // refuses FRA (Google Play and an in-app purchase's schedule: the whole write)
    refusesAll,         // refuses every territory
    goesAway,           // the server is gone once the first write request was answered (Google Play:
                        // once it took the PATCH, whose answer never arrives; a revert, whose
                        // deletions go out together: once the scheduled prices were read)
    scheduledKept,      // FRA's new price taken, its scheduled price then not removable (500)
    monthlyRefused,     // DEU sells UPFRONT and MONTHLY: its MONTHLY price is refused
    monthlyMissing,     // DEU sells UPFRONT and MONTHLY: its MONTHLY price is answered as created,
                        // and reading back does not show it
    oneProductRefused,  // the second product of a bulk apply is refused
    rateLimited,        // the first read of the write stays rate-limited through every retry
    cutOff,             // the connection drops with the answer to FRA's price; the server is gone
    answerLost,         // the store takes the last write request, its answer is lost with the server,
                        // so that reading back fails too
    resetAfterSending,  // from the first write request on, each request is read whole and its
                        // connection reset before it reaches the store (the rig's front doors)
    timesOut,           // the store takes the first write request and answers it too late: the
                        // client's deadline ends the request, and the store answers nothing in time
                        // from then on, so that reading back times out too
    resetThenReadBack,  // each write request is read whole and its connection reset before it
                        // reaches the store; every read passes, so that reading back shows the
                        // prices the store kept
};

[[nodiscard]] const char* pathName(Path path);
[[nodiscard]] const char* answerName(Answer answer);

// A line of a write: its territory (upper-case alpha-3) and, for an App Store subscription's
// price, its plan (kUpfront, kMonthly); empty for any other product's.
using LineKey = std::pair<std::string, std::string>;

// What a path writes: the product, the price each line goes from and to, and the day the
// server's prices are read on.
struct Review {
    PricingEntity product{};
    std::map<LineKey, std::optional<double>> from{};  // none: no price there before
    std::map<LineKey, double> to{};
    // What the App Store subscription prices sent ask for existing subscribers.
    bool preserve = false;
    std::string heldOn{};  // "YYYY-MM-DD"
    bool offers = false;   // the product's introductory offers, not its prices
    // What the page or the workspace holds when the user writes, read before the store answers
    // as the cell says: the editor's review, built by its own model, the workspace's rows.
    std::optional<EditorReview> editor{};
    std::vector<TerritoryPricing> rows{};
    std::vector<StorePrice> storePrices{};
    std::vector<BulkPricingPreviewItem> items{};
    AppleIntroOfferWriteRequest offerRequest{};
    std::vector<AuditLogChange> recorded{};  // a rollback's lines, from the history

    // The key of the territory's line in the plan; none: the product's only (or UPFRONT) plan.
    [[nodiscard]] LineKey key(const std::string& territory, const std::optional<std::string>& plan = {}) const;
};

// What the path will write: its products as the review reads them, after whatever the program
// records first (a revert's write). The rig forgets what the user was told so far.
[[nodiscard]] Review prepare(Path path, Answer answer, StoreWriteRig& rig);
// Sets the servers up to answer as `answer` says.
void answerAs(Answer answer, Path path, StoreWriteRig& rig);
// Runs the path as the page (or the workspace) runs it, to its end.
void write(Path path, const Review& review, StoreWriteRig& rig);
// Starts the editor's write of the review (an editor path's), as the page starts it on Apply.
[[nodiscard]] QCoro::Task<bool> startEditorWrite(const Review& review, StoreWriteRig& rig);

[[nodiscard]] bool isGoogle(Path path);
[[nodiscard]] bool isBulk(Path path);
// Whether the cell's stores stand behind the rig's front doors.
[[nodiscard]] bool needsFrontDoors(Answer answer);

}  // namespace ferrolin::store_write_paths
