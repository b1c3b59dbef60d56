#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/message_translator.h"
#include "models/apple_introductory_offer.h"
#include "models/audit_log_change.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price_update_result.h"
#include "services/apple/apple_client.h"
#include "services/progress_state.h"
#include "services/support/task_helpers.h"
#include "state/product_prices/product_write_run.h"
#include "state/product_prices/write_settler.h"

namespace ferrolin {

// What a price write of one product sends and records.
struct ProductPriceWriteRequest {
    ProductWriteStart start{};
    std::vector<TerritoryPricing> rows{};  // sent as they are, in order
    // App Store.
    DateTime startDate{};
    bool preserveCurrentPrices = true;
    // Google Play: units of each currency (upper case) one US dollar buys, the rates the review
    // checked the prices against, for the store's top in each currency; the writer sends no price
    // above it. A currency without one is bound by highestPrice() (store_price_range.h).
    std::map<std::string, double> googleUsdRates{};
    // The change-history entry besides its rows; entity, time, outcomes and success are the write's.
    StoreWriteAuditInput audit{};
    // False: a write that left the store as it was (nothing taken, nothing that may have been) is
    // not recorded. One it took in part, or may have, always is.
    bool recordFailures = true;
    // What the write does, for the words of its outcome.
    WriteAction action = WriteAction::prices;
    // The step text of an App Store territory; none: no step text.
    ProductWriteStepText territoryStep{};
    // Also told of every App Store territory written.
    AppleClient::ProgressCallback alsoReport{};
};

// Whether a write of a product ran: what it did is its WriteOutcome.
enum class ProductPriceWriteStatus {
    nothingToSend,  // no rows: nothing started
    busy,           // a write of the product runs: nothing started
    ended,          // the write ran to its end: its outcome says what the store took
};

struct ProductPriceWriteResult {
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    StorePriceUpdateResult result{};  // each line's outcome (unknown where the write broke off)
    WriteOutcome outcome{};
    // False: the change-history entry of what the write sent could not be stored. A write whose
    // entry could not be stored before its first request sends nothing, has nothing to record,
    // and says why in its outcome's reason.
    bool recorded = true;

    // The store took every line, read back or not.
    [[nodiscard]] bool written() const
    {
        return status == ProductPriceWriteStatus::ended
            && (outcome.kind == WriteOutcomeKind::allWritten || outcome.kind == WriteOutcomeKind::writtenNotConfirmed);
    }
};

// A revert of scheduled App Store prices of one product in the chosen territories.
struct ScheduledPriceRevertRequest {
    ProductWriteStart start{};
    std::set<std::string> territories{};  // upper-case alpha-3
    // Upper-case alpha-3 → the price in effect now, as the caller read it from the store: where
    // the scheduled list names none (an in-app purchase) and this names none either, the writer
    // reads the store's current prices.
    std::map<std::string, double> currentPrices{};
    // The change-history entry besides its lines; entity, time, statuses, success and summary
    // are the revert's.
    StoreWriteAuditInput audit{};
    // False: a revert the store took nothing of is not recorded. One it took in part always is.
    bool recordFailures = true;
};

// What a revert did, per territory as far as the store tells: its outcome is that of its lines
// (written: no longer scheduled; refused: still scheduled; unknown: the scheduled list read after
// the deletions does not agree with the store's answer, or could not be read).
struct ScheduledPriceRevertResult {
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    WriteOutcome outcome{};
    std::set<std::string> reverted{};        // no longer scheduled
    std::set<std::string> stillScheduled{};  // still scheduled: refused or never reached
    // False: the scheduled list read after the deletions does not agree with the store's answer
    // (it reads empty when it cannot be read): which territories changed is unknown.
    bool known = true;
    std::optional<std::string> failureCode{};  // a deletion or read that failed: the sanitised code
    bool recorded = true;
};

// An introductory-offer write of an App Store auto-renewable subscription.
struct IntroductoryOfferWriteRequest {
    ProductWriteStart start{};
    AppleIntroductoryOfferConfiguration configuration{};
    // One per territory: its offer price (the store is asked for the price, not the point id).
    std::vector<TerritoryPricing> rows{};
    // The entry's lines as written; a failure marks them by the store's outcomes.
    std::vector<AuditLogChange> changes{};
    // The entry besides its lines; entity, time and success are the write's.
    StoreWriteAuditInput audit{};
    ProductWriteStepText territoryStep{};
};

struct IntroductoryOfferWriteResult {
    // ended: its outcome says what the store took; nothingToSend: the store had every offer already
    // (its card goes, the caller says so).
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    WriteOutcome outcome{};
    bool recorded = true;
    // The lines as recorded, each with what the store did of it.
    std::vector<AuditLogChange> changes{};
};

// The card's closing text and tone of a write's outcome, in the one table's words.
[[nodiscard]] ProgressOutcome progressOutcomeOf(const WriteOutcome& outcome, const WriteOutcomeWords& words);

// The one writer of product prices to the stores: the editor's writes, reverts and offers, the
// change-history rollback and bulk pricing all go through it. It lives in the scope, so a write
// runs to its end (operation, change-history entry, refreshed store data) after the page that
// started it has closed. A product is written by one operation at a time: nothing starts while an
// operation of the product's id family runs.
//
// It tells its settler (WriteSettler) when each write starts and ends: what a later read of the
// product settles of a write, and the finished cards that go with it, are the settler's.
class ProductPriceWriter : public QObject {
public:
    // Seams of the store writes; by default the result adapters over the scope's clients.
    using AppleWrite = std::function<QCoro::Task<StorePriceUpdateResult>(
        PricingEntity, AppleClient::ProgressCallback, std::string, bool, std::vector<TerritoryPricing>, DateTime)>;
    using GoogleWrite = std::function<QCoro::Task<StorePriceUpdateResult>(
        PricingEntity, std::string, std::vector<TerritoryPricing>, std::map<std::string, double>)>;

