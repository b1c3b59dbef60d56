#include "state/pricing_editor/editor_store_writer.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/editor_write_display.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "models/audit_log_entry.h"
#include "services/app_distribution.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/google/google_client.h"
#include "services/platform/app_review_requester.h"
#include "services/progress_service.h"
#include "services/store_price_update_result_adapters.h"
#include "services/support/error_category.h"
#include "services/support/error_logger.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/product_prices/product_price_writer.h"

namespace ferrolin {
namespace {

constexpr const char* kNoChangesToApply = "no_changes_to_apply";
constexpr const char* kAppleUpdatingTitle = "pricing.updating_app_store_prices_title";
constexpr const char* kGoogleUpdatingTitle = "pricing.updating_google_play_prices_title";
constexpr const char* kAppleUpdatedBody = "prices_updated_notification_body";
constexpr const char* kAppleUpdateFailed = "pricing.app_store_update_failed_title";
constexpr const char* kGoogleUpdated = "prices_updated_google_play";
constexpr const char* kConnectionFailed = "connection_failed";
constexpr const char* kFailedToUpdatePrices = "failed_to_update_prices";
constexpr const char* kRevertingTitle = "pricing.reverting_app_store_changes_title";
constexpr const char* kRevertSelected = "pricing.revert_selected";
constexpr const char* kRetry = "feature_ux.preview.retry";
constexpr const char* kRollbackTitle = "pricing.reverting_google_play_prices_title";
constexpr const char* kRollbackSelected = "pricing.rollback_selected";
constexpr const char* kRollbackSucceeded = "feature_ux.pricing_editor.google_revert_success";
constexpr const char* kRollbackFailed = "pricing.failed_to_revert_google_play_prices";
constexpr const char* kMatchStorePrices = "pricing.territories_match_store_prices";
constexpr const char* kAuditNotSaved = "pricing.audit_entry_not_saved";
constexpr const char* kWriteInProgress = "pricing.write_in_progress";
constexpr const char* kInvalidDateRange = "pricing_editor.errors.invalid_date_range";
constexpr const char* kUpdatingOffersTitle = "pricing_editor.titles.updating_apple_offers";
constexpr const char* kTerritoryProgress = "feature_ux.pricing_editor.territory_progress";
constexpr const char* kNoIntroOfferChanges = "pricing_editor.messages.no_intro_offer_changes";
constexpr const char* kFailedToUpdateIntroOffers = "pricing.failed_to_update_intro_offers";

UserText text(const char* key, std::map<std::string, std::string> args = {})
{
    return UserText{.key = key, .args = std::move(args)};
}

void show(const QPointer<EditorMessageSink>& sink, const UserText& message, EditorMessageTone tone)
{
    if (sink) {
        sink->showEditorMessage(message, tone);
    }
}

}  // namespace

EditorStoreWriter::EditorStoreWriter(AppScope& scope, QObject* parent)
    : EditorStoreWriter(scope, Options{}, parent)
{ }

EditorStoreWriter::EditorStoreWriter(AppScope& scope, Options options, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , options_(std::move(options))
    , translator_(scope.messageTranslatorProvider())
{
    // Seams of the store writes get a writer of their own; the product's id family is still the
    // one the scope's writer checks, in the one progress registry.
    if (options_.appleWrite || options_.googleWrite) {
        ownWriter_ = std::make_unique<ProductPriceWriter>(
            scope_,
            ProductPriceWriter::Options{.appleWrite = options_.appleWrite, .googleWrite = options_.googleWrite});
    }
}

EditorStoreWriter::~EditorStoreWriter() = default;

ProductPriceWriter& EditorStoreWriter::writer() const
{
    return ownWriter_ ? *ownWriter_ : scope_.productPriceWriterProvider();
}

const std::vector<TerritoryPricing>* EditorStoreWriter::rowsInFlight(const std::string& operationId) const
{
    return writer().rowsInFlight(operationId);
}

std::string EditorStoreWriter::translate(const UserText& message) const
{
    return translator_(message.key, message.args);
}

void EditorStoreWriter::refreshStoreData(const PricingEntity& entity, bool upcomingChanges)
{
    if (auto* prices = scope_.productStorePricesProvider().find(entity)) {
        prices->invalidate();
    }
    if (upcomingChanges) {
        if (auto* changes = scope_.productAppleUpcomingChangesProvider().find(entity)) {
            changes->invalidate();
        }
    }
}

void EditorStoreWriter::refreshIntroductoryOffers(const PricingEntity& entity)
{
    if (auto* offers = scope_.productAppleIntroductoryOffersProvider().find(entity)) {
        offers->invalidate();
    }
}

void EditorStoreWriter::requestReview()
{
    requestAppReview(scope_.appReviewRequesterProvider(),
                     options_.directDownloadMacOS.value_or(AppDistributionConfig::isDirectDownloadMacOS));
}

void EditorStoreWriter::tellUnrecorded(bool recorded, const QPointer<EditorMessageSink>& sink)
{
    if (!recorded) {
        show(sink, text(kAuditNotSaved), EditorMessageTone::warning);
    }
}

QCoro::Task<bool> EditorStoreWriter::updateApplePrices(AppleStoreWriteRequest request, QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    if (request.write.rows.empty()) {
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    const DateTime startDate = request.write.startDate.value_or(DateTime{});
    const std::string done = translate(text(kAppleUpdatedBody, {{"date", formatShortDate(startDate, formatLocale())}}));
    const std::string failed = translate(text(kAppleUpdateFailed));
    // Sent as reviewed: nothing is rebuilt on the way.
    ProductPriceWriteRequest write{
        .start = {.entity = request.entity,
                  .operationId = request.operationId,
                  .title = translate(text(kAppleUpdatingTitle)),
                  .totalSteps = std::nullopt,
                  .foreground = true},
        .rows = request.write.rows,
        .startDate = startDate,
        .preserveCurrentPrices = request.write.preserveCurrentPrices,
        .audit = StoreWriteAuditInput{.strategyLabel = request.strategyLabel,
                                      .basePriceUsd = request.basePriceUsd,
                                      .storePrices = request.storePrices,
                                      .countryNames = &request.territoryNames,
                                      .preserveCurrentPrices = request.write.preserveCurrentPrices,
                                      .changeSetId = request.changeSetId,
                                      .leftOutTerritories = request.write.leftOutTerritories},
        .failureSummary = failed,
        // The store reports a territory once it is written; the step names the one in progress,
        // the row the overlay marks active.
        .territoryStep = [translator = translator_, rows = request.write.rows, names = request.territoryNames](
                             int completed, const std::optional<std::string>&) -> std::optional<std::string> {
            const std::optional<std::string> name = writingTerritoryName(rows, completed, names, formatLocale());
            // Once every row is written no territory is in progress: an empty step clears the last.
            return name ? translator(kTerritoryProgress, {{"territory", *name}}) : std::string();
        },
        .outcomeText
        = [done, failed](const StorePriceUpdateResult& result) { return result.allSucceeded() ? done : failed; }};
    ProductPriceWriteResult outcome;
    try {
        QCoro::Task<ProductPriceWriteResult> task = writer().writePrices(std::move(write));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    co_return finishPriceWrite(outcome, text(kAppleUpdatedBody, {{"date", formatShortDate(startDate, formatLocale())}}),
                               sink);
}

QCoro::Task<bool> EditorStoreWriter::updateGooglePrices(GoogleStoreWriteRequest request,
                                                        QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    if (request.write.rows.empty()) {
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    const std::string done = translate(text(kGoogleUpdated));
    const std::string failed = translate(text(kConnectionFailed));
    // Sent as reviewed, already in each region's store currency: nothing is rebuilt on the way.
    ProductPriceWriteRequest write{
        .start = {.entity = request.entity,
                  .operationId = request.operationId,
                  .title = translate(text(kGoogleUpdatingTitle)),
                  .totalSteps = std::nullopt,
                  .foreground = true},
        .rows = request.write.rows,
        .audit = StoreWriteAuditInput{.strategyLabel = request.strategyLabel,
                                      .basePriceUsd = request.basePriceUsd,
                                      .storePrices = request.storePrices,
                                      .countryNames = &request.territoryNames,
                                      .changeSetId = request.changeSetId,
                                      .leftOutTerritories = request.write.leftOutTerritories},
        .failureSummary = failed,
        .outcomeText
        = [done, failed](const StorePriceUpdateResult& result) { return result.allSucceeded() ? done : failed; }};
    ProductPriceWriteResult outcome;
    try {
        QCoro::Task<ProductPriceWriteResult> task = writer().writePrices(std::move(write));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    co_return finishPriceWrite(outcome, text(kGoogleUpdated), sink);
}

// What the page hears of a reviewed price write.
bool EditorStoreWriter::finishPriceWrite(const ProductPriceWriteResult& outcome, const UserText& done,
                                         const QPointer<EditorMessageSink>& sink)
{
    switch (outcome.status) {
    case ProductPriceWriteStatus::nothingToSend:
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        return false;
    case ProductPriceWriteStatus::busy:
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        return false;
    case ProductPriceWriteStatus::written:
        tellUnrecorded(outcome.recorded, sink);
        show(sink, done, EditorMessageTone::success);
        requestReview();
        return true;
    case ProductPriceWriteStatus::failed:
        tellUnrecorded(outcome.recorded, sink);
        return false;
    case ProductPriceWriteStatus::threw:
        tellUnrecorded(outcome.recorded, sink);
        show(sink, text(kFailedToUpdatePrices, {{"error", outcome.failureCode.value_or("unknown_error")}}),
             EditorMessageTone::error);
        return false;
    }
    return false;
}

QCoro::Task<std::vector<AppleUpcomingPriceChange>> EditorStoreWriter::scheduledChanges(const PricingEntity& entity)
{
    co_return co_await scope_.appleClientProvider().fetchUpcomingPriceChanges(entity);
}

QCoro::Task<bool> EditorStoreWriter::revertAppleUpcomingChanges(AppleRevertRequest request,
                                                                QPointer<EditorMessageSink> sink)
{
    if (!sink || request.territories.empty()) {
        co_return false;
    }
    const std::unique_ptr<ProductWriteRun> run = writer().begin({.entity = request.entity,
                                                                 .operationId = request.operationId,
                                                                 .title = translate(text(kRevertingTitle)),
                                                                 .totalSteps = 1,
                                                                 .foreground = true});
    if (!run) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    const std::string operationId = request.operationId;
    std::optional<std::string> failureCode;
    try {
        const std::vector<AppleUpcomingPriceChange> before = co_await scheduledChanges(request.entity);
        alive.check();
        QCoro::Task<AppleRevertUpcomingPriceChangesResult> deleting = run->revertScheduled(request.territories);
        const AppleRevertUpcomingPriceChangesResult result = co_await std::move(deleting);
        alive.check();
        const UserText outcome = revertOutcomeMessage(result.deletedCount, result.skippedCount);
        const bool allRefused = result.deletedCount == 0 && result.skippedCount > 0;
        if (result.deletedCount == 0) {
            // Nothing deleted: the step says so, and a revert refused everywhere failed.
            const UserText step = allRefused ? outcome : revertOutcomeMessage(0, 0);
            run->step(1, translate(step));
        } else {
            run->step(1);
        }
        run->finish(!allRefused, translate(outcome));

        if (result.deletedCount + result.skippedCount > 0) {
            std::optional<std::vector<AppleUpcomingPriceChange>> after;
            std::optional<std::string> unreadable;
            try {
                after = co_await scheduledChanges(request.entity);
            } catch (const OwnerDestroyedError&) {
                throw;
            } catch (const std::exception& error) {
                unreadable = SafeErrorService::sanitize(error).code;
            }
            alive.check();
            if (unreadable) {
                // The store did what it did; only the record of it is lost.
                const ErrorDetails details;
                co_await scope_.errorLogger().logError(*unreadable, std::nullopt,
                                                       "EditorStoreWriter.revertAppleUpcomingChanges", details,
                                                       ErrorCategory::api, ErrorSeverity::warning);
                alive.check();
            }
            if (after) {
                std::vector<RevertedTerritory> territories;
                for (const std::string& territory : request.territories) {
                    const std::string iso3 = upperTrimmed(territory);
                    // The earliest scheduled price of the territory is the one it would have reached.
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
                    const bool stillScheduled = std::ranges::any_of(*after, [&iso3](const AppleUpcomingPriceChange& c) {
                        return upperTrimmed(c.territoryCode) == iso3;
                    });
                    territories.push_back(RevertedTerritory{.iso3Code = iso3,
                                                            .currencyCode = scheduled->currencyCode,
                                                            .scheduledPrice = scheduled->newPrice,
                                                            .currentPrice = scheduled->currentPrice,
                                                            .stillScheduled = stillScheduled});
                }
                const RevertAudit revert = buildRevertAudit(territories);
                const StorePriceUpdateResult rowResults{.operationId = operationId,
                                                        .platform = request.entity.platform,
                                                        .entityKey = request.entity.id,
                                                        .rowResults = revert.rowResults};
                const bool everyRowReverted
                    = std::ranges::none_of(revert.rowResults, [](const StorePriceUpdateRowResult& row) {
                          return row.status == StorePriceUpdateRowStatus::failed;
                      });
                const StoreWriteAuditInput audit{.strategyLabel = translate(text(kRevertSelected)),
                                                 .success = everyRowReverted,
                                                 .result = &rowResults};
                QCoro::Task<bool> record = run->record(audit, revert.rows);
                const bool recorded = co_await std::move(record);
                alive.check();
                tellUnrecorded(recorded, sink);
            }
        }
        show(sink, outcome,
             allRefused ? EditorMessageTone::warning
                        : (result.skippedCount > 0 ? EditorMessageTone::warning : EditorMessageTone::success));
        refreshStoreData(request.entity, true);
        co_return result.deletedCount > 0 && result.skippedCount == 0;
    } catch (const OwnerDestroyedError&) {
        co_return false;
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return false;
    }
    run->finish(false, *failureCode);
    show(sink, text(kRetry), EditorMessageTone::error);
    refreshStoreData(request.entity, true);
    co_return false;
}

QCoro::Task<bool> EditorStoreWriter::rollbackGooglePricesFromAudit(GoogleRollbackRequest request,
                                                                   QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(request.changes, request.storePrices);
    if (rows.empty()) {
        show(sink, text(kMatchStorePrices), EditorMessageTone::info);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    const int count = static_cast<int>(rows.size());
    const UserText done = text(kRollbackSucceeded, {{"count", std::to_string(count)}});
    const std::string doneText = translate(done);
    // The history's lines name no country: the rollback knows only their codes.
    const std::map<std::string, std::string> noNames;
    MessageTranslator translator = translator_;
    // One write per product: the rollback joins the editor's family, so neither starts while
    // the other runs.
    ProductPriceWriteRequest write{.start = {.entity = request.entity,
                                             .operationId = priceUpdateOperationId(request.entity) + "::rollback",
                                             .title = translate(text(kRollbackTitle)),
                                             .totalSteps = std::nullopt,
                                             .foreground = true},
                                   .rows = std::move(rows),
                                   .audit = StoreWriteAuditInput{.strategyLabel = translate(text(kRollbackSelected)),
                                                                 .storePrices = request.storePrices,
                                                                 .countryNames = &noNames},
                                   .outcomeText = [doneText, translator](const StorePriceUpdateResult& result) {
                                       return result.allSucceeded()
                                           ? doneText
                                           : translator(kRollbackFailed, {{"error", firstFailedRowCode(result)}});
                                   }};
    ProductPriceWriteResult outcome;
    try {
        QCoro::Task<ProductPriceWriteResult> task = writer().writePrices(std::move(write));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    switch (outcome.status) {
    case ProductPriceWriteStatus::nothingToSend:
        show(sink, text(kMatchStorePrices), EditorMessageTone::info);
        co_return false;
    case ProductPriceWriteStatus::busy:
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    case ProductPriceWriteStatus::written:
        tellUnrecorded(outcome.recorded, sink);
        if (request.onStoreResult) {
            request.onStoreResult(outcome.result);
        }
        show(sink, done, EditorMessageTone::success);
        co_return true;
    case ProductPriceWriteStatus::failed:
        tellUnrecorded(outcome.recorded, sink);
        if (request.onStoreResult) {
            request.onStoreResult(outcome.result);
        }
        show(sink, text(kRollbackFailed, {{"error", firstFailedRowCode(outcome.result)}}), EditorMessageTone::error);
        co_return false;
    case ProductPriceWriteStatus::threw:
        tellUnrecorded(outcome.recorded, sink);
        show(sink, text(kRollbackFailed, {{"error", outcome.failureCode.value_or("unknown_error")}}),
             EditorMessageTone::error);
        co_return false;
    }
    co_return false;
}

QCoro::Task<bool> EditorStoreWriter::updateAppleIntroductoryOffers(AppleIntroOfferWriteRequest request,
                                                                   QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    if (introDateRangeInvalid(request.introConfiguration)) {
        show(sink, text(kInvalidDateRange), EditorMessageTone::error);
        co_return false;
    }
    const std::map<std::string, std::string> offerPrices = introOfferPrices(
        request.introSuggestions, request.introSuggestionsEnabled, request.introOverrides, request.planTerritories);
    const std::vector<TerritoryPricing> rows
        = buildIntroOfferAuditRows(request.planOffers, request.ladders, offerPrices, request.territoryCurrencies);
    const StoreWriteAuditSource source{.entityId = request.entity.id,
                                       .indexName = request.strategyLabel,
                                       .basePriceUsd = request.basePriceUsd,
                                       .storePricesByIso3 = nullptr,
                                       .countryNames = &request.territoryNames};
    StoreWriteAuditInput audit{
        .strategyLabel = request.strategyLabel, .basePriceUsd = request.basePriceUsd, .success = false};

    // No review and no change set: the offer write runs under the plain id.
    const std::unique_ptr<ProductWriteRun> run = writer().begin({.entity = request.entity,
                                                                 .operationId = priceUpdateOperationId(request.entity),
                                                                 .title = translate(text(kUpdatingOffersTitle)),
                                                                 .totalSteps = std::nullopt,
                                                                 .foreground = true});
    if (!run) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    run->sending(rows);
    {
        // In the history before the first store request, so that a stop mid-write leaves a trace.
        QCoro::Task<bool> start = run->recordStartOfChanges(audit, buildIntroOfferAuditChanges(source, rows));
        static_cast<void>(co_await std::move(start));
        if (!alive.alive()) {
            co_return false;
        }
    }
    std::optional<std::string> failureCode;
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        AppleClient::ProgressCallback onProgress = run->territoryProgress(
            [translator = translator_](int, const std::optional<std::string>& territory) -> std::optional<std::string> {
                return territory ? std::optional(translator(kTerritoryProgress, {{"territory", *territory}}))
                                 : std::nullopt;
            });
        // The store is asked for prices: the ladder's point ids are not this subscription's own.
        std::map<std::string, double> requestedPrices;
        for (const TerritoryPricing& row : rows) {
            requestedPrices.insert_or_assign(row.iso3Code, row.newPricePoint->customerPrice);
        }
        QCoro::Task<AppleIntroductoryOfferUpdateResult> send = run->sendIntroductoryOffers(
            request.introConfiguration, std::move(requestedPrices), std::move(onProgress));
        const AppleIntroductoryOfferUpdateResult result = co_await std::move(send);
        if (!alive.alive()) {
            co_return false;
        }
        if (result.updatedCount <= 0) {
            const UserText unchanged = text(kNoIntroOfferChanges);
            QCoro::Task<bool> withdraw = run->withdrawStart();
            static_cast<void>(co_await std::move(withdraw));
            alive.check();
            run->finish(true, translate(unchanged));
            show(sink, unchanged, EditorMessageTone::info);
            co_return false;
        }
        const UserText done = introWriteSuccessText(request.introConfiguration, formatLocale());
        run->finish(true, translate(done));
        audit.success = true;
        QCoro::Task<bool> record = run->recordChanges(audit, buildIntroOfferAuditChanges(source, rows));
        const bool recorded = co_await std::move(record);
        alive.check();
        tellUnrecorded(recorded, sink);
        show(sink, done, EditorMessageTone::success);
        refreshIntroductoryOffers(request.entity);
        requestReview();
        co_return true;
    } catch (const OwnerDestroyedError&) {
        co_return false;
    } catch (const ApplePriceUpdateException& error) {
        failureCode = SafeErrorService::sanitize(error).code;
        outcomes = error.outcomes();
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return false;
    }
    // A territory that failed on its own (a refusal, a time-out) is named by that cause.
    std::map<std::string, std::string> territoryCodes;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        if (outcome.status == TerritoryWriteStatus::failed && outcome.cause) {
            territoryCodes[toUpperAscii(outcome.iso3Code)] = SafeErrorService::sanitizeCause(*outcome.cause).code;
        }
    }
    std::vector<AuditLogChange> changes = buildIntroOfferAuditChanges(source, rows);
    applyIntroOfferWriteFailure(changes, outcomes, *failureCode, territoryCodes);
    const UserText failed = text(kFailedToUpdateIntroOffers, {{"error", *failureCode}});
    audit.summary = translate(failed);
    bool recorded = true;
    try {
        QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
        recorded = co_await std::move(record);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    tellUnrecorded(recorded, sink);
    run->finish(false, *failureCode);
    refreshIntroductoryOffers(request.entity);
    show(sink, failed, EditorMessageTone::error);
    co_return false;
}

}  // namespace ferrolin
