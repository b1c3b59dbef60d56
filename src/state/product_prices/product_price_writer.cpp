/*
 * Runs a whole price write of one product to the App Store or Google Play. writePrices claims the
 * product through begin(), which refuses while an operation of the product's id family runs. It
 * stores a change-history entry before any store request and sends through the Apple or Google
 * seam fixed in the constructor. It then turns the store's answer into line outcomes and card
 * words, records or withdraws the entry, finishes the run and invalidates the product's cached
 * store data. inFlight_ keeps, per operation id, the rows sent and the territories answered so
 * far, which noteAnswer updates and rowsInFlight and territoriesAnswered read.
 */
#include "state/product_prices/product_price_writer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/clock.h"
#include "foundation/locale_format.h"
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

// Delegates with empty Options, so both store writes fall back to the scope's result adapters.
ProductPriceWriter::ProductPriceWriter(AppScope& scope, QObject* parent)
    : ProductPriceWriter(scope, Options{}, parent)
{ }

ProductPriceWriter::ProductPriceWriter(AppScope& scope, Options options, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , options_(std::move(options))
    , translator_(scope.messageTranslatorProvider())
    , settler_(scope)
{
    // A seam the caller left empty gets the default: the adapter is captured by shared_ptr, so it
    // lives as long as any copy of the stored std::function.
    if (!options_.appleWrite) {
        auto adapter = std::make_shared<AppleStorePriceUpdateResultAdapter>(scope_.appleClientProvider(),
                                                                            scope_.pricingNowProvider());
        // Forwards every argument unchanged, in the order the AppleWrite signature gives them.
        options_.appleWrite
            = [adapter](PricingEntity entity, AppleClient::ProgressCallback onProgress, std::string operationId,
                        bool preserve, std::vector<TerritoryPricing> rows, DateTime startDate) {
                  return adapter->updatePricesWithResult(std::move(entity), std::move(onProgress),
                                                         std::move(operationId), preserve, std::move(rows), startDate);
              };
    }
    // Same defaulting for Google Play, whose write takes USD rates instead of a progress callback,
    // preserve flag and start date.
    if (!options_.googleWrite) {
        auto adapter = std::make_shared<GoogleStorePriceUpdateResultAdapter>(scope_.googleClientProvider(),
                                                                             scope_.pricingNowProvider());
        options_.googleWrite = [adapter](PricingEntity entity, std::string operationId,
                                         std::vector<TerritoryPricing> rows, std::map<std::string, double> usdRates) {
            return adapter->updatePricesWithResult(std::move(entity), std::move(operationId), std::move(rows),
                                                   std::move(usdRates));
        };
    }
}

ProductPriceWriter::~ProductPriceWriter() = default;

// Looks up the family of this entity's price-update operation id in the progress service; begin()
// relies on it to refuse a second concurrent write of the same product.
bool ProductPriceWriter::busy(const PricingEntity& entity) const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(entity)).has_value();
}

std::unique_ptr<ProductWriteRun> ProductPriceWriter::begin(ProductWriteStart start)
{
    // Null tells each whole operation to report busy without starting anything: no run, no history
    // entry, no card.
    if (busy(start.entity)) {
        return nullptr;
    }
    // The run's constructor is the writer's alone.
    return std::unique_ptr<ProductWriteRun>(new ProductWriteRun(*this, std::move(start)));
}

// The pointer points into inFlight_ and stays valid only while that operation's entry remains
// there.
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

// Territories are upper-cased, so "usa" and "USA" share one entry; a later answer replaces an
// earlier one, and an operation without an entry is ignored.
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

// Maps the sanitised code to its text key and translates it without arguments, so the raw code
// never reaches the user.
std::string ProductPriceWriter::failureText(std::string_view code) const
{
    return translate(std::string(errorCodeTextKey(code)), {});
}

// Invalidates the product's cached store prices and, for the App Store only, its upcoming changes,
// so the next read fetches them again; a product with nothing cached is skipped.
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

