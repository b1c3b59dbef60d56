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
#include "logic/message_translator.h"
#include "models/apple_introductory_offer.h"
#include "models/audit_log_change.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price_update_result.h"
#include "services/apple/apple_client.h"
#include "services/support/task_helpers.h"
#include "state/product_prices/product_write_run.h"

namespace ferrolin {

// What a price write of one product sends and records.
struct ProductPriceWriteRequest {
    ProductWriteStart start{};
    std::vector<TerritoryPricing> rows{};  // sent as they are, in order
    // App Store.
    DateTime startDate{};
    bool preserveCurrentPrices = true;
    // The change-history entry besides its rows; entity, time, statuses and success are the write's.
    StoreWriteAuditInput audit{};
    // The summary of the entry of a write the store did not wholly take; none: the count of lines.
    std::optional<std::string> failureSummary{};
    // False: a write the store took no row of is not recorded. One it took in part always is,
    // naming what changed and what was refused.
    bool recordFailures = true;
    // The step text of an App Store territory; none: no step text.
    ProductWriteStepText territoryStep{};
    // Also told of every App Store territory written.
    AppleClient::ProgressCallback alsoReport{};
    // The operation's closing text once the store answered.
    std::function<std::string(const StorePriceUpdateResult&)> outcomeText{};
};

enum class ProductPriceWriteStatus {
    nothingToSend,  // no rows: nothing started
    busy,           // a write of the product runs: nothing started
    written,        // the store took every row
    failed,         // the store answered, not every row was taken
    threw,          // the write ended in an error before the store answered
};

struct ProductPriceWriteResult {
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    StorePriceUpdateResult result{};
    std::optional<std::string> failureCode{};  // threw: the sanitised code
    bool recorded = true;                      // false: the change-history entry could not be stored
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
    // The card's closing text once every chosen territory is reverted; none: the counts.
    std::optional<std::string> completedText{};
};

// What a revert did, per territory as far as the store tells: `status` is written when every
// chosen territory is no longer scheduled, failed when the store answered and some still are,
// threw when a deletion ended in an error (the territories may still have been read after it).
struct ScheduledPriceRevertResult {
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    std::set<std::string> reverted{};        // no longer scheduled
    std::set<std::string> stillScheduled{};  // still scheduled: refused or never reached
    // False: the scheduled list read after the deletions does not agree with the store's answer
    // (it reads empty when it cannot be read): which territories changed is unknown, and the
    // entry says so (outcome unknown).
    bool known = true;
    std::optional<std::string> failureCode{};  // threw: the sanitised code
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
    std::string doneText{};       // the card's closing text once the store took the offers
    std::string unchangedText{};  // the card's closing text when the store changed nothing
    // The entry's summary of a failed write, from its sanitised code.
    std::function<std::string(const std::string& code)> failureSummary{};
};

struct IntroductoryOfferWriteResult {
    // written: offers taken; nothingToSend: the store changed nothing; threw: the write failed.
    ProductPriceWriteStatus status = ProductPriceWriteStatus::nothingToSend;
    std::optional<std::string> failureCode{};
    bool recorded = true;
    // threw: the lines as recorded, each with what the store did of it (some may be written).
    std::vector<AuditLogChange> changes{};
};

// What a failed write names: the code of the first refused row, else, when the store refused
// nothing, of the first row the write did not reach; "unknown_error" when that row has none.
[[nodiscard]] std::string firstFailedRowCode(const StorePriceUpdateResult& result);

// The one writer of product prices to the stores: the editor's writes, reverts and offers, the
// change-history rollback and bulk pricing all go through it. It lives in the scope, so a write
// runs to its end (operation, change-history entry, refreshed store data) after the page that
// started it has closed. A product is written by one operation at a time: nothing starts while an
// operation of the product's id family runs.
class ProductPriceWriter : public QObject {
public:
    // Seams of the store writes; by default the result adapters over the scope's clients.
    using AppleWrite = std::function<QCoro::Task<StorePriceUpdateResult>(
        PricingEntity, AppleClient::ProgressCallback, std::string, bool, std::vector<TerritoryPricing>, DateTime)>;
    using GoogleWrite
        = std::function<QCoro::Task<StorePriceUpdateResult>(PricingEntity, std::string, std::vector<TerritoryPricing>)>;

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

    [[nodiscard]] std::string translate(const std::string& key, const std::map<std::string, std::string>& args) const;
    // The translated sentence of a sanitised failure code: what an operation card or notice says
    // of a failed write, never the code itself.
    [[nodiscard]] std::string failureText(std::string_view code) const;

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

    AppScope& scope_;
    Options options_;
    MessageTranslator translator_;
    struct InFlight {
        std::vector<TerritoryPricing> rows;
        std::map<std::string, UpdatingRowPhase> answered;
    };
    void noteAnswer(const std::string& operationId, const std::string& territory, UpdatingRowPhase phase);

    std::map<std::string, InFlight> inFlight_;
    Liveness liveness_{"ProductPriceWriter"};  // last, so that it dies first
};

}  // namespace ferrolin
