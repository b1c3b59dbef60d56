#include "state/pricing_editor/pricing_editor_controller.h"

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
#include "state/pricing_entities_controller.h"
#include "state/pricing_options_notifier.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

constexpr const char* kTerritoryNamesAsset = "assets/data/apple_territories.json";

UserText errorText(const char* key, const std::exception_ptr& error)
{
    return UserText{.key = key, .args = {{"error", SafeErrorService::sanitize(error).code}}};
}

// The autosave saves what is pending before it goes; it is owned by this task until then.
QCoro::Task<> disposeAutosave(std::unique_ptr<PricingDraftAutosaveController> autosave)
{
    co_await autosave->dispose();
}

// A page closed during its write saved its pending state as the draft; when that is exactly
// what the store took, it is no unfinished work.
void deleteDraftEqualTo(LocalDatabaseApi& database, const PricingEditSnapshot& applied)
{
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
    std::optional<EditorReview> fresh = co_await std::move(fixing);
    if (!fresh) {
        co_return std::nullopt;
    }
    *shown = *fresh;
    co_return std::move(fresh->set);
}

}  // namespace

PricingEditorCatalogueLookup lookUpEditorEntity(const AsyncValue<std::vector<PricingEntity>>& catalogue,
                                                const std::string& entityId, const std::string& connectionId)
{
    PricingEditorCatalogueLookup lookup;
    if (catalogue.hasError()) {
        lookup.page = PricingEditorPage::catalogueFailed;
        lookup.errorMessage = errorText("failed_to_load_product", catalogue.error());
        return lookup;
    }
    const std::vector<PricingEntity>* entities = catalogue.dataOrNull();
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
    working_.startDate = scope_.pricingNowProvider().now().toLocal().addDays(1);
    try {
        territoryAssetText_ = scope_.assets().loadString(kTerritoryNamesAsset);
    } catch (const std::exception&) {
        territoryAssetText_.reset();
    }
    const auto later = [this] { scheduleRebuild(); };
    watch(scope_.pricingEntitiesProvider(), this, later);
    watch(scope_.pricingOptionsProvider(), this, later);
    watch(scope_.customStrategiesProvider(), this, later);
    watch(scope_.selectedStrategyKeyProvider(), this, later);
    // New price points (read from the user's account): the territory table takes them at once.
    watch(scope_.ladderRevisionProvider(), this, [this] {
        ladderType_.reset();
        scheduleRebuild();
    });
    watch(*computationHandle_, this, later);
    watch(*suggestions_, this, later);
    connect(&scope_.progressServiceProvider(), &ProgressService::changed, this, later);
    // The offer state is part of the page and of the recorded content.
    watch(*introOffers_, this, [this] { emit changed(); });
    connect(this, &Observable::changed, this, [this] { planRecording(); });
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
    coverage_ = scope_.strategyCoverageProvider().watch(entity->type);
    entityConnections_.push_back(watch(*coverage_, this, [this] { emit changed(); }));

    // The computation follows the selected product; it is published after the frame, and until
    // a recompute for it has started the shared computation may still hold another product.
    afterFrame(this, [this] {
        if (!view_.entity) {
            return;
        }
        const std::uint64_t generation = computationHandle_->generation();
        const bool changed = scope_.selectedEntityProvider().set(*view_.entity);
        if (changed || !publishedEntity_ || *publishedEntity_ != *view_.entity) {
            computation_.reset();
        }
        publishedEntity_ = view_.entity;
        publishedGeneration_ = changed ? generation + 1 : generation;
        scheduleRebuild();
    });
}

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
        ladders_[toUpperAscii(territory.countryCode)] = sortLadder(territory.points);
    }
    territoryNames_ = editorTerritoryNames(
        territoryAssetText_ ? std::optional<std::string_view>(*territoryAssetText_) : std::nullopt, territories_);
}

void PricingEditorController::takeComputation()
{
    if (!publishedGeneration_ || computationHandle_->generation() < *publishedGeneration_) {
        return;
    }
    const AsyncValue<std::optional<PricingComputation>>& value = computationHandle_->value();
    if (value.hasData()) {
        computation_ = *value.dataOrNull();
    }
}

