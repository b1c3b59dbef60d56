#pragma once

#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_restore_plan.h"
#include "logic/pricing_editor/editor_rules_model.h"
#include "logic/pricing_editor/google_price_cell.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "logic/pricing_editor/pricing_review_model.h"
#include "logic/pricing_editor/standard_territory_rows.h"
#include "models/ladder_values.h"
#include "models/pricing_change_set.h"
#include "models/pricing_draft.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price.h"
#include "models/user_text.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/progress_state.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"
#include "state/strategy_coverage_provider.h"

namespace ferrolin {

class AppScope;
class EditorMessageSink;
class EditorUi;
struct EditorReview;
struct EditorWriteRequests;
class GoogleSuggestionResolver;
class PricingDraftAutosaveController;
class PricingEditHistoryController;
class IntroOfferModel;

// What the editor's user changes while the page lives. A reload of the catalogue, the ladders
// or the store prices (the loading page) leaves it as it is. The draft, review and
// introductory-offer state of the later sections join it here.
struct PricingEditorWorkingState {
    // ISO3 → a price point id (App Store) or the typed price as text (Google Play).
    std::map<std::string, std::string> manualOverrides{};
    // The user picked a base price point; cleared when the base country changes.
    bool basePricePointPicked = false;
    bool preserveCurrentPrices = true;
    DateTime startDate{};  // local time: the pricing clock plus one day
    bool includeComputedPrices = false;
    int stepIndex = 0;
    std::string searchText{};
    // Google Play regions the review under way leaves out of its write (upper-case alpha-3); gone
    // when the review closes.
    std::set<std::string> leftOutRegions{};

    bool operator==(const PricingEditorWorkingState&) const = default;
};

// The territory list of standard mode: rows, or the message that stands in their place.
struct PricingEditorTerritoryList {
    std::optional<UserText> message{};  // failedToLoadCurrentPrices, noCurrentPricesAvailable
    bool messageIsError = false;
    std::vector<StandardTerritoryRow> rows{};
    // The Google Play rows' cells, by ISO3.
    std::map<std::string, GooglePriceCell> googleCells{};

    bool operator==(const PricingEditorTerritoryList&) const = default;
};

// Everything the page shows, derived once per event-loop turn from the providers and the
// working state.
struct PricingEditorView {
    PricingEditorPage page = PricingEditorPage::loading;
    // The error page's message: failedToLoadProduct (with the sanitised code) or productNotFound.
    UserText errorMessage{};
    std::optional<PricingEntity> entity{};
    bool isAppleSubscription = false;
    std::string baseIso3{};
    std::optional<AppleTerritory> baseTerritory{};
    std::string baseCurrency = "USD";
    std::vector<ApplePricePoint> baseLadder{};  // ascending
    std::optional<ApplePricePoint> selectedBasePoint{};
    std::optional<std::string> effectiveBasePricePointId{};
    // The read of the product's current store prices failed: the base price shown would be a
    // guess, so the page says the read failed and offers to read again (reloadStorePrices).
    bool storePricesFailed = false;
    std::optional<DateTime> earliestScheduledChange{};  // its US Pacific day (usPacificDay), shown by its fields
    int scheduledChangeCount = 0;
    int scheduledTerritoryCount = 0;  // distinct territories among the scheduled changes
    // Why the scheduled changes could not be read; none while they are read or were read.
    std::optional<UserText> scheduledChangesError{};
    std::optional<AppleUpcomingPriceChange> baseScheduledChange{};
    std::string strategyKey{};
    std::string operationId{};
    std::optional<ProgressState> activeOperation{};
    bool isBusy = false;      // both actions are disabled
    bool isBlocking = false;  // the page cannot be left
    PricingEditorTerritoryList territoryList{};

    bool operator==(const PricingEditorView&) const = default;
};

// The catalogue part of the page decision: loading, the catalogue's failure (sanitised), a
// product that is not there, or the product.
struct PricingEditorCatalogueLookup {
    PricingEditorPage page = PricingEditorPage::loading;
    UserText errorMessage{};
    std::optional<PricingEntity> entity{};

