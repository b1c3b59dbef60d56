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

// Reports each territory a client has written as a step of the operation, named by `stepText`
// (no step text without a territory). The service may go first at exit: it is held weakly.
AppleClient::ProgressCallback territoryProgress(ProgressService& progress, std::string operationId,
                                                std::string entityName,
                                                std::function<std::string(const std::string&)> stepText)
{
    return [progressPointer = QPointer<ProgressService>(&progress), operationId = std::move(operationId),
            entityName = std::move(entityName),
            stepText = std::move(stepText)](int completed, int, std::optional<std::string> territory) {
        if (progressPointer) {
            ProgressStepTexts texts{.currentStepDescription = std::nullopt, .description = entityName};
            if (territory && !territory->empty()) {
                texts.currentStepDescription = stepText(*territory);
            }
            progressPointer->updateProgress(operationId, completed, texts);
        }
    };
}

// The first failed row's code: what a failed rollback names.
std::string firstFailureCode(const StorePriceUpdateResult& result)
{
    for (const StorePriceUpdateRowResult& row : result.rowResults) {
        if (row.status == StorePriceUpdateRowStatus::failed) {
            return row.errorCode.value_or("unknown_error");
        }
    }
    return "unknown_error";
}

}  // namespace

// What one change-history entry of a write records; the rows' statuses come from `result` or
// `failureCode`.
struct EditorStoreWriter::AuditRecord {
    EditorAuditInput input;
    std::vector<TerritoryPricing> rows;
};

// Lists a write's rows while it runs.
class EditorStoreWriter::InFlight {
public:
    InFlight(std::map<std::string, std::vector<TerritoryPricing>>& rows, std::string operationId,
             std::vector<TerritoryPricing> written)
        : rows_(rows)
        , operationId_(std::move(operationId))
    {
        rows_[operationId_] = std::move(written);
    }
    ~InFlight() { rows_.erase(operationId_); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::map<std::string, std::vector<TerritoryPricing>>& rows_;
    std::string operationId_;
};

EditorStoreWriter::EditorStoreWriter(AppScope& scope, QObject* parent)
    : EditorStoreWriter(scope, Options{}, parent)
{ }

EditorStoreWriter::EditorStoreWriter(AppScope& scope, Options options, QObject* parent)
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

EditorStoreWriter::~EditorStoreWriter() = default;

const std::vector<TerritoryPricing>* EditorStoreWriter::rowsInFlight(const std::string& operationId) const
{
    const auto found = inFlight_.find(operationId);
    return found == inFlight_.end() ? nullptr : &found->second;
}

bool EditorStoreWriter::familyActive(const PricingEntity& entity) const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(entity)).has_value();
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

QCoro::Task<> EditorStoreWriter::saveAuditEntry(AuditLogEntry entry, QPointer<EditorMessageSink> sink)
{
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        co_await scope_.auditLogProvider().addEntry(std::move(entry));
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    alive.check();
    if (!failure) {
        co_return;
    }
    show(sink, text(kAuditNotSaved), EditorMessageTone::warning);
    const std::string error = SafeErrorService::sanitize(failure).code;
    try {
        const ErrorDetails details;
        co_await scope_.errorLogger().logError(error, std::nullopt, "EditorStoreWriter.saveAuditEntry", details,
                                               ErrorCategory::database, ErrorSeverity::error);
    } catch (const std::exception&) {
        // The logger's own failure has nowhere else to go.
    }
}

std::function<std::string(int)> EditorStoreWriter::summaryTranslator() const
{
    return [this](int count) { return translate(text(kAuditPriceChangesKey, {{"count", std::to_string(count)}})); };
}

QCoro::Task<> EditorStoreWriter::saveAudit(const AuditRecord& record, QPointer<EditorMessageSink> sink)
{
    std::optional<AuditLogEntry> entry = buildEditorAuditEntry(record.input, record.rows, summaryTranslator());
    if (entry) {
        co_await saveAuditEntry(std::move(*entry), std::move(sink));
    }
}

// What a price write that threw ends with: its entry audited as failed with the sanitised code,
// the operation ended with that code, the store data read again and the user told.
QCoro::Task<bool> EditorStoreWriter::finishThrownWrite(AuditRecord& audit,
                                                       const std::map<std::string, std::string>& territoryNames,
                                                       std::string operationId, PricingEntity entity,
                                                       bool upcomingChanges, std::string failureCode,
                                                       QPointer<EditorMessageSink> sink)
{
    const Liveness::Token alive = liveness_.token();
    audit.input.countryNames = &territoryNames;
    audit.input.result = nullptr;
    audit.input.changeSetId = std::nullopt;
    audit.input.failureCode = failureCode;
    co_await saveAudit(audit, sink);
    if (!alive.alive()) {
        co_return false;
    }
    scope_.progressServiceProvider().completeOperation(operationId, false, failureCode);
    refreshStoreData(entity, upcomingChanges);
    show(sink, text(kFailedToUpdatePrices, {{"error", failureCode}}), EditorMessageTone::error);
    co_return false;
}

