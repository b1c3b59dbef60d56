#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "models/apple_introductory_offer.h"
#include "models/audit_log_change.h"
#include "models/audit_log_entry.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price_update_result.h"
#include "services/apple/apple_client.h"
#include "services/progress_state.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

// Names a step of a write: it gets the count of rows done and the territory the store reported
// last (none when it named none); none keeps the step's last text.
using ProductWriteStepText
    = std::function<std::optional<std::string>(int completed, const std::optional<std::string>& territory)>;

class AppScope;
class AuditLogController;
enum class UpdatingRowPhase;
class ProgressService;
class ProductPriceWriter;
struct AuditLogEntry;

// How a write of one product starts its operation in the progress registry.
struct ProductWriteStart {
    PricingEntity entity{};
    // The operation: the product's family id (priceUpdateOperationId) or one of its "::" ids.
    std::string operationId{};
    std::string title{};
    std::optional<int> totalSteps{};
    bool foreground = true;
};

// One running write of one product, made only by the writer's own operations. While it runs, its
// operation holds the product's id family: no other write of the product starts. The writer takes
// its steps in the order the write needs; finish() ends the operation and frees the family.
class ProductWriteRun {
public:
    ~ProductWriteRun();
    ProductWriteRun(const ProductWriteRun&) = delete;
    ProductWriteRun& operator=(const ProductWriteRun&) = delete;

    [[nodiscard]] const std::string& operationId() const { return start_.operationId; }
    [[nodiscard]] const PricingEntity& entity() const { return start_.entity; }

    // Lists the rows the write sends, for whoever shows them while it runs.
    void sending(std::vector<TerritoryPricing> rows);
    // What the store answered of the rows' territories, by the store's row results: taken (done),
    // taken but not read back (unknown) or refused (failed).
    void answered(const StorePriceUpdateResult& result);
    // Every row sent without an answer yet ends as `phase`: the write stopped before the store said.
    void answerTheRest(UpdatingRowPhase phase);
    // A step of the operation; the description stays the product's name.
    void step(int completed, std::optional<std::string> stepText = std::nullopt);
    // Reports each territory the App Store client has written as a step, named by `stepText`,
    // and to `also` when given.
    [[nodiscard]] AppleClient::ProgressCallback territoryProgress(ProductWriteStepText stepText,
                                                                  AppleClient::ProgressCallback also = {});

