// The editor controller's price sheets, review and store writes.
#include <algorithm>
#include <memory>
#include <utility>

#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/local_database_api.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/base_price_followers.h"
#include "logic/ladders.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_review_set.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/pricing_editor/pricing_review_model.h"
#include "logic/pricing_explanation_builder.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/subscription_plan_type.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_entity_key.h"
#include "services/google/google_price_rules.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/pricing_draft_autosave_controller.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/dashboard_state.h"
#include "state/pricing_edit_history_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_editor/google_suggestion_resolver.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

// A page closed during its write saved its pending state as the draft; when that is exactly
// what the store took, it is no unfinished work.
void deleteDraftEqualTo(LocalDatabaseApi& database, const PricingEditSnapshot& applied)
{
    // The draft is deleted only when its content fingerprint equals the applied one. A draft
    // holding edits beyond the write is kept.
    const std::optional<PricingDraft> stored = database.loadPricingDraft(applied.entityKey);
    if (stored && stored->snapshot.contentFingerprint() == applied.contentFingerprint()) {
        database.deletePricingDraft(stored->id);
    }
}

// The review a fix built becomes the one the sheet shows, and so the one its confirmation sends
// and names the write after.
QCoro::Task<std::optional<PricingChangeSet>> noteShownReview(QCoro::Task<std::optional<EditorReview>> fixing,
                                                             std::shared_ptr<EditorReview> shown)
{
    // When the ReviewFix built no review, the shown review stays as it was and the sheet gets
    // nothing.
    std::optional<EditorReview> fresh = co_await std::move(fixing);
    if (!fresh) {
        co_return std::nullopt;
    }
    *shown = *fresh;
    co_return std::move(fresh->set);
}

}  // namespace

bool isMonthlyPlanChange(const AppleUpcomingPriceChange& change)
{
    // A missing plan type is never monthly. Otherwise the type is trimmed and upper-cased before
    // it is compared to kMonthlyPlanType.
    return change.planType && upperTrimmed(*change.planType) == kMonthlyPlanType;
}

// Linear search of the visible territory rows by exact iso3, returning null when none matches. The
// pointer points into view_'s rows.
const StandardTerritoryRow* PricingEditorController::rowFor(const std::string& iso3) const
{
    const std::vector<StandardTerritoryRow>& rows = view_.territoryList.rows;
    const auto found
        = std::find_if(rows.begin(), rows.end(), [&iso3](const StandardTerritoryRow& row) { return row.iso3 == iso3; });
    return found == rows.end() ? nullptr : &*found;
}

QCoro::Task<> PricingEditorController::openPriceSheet(std::string iso3)
{
    const Liveness::Token alive = liveness_.token();
    const StandardTerritoryRow* row = rowFor(iso3);
    // Only Apple cells marked tappable open the point sheet.
    if (row == nullptr || !row->appleCell || !row->appleCell->tappable) {
        co_return;
    }
    // A territory whose ladder is not loaded gets an empty list of points.
    const auto ladder = ladders_.find(iso3);
    PricePointSheetRequest request{.iso3 = iso3,
                                   .currencyCode = row->currencyCode,
                                   .ladder = ladder == ladders_.end() ? std::vector<ApplePricePoint>{} : ladder->second,
                                   .preselectedPointId = row->appleCell->preselectedPointId};
    const std::optional<std::string> chosen = co_await ui_.pickPricePoint(std::move(request));
    // A cancelled sheet or a closed page leaves the overrides unchanged.
    if (!alive.alive() || !chosen) {
        co_return;
    }
    // The chosen point id becomes this territory's manual override, replacing any earlier one.
    working_.manualOverrides[iso3] = *chosen;
    rebuild();
}

QCoro::Task<> PricingEditorController::editGooglePrice(std::string iso3)
{
    const Liveness::Token alive = liveness_.token();
    const auto cell = view_.territoryList.googleCells.find(iso3);
    const StandardTerritoryRow* row = rowFor(iso3);
    // Both the Google cell and the row are needed: the cell gives the prices, the row the
    // currency.
    if (cell == view_.territoryList.googleCells.end() || row == nullptr) {
        co_return;
    }
    // Whole-unit currencies shape both the dialog's starting text and its input.
    const bool wholeUnits = isWholeUnitCurrency(row->currencyCode);
    GooglePriceDialogRequest request{.iso3 = iso3,
                                     .currencyCode = row->currencyCode,
                                     .startText = googlePriceDialogStartText(cell->second, wholeUnits),
                                     .currentPrice = cell->second.currentPrice,
                                     .suggestion = cell->second.suggestion,
                                     .wholeUnits = wholeUnits};
    const std::optional<double> typed = co_await ui_.editGooglePrice(std::move(request));
    // Only a positive value is kept. Written as !(x > 0.0), the test also rejects NaN.
    if (!alive.alive() || !typed || !(*typed > 0.0)) {
        co_return;
    }
    // Stored as text in the same overrides map that holds Apple point ids.
    working_.manualOverrides[iso3] = googlePriceOverrideText(*typed);
    rebuild();
}