QCoro::Task<bool> EditorStoreWriter::updateApplePrices(AppleStoreWriteRequest request, QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    // Sent as reviewed: nothing is rebuilt on the way.
    const std::vector<TerritoryPricing>& rows = request.write.rows;
    const DateTime startDate = request.write.startDate.value_or(DateTime{});
    if (rows.empty()) {
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        co_return false;
    }
    if (familyActive(request.entity)) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = scope_.progressServiceProvider();
    const std::string operationId = request.operationId;
    const std::string entityName = request.entity.name;
    progress.startOperation(operationId, translate(text(kAppleUpdatingTitle)),
                            ProgressStartOptions{.description = entityName,
                                                 .totalSteps = static_cast<int>(rows.size()),
                                                 .isForeground = true,
                                                 .relatedEntityId = request.entity.id});
    const InFlight inFlight(inFlight_, operationId, rows);
    AuditRecord audit{.input = EditorAuditInput{.entity = request.entity,
                                                .strategyLabel = request.strategyLabel,
                                                .basePriceUsd = request.basePriceUsd,
                                                .storePrices = request.storePrices,
                                                .countryNames = nullptr,
                                                .success = false,
                                                .summary = translate(text(kAppleUpdateFailed)),
                                                .preserveCurrentPrices = request.write.preserveCurrentPrices,
                                                .now = scope_.pricingNowProvider().now(),
                                                .leftOutTerritories = request.write.leftOutTerritories},
                      .rows = rows};
    std::optional<std::string> failureCode;
    try {
        // The step names the territory the store is writing, by its name where the request knows it.
        AppleClient::ProgressCallback onProgress = territoryProgress(
            progress, operationId, entityName,
            [translator = translator_, names = request.territoryNames](const std::string& territory) {
                const auto named = names.find(territory);
                return translator("feature_ux.pricing_editor.updating_territory",
                                  {{"territory", named == names.end() ? territory : named->second}});
            });
        const StorePriceUpdateResult result = co_await options_.appleWrite(
            request.entity, std::move(onProgress), operationId, request.write.preserveCurrentPrices, rows, startDate);
        if (!alive.alive()) {
            co_return false;
        }
        audit.input.countryNames = &request.territoryNames;
        audit.input.result = &result;
        audit.input.changeSetId = request.changeSetId;
        audit.input.now = scope_.pricingNowProvider().now();
        if (result.allSucceeded()) {
            const UserText done = text(kAppleUpdatedBody, {{"date", formatShortDate(startDate, formatLocale())}});
            progress.completeOperation(operationId, true, translate(done));
            audit.input.success = true;
            audit.input.summary = std::nullopt;
            co_await saveAudit(audit, sink);
            alive.check();
            show(sink, done, EditorMessageTone::success);
            refreshStoreData(request.entity, true);
            requestReview();
            co_return true;
        }
        co_await saveAudit(audit, sink);
        alive.check();
        progress.completeOperation(operationId, false, translate(text(kAppleUpdateFailed)));
        refreshStoreData(request.entity, true);
        co_return false;
    } catch (const OwnerDestroyedError&) {
        co_return false;
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return false;
    }
    co_return co_await finishThrownWrite(audit, request.territoryNames, operationId, request.entity, true, *failureCode,
                                         sink);
}