    bool operator==(const PricingEditorCatalogueLookup&) const = default;
};

// A subscription's scheduled price of its MONTHLY plan: a commitment price, not the price the
// territory is sold at up front, which is what the list, the base price and the review compare with.
[[nodiscard]] bool isMonthlyPlanChange(const AppleUpcomingPriceChange& change);

[[nodiscard]] PricingEditorCatalogueLookup lookUpEditorEntity(const AsyncValue<std::vector<PricingEntity>>& catalogue,
                                                              const std::string& entityId,
                                                              const std::string& connectionId);

// The controller of one editor page: it holds the working state, watches the pricing
// providers, derives the view once per turn and runs the page's actions. Reactions that change
// shared state (publishing the open product, choosing or repairing the base price point) run
// after the frame and read the current values again then. The shared computation may still
// hold the previous product's rows for a turn after the product is published: only a value of
// a recompute started after that is taken.
class PricingEditorController : public Observable {
public:
    // The scope and the page's EditorUi are not owned and must outlive the controller.
    PricingEditorController(AppScope& scope, EditorUi& ui, std::string entityId, std::string connectionId,
                            QObject* parent = nullptr);
    ~PricingEditorController() override;

    [[nodiscard]] const PricingEditorView& view() const { return view_; }
    [[nodiscard]] const PricingEditorWorkingState& workingState() const { return working_; }
    // The computation of this product, once one of it has arrived.
    [[nodiscard]] const std::optional<PricingComputation>& computation() const { return computation_; }
    // Back (the header's button and the platform's gesture) is refused while an update blocks.
    [[nodiscard]] bool canGoBack() const { return !view_.isBlocking; }
    // The introductory-offer mode; inert unless the product is an App Store auto-renewable
    // subscription.
    [[nodiscard]] IntroOfferModel& introOffers() { return *introOffers_; }

    void setSearchText(std::string text);
    // Shows the computed prices: step Strategy, a new computation, and the list into view.
    void correctPrices();
    // Adds 1 to the computation trigger.
    void triggerRecompute();
    // The base-price section's pick: the store prices no longer choose the base point until the
    // base country changes.
    void pickBasePricePoint(const std::string& id);

    // The rules card. Strategy, minimum and ending are the process-wide options, so they carry
    // over to the next product; each recomputes at once.
    void chooseStrategy(const std::string& key);
    void setMinimum(double minimumPrice);
    void setEnding(std::optional<double> ending);
    // Preserve and the start date belong to this page and change no computed price.
    void setPreserve(bool preserve);
    // A day picked in the start-date picker (local calendar day), kept inside its bounds.
    void setStartDate(int year, int month, int day);
    // The start-date picker's days, from the pricing clock.
    [[nodiscard]] StartDateBounds startDateBounds() const;
    // How many territories each strategy covers in the open product's ladder; null until a
    // product is open.
    [[nodiscard]] const AsyncValue<StrategyCoverageSnapshot>* coverage() const;

    // The user's waits; each does nothing once the page has gone.
    [[nodiscard]] QCoro::Task<> openPriceSheet(std::string iso3);
    [[nodiscard]] QCoro::Task<> editGooglePrice(std::string iso3);
    void showExplanation(const std::string& iso3);