void PricingEditorController::rebuild()
{
    PricingEditorView next;
    const PricingEditorCatalogueLookup lookup
        = lookUpEditorEntity(scope_.pricingEntitiesProvider().state(), entityId_, connectionId_);
    next.page = lookup.page;
    next.errorMessage = lookup.errorMessage;
    next.entity = lookup.entity;
    if (next.entity != view_.entity) {
        view_.entity = next.entity;
        followEntity(next.entity);
    }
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
    for (const AppleTerritory& territory : territories_) {
        if (toUpperAscii(territory.countryCode) == next.baseIso3) {
            next.baseTerritory = territory;
            next.baseCurrency = territory.currencyCode;
            next.baseLadder = sortLadder(territory.points);
            break;
        }
    }
    for (const ApplePricePoint& point : next.baseLadder) {
        if (point.id == options.basePricePointId) {
            next.selectedBasePoint = point;
            break;
        }
    }
    const AsyncValue<std::vector<StorePrice>>& prices = storePrices_->value();
    const std::optional<double> usPrice
        = prices.hasData() ? usStorePrice(*prices.dataOrNull(), entity.platform) : std::nullopt;
    next.effectiveBasePricePointId = effectiveBasePricePointId(next.baseLadder, options.basePricePointId, usPrice);

    if (const auto* changes = upcomingChanges_->value().dataOrNull()) {
        next.scheduledChangeCount = static_cast<int>(changes->size());
        for (const AppleUpcomingPriceChange& change : *changes) {
            const DateTime local = change.effectiveDate.toLocal();
            if (!next.earliestScheduledChange || local < *next.earliestScheduledChange) {
                next.earliestScheduledChange = local;
            }
            if (!next.baseScheduledChange && toUpperAscii(change.territoryCode) == next.baseIso3) {
                next.baseScheduledChange = change;
            }
        }
    }
    next.strategyKey = scope_.selectedStrategyKeyProvider().get();
    next.operationId = priceUpdateOperationId(entity);
    next.activeOperation = scope_.progressServiceProvider().getActiveOperationFamily(next.operationId);
    next.isBusy = next.activeOperation.has_value();
    next.isBlocking = next.activeOperation && next.activeOperation->isForeground;

    if (view_.baseIso3 != next.baseIso3 && !view_.baseIso3.empty()) {
        working_.basePricePointPicked = false;
    }
    next.page = decidePricingEditorPage({.catalogueLoading = false,
                                         .catalogueFailed = false,
                                         .entityFound = true,
                                         .laddersLoaded = true,
                                         .storePricesLoading = prices.isLoading()});
    next.territoryList = territoryList(next, prices);
    planBasePointReactions(next);
    introOffers_->setContext({.entity = next.entity,
                              .baseLadder = next.baseLadder,
                              .effectiveBasePricePointId = next.effectiveBasePricePointId,
                              .territories = &territories_,
                              .ladders = &ladders_,
                              .territoryNames = &territoryNames_,
                              .searchText = working_.searchText});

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
    if (prices.hasError()) {
        list.message = errorText("failed_to_load_current_prices", prices.error());
        list.messageIsError = true;
        return list;
    }
    const std::vector<StorePrice>* current = prices.dataOrNull();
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
                                            .searchText = working_.searchText});
    if (platform == StorePlatform::google) {
        for (const StandardTerritoryRow& row : list.rows) {
            const GooglePriceCellInputs inputs{.storePrice = row.storePrice,
                                               .iso3 = row.iso3,
                                               .includeComputedPrices = working_.includeComputedPrices,
                                               .computation = computation_,
                                               .manualOverrides = working_.manualOverrides};
            const GoogleSuggestionRequest request = googleSuggestionRequest(inputs);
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
    const std::vector<StorePrice>* known = prices.dataOrNull();

    // The automatic choice reacts to the store prices, the base ladder, the base country and the
    // user's own pick; it is made after the frame, if the user has not picked meanwhile.
    const auto automaticInputs = std::make_tuple(known ? std::optional(*known) : std::nullopt, next.baseLadder,
                                                 next.baseIso3, working_.basePricePointPicked);
    if (!lastAutomatic_ || *lastAutomatic_ != automaticInputs) {
        lastAutomatic_ = automaticInputs;
        if (known != nullptr) {
            const std::optional<ApplePricePoint> candidate = automaticBasePricePoint(
                *known, next.entity->platform, next.baseLadder, next.baseIso3, working_.basePricePointPicked);
            if (candidate) {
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
        if (!next.baseLadder.empty() && !prices.isLoading()) {
            afterFrame(this, [this] { repairBasePoint(); });
        }
    }
}

void PricingEditorController::repairBasePoint()
{
    if (!view_.entity || view_.baseLadder.empty()) {
        return;
    }
    PricingOptionsNotifier& options = scope_.pricingOptionsProvider();
    const std::string current = options.get().basePricePointId;
    const std::vector<StorePrice>* known = storePrices_ ? storePrices_->value().dataOrNull() : nullptr;
    const std::optional<double> usPrice = known ? usStorePrice(*known, view_.entity->platform) : std::nullopt;
    const std::optional<std::string> effective = effectiveBasePricePointId(view_.baseLadder, current, usPrice);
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
    rebuild();
}

void PricingEditorController::triggerRecompute()
{
    StateCell<int>& trigger = scope_.computeTriggerProvider();
    trigger.set(trigger.get() + 1);
}

void PricingEditorController::pickBasePricePoint(const std::string& id)
{
    working_.basePricePointPicked = true;
    scope_.pricingOptionsProvider().updateBasePricePoint(id);
    triggerRecompute();
}

void PricingEditorController::chooseStrategy(const std::string& key)
{
    scope_.selectedStrategyKeyProvider().set(key);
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
    if (working_.preserveCurrentPrices == preserve) {
        return;
    }
    working_.preserveCurrentPrices = preserve;
    emit changed();
}

void PricingEditorController::setStartDate(int year, int month, int day)
{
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
    return coverage_ ? &coverage_->value() : nullptr;
}

void PricingEditorController::correctPrices()
{
    if (introOffers_->isIntroMode()) {
        introOffers_->correctIntroPrices();
        return;
    }
    working_.includeComputedPrices = true;
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::correctPrices, false);
    triggerRecompute();
    rebuild();
    afterFrame(this, [this] { ui_.revealCountries(); });
}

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
    if (row == nullptr || !row->appleCell || !row->appleCell->tappable) {
        co_return;
    }
    const auto ladder = ladders_.find(iso3);
    PricePointSheetRequest request{.iso3 = iso3,
                                   .currencyCode = row->currencyCode,
                                   .ladder = ladder == ladders_.end() ? std::vector<ApplePricePoint>{} : ladder->second,
                                   .preselectedPointId = row->appleCell->preselectedPointId};
    const std::optional<std::string> chosen = co_await ui_.pickPricePoint(std::move(request));
    if (!alive.alive() || !chosen) {
        co_return;
    }
    working_.manualOverrides[iso3] = *chosen;
    rebuild();
}

QCoro::Task<> PricingEditorController::editGooglePrice(std::string iso3)
{
    const Liveness::Token alive = liveness_.token();
    const auto cell = view_.territoryList.googleCells.find(iso3);
    const StandardTerritoryRow* row = rowFor(iso3);
    if (cell == view_.territoryList.googleCells.end() || row == nullptr) {
        co_return;
    }
    GooglePriceDialogRequest request{
        .iso3 = iso3, .currencyCode = row->currencyCode, .startText = googlePriceDialogStartText(cell->second)};
    const std::optional<double> typed = co_await ui_.editGooglePrice(std::move(request));
    if (!alive.alive() || !typed || !(*typed > 0.0)) {
        co_return;
    }
    working_.manualOverrides[iso3] = googlePriceOverrideText(*typed);
    rebuild();
}

void PricingEditorController::showExplanation(const std::string& iso3)
{
    const StandardTerritoryRow* row = rowFor(iso3);
    const TerritoryPricing* computed = computationRowFor(computation_, iso3);
    if (row == nullptr || computed == nullptr || !row->explanationAvailable) {
        return;
    }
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

std::vector<AppleUpcomingPriceChange> PricingEditorController::scheduledChanges() const
{
    if (!upcomingChanges_) {
        return {};
    }
    const auto* changes = upcomingChanges_->value().valueOrNull();
    return changes != nullptr ? *changes : std::vector<AppleUpcomingPriceChange>{};
}

QCoro::Task<bool> PricingEditorController::applyPrices(QPointer<EditorMessageSink> sink)
{
    const Liveness::Token alive = liveness_.token();
    if (!view_.entity || view_.isBusy) {
        co_return false;
    }
    std::optional<EditorReview> review = co_await buildReviewOrSayWhyNot();
    if (!alive.alive() || !review || !view_.entity || view_.isBusy) {
        co_return false;
    }
    co_return co_await writePrices(view_.operationId, std::nullopt, std::move(sink), std::move(review->write));
}

QCoro::Task<std::optional<PricingChangeSet>> PricingEditorController::buildReviewSet()
{
    std::optional<EditorReview> review = co_await buildReview();
    if (!review) {
        co_return std::nullopt;
    }
    co_return std::move(review->set);
}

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
    if (view_.entity->platform == StorePlatform::google) {
        const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
        const InsertionOrderedMap<std::string, StorePrice> byIso3
            = buildStorePriceByIso3Map(prices != nullptr ? *prices : std::vector<StorePrice>{});
        for (const std::string& currency :
             googleRateCurrencies(computation_, working_.includeComputedPrices, working_.manualOverrides, byIso3)) {
            rates[currency] = co_await scope_.exchangeRateRepositoryProvider().loadRates(currency);
            alive.check();
        }
        if (!view_.entity) {
            co_return std::nullopt;
        }
    }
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
    };
    co_return buildEditorReview(input);
}

