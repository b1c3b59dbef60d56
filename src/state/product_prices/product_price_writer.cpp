#include "state/product_prices/product_price_writer.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/code_texts.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/stored_user_text.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/progress_service.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/error_category.h"
#include "services/support/error_logger.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

namespace {

// The sanitised code of the failure being handled, inside a catch block.
std::string caughtFailureCode()
{
    return failureCodeOf(std::current_exception()).value_or("store_sync_failed");
}

}  // namespace

ProductWriteRun::ProductWriteRun(ProductPriceWriter& writer, ProductWriteStart start)
    : writer_(writer)
    , writerAlive_(writer.liveness_.token())
    , progress_(&writer.scope_.progressServiceProvider())
    , start_(std::move(start))
{
    progress_->startOperation(start_.operationId, start_.title,
                              ProgressStartOptions{.description = start_.entity.name,
                                                   .totalSteps = start_.totalSteps,
                                                   .isForeground = start_.foreground,
                                                   .relatedEntityId = start_.entity.id});
}

ProductWriteRun::~ProductWriteRun()
{
    // A run dropped before its end (its caller gone, an error on the way) must not keep the
    // product's id family busy: its card ends as not done. The writer and the progress service
    // may have gone first at exit; neither is touched then.
    if (!finished_ && progress_) {
        progress_->completeOperation(start_.operationId, false);
    }
    if (writerAlive_.alive()) {
        writer_.inFlight_.erase(start_.operationId);
    }
}

void ProductWriteRun::sending(std::vector<TerritoryPricing> rows)
{
    writer_.inFlight_[start_.operationId] = ProductPriceWriter::InFlight{.rows = std::move(rows), .answered = {}};
}

void ProductWriteRun::answered(const StorePriceUpdateResult& result)
{
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        UpdatingRowPhase phase = UpdatingRowPhase::failed;
        if (row.status == StorePriceUpdateRowStatus::succeeded) {
            phase = row.errorCode == kNotConfirmedCode ? UpdatingRowPhase::unknown : UpdatingRowPhase::done;
        }
        writer_.noteAnswer(start_.operationId, row.iso3Code, phase);
    }
}

void ProductWriteRun::answerTheRest(UpdatingRowPhase phase)
{
    const auto found = writer_.inFlight_.find(start_.operationId);
    if (found == writer_.inFlight_.end()) {
        return;
    }
    for (const TerritoryPricing& row : found->second.rows) {
        found->second.answered.try_emplace(toUpperAscii(row.iso3Code), phase);
    }
}

