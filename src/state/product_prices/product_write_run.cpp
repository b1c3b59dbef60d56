/*
 * Ties one product write to its progress card, the writer's table of in-flight rows and the change
 * history. The constructor opens the card and tells the writer's settler a write began; `sending`
 * lists the rows, `answered`, `territoryProgress` and `answerTheRest` give each row a phase, and
 * the send methods forward to the writer's options or the Apple client. History follows a fixed
 * order: `recordStart` or `recordStartOfChanges` stores an in-progress entry before anything is
 * sent, then `record`, `recordChanges` or `recordUnknown` completes it under the same id, or
 * `withdrawStart` removes it. `finish` ends the card once, and the destructor fails the card of a
 * run that never finished.
 */
#include "state/product_prices/product_write_run.h"

#include <QPointer>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "foundation/bidi_text.h"
#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "services/progress_service.h"
#include "services/support/error_category.h"
#include "services/support/error_logger.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/product_prices/product_price_writer.h"

namespace ferrolin {

// The writer's liveness token is taken here so the destructor can tell whether the writer outlived
// this run before touching its in-flight table or settler.
ProductWriteRun::ProductWriteRun(ProductPriceWriter& writer, ProductWriteStart start)
    : writer_(writer)
    , writerAlive_(writer.liveness_.token())
    , progress_(&writer.scope_.progressServiceProvider())
    , start_(std::move(start))
{
    progress_->startOperation(start_.operationId, start_.title,
                              ProgressStartOptions{.description = isolatedValue(start_.entity.name),
                                                   .totalSteps = start_.totalSteps,
                                                   .isForeground = start_.foreground,
                                                   .relatedEntityId = start_.entity.id});
    writer_.settler_.writeStarted(start_.entity, start_.operationId);
}

ProductWriteRun::~ProductWriteRun()
{
    // A run dropped before its end (its caller gone, an error on the way) must not keep the
    // product's id family busy: its card ends as not done. The writer and the progress service
    // may have gone first at exit; neither is touched then.
    if (!finished_ && progress_) {
        progress_->completeOperation(start_.operationId, ProgressOutcome::failed, std::nullopt,
                                     isolatedValue(start_.entity.name));
    }
    if (writerAlive_.alive()) {
        // The in-flight entry is dropped whether or not the run finished, so its rows stop being
        // shown as updating once the run is gone.
        writer_.inFlight_.erase(start_.operationId);
        if (!finished_) {
            writer_.settler_.writeDropped(start_.entity);
        }
    }
}

void ProductWriteRun::sending(std::vector<TerritoryPricing> rows)
{
    // Replaces any rows and answers held for this operation; `answerTheRest` reads these rows, so
    // it does nothing for a run that never called this.
    writer_.inFlight_[start_.operationId] = ProductPriceWriter::InFlight{.rows = std::move(rows), .answered = {}};
}

void ProductWriteRun::answered(const StorePriceUpdateResult& result)
{
    // A territory's row is marked as the words of its lines (each plan's) read.
    std::map<std::string, std::vector<WriteLineOutcome>> lines;
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        // Keys are upper-cased so lines for the same territory group together, e.g. "usa" for one
        // plan and "USA" for another form one row whose phase comes from both outcomes.
        lines[toUpperAscii(row.iso3Code)].push_back(row.outcome);
    }
    for (const auto& [territory, outcomes] : lines) {
        writer_.noteAnswer(start_.operationId, territory, answeredRowPhase(outcomes));
    }
}

void ProductWriteRun::answerTheRest(UpdatingRowPhase phase)
{
    // No rows were listed for this operation: there is nothing to answer.
    const auto found = writer_.inFlight_.find(start_.operationId);
    if (found == writer_.inFlight_.end()) {
        return;
    }
    for (const TerritoryPricing& row : found->second.rows) {
        // `try_emplace` keeps phases already noted: with rows USA and FRA and USA already done,
        // `answerTheRest(failed)` marks only FRA as failed.
        found->second.answered.try_emplace(toUpperAscii(row.iso3Code), phase);
    }
}