PricingReviewContext PricingEditorController::reviewContext() const
{
    PricingReviewContext context{.territoryNames = territoryNames_, .strategyLabel = {}, .keepableTerritories = {}};
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    context.strategyLabel
        = strategyLabelForKey(view_.strategyKey, strategies != nullptr ? *strategies : std::vector<CustomStrategy>{},
                              scope_.messageTranslatorProvider());
    const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
    if (view_.entity && view_.entity->platform == StorePlatform::apple && prices != nullptr) {
        for (const auto& [iso3, point] : editorCurrentStorePoints(ladders_, *prices)) {
            context.keepableTerritories.insert(iso3);
        }
    }
    if (view_.entity && view_.entity->platform == StorePlatform::apple) {
        // A subscription's new price removes the plan's other scheduled prices; an in-app
        // purchase's those from its start day on.
        context.replacesEveryScheduledPrice = view_.entity->type == EntityType::subscription;
        for (const AppleUpcomingPriceChange& change : scheduledChanges()) {
            context.scheduledPrices.push_back(
                ReviewScheduledPrice{.iso3 = change.territoryCode, .from = change.effectiveDate});
        }
    }
    return context;
}

QCoro::Task<std::optional<PricingChangeSet>> PricingEditorController::fixReview(ReviewFix fix)
{
    std::optional<EditorReview> review = co_await fixAndReview(std::move(fix));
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
        for (const std::string& territory : fix.territories) {
            working_.leftOutRegions.insert(upperTrimmed(territory));
        }
    }
    rebuild();
    emit changed();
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
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::reviewStarted, false);
    emit changed();
    std::optional<EditorReview> review = co_await buildReviewOrSayWhyNot();
    if (!alive.alive() || !review) {
        co_return false;
    }
    // The review the sheet shows; a fix replaces it. Confirming sends its requests, under its id.
    auto shown = std::make_shared<EditorReview>(std::move(*review));
    // Apply is taken only while the editor's state still gives the fingerprint shown.
    ReviewValidation validation = [this, alive]() -> QCoro::Task<std::string> {
        alive.check();
        const std::optional<PricingChangeSet> fresh = co_await buildReviewSet();
        co_return fresh ? fresh->fingerprint : std::string();
    };
    ReviewFixAction fix = [this, alive, shown](ReviewFix chosen) {
        alive.check();
        return noteShownReview(fixAndReview(std::move(chosen)), shown);
    };
    PricingReviewRequest request{
        .set = shown->set, .context = reviewContext(), .validation = std::move(validation), .fix = std::move(fix)};
    const bool confirmed = co_await ui_.showPricingReview(std::move(request));
    if (!alive.alive()) {
        co_return false;
    }
    // The regions left out belong to this review: its requests leave them out, the next review
    // starts without them.
    working_.leftOutRegions.clear();
    if (!confirmed || !view_.entity || view_.isBusy) {
        co_return false;
    }
    working_.stepIndex = nextPricingEditorStep(working_.stepIndex, PricingEditorStepEvent::reviewConfirmed, false);
    emit changed();

    // What is sent is what becomes canonical, whatever the user edits while the write runs.
    const PricingEditSnapshot applied = captureCurrentEditorSnapshot(kEditorApplyCompletedDescription);
    // The write finishes after a closed page; the scope outlives both.
    AppScope& scope = scope_;
    const std::string setId = shown->set.id;
    const bool written = co_await writePrices(view_.operationId + "::" + setId, setId, sink, shown->write);
    if (!written) {
        co_return false;
    }
    if (!alive.alive()) {
        deleteDraftEqualTo(scope.databaseProvider(), applied);
        co_await scope.pricingDraftsProvider().load();
        co_return true;
    }
    co_await settleAfterApply(applied);
    co_return true;
}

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
        history_->replaceWithCanonical(applied);
        if (editedMeanwhile) {
            history_->recordImmediate(current);
        }
    }
}