void PricingEditorController::showExplanation(const std::string& iso3)
{
    const StandardTerritoryRow* row = rowFor(iso3);
    const TerritoryPricing* computed = computationRowFor(computation_, iso3);
    // The explanation needs a visible row, a computed result for the territory and the row's
    // explanation flag.
    if (row == nullptr || computed == nullptr || !row->explanationAvailable) {
        return;
    }
    // With no selected base point, the base price given is 0.0. manualOverride is true when this
    // territory has an override.
    const PricingExplanationContext context{
        .options = scope_.pricingOptionsProvider().get(),
        .indexKey = view_.strategyKey,
        .baseCurrencyCode = view_.baseCurrency,
        .basePrice = view_.selectedBasePoint ? view_.selectedBasePoint->customerPrice : 0.0,
        .manualOverride = working_.manualOverrides.contains(iso3),
    };
    ui_.showExplanation({.iso3 = iso3,
                         .currencyCode = row->currencyCode,
                         .currentStorePrice = row->storePrice.amount,
                         .explanation = PricingExplanationBuilder().build(*computed, context)});
}

void PricingEditorController::reloadScheduledChanges()
{
    // Marks the cached scheduled changes stale; does nothing when there is no cache.
    if (upcomingChanges_) {
        upcomingChanges_->invalidate();
    }
}

void PricingEditorController::reloadStorePrices()
{
    // Marks the cached store prices stale; does nothing when there is no cache.
    if (storePrices_) {
        storePrices_->invalidate();
    }
}

std::vector<AppleUpcomingPriceChange> PricingEditorController::scheduledChanges() const
{
    // Empty when there is no cache, and also while the value is not loaded or has failed.
    if (!upcomingChanges_) {
        return {};
    }
    const auto* changes = upcomingChanges_->value().valueOrNull();
    return changes != nullptr ? *changes : std::vector<AppleUpcomingPriceChange>{};
}

// Gives each territory its latest scheduled price, keyed by the upper-cased code. Example: for AUS
// on day 1 at 9.99 and day 15 at 10.99, the day-15 change passes the not-before test and AUS maps
// to 10.99.
std::map<std::string, double> PricingEditorController::scheduledPrices() const
{
    std::map<std::string, double> prices;
    std::map<std::string, DateTime> latest;
    for (const AppleUpcomingPriceChange& change : scheduledChanges()) {
        // A commitment price is no price the territory is sold at up front.
        if (isMonthlyPlanChange(change)) {
            continue;
        }
        const std::string iso3 = toUpperAscii(change.territoryCode);
        const auto seen = latest.find(iso3);
        // Not-before rather than after, so of two changes on the same date the later one in the
        // list wins.
        if (seen == latest.end() || !change.effectiveDate.isBefore(seen->second)) {
            latest[iso3] = change.effectiveDate;
            prices[iso3] = change.newPrice;
        }
    }
    return prices;
}

// Writes without showing a review sheet. The review is built (with a message when that fails) and
// its requests are sent under the view's operation id with no change set id.
QCoro::Task<bool> PricingEditorController::applyPrices(QPointer<EditorMessageSink> sink)
{
    const Liveness::Token alive = liveness_.token();
    if (!view_.entity || view_.isBusy) {
        co_return false;
    }
    std::optional<EditorReview> review = co_await buildReviewOrSayWhyNot();
    // Entity and busy state are checked again because the page may have changed during the build.
    if (!alive.alive() || !review || !view_.entity || view_.isBusy) {
        co_return false;
    }
    co_return co_await writePrices(view_.operationId, std::nullopt, std::move(sink), std::move(review->write));
}

QCoro::Task<std::optional<PricingChangeSet>> PricingEditorController::buildReviewSet()
{
    const Liveness::Token alive = liveness_.token();
    std::optional<EditorReview> review = co_await buildReview();
    // Stops here if the page went away while the review was built.
    alive.check();
    if (!review) {
        co_return std::nullopt;
    }
    co_return std::move(review->set);
}