void ProductWriteRun::step(int completed, std::optional<std::string> stepText)
{
    // With a text the step description is replaced; without one only the count changes and the
    // texts shown stay as they were.
    if (stepText) {
        writer_.scope_.progressServiceProvider().updateProgress(
            start_.operationId, completed,
            ProgressStepTexts{.currentStepDescription = std::move(stepText), .description = std::nullopt});
    } else {
        writer_.scope_.progressServiceProvider().updateProgress(start_.operationId, completed);
    }
}

AppleClient::ProgressCallback ProductWriteRun::territoryProgress(ProductWriteStepText stepText,
                                                                 AppleClient::ProgressCallback also)
{
    // The service and the writer may go first at exit: both are held weakly.
    return [progress = QPointer<ProgressService>(&writer_.scope_.progressServiceProvider()), writer = &writer_,
            writerAlive = writer_.liveness_.token(), operationId = start_.operationId,
            entityName = isolatedValue(start_.entity.name), stepText = std::move(stepText),
            also = std::move(also)](int completed, int total, std::optional<std::string> territory) {
        // An empty territory name counts as no territory, so it marks no row.
        if (territory && !territory->empty() && writerAlive.alive()) {
            // The client names a territory once the store took it: its row is done, and stays
            // so unless the store's final answer says otherwise.
            writer->noteAnswer(operationId, *territory, UpdatingRowPhase::done);
        }
        if (progress) {
            // The client reports once it sends: what the run said it was doing before is over.
            ProgressStepTexts texts{.currentStepDescription = std::string(), .description = entityName};
            // Cleared so that both `stepText` and the `also` callback see an empty name as no
            // territory.
            if (territory && territory->empty()) {
                territory.reset();
            }
            if (stepText) {
                // A step text that yields nothing leaves an empty description, clearing the run's
                // earlier step text rather than keeping it.
                texts.currentStepDescription = stepText(completed, territory).value_or(std::string());
            }
            progress->updateProgress(operationId, completed, texts);
        }
        if (also) {
            also(completed, total, std::move(territory));
        }
    };
}

QCoro::Task<StorePriceUpdateResult> ProductWriteRun::sendApplePrices(std::vector<TerritoryPricing> rows,
                                                                     bool preserveCurrentPrices, DateTime startDate,
                                                                     AppleClient::ProgressCallback onProgress)
{
    const ProductPriceWriter::AppleWrite& write = writer_.options_.appleWrite;
    QCoro::Task<StorePriceUpdateResult> task = write(start_.entity, std::move(onProgress), start_.operationId,
                                                     preserveCurrentPrices, std::move(rows), startDate);
    co_return co_await std::move(task);
}

QCoro::Task<StorePriceUpdateResult> ProductWriteRun::sendGooglePrices(std::vector<TerritoryPricing> rows,
                                                                      std::map<std::string, double> usdRates)
{
    const ProductPriceWriter::GoogleWrite& write = writer_.options_.googleWrite;
    QCoro::Task<StorePriceUpdateResult> task
        = write(start_.entity, start_.operationId, std::move(rows), std::move(usdRates));
    co_return co_await std::move(task);
}

QCoro::Task<AppleRevertUpcomingPriceChangesResult> ProductWriteRun::revertScheduled(std::set<std::string> territories)
{
    QCoro::Task<AppleRevertUpcomingPriceChangesResult> task
        = writer_.scope_.appleClientProvider().revertUpcomingPriceChanges(start_.entity, std::move(territories));
    co_return co_await std::move(task);
}

QCoro::Task<AppleIntroductoryOfferUpdateResult>
ProductWriteRun::sendIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration,
                                        std::map<std::string, double> requestedPrices,
                                        AppleClient::ProgressCallback onProgress)
{
    QCoro::Task<AppleIntroductoryOfferUpdateResult> task
        = writer_.scope_.appleClientProvider().updateIntroductoryOffers(
            std::move(configuration), start_.entity, std::move(onProgress), std::move(requestedPrices));
    co_return co_await std::move(task);
}