QCoro::Task<bool> EditorStoreWriter::updateGooglePrices(GoogleStoreWriteRequest request,
                                                        QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    if (familyActive(request.entity)) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = scope_.progressServiceProvider();
    const std::string operationId = request.operationId;
    AuditRecord audit{.input = EditorAuditInput{.entity = request.entity,
                                                .strategyLabel = request.strategyLabel,
                                                .basePriceUsd = request.basePriceUsd,
                                                .storePrices = request.storePrices,
                                                .countryNames = nullptr,
                                                .success = false,
                                                .summary = translate(text(kConnectionFailed)),
                                                .now = scope_.pricingNowProvider().now(),
                                                .leftOutTerritories = request.write.leftOutTerritories},
                      .rows = {}};
    std::optional<std::string> failureCode;
    try {
        // Sent as reviewed, already in each region's store currency: nothing is rebuilt on the way.
        const std::vector<TerritoryPricing>& rows = request.write.rows;
        if (rows.empty()) {
            show(sink, text(kNoChangesToApply), EditorMessageTone::info);
            co_return false;
        }
        audit.rows = rows;
        progress.startOperation(operationId, translate(text(kGoogleUpdatingTitle)),
                                ProgressStartOptions{.description = request.entity.name,
                                                     .totalSteps = static_cast<int>(rows.size()),
                                                     .isForeground = true,
                                                     .relatedEntityId = request.entity.id});
        const InFlight inFlight(inFlight_, operationId, rows);
        const StorePriceUpdateResult result = co_await options_.googleWrite(request.entity, operationId, rows);
        if (!alive.alive()) {
            co_return false;
        }
        audit.input.countryNames = &request.territoryNames;
        audit.input.result = &result;
        audit.input.changeSetId = request.changeSetId;
        audit.input.now = scope_.pricingNowProvider().now();
        if (result.allSucceeded()) {
            const std::string done = translate(text(kGoogleUpdated));
            progress.updateProgress(operationId, static_cast<int>(rows.size()),
                                    ProgressStepTexts{.currentStepDescription = done, .description = std::nullopt});
            progress.completeOperation(operationId, true, done);
            audit.input.success = true;
            audit.input.summary = std::nullopt;
            co_await saveAudit(audit, sink);
            alive.check();
            show(sink, text(kGoogleUpdated), EditorMessageTone::success);
            refreshStoreData(request.entity, false);
            requestReview();
            co_return true;
        }
        co_await saveAudit(audit, sink);
        alive.check();
        progress.completeOperation(operationId, false, translate(text(kConnectionFailed)));
        refreshStoreData(request.entity, false);
        co_return false;
    } catch (const OwnerDestroyedError&) {
        co_return false;
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return false;
    }
    co_return co_await finishThrownWrite(audit, request.territoryNames, operationId, request.entity, false,
                                         *failureCode, sink);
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
    if (familyActive(request.entity)) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = scope_.progressServiceProvider();
    const std::string operationId = request.operationId;
    progress.startOperation(operationId, translate(text(kRevertingTitle)),
                            ProgressStartOptions{.description = request.entity.name,
                                                 .totalSteps = 1,
                                                 .isForeground = true,
                                                 .relatedEntityId = request.entity.id});
    std::optional<std::string> failureCode;
    try {
        const std::vector<AppleUpcomingPriceChange> before = co_await scheduledChanges(request.entity);
        alive.check();
        const AppleRevertUpcomingPriceChangesResult result
            = co_await scope_.appleClientProvider().revertUpcomingPriceChanges(request.entity, request.territories);
        alive.check();
        const UserText outcome = revertOutcomeMessage(result.deletedCount, result.skippedCount);
        const bool allRefused = result.deletedCount == 0 && result.skippedCount > 0;
        if (result.deletedCount == 0) {
            // Nothing deleted: the step says so, and a revert refused everywhere failed.
            const UserText step = allRefused ? outcome : revertOutcomeMessage(0, 0);
            progress.updateProgress(
                operationId, 1,
                ProgressStepTexts{.currentStepDescription = translate(step), .description = std::nullopt});
        } else {
            progress.updateProgress(operationId, 1);
        }
        progress.completeOperation(operationId, !allRefused, translate(outcome));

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
                const AuditRecord audit{.input = EditorAuditInput{.entity = request.entity,
                                                                  .strategyLabel = translate(text(kRevertSelected)),
                                                                  .success = everyRowReverted,
                                                                  .result = &rowResults,
                                                                  .now = scope_.pricingNowProvider().now()},
                                        .rows = revert.rows};
                co_await saveAudit(audit, sink);
                alive.check();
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
    progress.completeOperation(operationId, false, *failureCode);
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
    const std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(request.changes, request.storePrices);
    if (rows.empty()) {
        show(sink, text(kMatchStorePrices), EditorMessageTone::info);
        co_return false;
    }
    if (familyActive(request.entity)) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = scope_.progressServiceProvider();
    // One write per product: the rollback joins the editor's family, so neither starts while
    // the other runs.
    const std::string operationId = priceUpdateOperationId(request.entity) + "::rollback";
    const int count = static_cast<int>(rows.size());
    progress.startOperation(operationId, translate(text(kRollbackTitle)),
                            ProgressStartOptions{.description = request.entity.name,
                                                 .totalSteps = count,
                                                 .isForeground = true,
                                                 .relatedEntityId = request.entity.id});
    std::optional<std::string> failureCode;
    try {
        const StorePriceUpdateResult result = co_await options_.googleWrite(request.entity, operationId, rows);
        if (!alive.alive()) {
            co_return false;
        }
        const std::map<std::string, std::string> noNames;
        const AuditRecord audit{.input = EditorAuditInput{.entity = request.entity,
                                                          .strategyLabel = translate(text(kRollbackSelected)),
                                                          .storePrices = request.storePrices,
                                                          .countryNames = &noNames,
                                                          .success = result.allSucceeded(),
                                                          .result = &result,
                                                          .now = scope_.pricingNowProvider().now()},
                                .rows = rows};
        if (result.allSucceeded()) {
            const UserText done = text(kRollbackSucceeded, {{"count", std::to_string(count)}});
            progress.updateProgress(
                operationId, count,
                ProgressStepTexts{.currentStepDescription = translate(done), .description = std::nullopt});
            progress.completeOperation(operationId, true, translate(done));
            co_await saveAudit(audit, sink);
            alive.check();
            show(sink, done, EditorMessageTone::success);
            refreshStoreData(request.entity, false);
            co_return true;
        }
        const UserText failed = text(kRollbackFailed, {{"error", firstFailureCode(result)}});
        progress.completeOperation(operationId, false, translate(failed));
        co_await saveAudit(audit, sink);
        alive.check();
        show(sink, failed, EditorMessageTone::error);
        refreshStoreData(request.entity, false);
        co_return false;
    } catch (const OwnerDestroyedError&) {
        co_return false;
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return false;
    }
    progress.completeOperation(operationId, false, *failureCode);
    show(sink, text(kRollbackFailed, {{"error", *failureCode}}), EditorMessageTone::error);
    refreshStoreData(request.entity, false);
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
    if (familyActive(request.entity)) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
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
    EditorAuditInput audit{.entity = request.entity,
                           .strategyLabel = request.strategyLabel,
                           .basePriceUsd = request.basePriceUsd,
                           .success = false,
                           .now = scope_.pricingNowProvider().now()};

    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = scope_.progressServiceProvider();
    // No review and no change set: the offer write runs under the plain id.
    const std::string operationId = priceUpdateOperationId(request.entity);
    const std::string entityName = request.entity.name;
    progress.startOperation(operationId, translate(text(kUpdatingOffersTitle)),
                            ProgressStartOptions{.description = entityName,
                                                 .totalSteps = std::nullopt,
                                                 .isForeground = true,
                                                 .relatedEntityId = request.entity.id});
    const InFlight inFlight(inFlight_, operationId, rows);
    std::optional<std::string> failureCode;
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        AppleClient::ProgressCallback onProgress = territoryProgress(
            progress, operationId, entityName, [translator = translator_](const std::string& territory) {
                return translator(kTerritoryProgress, {{"territory", territory}});
            });
        // The store is asked for prices: the ladder's point ids are not this subscription's own.
        std::map<std::string, double> requestedPrices;
        for (const TerritoryPricing& row : rows) {
            requestedPrices.insert_or_assign(row.iso3Code, row.newPricePoint->customerPrice);
        }
        const AppleIntroductoryOfferUpdateResult result
            = co_await scope_.appleClientProvider().updateIntroductoryOffers(
                request.introConfiguration, request.entity, std::move(onProgress), std::move(requestedPrices));
        if (!alive.alive()) {
            co_return false;
        }
        if (result.updatedCount <= 0) {
            const UserText unchanged = text(kNoIntroOfferChanges);
            progress.completeOperation(operationId, true, translate(unchanged));
            show(sink, unchanged, EditorMessageTone::info);
            co_return false;
        }
        const UserText done = introWriteSuccessText(request.introConfiguration, formatLocale());
        progress.completeOperation(operationId, true, translate(done));
        audit.success = true;
        audit.now = scope_.pricingNowProvider().now();
        if (std::optional<AuditLogEntry> entry
            = buildEditorAuditEntryOfChanges(audit, buildIntroOfferAuditChanges(source, rows), summaryTranslator())) {
            co_await saveAuditEntry(std::move(*entry), sink);
            alive.check();
        }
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
    audit.now = scope_.pricingNowProvider().now();
    if (std::optional<AuditLogEntry> entry
        = buildEditorAuditEntryOfChanges(audit, std::move(changes), summaryTranslator())) {
        co_await saveAuditEntry(std::move(*entry), sink);
        if (!alive.alive()) {
            co_return false;
        }
    }
    progress.completeOperation(operationId, false, *failureCode);
    refreshIntroductoryOffers(request.entity);
    show(sink, failed, EditorMessageTone::error);
    co_return false;
}

}  // namespace ferrolin