// Gives the fingerprint the sheet compares with what it shows. It is empty when no set can be
// built or when the set's start date is refused.
QCoro::Task<std::string> PricingEditorController::revalidateReview()
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<PricingChangeSet> fresh = co_await buildReviewSet();
    alive.check();
    // The fingerprint holds the start day, not the day it was judged on: a review confirmed
    // after US Pacific midnight would send a day the store no longer takes as reviewed.
    co_return fresh && !startDateRefused(*fresh) ? fresh->fingerprint : std::string();
}

// Builds the review. If no row is ready, it turns computed prices on once, waits for the
// computation and builds again. Example: when every territory has an override equal to the store
// price, no row is ready, so computed prices are added and the review is rebuilt.
QCoro::Task<std::optional<EditorReview>> PricingEditorController::buildReviewWithComputedPrices()
{
    const Liveness::Token alive = liveness_.token();
    std::optional<EditorReview> review = co_await buildReviewOrSayWhyNot();
    // A failed build, a closed page or any ready row returns the first review as it is.
    if (!alive.alive() || !review || std::ranges::any_of(review->set.rows, [](const PricingChangeRow& row) {
            return row.status == PricingChangeRowStatus::ready;
        })) {
        co_return review;
    }
    // Already including computed prices means there is nothing more to compute; only the
    // computation check below remains.
    if (!working_.includeComputedPrices) {
        working_.includeComputedPrices = true;
        triggerRecompute();
        rebuild();
        bool failed = false;
        try {
            // OwnerDestroyedError ends the build quietly. Any other failure is noted, so the
            // computation is still taken and then dropped.
            co_await computationHandle_->future();
        } catch (const OwnerDestroyedError&) {
            co_return std::nullopt;
        } catch (const std::exception&) {
            failed = true;
        }
        if (!alive.alive()) {
            co_return std::nullopt;
        }
        // Taken even after a failure, then cleared, so a failed run leaves no computation behind.
        takeComputation();
        rebuild();
        if (failed) {
            computation_.reset();
        }
        // The first review had no ready row; it is replaced by the rebuilt one, or by none when
        // there is no computation.
        review.reset();
        if (computation_) {
            review = co_await buildReviewOrSayWhyNot();
            if (!alive.alive()) {
                co_return std::nullopt;
            }
        }
    }
    // "Nothing to change" is only true of computed prices that all match the store.
    if (!computation_) {
        ui_.showMessage(UserText{.key = "feature_ux.review.prices_not_computed", .args = {}});
        co_return std::nullopt;
    }
    co_return review;
}