    struct Options {
        AppleWrite appleWrite{};
        GoogleWrite googleWrite{};
    };

    // The scope is not owned and must outlive the writer.
    explicit ProductPriceWriter(AppScope& scope, QObject* parent = nullptr);
    ProductPriceWriter(AppScope& scope, Options options, QObject* parent = nullptr);
    ~ProductPriceWriter() override;

    // True while an operation of the product's id family runs.
    [[nodiscard]] bool busy(const PricingEntity& entity) const;

    // A whole price write: start, send, record, finish. Never throws but for a writer destroyed
    // while it runs (OwnerDestroyedError).
    [[nodiscard]] QCoro::Task<ProductPriceWriteResult> writePrices(ProductPriceWriteRequest request);

    // A whole revert of scheduled App Store prices: start, read what is scheduled, record it in
    // progress, delete, read again, record per territory what is no longer scheduled, finish.
    // Never throws but for a writer destroyed while it runs (OwnerDestroyedError).
    [[nodiscard]] QCoro::Task<ScheduledPriceRevertResult> revertScheduledPrices(ScheduledPriceRevertRequest request);

    // A whole introductory-offer write: start, record in progress, send, record what the store
    // kept, finish. Never throws but for a writer destroyed while it runs (OwnerDestroyedError).
    [[nodiscard]] QCoro::Task<IntroductoryOfferWriteResult>
    writeIntroductoryOffers(IntroductoryOfferWriteRequest request);

    // The rows a running write of this operation sends, in order; null when none runs.
    [[nodiscard]] const std::vector<TerritoryPricing>* rowsInFlight(const std::string& operationId) const;
    // What the store answered so far of the territories (upper-case alpha-3) a running write of
    // this operation sends: done once it took one, failed or unknown as its outcome says; a
    // territory without an answer is not in it. Null when none runs.
    [[nodiscard]] const std::map<std::string, UpdatingRowPhase>*
    territoriesAnswered(const std::string& operationId) const;

    // Hears of every read of a product's prices: the scope hands it to the products' live store data.
    [[nodiscard]] WriteSettler& settler() { return settler_; }

    [[nodiscard]] std::string translate(const std::string& key, const std::map<std::string, std::string>& args) const;
    // The translated sentence of a sanitised failure code: what an operation card or notice says
    // of a failed write, never the code itself.
    [[nodiscard]] std::string failureText(std::string_view code) const;
    // An App Store write's first day as the user reads it: the latest day the store took a price
    // from, which it may have moved past the one asked for.
    [[nodiscard]] static std::string effectiveDateText(const StorePriceUpdateResult& result, const DateTime& asked);

private:
    friend class ProductWriteRun;
    // Reaches begin() to hold a product's family as a running write does.
    friend class ProductPriceWriterTest;

    // Starts a write of the product; null when one of its family runs. Only the whole operations
    // above sequence a write: no caller takes its steps.
    [[nodiscard]] std::unique_ptr<ProductWriteRun> begin(ProductWriteStart start);

    void refreshStoreData(const PricingEntity& entity);
    // The sanitised code of the failure being handled, inside a catch block.
    [[nodiscard]] static std::string caughtFailureCode();
    // A write whose change-history entry could not be stored before its first request sends
    // nothing: why the history could not be written (the disk full, the folder read-only, …).
    [[nodiscard]] static std::string unrecordedCode(const ProductWriteRun& run);
    // Ends a write that sent nothing, its card and rows telling why in the one table's words.
    void endUnsent(ProductWriteRun& run, const WriteOutcome& outcome, StorePlatform platform, WriteAction action);
    [[nodiscard]] ProductPriceWriteResult notSentWithoutRecord(ProductWriteRun& run,
                                                               const ProductPriceWriteRequest& request);

    AppScope& scope_;
    Options options_;
    MessageTranslator translator_;
    struct InFlight {
        std::vector<TerritoryPricing> rows;
        std::map<std::string, UpdatingRowPhase> answered;
    };
    void noteAnswer(const std::string& operationId, const std::string& territory, UpdatingRowPhase phase);

    std::map<std::string, InFlight> inFlight_;
    WriteSettler settler_;
    Liveness liveness_{"ProductPriceWriter"};  // last, so that it dies first
};

}  // namespace ferrolin