// Only meaningful inside a catch block; an exception carrying no known code becomes
// store_sync_failed.
std::string ProductPriceWriter::caughtFailureCode()
{
    return failureCodeOf(std::current_exception()).value_or("store_sync_failed");
}

// Maps the words' tone to the card's outcome: success and info succeed, error fails, and warning
// depends on the counts, e.g. 3 lines written gives partlyDone while 0 written gives unknown. A
// tone outside the switch also falls through to failed.
ProgressOutcome progressOutcomeOf(const WriteOutcome& outcome, const WriteOutcomeWords& words)
{
    switch (words.tone) {
    case WriteOutcomeTone::success:
    case WriteOutcomeTone::info:
        return ProgressOutcome::succeeded;
    case WriteOutcomeTone::warning:
        // Taken in part, taken but not read back, or not known: never a green card, never a
        // failure either; a part done only where some line is known taken.
        return outcome.written > 0 ? ProgressOutcome::partlyDone : ProgressOutcome::unknown;
    case WriteOutcomeTone::error:
        break;
    }
    return ProgressOutcome::failed;
}

// Takes the latest start date in the store's answer and keeps only its calendar day as a local
// date; with none it shows the date asked for. E.g. asked 1 March, store started on 3 March at
// 14:00 → the short local form of 3 March.
std::string ProductPriceWriter::effectiveDateText(const StorePriceUpdateResult& result, const DateTime& asked)
{
    const std::optional<DateTime> taken = result.latestStartDate();
    const DateTime day = taken ? DateTime::local(taken->year(), taken->month(), taken->day()) : asked;
    return formatShortDate(day, formatLocale());
}

// Falls back to local_data_unavailable when the run holds no history failure of its own.
std::string ProductPriceWriter::unrecordedCode(const ProductWriteRun& run)
{
    return run.historyFailure().value_or("local_data_unavailable");
}

// Nothing was sent, so no date goes into the words, and every row still without an answer is
// marked failed before the card closes.
void ProductPriceWriter::endUnsent(ProductWriteRun& run, const WriteOutcome& outcome, StorePlatform platform,
                                   WriteAction action)
{
    const WriteOutcomeWords words = writeOutcomeWords(outcome, platform, std::nullopt, action);
    run.answerTheRest(UpdatingRowPhase::failed);
    run.finish(progressOutcomeOf(outcome, words), writeOutcomeText(words, translator_));
}

// Builds one notAttempted line per requested row, each carrying the history failure code, so the
// outcome and card explain why nothing was sent; the status is still ended.
ProductPriceWriteResult ProductPriceWriter::notSentWithoutRecord(ProductWriteRun& run,
                                                                 const ProductPriceWriteRequest& request)
{
    const std::string code = unrecordedCode(run);
    ProductPriceWriteResult outcome{.status = ProductPriceWriteStatus::ended};
    for (const TerritoryPricing& row : request.rows) {
        outcome.result.rowResults.push_back(StorePriceUpdateRowResult{
            .iso3Code = row.iso3Code,
            .planType = std::nullopt,
            .outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = code, .note = {}}});
    }
    outcome.outcome = writeOutcomeOfResult(outcome.result);
    endUnsent(run, outcome.outcome, request.start.entity.platform, request.action);
    return outcome;
}

