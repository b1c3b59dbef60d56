/*
 * Runs one pricing editor page: it finds the open product in the catalogue, follows that product's
 * store prices, scheduled changes and strategy coverage, and derives a PricingEditorView from
 * them, the process-wide pricing options and the page's working state. Provider changes only
 * schedule a rebuild, so a burst of them becomes one rebuild after the frame. Rebuild replaces the
 * view and emits changed only when the new view differs, and every changed emission plans a
 * recording of the editor's content. Changes to shared state (publishing the product, choosing or
 * repairing the base price point) are deferred with afterFrame and re-check the current values
 * when they run. The rule and option setters write to the shared options and bump the compute
 * trigger, and the new computation comes back through the watched computation handle.
 */
#include "state/pricing_editor/pricing_editor_controller.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/local_database_api.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_review_set.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/pricing_explanation_builder.h"
#include "logic/us_pacific_calendar.h"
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
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

// Territory names file, read once in the constructor; if reading it throws, the names come only
// from the loaded territories.
constexpr const char* kTerritoryNamesAsset = "assets/data/apple_territories.json";

// Passes only the sanitised code of the error to the message, under the argument "error", never
// the raw exception text.
UserText errorText(const char* key, const std::exception_ptr& error)
{
    return UserText{.key = key, .args = {{"error", SafeErrorService::sanitize(error).code}}};
}

}  // namespace

// The checks run in a fixed order: a catalogue error gives the failure page, no value yet gives
// the default loading page, an unknown id gives productNotFound, and otherwise the editor page
// with a copy of the entity.
PricingEditorCatalogueLookup lookUpEditorEntity(const AsyncValue<std::vector<PricingEntity>>& catalogue,
                                                const std::string& entityId, const std::string& connectionId)
{
    PricingEditorCatalogueLookup lookup;
    if (catalogue.hasError()) {
        lookup.page = PricingEditorPage::catalogueFailed;
        lookup.errorMessage = errorText("failed_to_load_product", catalogue.error());
        return lookup;
    }
    // A catalogue read again (after a write or a revert) keeps the product it had meanwhile.
    const std::vector<PricingEntity>* entities = catalogue.valueOrNull();
    // Null only while the very first read is still pending, so the lookup keeps its default
    // loading page and has no entity.
    if (entities == nullptr) {
        return lookup;
    }
    const PricingEntity* found = findEditorEntity(*entities, entityId, connectionId);
    if (found == nullptr) {
        lookup.page = PricingEditorPage::productNotFound;
        lookup.errorMessage = UserText{.key = "product_not_found", .args = {}};
        return lookup;
    }
    lookup.page = PricingEditorPage::editor;
    lookup.entity = *found;
    return lookup;
}