// Wraps buildReview. Owner destruction is silent; any other error shows a retry message if the
// page still exists. Both give no review.
QCoro::Task<std::optional<EditorReview>> PricingEditorController::buildReviewOrSayWhyNot()
{
    const Liveness::Token alive = liveness_.token();
    try {
        co_return co_await buildReview();
    } catch (const OwnerDestroyedError&) {
        co_return std::nullopt;
    } catch (const std::exception&) {
        if (alive.alive()) {
            ui_.showMessage(UserText{.key = "feature_ux.preview.retry", .args = {}});
        }
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<EditorReview>> PricingEditorController::buildReview()
{
    const Liveness::Token alive = liveness_.token();
    if (!view_.entity) {
        co_return std::nullopt;
    }
    std::map<std::string, ExchangeRates> rates;
    // Google reviews need exchange rates, loaded one currency at a time for each currency
    // googleRateCurrencies names.
    if (view_.entity->platform == StorePlatform::google) {
        const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
        const InsertionOrderedMap<std::string, StorePrice> byIso3
            = buildStorePriceByIso3Map(prices != nullptr ? *prices : std::vector<StorePrice>{});
        for (const std::string& currency :
             googleRateCurrencies(computation_, working_.includeComputedPrices, working_.manualOverrides, byIso3)) {
            // A failed load for one of these currencies propagates out of buildReview.
            rates[currency] = co_await scope_.exchangeRateRepositoryProvider().loadRates(currency);
            alive.check();
        }
        // Loaded separately when the currencies above did not include the dollar. A failure is
        // only logged, so the review goes on without it, while owner destruction still propagates.
        if (!rates.contains("USD")) {
            // Google Play's top in each currency is its dollar bound at today's rate: without the
            // dollar's rates a computed €853,000 would pass the review as Ready.
            try {
                rates["USD"] = co_await scope_.exchangeRateRepositoryProvider().loadRates("USD");
            } catch (const OwnerDestroyedError&) {
                throw;
            } catch (const std::exception& error) {
                logWarning("PricingEditor", "No US dollar rates for Google Play's price range: " + errorText(error));
            }
            alive.check();
        }
        // The entity is checked again after the awaits before it is dereferenced.
        if (!view_.entity) {
            co_return std::nullopt;
        }
    }
    // Read after the rate loads, so the review uses the prices held at build time.
    const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
    const EditorReviewSetInput input{
        .entity = *view_.entity,
        .entityKey = pricingEntityKey(*view_.entity),
        .strategyKey = view_.strategyKey,
        .options = scope_.pricingOptionsProvider().get(),
        .computation = computation_,
        .ladders = &ladders_,
        .manualOverrides = working_.manualOverrides,
        .includeComputedPrices = working_.includeComputedPrices,
        .storePrices = prices != nullptr ? *prices : std::vector<StorePrice>{},
        .startDate = working_.startDate,
        .preserveCurrentPrices = working_.preserveCurrentPrices,
        .now = scope_.pricingNowProvider().now(),
        .rates = lookupInLoadedRates(std::move(rates)),
        .leftOutTerritories = working_.leftOutRegions,
        .scheduledPrices = scheduledPrices(),
    };
    co_return buildEditorReview(input);
}

PricingReviewContext PricingEditorController::reviewContext() const
{
    // Gathers what the sheet shows besides the rows: territory names, a translated strategy label,
    // whether the store prices failed to load, and for Apple the keepable territories and the
    // scheduled prices.
    PricingReviewContext context{.territoryNames = territoryNames_, .strategyLabel = {}, .keepableTerritories = {}};
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    context.strategyLabel = strategyLabel(
        view_.strategyKey, strategies != nullptr ? *strategies : std::vector<CustomStrategy>{},
        scope_.messageTranslatorProvider(), view_.entity ? view_.entity->platform : StorePlatform::apple);
    context.currentPricesUnread = storePrices_ && storePrices_->value().hasError();
    const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
    if (view_.entity && view_.entity->platform == StorePlatform::apple && prices != nullptr) {
        // A territory is keepable when editorCurrentStorePoints finds a current point for it from
        // the ladders and store prices.
        for (const auto& [iso3, point] : editorCurrentStorePoints(ladders_, *prices)) {
            context.keepableTerritories.insert(iso3);
        }
    }
    if (view_.entity && view_.entity->platform == StorePlatform::apple) {
        // A subscription's new price removes the plan's other scheduled prices; an in-app
        // purchase's those from its start day on.
        context.replacesEveryScheduledPrice = view_.entity->type == EntityType::subscription;
        // Base-schedule store prices are passed only for entities priced by the base schedule, and
        // only once loaded.
        if (pricedByBaseSchedule(*view_.entity) && prices != nullptr) {
            context.baseSchedulePrices = *prices;
        }
        for (const AppleUpcomingPriceChange& change : scheduledChanges()) {
            context.scheduledPrices.push_back(ReviewScheduledPrice{
                .iso3 = change.territoryCode, .from = change.effectiveDate, .planType = change.planType.value_or("")});
        }
    }
    return context;
}

QCoro::Task<std::optional<PricingChangeSet>> PricingEditorController::fixReview(ReviewFix fix)
{
    const Liveness::Token alive = liveness_.token();
    // Returns only the change set of the review built after the ReviewFix is applied.
    std::optional<EditorReview> review = co_await fixAndReview(std::move(fix));
    alive.check();
    if (!review) {
        co_return std::nullopt;
    }
    co_return std::move(review->set);
}

QCoro::Task<std::optional<EditorReview>> PricingEditorController::fixAndReview(ReviewFix fix)
{
    if (!view_.entity) {
        co_return std::nullopt;
    }
    // keepCurrentPrices pins each listed territory that has a current store point to that point's
    // id. Territories without one are skipped.
    if (fix.kind == ReviewFixKind::keepCurrentPrices) {
        const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
        const std::map<std::string, ApplePricePoint> current
            = editorCurrentStorePoints(ladders_, prices != nullptr ? *prices : std::vector<StorePrice>{});
        for (const std::string& territory : fix.territories) {
            if (const auto found = current.find(toUpperAscii(territory)); found != current.end()) {
                working_.manualOverrides[found->first] = found->second.id;
            }
        }
    } else {
        // Every other kind leaves the territories out of the requests; they are added trimmed and
        // upper-cased.
        for (const std::string& territory : fix.territories) {
            working_.leftOutRegions.insert(upperTrimmed(territory));
        }
    }
    rebuild();
    emit changed();
    // Errors from the new build propagate to the caller.
    co_return co_await buildReview();
}

QCoro::Task<bool> PricingEditorController::reviewAndApply(QPointer<EditorMessageSink> sink)
{
    const Liveness::Token alive = liveness_.token();
    if (!view_.entity || view_.isBusy) {
        co_return false;
    }
    // Offers are written as they stand: no review, and the steps stay where they are.
    if (introOffers_->isIntroMode()) {
        co_return co_await writeIntroOffers(std::move(sink));
    }
    // Moves the stepper to the review step before the review, which may take a while, is built.
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::reviewStarted, false);
    emit changed();
    std::optional<EditorReview> review = co_await buildReviewWithComputedPrices();
    if (!alive.alive() || !review) {
        co_return false;
    }
    // The review the sheet shows; a fix replaces it. Confirming sends its requests, under its id.
    auto shown = std::make_shared<EditorReview>(std::move(*review));
    // Apply is taken only while the editor's state still gives the fingerprint shown. The sheet
    // holds these callables and may outlive the page: each checks the page before it starts a
    // member coroutine, which checks it again after every wait; neither is a coroutine itself.
    ReviewValidation validation = [this, alive] {
        alive.check();
        return revalidateReview();
    };
    ReviewFixAction fix = [this, alive, shown](ReviewFix chosen) {
        alive.check();
        return noteShownReview(fixAndReview(std::move(chosen)), shown);
    };
    PricingReviewContext context = reviewContext();
    // For Apple subscriptions the sheet shows the preserve flag of the requests it would send.
    if (view_.isAppleSubscription) {
        context.preserveCurrentPrices = shown->write.preserveCurrentPrices;
    }
    PricingReviewRequest request{
        .set = shown->set, .context = std::move(context), .validation = std::move(validation), .fix = std::move(fix)};
    const bool confirmed = co_await ui_.showPricingReview(std::move(request));
    if (!alive.alive()) {
        co_return false;
    }
    // The regions left out belong to this review: its requests leave them out, the next review
    // starts without them.
    working_.leftOutRegions.clear();
    // The sheet may close after the page became busy or lost its entity; nothing is written then.
    if (!confirmed || !view_.entity || view_.isBusy) {
        co_return false;
    }
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::reviewConfirmed, false);
    emit changed();

    // What is sent is what becomes canonical, whatever the user edits while the write runs.
    const PricingEditSnapshot applied = captureCurrentEditorSnapshot(kEditorApplyCompletedDescription);
    // The write finishes after a closed page; the scope outlives both.
    AppScope& scope = scope_;
    // Copied so the write and its id do not read through shown after the await.
    const std::string setId = shown->set.id;
    // The operation id is suffixed with the change set id, so each confirmed set has its own
    // operation id.
    const bool written = co_await writePrices(view_.operationId + "::" + setId, setId, sink, shown->write);
    if (!written) {
        co_return false;
    }
    // When the page closed during the write, the matching draft is removed and the drafts list
    // reloaded through the scope, without touching the controller.
    if (!alive.alive()) {
        deleteDraftEqualTo(scope.databaseProvider(), applied);
        co_await scope.pricingDraftsProvider().load();
        co_return true;
    }
    co_await settleAfterApply(applied);
    co_return true;
}