QCoro::Task<bool> PricingEditorController::writePrices(std::string operationId, std::optional<std::string> changeSetId,
                                                       QPointer<EditorMessageSink> sink, EditorWriteRequests write)
{
    const PricingEntity entity = *view_.entity;
    const auto* prices = storePrices_ ? storePrices_->value().valueOrNull() : nullptr;
    const std::vector<StorePrice> storePrices = prices != nullptr ? *prices : std::vector<StorePrice>{};
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    const std::string label
        = strategyLabelForKey(view_.strategyKey, strategies != nullptr ? *strategies : std::vector<CustomStrategy>{},
                              scope_.messageTranslatorProvider());
    const std::optional<double> basePrice
        = view_.selectedBasePoint ? std::optional(view_.selectedBasePoint->customerPrice) : std::nullopt;
    EditorStoreWriter& writer = scope_.editorStoreWriterProvider();
    if (entity.platform == StorePlatform::google) {
        GoogleStoreWriteRequest request{.entity = entity,
                                        .basePriceUsd = basePrice,
                                        .changeSetId = changeSetId,
                                        .strategyLabel = label,
                                        .operationId = operationId,
                                        .write = std::move(write),
                                        .storePrices = storePrices,
                                        .territoryNames = territoryNames_};
        co_return co_await writer.updateGooglePrices(std::move(request), std::move(sink));
    }
    AppleStoreWriteRequest request{.entity = entity,
                                   .basePriceUsd = basePrice,
                                   .changeSetId = changeSetId,
                                   .strategyLabel = label,
                                   .operationId = operationId,
                                   .write = std::move(write),
                                   .storePrices = storePrices,
                                   .territoryNames = territoryNames_};
    co_return co_await writer.updateApplePrices(std::move(request), std::move(sink));
}