QCoro::Task<ProductPriceWriteResult> ProductPriceWriter::writePrices(ProductPriceWriteRequest request)
{
    ProductPriceWriteResult outcome;
    // No rows: returns status nothingToSend without taking the product or starting a card.
    if (request.rows.empty()) {
        co_return outcome;
    }
    const int total = static_cast<int>(request.rows.size());
    // The card's steps run from 0 to the number of rows, one per territory.
    request.start.totalSteps = total;
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    // Each await is followed by alive.check(), so a writer destroyed meanwhile stops the coroutine
    // instead of letting it touch its members.
    const Liveness::Token alive = liveness_.token();
    const StorePlatform platform = request.start.entity.platform;
    const bool apple = platform == StorePlatform::apple;
    run->sending(request.rows);
    StoreWriteAuditInput audit = request.audit;
    // The entry starts as a failure; success is set only once the answer shows every line taken.
    audit.success = false;
    {
        // Stored before the first store request, so that a stop mid-write leaves the entry behind;
        // without it nothing is sent.
        QCoro::Task<bool> start = run->recordStart(audit, request.rows);
        const bool stored = co_await std::move(start);
        alive.check();
        if (!stored) {
            co_return notSentWithoutRecord(*run, request);
        }
    }
    StorePriceUpdateResult result;
    std::optional<std::string> failureCode;
    try {
        if (apple) {
            // The client reads the store's current prices and points before it sends the first
            // territory, which takes a while for many of them: the card says so, not a bare 0.
            run->step(0, translator_("preparing_pricing_data", {}));
            AppleClient::ProgressCallback onProgress
                = run->territoryProgress(request.territoryStep, std::move(request.alsoReport));
            QCoro::Task<StorePriceUpdateResult> task = run->sendApplePrices(request.rows, request.preserveCurrentPrices,
                                                                            request.startDate, std::move(onProgress));
            result = co_await std::move(task);
        } else {
            QCoro::Task<StorePriceUpdateResult> task = run->sendGooglePrices(request.rows, request.googleUsdRates);
            result = co_await std::move(task);
        }
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        failureCode = caughtFailureCode();
    }
    alive.check();
    if (failureCode) {
        // The write broke off without an answer per line: what the store kept of each is not known,
        // and the change set is not known to be applied.
        audit.changeSetId = std::nullopt;
        // Any partial answer is dropped: each requested row becomes one unknown line carrying the
        // failure code, e.g. 5 rows sent gives 5 unknown lines.
        result.rowResults.clear();
        for (const TerritoryPricing& row : request.rows) {
            result.rowResults.push_back(StorePriceUpdateRowResult{
                .iso3Code = row.iso3Code,
                .planType = std::nullopt,
                .outcome = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = failureCode, .note = {}}});
        }
    }
    run->answered(result);
    outcome.outcome = writeOutcomeOfResult(result);
    // Only App Store writes have a start date to show; Google Play words get none.
    const std::optional<std::string> date
        = apple ? std::optional(effectiveDateText(result, request.startDate)) : std::nullopt;
    const WriteOutcomeWords words = writeOutcomeWords(outcome.outcome, platform, date, request.action);
    const std::string closing = writeOutcomeText(words, translator_);
    // Same test as ProductPriceWriteResult::written(): taken in full, read back or not.
    const bool written = outcome.outcome.kind == WriteOutcomeKind::allWritten
        || outcome.outcome.kind == WriteOutcomeKind::writtenNotConfirmed;
    if (written && !apple) {
        // Google Play reports no territory on the way: every step is done at once.
        run->step(total, closing);
    }
    audit.result = &result;
    audit.success = written;
    // A write that changed store prices, or may have, keeps its entry, naming what changed.
    const bool leftStoreAsItWas = outcome.outcome.written == 0 && outcome.outcome.unknown == 0;
    // E.g. written 0 and unknown 0 with recordFailures false: the store is unchanged, so the start
    // entry is withdrawn instead of being completed.
    if (!leftStoreAsItWas || request.recordFailures) {
        QCoro::Task<bool> record = run->record(audit, request.rows);
        outcome.recorded = co_await std::move(record);
        alive.check();
    } else {
        QCoro::Task<bool> withdraw = run->withdrawStart();
        // The withdrawal's result is ignored; the outcome already says what the store did.
        static_cast<void>(co_await std::move(withdraw));
        alive.check();
    }
    run->finish(progressOutcomeOf(outcome.outcome, words), words, closing);
    // Done after every write that reached the store request, including failed ones.
    refreshStoreData(request.start.entity);
    outcome.status = ProductPriceWriteStatus::ended;
    // Moved only now: audit.result pointed at result until record() had finished.
    outcome.result = std::move(result);
    co_return outcome;
}

}  // namespace ferrolin
