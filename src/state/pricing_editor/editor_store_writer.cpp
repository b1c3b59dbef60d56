/*
 * Sends the pricing editor's reviewed store writes (App Store and Google Play prices, App Store
 * scheduled-price reverts, Google Play rollbacks from history, App Store introductory offers)
 * through the scope's ProductPriceWriter and turns each result into messages for the page's sink.
 * Each coroutine returns early without a sink, builds a writer request with a translated progress
 * title and audit input, and awaits the writer. It then returns false with no message when the
 * writer threw OwnerDestroyedError or this object's liveness token died meanwhile. Only after that
 * does it read the status: busy and nothing-to-send get short messages, while an ended write shows
 * the unrecorded-entry warning, then the outcome words, and may ask for a review. Every message
 * goes through a QPointer check, so a page closed mid-write hears nothing.
 */
#include "state/pricing_editor/editor_store_writer.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/editor_write_display.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "logic/territory_names.h"
#include "models/audit_log_entry.h"
#include "models/stored_user_text.h"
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
#include "state/product_prices/audit_rollback.h"
#include "state/product_prices/product_price_writer.h"

namespace ferrolin {
namespace {

// Message keys: they go into a UserText for the sink, or through translator_ when a plain string
// is needed, such as a progress title.
constexpr const char* kNoChangesToApply = "no_changes_to_apply";
constexpr const char* kAppleUpdatingTitle = "pricing.updating_app_store_prices_title";
constexpr const char* kGoogleUpdatingTitle = "pricing.updating_google_play_prices_title";
constexpr const char* kRevertingTitle = "pricing.reverting_app_store_changes_title";
constexpr const char* kAuditNotSaved = "pricing.audit_entry_not_saved";
constexpr const char* kWriteInProgress = "pricing.write_in_progress";
constexpr const char* kInvalidDateRange = "pricing_editor.errors.invalid_date_range";
constexpr const char* kUpdatingOffersTitle = "pricing_editor.titles.updating_apple_offers";
constexpr const char* kTerritoryProgress = "feature_ux.pricing_editor.territory_progress";
constexpr const char* kNoIntroOfferChanges = "pricing_editor.messages.no_intro_offer_changes";
constexpr const char* kFailedToUpdateIntroOffers = "pricing.failed_to_update_intro_offers";

// Builds a UserText from a key and optional arguments; most callers pass none, leaving the
// argument map empty.
UserText text(const char* key, std::map<std::string, std::string> args = {})
{
    return UserText{.key = key, .args = std::move(args)};
}

// Does nothing once the page behind the QPointer is gone, so callers may call it after any await
// without their own check.
void show(const QPointer<EditorMessageSink>& sink, const UserText& message, EditorMessageTone tone)
{
    if (sink) {
        sink->showEditorMessage(message, tone);
    }
}

// The page hears an outcome in the words the card closes with.
void showOutcome(const QPointer<EditorMessageSink>& sink, const WriteOutcomeWords& words)
{
    // Unlike show(), this passes the outcome's detail sentences too; whether they appear depends
    // on the sink's override of showEditorOutcome.
    if (sink) {
        sink->showEditorOutcome(words.title, words.details, editorTone(words.tone));
    }
}

}  // namespace

// Maps one tone onto the other, name for name; info, and any value outside the four named cases,
// ends at the trailing return as info.
EditorMessageTone editorTone(WriteOutcomeTone tone)
{
    switch (tone) {
    case WriteOutcomeTone::success:
        return EditorMessageTone::success;
    case WriteOutcomeTone::warning:
        return EditorMessageTone::warning;
    case WriteOutcomeTone::error:
        return EditorMessageTone::error;
    case WriteOutcomeTone::info:
        break;
    }
    return EditorMessageTone::info;
}

// The default drops the detail sentences and shows only the headline at the given tone; a sink
// that wants counts or reasons must override this.
void EditorMessageSink::showEditorOutcome(const UserText& message, const std::vector<UserText>&, EditorMessageTone tone)
{
    showEditorMessage(message, tone);
}

// Delegates with default Options, so whether a review is asked for follows the build's
// distribution flavour.
EditorStoreWriter::EditorStoreWriter(AppScope& scope, QObject* parent)
    : EditorStoreWriter(scope, Options{}, parent)
{ }

// The translator is taken from the scope once, here; the scope itself stays referenced, so it must
// outlive this object.
EditorStoreWriter::EditorStoreWriter(AppScope& scope, Options options, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , options_(std::move(options))
    , translator_(scope.messageTranslatorProvider())
{ }

EditorStoreWriter::~EditorStoreWriter() = default;

// Looked up from the scope on each call rather than cached; every write and rowsInFlight go to the
// scope's one writer.
ProductPriceWriter& EditorStoreWriter::writer() const
{
    return scope_.productPriceWriterProvider();
}

// Forwards to the writer: null when no write of this operation id runs.
const std::vector<TerritoryPricing>* EditorStoreWriter::rowsInFlight(const std::string& operationId) const
{
    return writer().rowsInFlight(operationId);
}

std::string EditorStoreWriter::translate(const UserText& message) const
{
    return translator_(message.key, message.args);
}

// find() returns null when nothing is cached for the entity, and then there is nothing to
// invalidate. Upcoming App Store changes are invalidated only when asked; the revert path asks.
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

// Same pattern for the entity's cached introductory offers, if any.
void EditorStoreWriter::refreshIntroductoryOffers(const PricingEntity& entity)
{
    if (auto* offers = scope_.productAppleIntroductoryOffersProvider().find(entity)) {
        offers->invalidate();
    }
}

// An explicit option overrides the build's flag, so the behaviour can be set without depending on
// how the app was built.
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
    // Without a sink no write starts at all and nothing is shown.
    if (!sink) {
        co_return false;
    }
    // Empty rows never reach the writer: the page hears that there is nothing to apply.
    if (request.write.rows.empty()) {
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        co_return false;
    }
    // Taken before the await and checked after it: if this writer is destroyed while the write
    // runs, the coroutine returns before touching any member.
    const Liveness::Token alive = liveness_.token();
    // A missing start date becomes a default DateTime; the same value later feeds the
    // effective-date text of the outcome.
    const DateTime startDate = request.write.startDate.value_or(DateTime{});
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
        // No summary is stored: the entry's outcome is drawn when it is read, in that day's language.
        // The store reports a territory once it is written; the step names the one in progress,
        // the row the overlay marks active.
        .territoryStep = [translator = translator_, rows = request.write.rows, names = request.territoryNames](
                             int completed, const std::optional<std::string>&) -> std::optional<std::string> {
            const std::optional<std::string> name = writingTerritoryName(rows, completed, names, formatLocale());
            // Once every row is written no territory is in progress: an empty step clears the last.
            return name ? translator(kTerritoryProgress, {{"territory", *name}}) : std::string();
        }};
    ProductPriceWriteResult outcome;
    // An OwnerDestroyedError from the writer ends the call with false and no message; the writer's
    // own work is not undone here.
    try {
        QCoro::Task<ProductPriceWriteResult> task = writer().writePrices(std::move(write));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    // Checked before finishPriceWrite, which uses options_, scope_ and the translator through
    // requestReview and the messages.
    if (!alive.alive()) {
        co_return false;
    }
    // Only the App Store outcome names an effective date, derived from the store's result and the
    // requested start date.
    co_return finishPriceWrite(outcome, StorePlatform::apple,
                               ProductPriceWriter::effectiveDateText(outcome.result, startDate), sink);
}

QCoro::Task<bool> EditorStoreWriter::updateGooglePrices(GoogleStoreWriteRequest request,
                                                        QPointer<EditorMessageSink> sink)
{
    // Same guards as the App Store write: no sink means no write, and empty rows mean an info
    // message.
    if (!sink) {
        co_return false;
    }
    if (request.write.rows.empty()) {
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        co_return false;
    }
    // Unlike the App Store write, this request carries no start date or preserve flag, but it does
    // carry the write's Google USD rates.
    const Liveness::Token alive = liveness_.token();
    // Sent as reviewed, already in each region's store currency: nothing is rebuilt on the way.
    ProductPriceWriteRequest write{.start = {.entity = request.entity,
                                             .operationId = request.operationId,
                                             .title = translate(text(kGoogleUpdatingTitle)),
                                             .totalSteps = std::nullopt,
                                             .foreground = true},
                                   .rows = request.write.rows,
                                   .googleUsdRates = request.write.googleUsdRates,
                                   .audit
                                   = StoreWriteAuditInput{.strategyLabel = request.strategyLabel,
                                                          .basePriceUsd = request.basePriceUsd,
                                                          .storePrices = request.storePrices,
                                                          .countryNames = &request.territoryNames,
                                                          .changeSetId = request.changeSetId,
                                                          .leftOutTerritories = request.write.leftOutTerritories}};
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
    // No effective date is passed for Google Play, so the outcome words name none.
    co_return finishPriceWrite(outcome, StorePlatform::google, std::nullopt, sink);
}

// What the page hears of a reviewed price write: its outcome, as the card closes with it.
bool EditorStoreWriter::finishPriceWrite(const ProductPriceWriteResult& outcome, StorePlatform platform,
                                         const std::optional<std::string>& effectiveDate,
                                         const QPointer<EditorMessageSink>& sink)
{
    // Busy and nothing-to-send return before the unrecorded warning and the outcome words, so the
    // page sees only the short message.
    switch (outcome.status) {
    case ProductPriceWriteStatus::nothingToSend:
        show(sink, text(kNoChangesToApply), EditorMessageTone::info);
        return false;
    case ProductPriceWriteStatus::busy:
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        return false;
    case ProductPriceWriteStatus::ended:
        break;
    }
    // For an ended write, the unrecorded-entry warning is shown before the outcome, so it precedes
    // it on the page.
    tellUnrecorded(outcome.recorded, sink);
    showOutcome(sink, writeOutcomeWords(outcome.outcome, platform, effectiveDate));
    // A review is asked for only after a written outcome, and that is also the only case returning
    // true.
    if (outcome.written()) {
        requestReview();
        return true;
    }
    return false;
}

QCoro::Task<bool> EditorStoreWriter::revertAppleUpcomingChanges(AppleRevertRequest request,
                                                                QPointer<EditorMessageSink> sink)
{
    // Without a sink or chosen territories it returns false silently, unlike the price writes,
    // which say there is nothing to apply.
    if (!sink || request.territories.empty()) {
        co_return false;
    }
    // The title is translated while this object is known to be alive; after the await only the
    // token guards member access.
    const Liveness::Token alive = liveness_.token();
    // The writer owns the revert: the entry is stored before the first deletion and completed
    // with what the store still has scheduled.
    ScheduledPriceRevertRequest revert{.start = {.entity = request.entity,
                                                 .operationId = request.operationId,
                                                 .title = translate(text(kRevertingTitle)),
                                                 .totalSteps = 1,
                                                 .foreground = true},
                                       .territories = request.territories,
                                       .audit = StoreWriteAuditInput{}};
    ScheduledPriceRevertResult outcome;
    try {
        QCoro::Task<ScheduledPriceRevertResult> task = writer().revertScheduledPrices(std::move(revert));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    // Runs for every status once the writer is still alive, including busy and nothing-to-send, so
    // cached prices and upcoming changes are refetched even when nothing was deleted.
    refreshStoreData(request.entity, true);
    if (outcome.status == ProductPriceWriteStatus::busy) {
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    }
    // Nothing to send is silent here: no message at all.
    if (outcome.status == ProductPriceWriteStatus::nothingToSend) {
        co_return false;
    }
    tellUnrecorded(outcome.recorded, sink);
    // The page hears the revert as its card closes with it.
    showOutcome(sink, writeOutcomeWords(outcome.outcome, StorePlatform::apple, std::nullopt, WriteAction::revert));
    // Both conditions are needed: an allWritten outcome with an empty reverted set still returns
    // false.
    co_return outcome.outcome.kind == WriteOutcomeKind::allWritten && !outcome.reverted.empty();
}

QCoro::Task<bool> EditorStoreWriter::rollbackGooglePricesFromAudit(GoogleRollbackRequest request,
                                                                   QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    // The rollback runs through rollbackGooglePrices with the scope; entity, changes and store
    // prices are moved into it, while onStoreResult stays in the request for use after the await.
    const Liveness::Token alive = liveness_.token();
    AuditRollbackResult result;
    try {
        QCoro::Task<AuditRollbackResult> task = rollbackGooglePrices(
            &scope_, std::move(request.entity), std::move(request.changes), std::move(request.storePrices));
        result = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    // The sheet's callback is called only when the write reached the store and produced a result,
    // and only if a callback was given.
    if (result.storeResult && request.onStoreResult) {
        request.onStoreResult(*result.storeResult);
    }
    // Each rollback message is shown in order with its details; the sink is checked again for each
    // one.
    for (const AuditRollbackMessage& message : result.messages) {
        if (sink) {
            sink->showEditorOutcome(message.message, message.details, editorTone(message.tone));
        }
    }
    // The result comes from the rollback itself; this method asks for no review and refreshes no
    // store data.
    co_return result.written;
}

QCoro::Task<bool> EditorStoreWriter::updateAppleIntroductoryOffers(AppleIntroOfferWriteRequest request,
                                                                   QPointer<EditorMessageSink> sink)
{
    if (!sink) {
        co_return false;
    }
    // An invalid date range is refused before any rows are built or any write starts.
    if (introDateRangeInvalid(request.introConfiguration)) {
        show(sink, text(kInvalidDateRange), EditorMessageTone::error);
        co_return false;
    }
    // A free trial costs nothing: it goes to every territory of the plan, without a price point.
    const std::vector<TerritoryPricing> rows = introOfferTakesPrices(request.introConfiguration.offerMode)
        ? buildIntroOfferAuditRows(request.planOffers, request.ladders,
                                   introOfferPrices(request.introSuggestions, request.introSuggestionsEnabled,
                                                    request.introOverrides, request.planTerritories),
                                   request.territoryCurrencies)
        : buildIntroFreeTrialRows(request.planOffers, request.planTerritories, request.territoryCurrencies);
    // Feeds the audit changes built from the rows; no store-price map is passed, only the names
    // and the strategy fields.
    const StoreWriteAuditSource source{.entityId = request.entity.id,
                                       .indexName = request.strategyLabel,
                                       .basePriceUsd = request.basePriceUsd,
                                       .storePricesByIso3 = nullptr,
                                       .countryNames = &request.territoryNames};
    // Local copies, so that the step lambda captures its own translator and the offer-specific
    // message exists before the await.
    MessageTranslator translator = translator_;
    const UserText unchanged = text(kNoIntroOfferChanges);
    // No review and no change set: the offer write runs under the plain id.
    IntroductoryOfferWriteRequest write{
        .start = {.entity = request.entity,
                  .operationId = priceUpdateOperationId(request.entity),
                  .title = translate(text(kUpdatingOffersTitle)),
                  .totalSteps = std::nullopt,
                  .foreground = true},
        .configuration = request.introConfiguration,
        .rows = rows,
        .changes = buildIntroOfferAuditChanges(source, rows),
        .audit = StoreWriteAuditInput{.strategyLabel = request.strategyLabel, .basePriceUsd = request.basePriceUsd},
        // The store reports the territory by its code: the step names it as the user reads it.
        .territoryStep = [translator, names = request.territoryNames](
                             int, const std::optional<std::string>& territory) -> std::optional<std::string> {
            // A step without a territory code yields no step text.
            if (!territory) {
                return std::nullopt;
            }
            // The store's territory code is turned into the name the user reads, in the current
            // format locale.
            return translator(kTerritoryProgress,
                              {{"territory", territoryNameOfCode(*territory, names, formatLocale())}});
        },
    };
    // This token is taken after the request is built but still before the await, which is what it
    // guards.
    const Liveness::Token alive = liveness_.token();
    IntroductoryOfferWriteResult outcome;
    try {
        QCoro::Task<IntroductoryOfferWriteResult> task = writer().writeIntroductoryOffers(std::move(write));
        outcome = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        co_return false;
    }
    if (!alive.alive()) {
        co_return false;
    }
    // Busy says a write is running; nothing to send shows the offer-specific message instead of
    // the generic one.
    switch (outcome.status) {
    case ProductPriceWriteStatus::busy:
        show(sink, text(kWriteInProgress), EditorMessageTone::warning);
        co_return false;
    case ProductPriceWriteStatus::nothingToSend:
        show(sink, unchanged, EditorMessageTone::info);
        co_return false;
    case ProductPriceWriteStatus::ended:
        break;
    }
    // Reached only for an ended write: the unrecorded warning, then a refresh of the cached offers
    // so the page reloads what the store now has.
    tellUnrecorded(outcome.recorded, sink);
    refreshIntroductoryOffers(request.entity);
    // The page hears the outcome as the card closes with it.
    const std::optional<std::string> startDay = request.introConfiguration.startDate
        ? std::optional(formatShortDate(*request.introConfiguration.startDate, formatLocale()))
        : std::nullopt;
    showOutcome(sink,
                writeOutcomeWords(outcome.outcome, StorePlatform::apple, startDay, WriteAction::introductoryOffers));
    // Counts a write the store did not confirm as written too, whereas the revert requires
    // allWritten.
    const bool written = outcome.outcome.kind == WriteOutcomeKind::allWritten
        || outcome.outcome.kind == WriteOutcomeKind::writtenNotConfirmed;
    // The review is asked for on the same condition as the return value.
    if (written) {
        requestReview();
    }
    co_return written;
}

}  // namespace ferrolin