QCoro::Task<bool> PricingEditorController::writeIntroOffers(QPointer<EditorMessageSink> sink)
{
    const std::optional<IntroOfferWriteInputs> pending = introOffers_->pendingOfferWrite();
    if (!pending) {
        co_return false;
    }
    const auto* strategies = scope_.customStrategiesProvider().state().valueOrNull();
    std::map<std::string, std::string> currencies;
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
        .strategyLabel
        = strategyLabelForKey(pending->strategyKey, strategies != nullptr ? *strategies : std::vector<CustomStrategy>{},
                              scope_.messageTranslatorProvider()),
        .ladders = ladders_,
        .introOverrides = pending->introOverrides,
        .territoryNames = territoryNames_,
        .territoryCurrencies = std::move(currencies)};
    // The write finishes after a closed page; the scope outlives both.
    co_return co_await scope_.editorStoreWriterProvider().updateAppleIntroductoryOffers(std::move(request),
                                                                                        std::move(sink));
}

QCoro::Task<bool> PricingEditorController::revertScheduledChanges(std::set<std::string> territories,
                                                                  QPointer<EditorMessageSink> sink)
{
    if (!view_.entity || territories.empty()) {
        co_return false;
    }
    AppleRevertRequest request{
        .entity = *view_.entity, .operationId = view_.operationId, .territories = std::move(territories)};
    co_return co_await scope_.editorStoreWriterProvider().revertAppleUpcomingChanges(std::move(request),
                                                                                     std::move(sink));
}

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
    const std::optional<std::string> key = entity ? std::optional(pricingEntityKey(*entity)) : std::nullopt;
    const bool sameKey = key && history_ && history_.key() == *key;
    if (!sameKey) {
        releaseAutosave();
        history_ = {};
        if (key) {
            history_ = scope_.pricingEditHistoryProvider().watch(*key);
            autosave_ = std::make_unique<PricingDraftAutosaveController>(scope_.databaseProvider(), *entity, *key,
                                                                         scope_.lifecycleProvider(), scope_.sleeper(),
                                                                         scope_.clock(), scope_.errorLogger());
        }
    }
    if (history_) {
        entityConnections_.push_back(watch(*history_, this, [this] { emit changed(); }));
    }
}