// The first call fixes `recordedAt_`, so the in-progress entry and the entry completing it carry
// the same time; the entity is always the run's own, whatever the input said.
StoreWriteAuditInput ProductWriteRun::stamped(StoreWriteAuditInput input)
{
    if (!recordedAt_) {
        recordedAt_ = writer_.scope_.pricingNowProvider().now();
    }
    input.entity = start_.entity;
    input.now = *recordedAt_;
    return input;
}

QCoro::Task<bool> ProductWriteRun::recordStart(StoreWriteAuditInput input, std::vector<TerritoryPricing> rows)
{
    // Nothing is known of the store yet: the lines are the rows as sent.
    input = stamped(std::move(input));
    // Result and failure code are cleared so the lines come from the rows as sent, not from any
    // store answer.
    input.result = nullptr;
    input.failureCode = std::nullopt;
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, rows);
    co_return co_await started(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::recordStartOfChanges(StoreWriteAuditInput input, std::vector<AuditLogChange> changes)
{
    input = stamped(std::move(input));
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntryOfChanges(input, std::move(changes));
    co_return co_await started(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::withdrawStart()
{
    // Nothing was stored in progress: there is nothing to remove, and that counts as success.
    if (!startedEntryId_) {
        co_return true;
    }
    // The id is cleared before the removal, so a later `completed` cannot reuse the id of an entry
    // that was removed.
    std::string id = *std::exchange(startedEntryId_, std::nullopt);
    co_return co_await remove(std::move(id));
}

QCoro::Task<bool> ProductWriteRun::record(StoreWriteAuditInput input, std::vector<TerritoryPricing> rows)
{
    input = stamped(std::move(input));
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, rows);
    co_return co_await completed(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::recordChanges(StoreWriteAuditInput input, std::vector<AuditLogChange> changes)
{
    input = stamped(std::move(input));
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntryOfChanges(input, std::move(changes));
    co_return co_await completed(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::started(std::optional<AuditLogEntry> entry)
{
    if (!entry) {
        co_return true;
    }
    entry->status = AuditEntryStatus::inProgress;
    // Stored before the first request leaves: nothing of it is sent yet. Should the program stop
    // before the entry is completed, the next start tells its lines as unknown.
    for (AuditLogChange& change : entry->changes) {
        if (!isLeftOutChange(change)) {
            change.outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = {}, .note = {}};
        }
    }
    // The id is kept so that `completed` gives the final entry the same id as this in-progress
    // one.
    startedEntryId_ = entry->id;
    co_return co_await store(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::recordUnknown(StoreWriteAuditInput input, std::vector<AuditLogChange> changes,
                                                 std::optional<std::string> reasonCode)
{
    input = stamped(std::move(input));
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntryOfChanges(input, std::move(changes));
    if (entry) {
        // No line may read as written: what the store kept of it is not known.
        for (AuditLogChange& change : entry->changes) {
            if (!isLeftOutChange(change)) {
                change.outcome
                    = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = reasonCode, .note = {}};
            }
        }
    }
    // The entry is closed as done even though its lines read unknown: the write ended, only its
    // effect is not known.
    co_return co_await completed(std::move(entry), AuditEntryStatus::done);
}

QCoro::Task<bool> ProductWriteRun::completed(std::optional<AuditLogEntry> entry, AuditEntryStatus status)
{
    if (!entry) {
        // No line remains of what was stored in progress: nothing to show of the write.
        co_return co_await withdrawStart();
    }
    // Taking the started id ties the final entry to the in-progress one; without a started entry
    // the builder's own id stands.
    if (startedEntryId_) {
        entry->id = *std::exchange(startedEntryId_, std::nullopt);
    }
    entry->status = status;
    // Kept for `finish`, which passes it to the settler as the entry of this write.
    recordedEntryId_ = entry->id;
    co_return co_await store(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::store(std::optional<AuditLogEntry> entry)
{
    if (!entry) {
        co_return true;
    }
    // The entry moves into the change, which `saved` applies to the audit log.
    HistoryChange add = [entry = std::move(*entry)](AuditLogController& history) mutable {
        return history.addEntry(std::move(entry));
    };
    QCoro::Task<bool> task = saved(std::move(add));
    co_return co_await std::move(task);
}

QCoro::Task<bool> ProductWriteRun::remove(std::string id)
{
    HistoryChange removal
        = [id = std::move(id)](AuditLogController& history) mutable { return history.removeEntry(std::move(id)); };
    QCoro::Task<bool> task = saved(std::move(removal));
    co_return co_await std::move(task);
}

QCoro::Task<bool> ProductWriteRun::saved(HistoryChange change)
{
    AppScope& scope = writer_.scope_;
    const Liveness::Token alive = writer_.liveness_.token();
    // Any failure other than the owner's destruction is caught and held, so the write itself goes
    // on and the caller only sees false.
    std::exception_ptr failure;
    try {
        QCoro::Task<> task = change(scope.auditLogProvider());
        co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    alive.check();
    if (!failure) {
        co_return true;
    }
    // Named before the wait: the logger's arguments must not be temporaries of the co_await.
    std::string error = SafeErrorService::sanitize(failure).code;
    // The sanitized code is kept on the run, so a caller can tell why the history was not written.
    historyFailure_ = error;
    std::string context = "ProductPriceWriter.record";
    try {
        QCoro::Task<> log = scope.errorLogger().logError(std::move(error), std::nullopt, std::move(context),
                                                         ErrorDetails{}, ErrorCategory::database, ErrorSeverity::error);
        co_await std::move(log);
    } catch (const std::exception&) {
        // The logger's own failure has nowhere else to go.
    }
    // False whether or not the logging worked: only a history change that went through returns
    // true.
    co_return false;
}

void ProductWriteRun::finish(bool success, const std::string& message)
{
    // True maps to succeeded and false to failed, with no outcome words.
    finish(success ? ProgressOutcome::succeeded : ProgressOutcome::failed, message);
}

void ProductWriteRun::finishUnseen()
{
    // Removes the card rather than completing it, and reports a successful end with no entry id to
    // the settler.
    if (finished_) {
        return;
    }
    finished_ = true;
    if (progress_) {
        progress_->removeOperation(start_.operationId);
    }
    writer_.settler_.writeEnded(start_.entity, start_.operationId, ProgressOutcome::succeeded, std::nullopt);
}

void ProductWriteRun::finish(ProgressOutcome outcome, const std::string& message)
{
    finish(outcome, std::nullopt, message);
}

void ProductWriteRun::finish(ProgressOutcome outcome, const WriteOutcomeWords& words, const std::string& message)
{
    finish(outcome, std::optional(writeOutcomeTextParts(words)), message);
}

void ProductWriteRun::finish(ProgressOutcome outcome, std::optional<std::vector<UserText>> words,
                             const std::string& message)
{
    // Only the first finish counts: later calls and the destructor leave the card and settler as
    // they are.
    if (finished_) {
        return;
    }
    finished_ = true;
    if (progress_) {
        // "Reverting …" is no longer true of a finished write: its card goes by the product it
        // wrote, its badge and closing text saying how it ended.
        if (words) {
            progress_->completeOperation(start_.operationId, outcome, message, std::move(*words),
                                         isolatedValue(start_.entity.name));
        } else {
            progress_->completeOperation(start_.operationId, outcome, message, isolatedValue(start_.entity.name));
        }
    }
    // `recordedEntryId_` is set only by `completed`, so a withdrawn or never-completed entry ends
    // the write with no id.
    writer_.settler_.writeEnded(start_.entity, start_.operationId, outcome, recordedEntryId_);
}

}  // namespace ferrolin