    // The store writes, run by the scope's writer so that they finish after the page has gone;
    // the page's messages go to `sink` while it lives.
    // Writes the overrides (and, after correctPrices, the computed prices) under the plain
    // operation id of the product: the requests a review of the editor's state now would send.
    [[nodiscard]] QCoro::Task<bool> applyPrices(QPointer<EditorMessageSink> sink);
    // The set a write would send now, in each region's store currency; none before the product is
    // there. Google Play rates are loaded first.
    [[nodiscard]] QCoro::Task<std::optional<PricingChangeSet>> buildReviewSet();
    // What the review shows besides the set: the territories' names, the strategy's label and the
    // App Store territories whose current price a manual choice can keep.
    [[nodiscard]] PricingReviewContext reviewContext() const;
    // A review banner's fix, then the set built afresh. Keeping current prices chooses each
    // territory's current store point by hand (a territory without one is left as it is); leaving
    // regions out takes them out of the review under way and of its write.
    [[nodiscard]] QCoro::Task<std::optional<PricingChangeSet>> fixReview(ReviewFix fix);
    // Review, then send the requests of the set shown, once the editor's state still gives its
    // fingerprint, under the operation id and the set's id. After
    // success the drafts and the dashboard are read again and the undo history starts from the
    // state that was sent; edits made while the write ran follow it as the next entry and stay
    // the draft. A page closed meanwhile leaves no draft equal to what was sent.
    [[nodiscard]] QCoro::Task<bool> reviewAndApply(QPointer<EditorMessageSink> sink);
    // Deletes the scheduled App Store prices of the territories (upper-case alpha-3).
    [[nodiscard]] QCoro::Task<bool> revertScheduledChanges(std::set<std::string> territories,
                                                           QPointer<EditorMessageSink> sink);
    // Reads the product's scheduled App Store changes again, after a read that failed.
    void reloadScheduledChanges();
    // Reads the product's current store prices again, after a read that failed.
    void reloadStorePrices();
    // The product's scheduled App Store changes as last read; empty until they are.
    [[nodiscard]] std::vector<AppleUpcomingPriceChange> scheduledChanges() const;
    // Upper-case alpha-3 → the price the territory's last scheduled change sets: what a write
    // already sent, which the list shows as scheduled and the review does not send again.
    [[nodiscard]] std::map<std::string, double> scheduledPrices() const;
    // ISO3 → the territory's name, from the ladders.
    [[nodiscard]] const std::map<std::string, std::string>& territoryNames() const { return territoryNames_; }

    // The editor's content now, as the history, the draft and the apply compare it.
    [[nodiscard]] PricingEditSnapshot captureCurrentEditorSnapshot(std::string descriptionCode) const;
    // The stored draft offered in the banner: looked up once the opening state has settled, and
    // only when its content differs from it. Gone after continue or discard.
    [[nodiscard]] const std::optional<PricingDraft>& offeredDraft() const { return offeredDraft_; }
    // A discard runs: both banner buttons wait.
    [[nodiscard]] bool draftBusy() const { return draftBusy_; }
    // Puts the offered draft back; it becomes the whole undo history.
    void continueDraft();
    // Deletes the offered draft. A failing delete keeps the banner and rethrows.
    [[nodiscard]] QCoro::Task<> discardDraft();
    // Neither while an update blocks the page.
    [[nodiscard]] EditorUndoAvailability undoAvailability() const;
    void undo();
    void redo();

private:
    void scheduleRebuild();
    void rebuild();
    void followEntity(const std::optional<PricingEntity>& entity);
    void loadLadders(EntityType type);
    void planBasePointReactions(const PricingEditorView& next);
    void repairBasePoint();
    void takeComputation();
    [[nodiscard]] PricingEditorTerritoryList territoryList(const PricingEditorView& next,
                                                           const AsyncValue<std::vector<StorePrice>>& prices);
    // The offers of introductory-offer mode, under the plain operation id of the product.
    [[nodiscard]] QCoro::Task<bool> writeIntroOffers(QPointer<EditorMessageSink> sink);
    // The set and the requests of a review of the editor's state now; none before the product is
    // there. Google Play rates are loaded first.
    [[nodiscard]] QCoro::Task<std::optional<EditorReview>> buildReview();
    // buildReview(), telling the user to try again when it fails; none then.
    [[nodiscard]] QCoro::Task<std::optional<EditorReview>> buildReviewOrSayWhyNot();
    // The review "Review changes" opens. A review that would change nothing while the prices are
    // not computed says nothing about the strategy's prices: they are computed first, as "Correct
    // prices" does, and the review is built with them. None, with a message, when no computation
    // comes (no base price, a failed computation).
    [[nodiscard]] QCoro::Task<std::optional<EditorReview>> buildReviewWithComputedPrices();
    // The sheet's check before it applies: the fingerprint of the set the editor's state gives
    // now; "" when none can be built or its start day is no longer taken.
    [[nodiscard]] QCoro::Task<std::string> revalidateReview();
    // A banner's fix, then the review built afresh.
    [[nodiscard]] QCoro::Task<std::optional<EditorReview>> fixAndReview(ReviewFix fix);
    // Sends the requests as they are; nothing is rebuilt.
    [[nodiscard]] QCoro::Task<bool> writePrices(std::string operationId, std::optional<std::string> changeSetId,
                                                QPointer<EditorMessageSink> sink, EditorWriteRequests write);
    [[nodiscard]] const StandardTerritoryRow* rowFor(const std::string& iso3) const;
    // Settle-then-record: a changed content is recorded only when a capture after the frame
    // still shows it, so a burst of changes in one frame becomes one entry.
    void planRecording();
    void recordIfSettled();
    void lookUpDraft(const PricingEditSnapshot& opening);
    void restoreSnapshot(const PricingEditSnapshot& snapshot);
    // The page's own history and autosave of the open product; the autosave saves what is
    // pending when it is let go.
    void followDrafts(const std::optional<PricingEntity>& entity);
    void releaseAutosave();
    // After a write the page saw succeed: the applied state becomes the history's start, and the
    // draft goes unless the user changed the editor meanwhile.
    [[nodiscard]] QCoro::Task<> settleAfterApply(PricingEditSnapshot applied);

