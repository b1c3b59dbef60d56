#include "state/product_prices/product_price_writer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/code_texts.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/product_write_operation.h"
#include "services/progress_service.h"
#include "services/store_price_update_result_adapters.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/family.h"

namespace ferrolin {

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

std::string ProductPriceWriter::caughtFailureCode()
{
    return failureCodeOf(std::current_exception()).value_or("store_sync_failed");
}

std::string firstFailedRowCode(const StorePriceUpdateResult& result)
{
    // A refusal says more than a row the write never reached; when nothing was refused, that
    // row's cause (the store out of reach, a rate limit) is the reason, never an unknown error.
    for (const StorePriceUpdateRowStatus status :
         {StorePriceUpdateRowStatus::failed, StorePriceUpdateRowStatus::notAttempted}) {
        const auto isOfStatus = [status](const StorePriceUpdateRowResult& row) { return row.status == status; };
        const auto named = std::ranges::find_if(result.rowResults, [&isOfStatus](const StorePriceUpdateRowResult& row) {
            return isOfStatus(row) && row.errorCode;
        });
        if (named != result.rowResults.end()) {
            return *named->errorCode;
        }
        if (std::ranges::any_of(result.rowResults, isOfStatus)) {
            return "unknown_error";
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
        run->finish(written ? ProgressOutcome::succeeded
                            : (tookAny ? ProgressOutcome::partlyDone : ProgressOutcome::failed),
                    closing);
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

}  // namespace ferrolin
