// The editor controller's snapshots, drafts with their autosave, and undo.
#include <algorithm>
#include <memory>
#include <utility>

#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/local_database_api.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_review_set.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/pricing_explanation_builder.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_entity_key.h"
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

// The autosave saves what is pending before it goes; it is owned by this task until then.
QCoro::Task<> disposeAutosave(std::unique_ptr<PricingDraftAutosaveController> autosave)
{
    // The autosave lives in this coroutine's frame while its dispose is awaited, and it is
    // destroyed when the coroutine ends.
    co_await autosave->dispose();
}

}  // namespace

// Builds an undo and draft snapshot from the entity, the options, the view's base point and
// strategy, and the working overrides and flags. The start date is kept only for Apple entities.
// Without an entity the key is an empty string. The intro offer model then writes its own part
// into the same snapshot.
PricingEditSnapshot PricingEditorController::captureCurrentEditorSnapshot(std::string descriptionCode) const
{
    const bool apple = view_.entity && view_.entity->platform == StorePlatform::apple;
    PricingEditSnapshot snapshot
        = captureStandardSnapshot({.entityKey = view_.entity ? pricingEntityKey(*view_.entity) : std::string(),
                                   .options = scope_.pricingOptionsProvider().get(),
                                   .effectiveBasePricePointId = view_.effectiveBasePricePointId,
                                   .strategyKey = view_.strategyKey,
                                   .ladders = &ladders_,
                                   .manualOverrides = working_.manualOverrides,
                                   .preserveCurrentPrices = working_.preserveCurrentPrices,
                                   .startDate = apple ? std::optional(working_.startDate) : std::nullopt,
                                   .capturedAt = scope_.pricingNowProvider().now(),
                                   .descriptionCode = std::move(descriptionCode)});
    introOffers_->captureInto(snapshot);
    return snapshot;
}

void PricingEditorController::followDrafts(const std::optional<PricingEntity>& entity)
{
    // No entity means no key, so the block below drops the history and autosave and creates
    // nothing.
    const std::optional<std::string> key = entity ? std::optional(pricingEntityKey(*entity)) : std::nullopt;
    // An unchanged key keeps the current history and autosave, so pending autosave work is not
    // interrupted by a re-selection of the same entity.
    const bool sameKey = key && history_ && history_.key() == *key;
    if (!sameKey) {
        // Released while autosave_ still holds the old entity's controller; it is moved out, so
        // autosave_ is null before the new one is made.
        releaseAutosave();
        history_ = {};
        if (key) {
            history_ = scope_.pricingEditHistoryProvider().watch(*key);
            // Each new key gets a fresh autosave bound to that entity and key; planRecording
            // counts its identity as part of what has been recorded.
            autosave_ = std::make_unique<PricingDraftAutosaveController>(scope_.databaseProvider(), *entity, *key,
                                                                         scope_.lifecycleProvider(), scope_.sleeper(),
                                                                         scope_.clock(), scope_.errorLogger());
        }
    }
    // Connected on every call, including an unchanged key, so that history changes emit changed.
    if (history_) {
        entityConnections_.push_back(watch(*history_, this, [this] { emit changed(); }));
    }
}

void PricingEditorController::releaseAutosave()
{
    // A null autosave does nothing, so a second release in a row does nothing.
    if (autosave_ != nullptr) {
        // Null context: the task owns the autosave, and the scope it writes through outlives it.
        spawn(nullptr, disposeAutosave(std::move(autosave_)), "Draft autosave");
    }
}

void PricingEditorController::planRecording()
{
    // Recording happens only on the editor page, with an entity and a history.
    if (!view_.entity || view_.page != PricingEditorPage::editor || !history_) {
        return;
    }
    const PricingEditSnapshot snapshot = captureCurrentEditorSnapshot(kEditorChangeDescription);
    // Entity key, content fingerprint and autosave identity together. Rebuilds that change nothing
    // plan no second recording, while a new autosave for the same content does plan one.
    auto seen = std::make_tuple(snapshot.entityKey, snapshot.contentFingerprint(),
                                static_cast<const PricingDraftAutosaveController*>(autosave_.get()));
    if (lastRecorded_ == seen) {
        return;
    }
    // Kept so recordIfSettled can tell whether the state at frame end is still the one planned
    // here.
    lastRecorded_ = std::move(seen);
    afterFrame(this, [this] { recordIfSettled(); });
}

void PricingEditorController::recordIfSettled()
{
    // The view may still wait for its rebuild of this frame's changes.
    rebuild();
    // lastRecorded_ is null when an earlier call has withdrawn the plan.
    if (!view_.entity || view_.page != PricingEditorPage::editor || !history_ || !lastRecorded_) {
        return;
    }
    // The offer settings are seeded from the live offers once they arrive: until then the opening
    // state is not known, and recording it early would make the seeding an edit (an undo entry
    // and a stored draft on every opening). Their arrival plans the recording again.
    const IntroOfferView& offers = introOffers_->view();
    if (!draftLookupDone_ && offers.available && offers.offersLoad == IntroOffersLoad::loading) {
        // Forgetting the plan lets the next planRecording pass its repeat check even with
        // identical content.
        lastRecorded_.reset();
        return;
    }
    const PricingEditSnapshot snapshot = captureCurrentEditorSnapshot(kEditorChangeDescription);
    // A different fingerprint means the state moved on after planning, and this call records
    // nothing.
    if (std::get<1>(*lastRecorded_) != snapshot.contentFingerprint()) {
        return;
    }
    // An edit made on a later step sends the stepper back to step 1.
    if (working_.stepIndex > 1) {
        working_.stepIndex = 1;
        emit changed();
    }
    // The settled state becomes the history entry, and the autosave takes it as both its baseline
    // and its pending save.
    history_->recordEditorChange(snapshot);
    if (autosave_ != nullptr) {
        autosave_->setInitial(snapshot);
        autosave_->schedule(snapshot);
    }
    // The draft lookup runs once, against the first settled opening state, because
    // draftLookupDone_ is never cleared here.
    if (!draftLookupDone_) {
        draftLookupDone_ = true;
        lookUpDraft(snapshot);
    }
}