void PricingEditorController::releaseAutosave()
{
    if (autosave_ != nullptr) {
        // Null context: the task owns the autosave, and the scope it writes through outlives it.
        spawn(nullptr, disposeAutosave(std::move(autosave_)), "Draft autosave");
    }
}

void PricingEditorController::planRecording()
{
    if (!view_.entity || view_.page != PricingEditorPage::editor || !history_) {
        return;
    }
    const PricingEditSnapshot snapshot = captureCurrentEditorSnapshot(kEditorChangeDescription);
    auto seen = std::make_tuple(snapshot.entityKey, snapshot.contentFingerprint(),
                                static_cast<const PricingDraftAutosaveController*>(autosave_.get()));
    if (lastRecorded_ == seen) {
        return;
    }
    lastRecorded_ = std::move(seen);
    afterFrame(this, [this] { recordIfSettled(); });
}

void PricingEditorController::recordIfSettled()
{
    // The view may still wait for its rebuild of this frame's changes.
    rebuild();
    if (!view_.entity || view_.page != PricingEditorPage::editor || !history_ || !lastRecorded_) {
        return;
    }
    // The offer settings are seeded from the live offers once they arrive: until then the opening
    // state is not known, and recording it early would make the seeding an edit (an undo entry
    // and a stored draft on every opening). Their arrival plans the recording again.
    const IntroOfferView& offers = introOffers_->view();
    if (!draftLookupDone_ && offers.available && offers.offersLoad == IntroOffersLoad::loading) {
        lastRecorded_.reset();
        return;
    }
    const PricingEditSnapshot snapshot = captureCurrentEditorSnapshot(kEditorChangeDescription);
    if (std::get<1>(*lastRecorded_) != snapshot.contentFingerprint()) {
        return;
    }
    if (working_.stepIndex > 1) {
        working_.stepIndex = 1;
        emit changed();
    }
    history_->recordEditorChange(snapshot);
    if (autosave_ != nullptr) {
        autosave_->setInitial(snapshot);
        autosave_->schedule(snapshot);
    }
    if (!draftLookupDone_) {
        draftLookupDone_ = true;
        lookUpDraft(snapshot);
    }
}

void PricingEditorController::lookUpDraft(const PricingEditSnapshot& opening)
{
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
    if (!view_.entity) {
        return;
    }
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
        working_.includeComputedPrices = false;
    }
    introOffers_->restore(plan);
    triggerRecompute();
    rebuild();
    emit changed();
    afterFrame(this, [this] {
        if (history_) {
            history_->finishRestore();
        }
    });
    if (const std::optional<UserText> warning = plan.orphanWarning()) {
        ui_.showMessage(*warning);
    }
}

void PricingEditorController::continueDraft()
{
    if (!offeredDraft_ || draftBusy_) {
        return;
    }
    const PricingEditSnapshot snapshot = offeredDraft_->snapshot;
    restoreSnapshot(snapshot);
    if (history_) {
        history_->replaceWithCanonical(snapshot);
    }
    offeredDraft_.reset();
    emit changed();
}

QCoro::Task<> PricingEditorController::discardDraft()
{
    const Liveness::Token alive = liveness_.token();
    if (!offeredDraft_ || draftBusy_) {
        co_return;
    }
    draftBusy_ = true;
    emit changed();
    const std::string id = offeredDraft_->id;
    std::exception_ptr failure;
    try {
        co_await scope_.pricingDraftsProvider().remove(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.alive()) {
        co_return;
    }
    draftBusy_ = false;
    if (failure) {
        emit changed();
        std::rethrow_exception(failure);
    }
    offeredDraft_.reset();
    emit changed();
}

EditorUndoAvailability PricingEditorController::undoAvailability() const
{
    return history_ ? editorUndoAvailability(history_->state(), view_.isBlocking) : EditorUndoAvailability{};
}

void PricingEditorController::undo()
{
    if (!history_ || view_.isBlocking) {
        return;
    }
    if (const std::optional<PricingEditSnapshot> previous = history_->undo()) {
        restoreSnapshot(*previous);
    }
}

void PricingEditorController::redo()
{
    if (!history_ || view_.isBlocking) {
        return;
    }
    if (const std::optional<PricingEditSnapshot> next = history_->redo()) {
        restoreSnapshot(*next);
    }
}

}  // namespace ferrolin