// Compares the state at the end of the write with what was sent. Edits made meanwhile are saved by
// the autosave and follow the applied state in the history; otherwise the stored draft is deleted.
// The drafts list is reloaded and the dashboard snapshot invalidated either way.
QCoro::Task<> PricingEditorController::settleAfterApply(PricingEditSnapshot applied)
{
    const Liveness::Token alive = liveness_.token();
    const PricingEditSnapshot current = captureCurrentEditorSnapshot(kEditorChangeDescription);
    const bool editedMeanwhile = current.contentFingerprint() != applied.contentFingerprint();
    if (autosave_ != nullptr) {
        if (editedMeanwhile) {
            autosave_->schedule(current);
        } else {
            co_await autosave_->deleteAfterSuccessfulApply();
            if (!alive.alive()) {
                co_return;
            }
            // The next edit is measured against what the store now holds, so it is saved again.
            if (autosave_ != nullptr) {
                autosave_->setInitial(applied);
            }
        }
    }
    co_await scope_.pricingDraftsProvider().load();
    if (!alive.alive()) {
        co_return;
    }
    scope_.dashboardSnapshotProvider().invalidate();
    if (history_) {
        // The applied state becomes canonical, and the edits made during the write become one new
        // entry after it.
        history_->replaceWithCanonical(applied);
        if (editedMeanwhile) {
            history_->recordImmediate(current);
        }
    }
}