void PricingEditorController::lookUpDraft(const PricingEditSnapshot& opening)
{
    // Loads the stored draft for the opening key. It is offered only when shouldOfferDraft accepts
    // it against the opening snapshot.
    std::optional<PricingDraft> stored;
    try {
        stored = scope_.databaseProvider().loadPricingDraft(opening.entityKey);
    } catch (const std::exception&) {
        // A draft that cannot be read is no draft; the editor opens as it is.
        return;
    }
    if (stored && shouldOfferDraft(*stored, opening)) {
        offeredDraft_ = std::move(stored);
        emit changed();
    }
}

void PricingEditorController::restoreSnapshot(const PricingEditSnapshot& snapshot)
{
    // Nothing is restored without an entity, because the plan depends on its platform.
    if (!view_.entity) {
        return;
    }
    // Options and the preserve flag are always replaced. The intro model is restored from the same
    // plan below whatever the mode.
    const EditorRestorePlan plan = editorRestorePlan(snapshot, view_.entity->platform, ladders_);
    scope_.pricingOptionsProvider().replace(plan.options);
    working_.preserveCurrentPrices = plan.preserveCurrentPrices;
    // An introductory snapshot's strategy, overrides and start date are the offer's own; the
    // standard ones stay as they are.
    if (plan.mode != PricingEditorMode::introductory) {
        scope_.selectedStrategyKeyProvider().set(plan.strategyKey);
        working_.manualOverrides = plan.overrides;
        if (plan.startDate) {
            working_.startDate = plan.startDate->toLocal();
        }
        // A standard restore leaves computed prices out again; buildReviewWithComputedPrices turns
        // them back on when a review needs them.
        working_.includeComputedPrices = false;
    }
    introOffers_->restore(plan);
    triggerRecompute();
    rebuild();
    emit changed();
    // The history's restore is finished one frame later, after the rebuild and change notification
    // above have run.
    afterFrame(this, [this] {
        if (history_) {
            history_->finishRestore();
        }
    });
    // The warning is shown after the state is in place.
    if (const std::optional<UserText> warning = plan.orphanWarning()) {
        ui_.showMessage(*warning);
    }
}

void PricingEditorController::continueDraft()
{
    // Does nothing without an offer or while a discard is running.
    if (!offeredDraft_ || draftBusy_) {
        return;
    }
    // Copied because offeredDraft_ is reset below.
    const PricingEditSnapshot snapshot = offeredDraft_->snapshot;
    restoreSnapshot(snapshot);
    if (history_) {
        // The restored draft becomes the history's canonical state rather than an undoable edit.
        history_->replaceWithCanonical(snapshot);
    }
    offeredDraft_.reset();
    emit changed();
}

// Deletes the offered draft's stored copy. draftBusy_ blocks continueDraft and further discards
// during the wait.
QCoro::Task<> PricingEditorController::discardDraft()
{
    // Taken before the await so the page's survival can be checked after it.
    const Liveness::Token alive = liveness_.token();
    if (!offeredDraft_ || draftBusy_) {
        co_return;
    }
    draftBusy_ = true;
    emit changed();
    // Copied before the await.
    const std::string id = offeredDraft_->id;
    std::exception_ptr failure;
    try {
        co_await scope_.pricingDraftsProvider().remove(id);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the page is gone after the wait, no member is touched.
    if (!alive.alive()) {
        co_return;
    }
    draftBusy_ = false;
    // On failure the offer stays, the busy state is cleared, and the error is rethrown to the
    // caller.
    if (failure) {
        emit changed();
        std::rethrow_exception(failure);
    }
    offeredDraft_.reset();
    emit changed();
}

EditorUndoAvailability PricingEditorController::undoAvailability() const
{
    // Without a history the default availability is returned.
    return history_ ? editorUndoAvailability(history_->state(), view_.isBlocking) : EditorUndoAvailability{};
}

void PricingEditorController::undo()
{
    // Nothing happens while the view is blocking. An empty undo stack yields no snapshot and
    // restores nothing.
    if (!history_ || view_.isBlocking) {
        return;
    }
    if (const std::optional<PricingEditSnapshot> previous = history_->undo()) {
        restoreSnapshot(*previous);
    }
}

void PricingEditorController::redo()
{
    // Same rules as undo: no history or a blocking view does nothing, and an empty redo stack
    // restores nothing.
    if (!history_ || view_.isBlocking) {
        return;
    }
    if (const std::optional<PricingEditSnapshot> next = history_->redo()) {
        restoreSnapshot(*next);
    }
}

}  // namespace ferrolin