    AppScope& scope_;
    EditorUi& ui_;
    std::string entityId_;
    std::string connectionId_;
    PricingEditorWorkingState working_;
    PricingEditorView view_;
    bool rebuildScheduled_ = false;

    Family<std::monostate, Computed<std::optional<PricingComputation>>>::Handle computationHandle_;
    Family<PricingEntity, Computed<std::vector<StorePrice>>>::Handle storePrices_;
    Family<PricingEntity, Computed<std::vector<AppleUpcomingPriceChange>>>::Handle upcomingChanges_;
    Family<StrategyCoverageKey, Computed<StrategyCoverageSnapshot>>::Handle coverage_;
    std::vector<QMetaObject::Connection> entityConnections_;
    std::unique_ptr<GoogleSuggestionResolver> suggestions_;

    // The ladders of the open entity type, loaded once per type.
    std::optional<EntityType> ladderType_;
    std::vector<AppleTerritory> territories_;
    std::map<std::string, std::vector<ApplePricePoint>> ladders_;
    std::optional<std::string> territoryAssetText_;
    std::map<std::string, std::string> territoryNames_;

    // The product published to the computation, and the computation's generation then.
    std::optional<PricingEntity> publishedEntity_;
    std::optional<std::uint64_t> publishedGeneration_;
    std::optional<PricingComputation> computation_;

    // What the base-point reactions last reacted to: the automatic choice (store prices, base
    // ladder, base country, the user's pick) and the repair (base territory, ladder size,
    // effective point, whether the store prices load).
    std::optional<std::tuple<std::optional<std::vector<StorePrice>>, std::vector<ApplePricePoint>, std::string, bool>>
        lastAutomatic_;
    std::optional<std::tuple<std::string, std::size_t, std::optional<std::string>, bool>> lastRepair_;

    Family<std::string, PricingEditHistoryController>::Handle history_;
    std::unique_ptr<PricingDraftAutosaveController> autosave_;
    // What the last recording plan saw: entity key, content fingerprint, autosave.
    std::optional<std::tuple<std::string, std::string, const PricingDraftAutosaveController*>> lastRecorded_;
    bool draftLookupDone_ = false;
    std::optional<PricingDraft> offeredDraft_;
    bool draftBusy_ = false;
    std::unique_ptr<IntroOfferModel> introOffers_;

    Liveness liveness_{"PricingEditorController"};  // last, so that it dies first
};

}  // namespace ferrolin