    // The App Store write of the rows (ladder points), starting on `startDate`.
    [[nodiscard]] QCoro::Task<StorePriceUpdateResult> sendApplePrices(std::vector<TerritoryPricing> rows,
                                                                      bool preserveCurrentPrices, DateTime startDate,
                                                                      AppleClient::ProgressCallback onProgress);
    // The Google Play write of the rows, in each region's store currency, bound by the store's range at
    // `usdRates`.
    [[nodiscard]] QCoro::Task<StorePriceUpdateResult> sendGooglePrices(std::vector<TerritoryPricing> rows,
                                                                       std::map<std::string, double> usdRates);
    // Deletes the scheduled App Store prices of the territories (upper-case alpha-3).
    [[nodiscard]] QCoro::Task<AppleRevertUpcomingPriceChangesResult> revertScheduled(std::set<std::string> territories);
    // The introductory offers of an App Store auto-renewable subscription at the requested prices.
    [[nodiscard]] QCoro::Task<AppleIntroductoryOfferUpdateResult>
    sendIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration,
                           std::map<std::string, double> requestedPrices, AppleClient::ProgressCallback onProgress);

    // Stores the change-history entry of the rows as in progress, every line not sent, before the
    // first store request: a program stopped mid-write leaves it behind, and the next start marks
    // its outcome unknown (its lines unknown: they may have left). record() or recordChanges()
    // completes the same entry (same id) once the store answered; withdrawStart() takes it back
    // from a write that records nothing after all. False when it could not be stored: that is
    // logged, historyFailure() names why, and the write must send nothing, since nothing would
    // be left of it.
    [[nodiscard]] QCoro::Task<bool> recordStart(StoreWriteAuditInput input, std::vector<TerritoryPricing> rows);
    // The same over lines the write built by its own rules.
    [[nodiscard]] QCoro::Task<bool> recordStartOfChanges(StoreWriteAuditInput input,
                                                         std::vector<AuditLogChange> changes);
    [[nodiscard]] QCoro::Task<bool> withdrawStart();

    // Records the write in the change history: one entry of the rows under the input's rules
    // (StoreWriteAuditInput; its entity and time are the write's), done. It completes the entry
    // recordStart stored, or takes it back when no line remains. False when the entry could not
    // be stored: that is logged, and the write's result stands.
    [[nodiscard]] QCoro::Task<bool> record(StoreWriteAuditInput input, std::vector<TerritoryPricing> rows);
    // The same over lines the write built by its own rules.
    [[nodiscard]] QCoro::Task<bool> recordChanges(StoreWriteAuditInput input, std::vector<AuditLogChange> changes);
    // Completes the entry stored in progress, of lines the write built by its own rules, each line
    // unknown: the store was asked, and what it kept cannot be told per line. The write ran to its
    // end, so the entry is done; only one the program was stopped in is left outcome-unknown.
    // `reasonCode`: what broke the write off, where something did.
    [[nodiscard]] QCoro::Task<bool> recordUnknown(StoreWriteAuditInput input, std::vector<AuditLogChange> changes,
                                                  std::optional<std::string> reasonCode = std::nullopt);

    // The sanitised code (disk_full, local_data_unavailable, …) of the last change of the change
    // history that could not be stored; none while every one was.
    [[nodiscard]] const std::optional<std::string>& historyFailure() const { return historyFailure_; }

    // Ends the operation; once only.
    void finish(bool success, const std::string& message);
    // Ends an operation that sent nothing, leaving no card: the page that asked says why, once.
    void finishUnseen();
    // As above; a write the store took in part is neither a success nor a failure.
    void finish(ProgressOutcome outcome, const std::string& message);
    // As above, with the words the message was made of, which the card reads in the language on
    // screen.
    void finish(ProgressOutcome outcome, const WriteOutcomeWords& words, const std::string& message);

private:
    friend class ProductPriceWriter;
    void finish(ProgressOutcome outcome, std::optional<std::vector<UserText>> words, const std::string& message);
    ProductWriteRun(ProductPriceWriter& writer, ProductWriteStart start);

    // The input with the write's entity and time: one time for every entry of the run, so that the
    // completed entry has the id of the one stored in progress.
    [[nodiscard]] StoreWriteAuditInput stamped(StoreWriteAuditInput input);
    [[nodiscard]] QCoro::Task<bool> started(std::optional<AuditLogEntry> entry);
    [[nodiscard]] QCoro::Task<bool> completed(std::optional<AuditLogEntry> entry,
                                              AuditEntryStatus status = AuditEntryStatus::done);
    [[nodiscard]] QCoro::Task<bool> store(std::optional<AuditLogEntry> entry);
    [[nodiscard]] QCoro::Task<bool> remove(std::string id);
    // One change of the change history; its failure is logged and answers false.
    using HistoryChange = std::function<QCoro::Task<>(AuditLogController&)>;
    [[nodiscard]] QCoro::Task<bool> saved(HistoryChange change);

    ProductPriceWriter& writer_;
    Liveness::Token writerAlive_;  // the writer may go before a run its caller still holds
    QPointer<ProgressService> progress_;
    ProductWriteStart start_;
    bool finished_ = false;
    std::optional<DateTime> recordedAt_;
    std::optional<std::string> startedEntryId_;   // the entry stored in progress, until completed
    std::optional<std::string> recordedEntryId_;  // the entry stored completed
    std::optional<std::string> historyFailure_;
};

}  // namespace ferrolin