PricingEditorController::PricingEditorController(AppScope& scope, EditorUi& ui, std::string entityId,
                                                 std::string connectionId, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , ui_(ui)
    , entityId_(std::move(entityId))
    , connectionId_(std::move(connectionId))
    , computationHandle_(scope.pricingComputationProvider().watch({}))
    , suggestions_(std::make_unique<GoogleSuggestionResolver>(scope.exchangeRateRepositoryProvider()))
    , introOffers_(std::make_unique<IntroOfferModel>(scope, ui))
{
    // The default start date comes from the pricing clock rather than the system clock, so it
    // matches startDateBounds and setStartDate.
    working_.startDate = defaultStartDate(scope_.pricingNowProvider().now());
    try {
        territoryAssetText_ = scope_.assets().loadString(kTerritoryNamesAsset);
    } catch (const std::exception&) {
        // A missing or unreadable asset is not an error: it leaves the optional empty, and
        // loadLadders then passes nullopt for the names text.
        territoryAssetText_.reset();
    }
    // These watchers only schedule a rebuild, so several providers changing in the same turn lead
    // to a single rebuild.
    const auto later = [this] { scheduleRebuild(); };
    watch(scope_.pricingEntitiesProvider(), this, later);
    watch(scope_.pricingOptionsProvider(), this, later);
    watch(scope_.customStrategiesProvider(), this, later);
    watch(scope_.selectedStrategyKeyProvider(), this, later);
    // New price points (read from the user's account): the territory table takes them at once.
    watch(scope_.ladderRevisionProvider(), this, [this] {
        // Clearing the cached type forces loadLadders to reload even when the entity type is the
        // same, so the new price points take effect.
        ladderType_.reset();
        scheduleRebuild();
    });
    watch(*computationHandle_, this, later);
    watch(*suggestions_, this, later);
    connect(&scope_.progressServiceProvider(), &ProgressService::changed, this, later);
    // The offer state is part of the page and of the recorded content.
    watch(*introOffers_, this, [this] { emit changed(); });
    // Every changed emission, including those from rebuild and the setters, plans a recording of
    // the content.
    connect(this, &Observable::changed, this, [this] { planRecording(); });
    // Called synchronously so the view, the followed entity and the ladders exist before the
    // constructor returns.
    rebuild();
}

PricingEditorController::~PricingEditorController()
{
    // Nothing changes any more: the last state has settled, even if its frame has not come.
    if (autosave_ != nullptr && view_.entity && view_.page == PricingEditorPage::editor) {
        autosave_->schedule(captureCurrentEditorSnapshot(kEditorChangeDescription));
    }
    releaseAutosave();
}

// Uses the flag to merge repeated requests into one deferred rebuild. The flag is cleared before
// rebuild runs, so anything rebuild triggers can schedule the next one.
void PricingEditorController::scheduleRebuild()
{
    if (rebuildScheduled_) {
        return;
    }
    rebuildScheduled_ = true;
    afterFrame(this, [this] {
        rebuildScheduled_ = false;
        rebuild();
    });
}

// Drops every watch on the previous product before the handles are replaced, so stale providers
// cannot schedule rebuilds. With no entity, the handles stay empty after followDrafts has run.
void PricingEditorController::followEntity(const std::optional<PricingEntity>& entity)
{
    for (const QMetaObject::Connection& connection : entityConnections_) {
        disconnect(connection);
    }
    entityConnections_.clear();
    storePrices_ = {};
    upcomingChanges_ = {};
    coverage_ = {};
    followDrafts(entity);
    if (!entity) {
        return;
    }
    storePrices_ = scope_.productStorePricesProvider().watch(*entity);
    upcomingChanges_ = scope_.productAppleUpcomingChangesProvider().watch(*entity);
    const auto later = [this] { scheduleRebuild(); };
    entityConnections_.push_back(watch(*storePrices_, this, later));
    entityConnections_.push_back(watch(*upcomingChanges_, this, later));
    coverage_ = scope_.strategyCoverageProvider().watch(StrategyCoverageKey(entity->type, entity->platform));
    entityConnections_.push_back(watch(*coverage_, this, [this] { emit changed(); }));

    // The computation follows the selected product; it is published after the frame, and until
    // a recompute for it has started the shared computation may still hold another product.
    afterFrame(this, [this] {
        if (!view_.entity) {
            return;
        }
        // Generation is read before the product is set. If set reports a change, a recompute is
        // still to come and only a later generation is accepted. For example, if the generation is
        // 7 and the product changed, publishedGeneration_ becomes 8 and values of generation 7 are
        // ignored.
        const std::uint64_t generation = computationHandle_->generation();
        const bool changed = scope_.selectedEntityProvider().set(*view_.entity);
        if (changed || !publishedEntity_ || *publishedEntity_ != *view_.entity) {
            // The previous product's rows must not be shown for the new product, so the
            // computation is dropped whenever the published product changes.
            computation_.reset();
        }
        publishedEntity_ = view_.entity;
        publishedGeneration_ = changed ? generation + 1 : generation;
        scheduleRebuild();
    });
}

// Loads at most once per entity type, or again after a ladder revision. A thrown load leaves the
// territories and ladders empty instead of failing the page.
void PricingEditorController::loadLadders(EntityType type)
{
    if (ladderType_ == type) {
        return;
    }
    ladderType_ = type;
    territories_.clear();
    ladders_.clear();
    try {
        territories_ = scope_.assetRepositoryProvider().loadAppleTerritoriesFor(type);
    } catch (const std::exception&) {
        territories_.clear();
    }
    for (const AppleTerritory& territory : territories_) {
        // Ladders are keyed by the upper-cased country code. If two territories share a code, the
        // later one overwrites the earlier.
        ladders_[toUpperAscii(territory.countryCode)] = sortLadder(territory.points);
    }
    territoryNames_ = editorTerritoryNames(
        territoryAssetText_ ? std::optional<std::string_view>(*territoryAssetText_) : std::nullopt, territories_);
}

void PricingEditorController::takeComputation()
{
    // Accepts nothing until a product has been published and the computation has reached the
    // published generation. A loading or failed value keeps the computation that was taken before.
    if (!publishedGeneration_ || computationHandle_->generation() < *publishedGeneration_) {
        return;
    }
    const AsyncValue<std::optional<PricingComputation>>& value = computationHandle_->value();
    if (value.hasData()) {
        computation_ = *value.dataOrNull();
    }
}

// Builds a complete new view from scratch on every run and compares it with the current one at the
// end.
void PricingEditorController::rebuild()
{
    PricingEditorView next;
    const PricingEditorCatalogueLookup lookup
        = lookUpEditorEntity(scope_.pricingEntitiesProvider().state(), entityId_, connectionId_);
    next.page = lookup.page;
    next.errorMessage = lookup.errorMessage;
    next.entity = lookup.entity;
    if (next.entity != view_.entity) {
        // view_.entity is set before followEntity, because the deferred publish in followEntity
        // reads view_.entity.
        view_.entity = next.entity;
        followEntity(next.entity);
    }
    // Without an entity only the page and the message matter; storePrices_ and the other handles
    // are empty here and must not be dereferenced.
    if (!next.entity) {
        if (next != view_) {
            view_ = std::move(next);
            emit changed();
        }
        return;
    }
    const PricingEntity& entity = *next.entity;
    loadLadders(entity.type);
    takeComputation();

    const PricingOptions& options = scope_.pricingOptionsProvider().get();
    next.isAppleSubscription = entity.platform == StorePlatform::apple && entity.type == EntityType::subscription;
    next.baseIso3 = editorBaseIso3(options.baseCountryCode);
    // The first territory whose upper-cased code equals the base ISO3 supplies the currency and
    // the sorted ladder. If none matches, the default "USD" and an empty ladder stay.
    for (const AppleTerritory& territory : territories_) {
        if (toUpperAscii(territory.countryCode) == next.baseIso3) {
            next.baseTerritory = territory;
            next.baseCurrency = territory.currencyCode;
            next.baseLadder = sortLadder(territory.points);
            break;
        }
    }
    // Stays empty when the stored option id is not on this product's ladder, for example an id
    // left by another product.
    for (const ApplePricePoint& point : next.baseLadder) {
        if (point.id == options.basePricePointId) {
            next.selectedBasePoint = point;
            break;
        }
    }
    const AsyncValue<std::vector<StorePrice>>& prices = storePrices_->value();
    // Prices read again (after a write or a revert) keep what they were until the new ones come:
    // the base point, the rows and the title stay as they were meanwhile.
    const std::vector<StorePrice>* shownPrices = prices.valueOrNull();
    const std::optional<double> usPrice
        = shownPrices != nullptr ? usStorePrice(*shownPrices, entity.platform) : std::nullopt;
    next.effectiveBasePricePointId = effectiveBasePricePointId(next.baseLadder, options.basePricePointId, usPrice);
    next.storePricesFailed = prices.hasError();

    if (upcomingChanges_->value().hasError()) {
        next.scheduledChangesError = errorText("failed_to_load_scheduled_prices", upcomingChanges_->value().error());
    } else if (const auto* changes = upcomingChanges_->value().dataOrNull()) {
        // Counts the change entries; scheduledTerritoryCount below counts distinct territories, so
        // two changes in one territory give 2 and 1.
        next.scheduledChangeCount = static_cast<int>(changes->size());
        // A base territory's change takes along every territory whose automatic price follows it.
        std::set<std::string> territories = scheduledTerritories(*changes);
        for (const AppleUpcomingPriceChange& change : *changes) {
            // Apple names a calendar day, the same in every zone.
            const DateTime day = usPacificDay(change.effectiveDate);
            // The earliest change is compared by its US Pacific day, not by the raw timestamp.
            if (!next.earliestScheduledChange || day < *next.earliestScheduledChange) {
                next.earliestScheduledChange = day;
            }
            // The first non-monthly-plan change of the base territory wins; later changes for the
            // same territory are ignored.
            if (!next.baseScheduledChange && !isMonthlyPlanChange(change)
                && toUpperAscii(change.territoryCode) == next.baseIso3) {
                next.baseScheduledChange = change;
            }
        }
        // A territory can hold several scheduled changes; the card counts territories.
        next.scheduledTerritoryCount = static_cast<int>(territories.size());
    }
    next.strategyKey = scope_.selectedStrategyKeyProvider().get();
    next.operationId = priceUpdateOperationId(entity);
    next.activeOperation = scope_.progressServiceProvider().getActiveOperationFamily(next.operationId);
    next.isBusy = next.activeOperation.has_value();
    next.isBlocking = next.activeOperation && next.activeOperation->isForeground;

    // A change of base country clears the user's pick so the store prices can choose again. The
    // first rebuild, with an empty previous ISO3, does not count as a change.
    if (view_.baseIso3 != next.baseIso3 && !view_.baseIso3.empty()) {
        working_.basePricePointPicked = false;
    }
    // The catalogue flags are fixed because an entity was found above. Prices count as loading
    // only when no earlier value is kept, so a reload does not switch back to the loading page.
    next.page = decidePricingEditorPage({.catalogueLoading = false,
                                         .catalogueFailed = false,
                                         .entityFound = true,
                                         .laddersLoaded = true,
                                         .storePricesLoading = prices.isLoading() && shownPrices == nullptr});
    next.territoryList = territoryList(next, prices);
    planBasePointReactions(next);
    introOffers_->setContext({.entity = next.entity,
                              .baseLadder = next.baseLadder,
                              .effectiveBasePricePointId = next.effectiveBasePricePointId,
                              .territories = &territories_,
                              .ladders = &ladders_,
                              .territoryNames = &territoryNames_,
                              .searchText = working_.searchText});

    // changed is emitted only when something visible differs; the defaulted operator== compares
    // every field, including the territory rows.
    if (next != view_) {
        view_ = std::move(next);
        emit changed();
    }
    // The options and the strategy are part of the content even where the view does not show them.
    planRecording();
}

PricingEditorTerritoryList PricingEditorController::territoryList(const PricingEditorView& next,
                                                                  const AsyncValue<std::vector<StorePrice>>& prices)
{
    PricingEditorTerritoryList list;
    // Checks run in order: a read error, no value yet (no rows and no message), an empty list with
    // its message, and otherwise the rows.
    if (prices.hasError()) {
        list.message = errorText("failed_to_load_current_prices", prices.error());
        list.messageIsError = true;
        return list;
    }
    const std::vector<StorePrice>* current = prices.valueOrNull();
    if (current == nullptr) {
        return list;
    }
    if (current->empty()) {
        list.message = UserText{.key = "no_current_prices_available", .args = {}};
        return list;
    }
    const StorePlatform platform = next.entity->platform;
    list.rows = buildStandardTerritoryRows({.platform = platform,
                                            .storePrices = *current,
                                            .territoryNames = territoryNames_,
                                            .ladders = ladders_,
                                            .computation = computation_,
                                            .includeComputedPrices = working_.includeComputedPrices,
                                            .manualOverrides = working_.manualOverrides,
                                            .scheduledPrices = scheduledPrices(),
                                            .searchText = working_.searchText,
                                            .locale = formatLocale()});
    if (platform == StorePlatform::google) {
        for (const StandardTerritoryRow& row : list.rows) {
            const GooglePriceCellInputs inputs{.storePrice = row.storePrice,
                                               .iso3 = row.iso3,
                                               .includeComputedPrices = working_.includeComputedPrices,
                                               .computation = computation_,
                                               .manualOverrides = working_.manualOverrides};
            const GoogleSuggestionRequest request = googleSuggestionRequest(inputs);
            // The resolver is asked only when the request needs a currency conversion; other
            // Google Play cells are derived without a converted price.
            const std::optional<double> converted
                = request.conversionNeeded ? suggestions_->resolve(request) : std::nullopt;
            list.googleCells[row.iso3] = deriveGooglePriceCell(inputs, converted);
        }
    }
    return list;
}

void PricingEditorController::planBasePointReactions(const PricingEditorView& next)
{
    const AsyncValue<std::vector<StorePrice>>& prices = storePrices_->value();
    const std::vector<StorePrice>* known = prices.valueOrNull();

    // The automatic choice reacts to the store prices, the base ladder, the base country and the
    // user's own pick; it is made after the frame, if the user has not picked meanwhile.
    const auto automaticInputs = std::make_tuple(known ? std::optional(*known) : std::nullopt, next.baseLadder,
                                                 next.baseIso3, working_.basePricePointPicked);
    // Each reaction is planned only when its input tuple differs from the one last seen, so an
    // unrelated rebuild does not queue it again.
    if (!lastAutomatic_ || *lastAutomatic_ != automaticInputs) {
        lastAutomatic_ = automaticInputs;
        if (known != nullptr) {
            const std::optional<ApplePricePoint> candidate = automaticBasePricePoint(
                *known, next.entity->platform, next.baseLadder, next.baseIso3, working_.basePricePointPicked);
            if (candidate) {
                // Deferred, and then skipped if the user has picked a point in the meantime or the
                // options already hold this id, so there is no redundant write and no redundant
                // recompute.
                afterFrame(this, [this, id = candidate->id] {
                    PricingOptionsNotifier& options = scope_.pricingOptionsProvider();
                    if (working_.basePricePointPicked || options.get().basePricePointId == id) {
                        return;
                    }
                    options.updateBasePricePoint(id);
                    triggerRecompute();
                });
            }
        }
    }

    // An id left by another product (or none) is replaced by the effective point, without a
    // recompute of its own: the options' change already starts one. It waits for the store
    // prices, which may choose the point themselves, so that one opening changes the options once.
    const auto repairInputs
        = std::make_tuple(next.baseTerritory ? next.baseTerritory->countryCode : std::string(), next.baseLadder.size(),
                          next.effectiveBasePricePointId, prices.isLoading());
    if (!lastRepair_ || *lastRepair_ != repairInputs) {
        lastRepair_ = repairInputs;
        // Waits for the store prices to finish loading, so the automatic choice can set the point
        // first and the options change only once.
        if (!next.baseLadder.empty() && !prices.isLoading()) {
            afterFrame(this, [this] { repairBasePoint(); });
        }
    }
}

void PricingEditorController::repairBasePoint()
{
    // Works from the current view and options when it runs, not from the values seen when it was
    // planned.
    if (!view_.entity || view_.baseLadder.empty()) {
        return;
    }
    PricingOptionsNotifier& options = scope_.pricingOptionsProvider();
    const std::string current = options.get().basePricePointId;
    const std::vector<StorePrice>* known = storePrices_ ? storePrices_->value().dataOrNull() : nullptr;
    const std::optional<double> usPrice = known ? usStorePrice(*known, view_.entity->platform) : std::nullopt;
    const std::optional<std::string> effective = effectiveBasePricePointId(view_.baseLadder, current, usPrice);
    // The options are written only when repairedBasePricePointId returns an id; the recompute
    // follows from the options' own change.
    if (const std::optional<std::string> repaired = repairedBasePricePointId(view_.baseLadder, current, effective)) {
        options.updateBasePricePoint(*repaired);
    }
}

void PricingEditorController::setSearchText(std::string text)
{
    if (working_.searchText == text) {
        return;
    }
    working_.searchText = std::move(text);
    // Rebuilds synchronously rather than scheduling, so the filtered rows and the offer context
    // update in the same turn.
    rebuild();
}

void PricingEditorController::triggerRecompute()
{
    StateCell<int>& trigger = scope_.computeTriggerProvider();
    // The trigger only needs to change; adding 1 makes each call a new value that its watchers
    // see.
    trigger.set(trigger.get() + 1);
}

void PricingEditorController::pickBasePricePoint(const std::string& id)
{
    // The flag is set before the options are written, so a deferred automatic choice that runs
    // later sees it and backs off.
    working_.basePricePointPicked = true;
    scope_.pricingOptionsProvider().updateBasePricePoint(id);
    triggerRecompute();
}

void PricingEditorController::chooseStrategy(const std::string& key)
{
    scope_.selectedStrategyKeyProvider().set(key);
    // The nearest-rank option changes only when the chosen strategy calls for a specific value.
    if (const std::optional<bool> nearestRank = nearestRankAfterChoice(key)) {
        scope_.pricingOptionsProvider().toggleNearestRank(*nearestRank);
    }
    triggerRecompute();
}

void PricingEditorController::setMinimum(double minimumPrice)
{
    scope_.pricingOptionsProvider().updateMinPrice(minimumPrice);
    triggerRecompute();
}

void PricingEditorController::setEnding(std::optional<double> ending)
{
    scope_.pricingOptionsProvider().updatePreferredEnding(ending);
    triggerRecompute();
}

void PricingEditorController::setPreserve(bool preserve)
{
    // Only page-local state changes here, so it emits changed without a rebuild or a recompute;
    // the emission still plans a recording.
    if (working_.preserveCurrentPrices == preserve) {
        return;
    }
    working_.preserveCurrentPrices = preserve;
    emit changed();
}

void PricingEditorController::setStartDate(int year, int month, int day)
{
    // storedStartDate turns the picked calendar day into a stored date using the pricing clock. An
    // equal result emits nothing.
    const DateTime stored = storedStartDate(year, month, day, scope_.pricingNowProvider().now());
    if (working_.startDate == stored) {
        return;
    }
    working_.startDate = stored;
    emit changed();
}

StartDateBounds PricingEditorController::startDateBounds() const
{
    return ferrolin::startDateBounds(scope_.pricingNowProvider().now(), working_.startDate);
}

const AsyncValue<StrategyCoverageSnapshot>* PricingEditorController::coverage() const
{
    // Returns a pointer because there is no coverage until followEntity has created the handle for
    // a product.
    return coverage_ ? &coverage_->value() : nullptr;
}

void PricingEditorController::correctPrices()
{
    // In introductory-offer mode the offer model takes the whole action; the standard working
    // state stays unchanged.
    if (introOffers_->isIntroMode()) {
        introOffers_->correctIntroPrices();
        return;
    }
    working_.includeComputedPrices = true;
    // The step is advanced through the shared step rules and not set directly.
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::correctPrices, false);
    triggerRecompute();
    rebuild();
    // The list is revealed after the frame, once the rebuilt rows have reached the page.
    afterFrame(this, [this] { ui_.revealCountries(); });
}

}  // namespace ferrolin