void ProductWriteRun::step(int completed, std::optional<std::string> stepText)
{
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
            writerAlive = writer_.liveness_.token(), operationId = start_.operationId, entityName = start_.entity.name,
            stepText = std::move(stepText),
            also = std::move(also)](int completed, int total, std::optional<std::string> territory) {
        if (territory && !territory->empty() && writerAlive.alive()) {
            // The client names a territory once the store took it: its row is done, and stays
            // so unless the store's final answer says otherwise.
            writer->noteAnswer(operationId, *territory, UpdatingRowPhase::done);
        }
        if (progress) {
            ProgressStepTexts texts{.currentStepDescription = std::nullopt, .description = entityName};
            if (territory && territory->empty()) {
                territory.reset();
            }
            if (stepText) {
                texts.currentStepDescription = stepText(completed, territory);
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

QCoro::Task<StorePriceUpdateResult> ProductWriteRun::sendGooglePrices(std::vector<TerritoryPricing> rows)
{
    const ProductPriceWriter::GoogleWrite& write = writer_.options_.googleWrite;
    QCoro::Task<StorePriceUpdateResult> task = write(start_.entity, start_.operationId, std::move(rows));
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
    if (!startedEntryId_) {
        co_return true;
    }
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
    startedEntryId_ = entry->id;
    co_return co_await store(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::recordUnknown(StoreWriteAuditInput input, std::vector<TerritoryPricing> rows)
{
    input = stamped(std::move(input));
    input.result = nullptr;
    input.failureCode = std::nullopt;
    std::optional<AuditLogEntry> entry = buildStoreWriteAuditEntry(input, rows);
    co_return co_await completed(std::move(entry), AuditEntryStatus::outcomeUnknown);
}

QCoro::Task<bool> ProductWriteRun::completed(std::optional<AuditLogEntry> entry, AuditEntryStatus status)
{
    if (!entry) {
        // No line remains of what was stored in progress: nothing to show of the write.
        co_return co_await withdrawStart();
    }
    if (startedEntryId_) {
        entry->id = *std::exchange(startedEntryId_, std::nullopt);
    }
    entry->status = status;
    co_return co_await store(std::move(entry));
}

QCoro::Task<bool> ProductWriteRun::store(std::optional<AuditLogEntry> entry)
{
    if (!entry) {
        co_return true;
    }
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
    std::string context = "ProductPriceWriter.record";
    try {
        QCoro::Task<> log = scope.errorLogger().logError(std::move(error), std::nullopt, std::move(context),
                                                         ErrorDetails{}, ErrorCategory::database, ErrorSeverity::error);
        co_await std::move(log);
    } catch (const std::exception&) {
        // The logger's own failure has nowhere else to go.
    }
    co_return false;
}

void ProductWriteRun::finish(bool success, const std::string& message)
{
    if (finished_) {
        return;
    }
    finished_ = true;
    if (progress_) {
        progress_->completeOperation(start_.operationId, success, message);
    }
}

ProductPriceWriter::ProductPriceWriter(AppScope& scope, QObject* parent)
    : ProductPriceWriter(scope, Options{}, parent)
{ }

ProductPriceWriter::ProductPriceWriter(AppScope& scope, Options options, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , options_(std::move(options))
    , translator_(scope.messageTranslatorProvider())
{
    if (!options_.appleWrite) {
        auto adapter = std::make_shared<AppleStorePriceUpdateResultAdapter>(scope_.appleClientProvider(),
                                                                            scope_.pricingNowProvider());
        options_.appleWrite
            = [adapter](PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                        bool preserve, std::vector<TerritoryPricing> rows, DateTime startDate) {
                  return adapter->updatePricesWithResult(std::move(entity), std::move(onProgress),
                                                         std::move(operationId), preserve, std::move(rows), startDate);
              };
    }
    if (!options_.googleWrite) {
        auto adapter = std::make_shared<GoogleStorePriceUpdateResultAdapter>(scope_.googleClientProvider(),
                                                                             scope_.pricingNowProvider());
        options_.googleWrite
            = [adapter](PricingEntity entity, std::string operationId, std::vector<TerritoryPricing> rows) {
                  return adapter->updatePricesWithResult(std::move(entity), std::move(operationId), std::move(rows));
              };
    }
}

ProductPriceWriter::~ProductPriceWriter() = default;

bool ProductPriceWriter::busy(const PricingEntity& entity) const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(entity)).has_value();
}

std::unique_ptr<ProductWriteRun> ProductPriceWriter::begin(ProductWriteStart start)
{
    if (busy(start.entity)) {
        return nullptr;
    }
    // The run's constructor is the writer's alone.
    return std::unique_ptr<ProductWriteRun>(new ProductWriteRun(*this, std::move(start)));
}

const std::vector<TerritoryPricing>* ProductPriceWriter::rowsInFlight(const std::string& operationId) const
{
    const auto found = inFlight_.find(operationId);
    return found == inFlight_.end() ? nullptr : &found->second.rows;
}

const std::map<std::string, UpdatingRowPhase>*
ProductPriceWriter::territoriesAnswered(const std::string& operationId) const
{
    const auto found = inFlight_.find(operationId);
    return found == inFlight_.end() ? nullptr : &found->second.answered;
}

void ProductPriceWriter::noteAnswer(const std::string& operationId, const std::string& territory,
                                    UpdatingRowPhase phase)
{
    const auto found = inFlight_.find(operationId);
    if (found != inFlight_.end()) {
        found->second.answered.insert_or_assign(toUpperAscii(territory), phase);
    }
}

std::string ProductPriceWriter::translate(const std::string& key, const std::map<std::string, std::string>& args) const
{
    return translator_(key, args);
}

std::string ProductPriceWriter::failureText(std::string_view code) const
{
    return translate(std::string(errorCodeTextKey(code)), {});
}

void ProductPriceWriter::refreshStoreData(const PricingEntity& entity)
{
    if (auto* prices = scope_.productStorePricesProvider().find(entity)) {
        prices->invalidate();
    }
    if (entity.platform == StorePlatform::apple) {
        if (auto* changes = scope_.productAppleUpcomingChangesProvider().find(entity)) {
            changes->invalidate();
        }
    }
}

std::string firstFailedRowCode(const StorePriceUpdateResult& result)
{
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        if (row.status == StorePriceUpdateRowStatus::failed) {
            return row.errorCode.value_or("unknown_error");
        }
    }
    return "unknown_error";
}

QCoro::Task<ProductPriceWriteResult> ProductPriceWriter::writePrices(ProductPriceWriteRequest request)
{
    ProductPriceWriteResult outcome;
    if (request.rows.empty()) {
        co_return outcome;
    }
    const int total = static_cast<int>(request.rows.size());
    request.start.totalSteps = total;
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    const Liveness::Token alive = liveness_.token();
    const bool apple = request.start.entity.platform == StorePlatform::apple;
    run->sending(request.rows);
    StoreWriteAuditInput audit = request.audit;
    audit.success = false;
    audit.summary = request.failureSummary;
    {
        // Stored before the first store request, so that a stop mid-write leaves the entry behind.
        StoreWriteAuditInput sent = audit;
        sent.summary = std::nullopt;
        // A failure is logged; the completed entry below is what counts as recorded.
        QCoro::Task<bool> start = run->recordStart(std::move(sent), request.rows);
        static_cast<void>(co_await std::move(start));
        alive.check();
    }
    std::optional<std::string> failureCode;
    try {
        StorePriceUpdateResult result;
        if (apple) {
            AppleClient::ProgressCallback onProgress
                = run->territoryProgress(request.territoryStep, std::move(request.alsoReport));
            QCoro::Task<StorePriceUpdateResult> task = run->sendApplePrices(request.rows, request.preserveCurrentPrices,
                                                                            request.startDate, std::move(onProgress));
            result = co_await std::move(task);
        } else {
            QCoro::Task<StorePriceUpdateResult> task = run->sendGooglePrices(request.rows);
            result = co_await std::move(task);
        }
        alive.check();
        run->answered(result);
        const bool written = result.allSucceeded();
        const std::string closing = request.outcomeText
            ? request.outcomeText(result)
            : (written ? std::string() : failureText(firstFailedRowCode(result)));
        if (written && !apple) {
            // Google Play reports no territory on the way: every step is done at once.
            run->step(total, closing);
        }
        audit.result = &result;
        if (written) {
            audit.success = true;
            audit.summary = std::nullopt;
        }
        // A write the store took in part changed store prices: its entry stays, naming what changed.
        const bool tookAny = std::ranges::any_of(result.rowResults, [](const StorePriceUpdateRowResult& row) {
            return row.status == StorePriceUpdateRowStatus::succeeded;
        });
        if (written || tookAny || request.recordFailures) {
            QCoro::Task<bool> record = run->record(audit, request.rows);
            outcome.recorded = co_await std::move(record);
            alive.check();
        } else {
            QCoro::Task<bool> withdraw = run->withdrawStart();
            static_cast<void>(co_await std::move(withdraw));
            alive.check();
        }
        run->finish(written, closing);
        refreshStoreData(request.start.entity);
        outcome.status = written ? ProductPriceWriteStatus::written : ProductPriceWriteStatus::failed;
        outcome.result = std::move(result);
        co_return outcome;
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        failureCode = caughtFailureCode();
    }
    alive.check();
    // Nothing the store kept is known: every line failed with the code.
    audit.result = nullptr;
    audit.changeSetId = std::nullopt;
    audit.failureCode = failureCode;
    if (request.recordFailures) {
        QCoro::Task<bool> record = run->record(audit, request.rows);
        outcome.recorded = co_await std::move(record);
        alive.check();
    } else {
        QCoro::Task<bool> withdraw = run->withdrawStart();
        static_cast<void>(co_await std::move(withdraw));
        alive.check();
    }
    // What the store kept is not known: no row it was not seen to take is shown done.
    run->answerTheRest(UpdatingRowPhase::unknown);
    run->finish(false, failureText(*failureCode));
    refreshStoreData(request.start.entity);
    outcome.status = ProductPriceWriteStatus::threw;
    outcome.failureCode = failureCode;
    co_return outcome;
}

namespace {

// The chosen territories as scheduled before the revert: the earliest scheduled price of each is
// the one it would have reached. A territory with nothing scheduled has no line.
std::vector<RevertedTerritory> scheduledTerritories(const std::vector<AppleUpcomingPriceChange>& before,
                                                    const std::set<std::string>& territories,
                                                    const std::map<std::string, double>& currentPrices)
{
    std::vector<RevertedTerritory> result;
    for (const std::string& territory : territories) {
        const std::string iso3 = upperTrimmed(territory);
        const AppleUpcomingPriceChange* scheduled = nullptr;
        for (const AppleUpcomingPriceChange& change : before) {
            if (upperTrimmed(change.territoryCode) == iso3
                && (scheduled == nullptr || change.effectiveDate < scheduled->effectiveDate)) {
                scheduled = &change;
            }
        }
        if (scheduled == nullptr) {
            continue;
        }
        std::optional<double> current = scheduled->currentPrice;
        if (!current) {
            // The scheduled list of an in-app purchase names no price in effect: the store's own.
            if (const auto found = currentPrices.find(iso3); found != currentPrices.end()) {
                current = found->second;
            }
        }
        result.push_back(RevertedTerritory{.iso3Code = iso3,
                                           .currencyCode = scheduled->currencyCode,
                                           .scheduledPrice = scheduled->newPrice,
                                           .currentPrice = current,
                                           .stillScheduled = false});
    }
    return result;
}

}  // namespace

QCoro::Task<ScheduledPriceRevertResult> ProductPriceWriter::revertScheduledPrices(ScheduledPriceRevertRequest request)
{
    ScheduledPriceRevertResult outcome;
    if (request.territories.empty()) {
        co_return outcome;
    }
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    const Liveness::Token alive = liveness_.token();
    AppleClient& apple = scope_.appleClientProvider();
    const PricingEntity entity = request.start.entity;
    const int steps = request.start.totalSteps.value_or(1);

    // What is scheduled now: the lines of the entry, stored before the first deletion.
    std::vector<AppleUpcomingPriceChange> before;
    try {
        QCoro::Task<std::vector<AppleUpcomingPriceChange>> read = apple.fetchUpcomingPriceChanges(entity);
        before = co_await std::move(read);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();
    if (outcome.failureCode) {
        // Nothing was asked of the store.
        run->finish(false, failureText(*outcome.failureCode));
        outcome.status = ProductPriceWriteStatus::threw;
        co_return outcome;
    }
    std::map<std::string, double> currentPrices = request.currentPrices;
    const bool needsCurrent
        = std::ranges::any_of(before, [&request, &currentPrices](const AppleUpcomingPriceChange& change) {
              const std::string iso3 = upperTrimmed(change.territoryCode);
              return !change.currentPrice && request.territories.contains(iso3) && !currentPrices.contains(iso3);
          });
    if (needsCurrent) {
        try {
            QCoro::Task<std::vector<StorePrice>> read = apple.fetchCurrentPricesOrFail(entity);
            const std::vector<StorePrice> prices = co_await std::move(read);
            for (const auto& [iso3, price] : buildStorePriceByIso3Map(prices)) {
                currentPrices.try_emplace(iso3, price.amount);
            }
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (const std::exception&) {
            // A territory without a known current price has no line; the revert goes on.
        }
        alive.check();
    }
    std::vector<RevertedTerritory> chosen = scheduledTerritories(before, request.territories, currentPrices);
    StoreWriteAuditInput audit = request.audit;
    audit.success = false;
    // A revert names itself: its lines go from the scheduled price back to the one in effect.
    audit.summary = storedUserText(
        {.key = "feature_ux.pricing_editor.revert_success", .args = {{"count", std::to_string(chosen.size())}}});
    const std::vector<TerritoryPricing> startRows = buildRevertAudit(chosen).rows;
    run->sending(startRows);
    {
        QCoro::Task<bool> start = run->recordStart(audit, startRows);
        static_cast<void>(co_await std::move(start));
        alive.check();
    }

    AppleRevertUpcomingPriceChangesResult answer;
    try {
        QCoro::Task<AppleRevertUpcomingPriceChangesResult> deleting = run->revertScheduled(request.territories);
        answer = co_await std::move(deleting);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();

    // What is still scheduled: read again, since a deletion that failed part-way names nothing.
    std::vector<AppleUpcomingPriceChange> after;
    bool afterRead = true;
    try {
        QCoro::Task<std::vector<AppleUpcomingPriceChange>> read = apple.fetchUpcomingPriceChanges(entity);
        after = co_await std::move(read);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        afterRead = false;
    }
    alive.check();
    std::set<std::string> still;
    for (const AppleUpcomingPriceChange& change : after) {
        still.insert(upperTrimmed(change.territoryCode));
    }
    const bool refusedAny = outcome.failureCode || answer.skippedCount > 0;
    if (!refusedAny) {
        // The store answered every deletion: nothing chosen is scheduled any more.
        outcome.known = true;
        still.clear();
    } else {
        // The list reads empty when it cannot be read: it is trusted only where it agrees with a
        // store that refused something.
        outcome.known = afterRead && std::ranges::any_of(chosen, [&still](const RevertedTerritory& territory) {
                            return still.contains(territory.iso3Code);
                        });
    }
    for (RevertedTerritory& territory : chosen) {
        territory.stillScheduled = still.contains(territory.iso3Code);
        (territory.stillScheduled ? outcome.stillScheduled : outcome.reverted).insert(territory.iso3Code);
    }
    for (const std::string& territory : request.territories) {
        const std::string iso3 = upperTrimmed(territory);
        if (still.contains(iso3) && !outcome.stillScheduled.contains(iso3)) {
            outcome.stillScheduled.insert(iso3);
        }
    }
    const RevertAudit revert = buildRevertAudit(chosen);
    if (!outcome.known) {
        outcome.reverted.clear();
        outcome.stillScheduled.clear();
        QCoro::Task<bool> record = run->recordUnknown(audit, revert.rows);
        outcome.recorded = co_await std::move(record);
        alive.check();
    } else if (outcome.reverted.empty() && !request.recordFailures) {
        QCoro::Task<bool> withdraw = run->withdrawStart();
        static_cast<void>(co_await std::move(withdraw));
        alive.check();
    } else {
        const StorePriceUpdateResult rowResults{.operationId = request.start.operationId,
                                                .platform = entity.platform,
                                                .entityKey = entity.id,
                                                .rowResults = revert.rowResults};
        audit.result = &rowResults;
        audit.success = outcome.stillScheduled.empty() && !outcome.failureCode;
        const UserText summary = revertOutcomeMessage(static_cast<int>(outcome.reverted.size()),
                                                      static_cast<int>(outcome.stillScheduled.size()));
        audit.summary = storedUserText(summary);
        QCoro::Task<bool> record = run->record(audit, revert.rows);
        outcome.recorded = co_await std::move(record);
        alive.check();
    }
    if (afterRead && outcome.known) {
        // The dashboard's list of scheduled changes follows the store.
        UpcomingChangesRepository(apple, scope_.databaseProvider(), scope_.clock()).cache(entity, after);
    }

    for (const std::string& territory : outcome.reverted) {
        noteAnswer(request.start.operationId, territory, UpdatingRowPhase::done);
    }
    for (const std::string& territory : outcome.stillScheduled) {
        noteAnswer(request.start.operationId, territory, UpdatingRowPhase::failed);
    }
    // Not known: what the store kept cannot be told per territory.
    run->answerTheRest(outcome.known ? UpdatingRowPhase::failed : UpdatingRowPhase::unknown);
    const bool success = outcome.known && outcome.stillScheduled.empty() && !outcome.failureCode;
    const UserText said
        = revertOutcomeMessage(outcome.known ? static_cast<int>(outcome.reverted.size()) : answer.deletedCount,
                               outcome.known ? static_cast<int>(outcome.stillScheduled.size()) : answer.skippedCount);
    // A failure's card says what happened in words, never by its code.
    const std::string closing = outcome.failureCode
        ? failureText(*outcome.failureCode)
        : (success && request.completedText ? *request.completedText : translate(said.key, said.args));
    if (outcome.reverted.empty()) {
        // Nothing reverted: the step says why.
        run->step(steps, closing);
    } else {
        run->step(steps);
    }
    run->finish(success, closing);
    refreshStoreData(entity);
    outcome.status = outcome.failureCode
        ? ProductPriceWriteStatus::threw
        : (success ? ProductPriceWriteStatus::written : ProductPriceWriteStatus::failed);
    co_return outcome;
}

QCoro::Task<IntroductoryOfferWriteResult>
ProductPriceWriter::writeIntroductoryOffers(IntroductoryOfferWriteRequest request)
{
    IntroductoryOfferWriteResult outcome;
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    const Liveness::Token alive = liveness_.token();
    StoreWriteAuditInput audit = request.audit;
    audit.success = false;
    run->sending(request.rows);
    {
        // In the history before the first store request, so that a stop mid-write leaves a trace.
        QCoro::Task<bool> start = run->recordStartOfChanges(audit, request.changes);
        static_cast<void>(co_await std::move(start));
        alive.check();
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        AppleClient::ProgressCallback onProgress = run->territoryProgress(request.territoryStep);
        std::map<std::string, double> requestedPrices;
        for (const TerritoryPricing& row : request.rows) {
            if (row.newPricePoint) {
                requestedPrices.insert_or_assign(row.iso3Code, row.newPricePoint->customerPrice);
            }
        }
        QCoro::Task<AppleIntroductoryOfferUpdateResult> send
            = run->sendIntroductoryOffers(request.configuration, std::move(requestedPrices), std::move(onProgress));
        const AppleIntroductoryOfferUpdateResult result = co_await std::move(send);
        alive.check();
        if (result.updatedCount <= 0) {
            QCoro::Task<bool> withdraw = run->withdrawStart();
            static_cast<void>(co_await std::move(withdraw));
            alive.check();
            run->finish(true, request.unchangedText);
            outcome.status = ProductPriceWriteStatus::nothingToSend;
            co_return outcome;
        }
        // An offer the store took but that could not be read back is written, not confirmed.
        std::vector<AuditLogChange> changes = request.changes;
        for (AuditLogChange& change : changes) {
            const bool unconfirmed = result.unconfirmedTerritories.contains(change.countryCode);
            if (unconfirmed) {
                change.errorCode = std::string(kNotConfirmedCode);
            }
            noteAnswer(request.start.operationId, change.countryCode,
                       unconfirmed ? UpdatingRowPhase::unknown : UpdatingRowPhase::done);
        }
        run->finish(true, request.doneText);
        audit.success = true;
        QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
        outcome.recorded = co_await std::move(record);
        alive.check();
        outcome.status = ProductPriceWriteStatus::written;
        co_return outcome;
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const ApplePriceUpdateException& error) {
        outcome.failureCode = SafeErrorService::sanitize(error).code;
        outcomes = error.outcomes();
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();
    // A territory that failed on its own (a refusal, a time-out) is named by that cause.
    std::map<std::string, std::string> territoryCodes;
    for (const TerritoryWriteOutcome& territory : outcomes) {
        if (territory.status == TerritoryWriteStatus::failed && territory.cause) {
            territoryCodes[toUpperAscii(territory.iso3Code)] = SafeErrorService::sanitizeCause(*territory.cause).code;
        }
    }
    std::vector<AuditLogChange> changes = request.changes;
    applyIntroOfferWriteFailure(changes, outcomes, *outcome.failureCode, territoryCodes);
    // A territory the store took stays succeeded; one it took but could not read back is written,
    // not confirmed, never failed.
    for (const TerritoryWriteOutcome& territory : outcomes) {
        const std::string iso3 = toUpperAscii(territory.iso3Code);
        UpdatingRowPhase phase = UpdatingRowPhase::failed;
        if (territory.status == TerritoryWriteStatus::written) {
            phase = territory.confirmed ? UpdatingRowPhase::done : UpdatingRowPhase::unknown;
            for (AuditLogChange& change : changes) {
                if (change.countryCode == iso3 && !territory.confirmed) {
                    change.errorCode = std::string(kNotConfirmedCode);
                }
            }
        }
        if (territory.status != TerritoryWriteStatus::notAttempted) {
            noteAnswer(request.start.operationId, iso3, phase);
        }
    }
    run->answerTheRest(outcomes.empty() ? UpdatingRowPhase::unknown : UpdatingRowPhase::failed);
    if (request.failureSummary) {
        audit.summary = request.failureSummary(*outcome.failureCode);
    }
    QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
    outcome.recorded = co_await std::move(record);
    alive.check();
    run->finish(false, failureText(*outcome.failureCode));
    outcome.status = ProductPriceWriteStatus::threw;
    co_return outcome;
}

}  // namespace ferrolin