QCoro::Task<bool> PricingEditorController::writePrices(std::string operationId, std::optional<std::string> changeSetId,
                                                       QPointer<EditorMessageSink> sink, EditorWriteRequests write)
{
    // Everything the request needs is read before any await. Requires view_.entity; the callers in
    // this file check it first.
    const PricingEntity entity = *view_.entity;
    const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
    const std::vector<StorePrice> storePrices = prices != nullptr ? *prices : std::vector<StorePrice>{};
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    // Stored with the write as data, so that the history names it in the language it is read in.
    const std::string label = storedStrategyLabel(
        view_.strategyKey, strategies != nullptr ? *strategies : std::vector<CustomStrategy>{}, entity.platform);
    const std::optional<double> basePrice
        = view_.selectedBasePoint ? std::optional(view_.selectedBasePoint->customerPrice) : std::nullopt;
    // A writer of the coroutine's own: the write finishes after a closed page.
    EditorStoreWriter writer(scope_);
    StoreWriteRequest request{.entity = entity,
                              .basePriceUsd = basePrice,
                              .changeSetId = changeSetId,
                              .strategyLabel = label,
                              .operationId = operationId,
                              .write = std::move(write),
                              .storePrices = storePrices,
                              .territoryNames = territoryNames_};
    // The Google or Apple writer is chosen by platform. The task is started before the await, and
    // the writer stays in this frame until it ends.
    QCoro::Task<bool> task = entity.platform == StorePlatform::google
        ? writer.updateGooglePrices(std::move(request), std::move(sink))
        : writer.updateApplePrices(std::move(request), std::move(sink));
    co_return co_await std::move(task);
}

QCoro::Task<bool> PricingEditorController::writeIntroOffers(QPointer<EditorMessageSink> sink)
{
    const std::optional<IntroOfferWriteInputs> pending = introOffers_->pendingOfferWrite();
    // Nothing pending to write returns false.
    if (!pending) {
        co_return false;
    }
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    std::map<std::string, std::string> currencies;
    // The currency map is keyed by upper-cased country code; a later territory with the same code
    // overwrites an earlier one.
    for (const AppleTerritory& territory : territories_) {
        currencies[toUpperAscii(territory.countryCode)] = territory.currencyCode;
    }
    AppleIntroOfferWriteRequest request{
        .entity = pending->entity,
        .planTerritories = pending->planTerritories,
        .basePriceUsd = pending->basePriceUsd,
        .introSuggestions = pending->suggestions,
        .introConfiguration = pending->configuration,
        .planOffers = pending->planOffers,
        .introSuggestionsEnabled = pending->suggestionsEnabled,
        .strategyLabel = storedStrategyLabel(pending->strategyKey,
                                             strategies != nullptr ? *strategies : std::vector<CustomStrategy>{}),
        .ladders = ladders_,
        .introOverrides = pending->introOverrides,
        .territoryNames = territoryNames_,
        .territoryCurrencies = std::move(currencies)};
    // The write finishes after a closed page: the writer is the coroutine's own.
    EditorStoreWriter writer(scope_);
    QCoro::Task<bool> task = writer.updateAppleIntroductoryOffers(std::move(request), std::move(sink));
    co_return co_await std::move(task);
}

QCoro::Task<bool> PricingEditorController::revertScheduledChanges(std::set<std::string> territories,
                                                                  QPointer<EditorMessageSink> sink)
{
    // Without an entity or any territories the store is not called and false is returned.
    // Otherwise the revert runs under the view's operation id.
    if (!view_.entity || territories.empty()) {
        co_return false;
    }
    AppleRevertRequest request{
        .entity = *view_.entity, .operationId = view_.operationId, .territories = std::move(territories)};
    EditorStoreWriter writer(scope_);
    QCoro::Task<bool> task = writer.revertAppleUpcomingChanges(std::move(request), std::move(sink));
    co_return co_await std::move(task);
}

}  // namespace ferrolin
