/*
 * Keeps the introductory-offer view of one editor page in step with the editor's context, the live
 * offers and plan availabilities, and a background suggestion computation. setContext and the
 * setters change state_ and call refresh(), which rebuilds an IntroOfferView from the current
 * values and emits changed() only when it differs. Provider signals instead go through
 * scheduleRefresh(), which merges them into one refresh after the frame. refresh() calls
 * restartSuggestions(), which starts computeSuggestions() only when its inputs changed; a
 * generation counter drops results of older starts. captureInto, restore and pendingOfferWrite
 * read or replace the same state.
 */
#include "state/pricing_editor/intro_offer_model.h"

#include <algorithm>
#include <utility>

#include "foundation/locale_format.h"
#include "logic/pricing_editor/editor_restore_plan.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "models/app_preferences.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/support/safe_error_service.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_options_notifier.h"
#include "state/pricing_providers.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

bool isAppleSubscription(const std::optional<PricingEntity>& entity)
{
    return entity && entity->platform == StorePlatform::apple && entity->type == EntityType::subscription;
}

// Two empty entities count as the same product, one empty and one set as different; otherwise only
// id and connection are compared, so other field changes keep the user's choices.
bool sameProduct(const std::optional<PricingEntity>& left, const std::optional<PricingEntity>& right)
{
    if (!left || !right) {
        return left.has_value() == right.has_value();
    }
    return left->id == right->id && left->connectionId == right->connectionId;
}

}  // namespace

IntroOfferModel::IntroOfferModel(AppScope& scope, EditorUi& ui, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , ui_(ui)
{
    // Option and strategy changes are merged through scheduleRefresh, so several signals within
    // one frame cause a single refresh.
    const auto later = [this] { scheduleRefresh(); };
    watch(scope_.pricingOptionsProvider(), this, later);
    watch(scope_.customStrategiesProvider(), this, later);
}

IntroOfferModel::~IntroOfferModel() = default;

void IntroOfferModel::setContext(IntroOfferContext context)
{
    // newProduct compares id and connection, newEntity the whole entity: the same product with
    // other fields re-follows its providers without resetting state or mode.
    const bool newProduct = !sameProduct(context_.entity, context.entity);
    const bool newEntity = context_.entity != context.entity;
    context_ = std::move(context);
    if (newProduct) {
        state_ = resetIntroOfferStateForEntity(state_);
        mode_ = PricingEditorMode::standard;
    }
    if (newEntity) {
        // context was moved into context_, so the member must be used here.
        follow(context_.entity);
    }
    refresh();
}

void IntroOfferModel::follow(const std::optional<PricingEntity>& entity)
{
    // Dropping the previous entity's watches and handles keeps an old product's providers from
    // scheduling refreshes for the new one.
    for (const QMetaObject::Connection& connection : entityConnections_) {
        disconnect(connection);
    }
    entityConnections_.clear();
    offers_ = {};
    availabilities_ = {};
    // Only an App Store auto-renewable subscription has offers to read.
    if (!isAppleSubscription(entity)) {
        return;
    }
    offers_ = scope_.productAppleIntroductoryOffersProvider().watch(*entity);
    availabilities_ = scope_.productApplePlanAvailabilitiesProvider().watch(*entity);
    const auto later = [this] { scheduleRefresh(); };
    entityConnections_.push_back(watch(*offers_, this, later));
    entityConnections_.push_back(watch(*availabilities_, this, later));
    // Preferences are watched only here because they feed only the territory rows, which exist
    // only for a subscription.
    entityConnections_.push_back(watch(scope_.appPreferencesProvider(), this, later));
}

void IntroOfferModel::scheduleRefresh()
{
    // The flag is cleared before refresh runs, so a change signalled during that refresh schedules
    // another one.
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    afterFrame(this, [this] {
        refreshScheduled_ = false;
        refresh();
    });
}

void IntroOfferModel::refresh()
{
    IntroOfferView next;
    // Both handles are set together by follow, and only for an App Store subscription.
    next.available = isAppleSubscription(context_.entity) && offers_ && availabilities_;
    if (!next.available) {
        // Forcing standard makes a product that stops being a subscription leave intro mode;
        // restartSuggestions then sees available as false and clears any suggestions.
        mode_ = PricingEditorMode::standard;
        restartSuggestions();
        if (next != view_) {
            view_ = std::move(next);
            emit changed();
        }
        return;
    }
    next.mode = mode_;
    next.state = state_;

    const AsyncValue<std::vector<AppleIntroductoryOffer>>& offers = offers_->value();
    const AsyncValue<std::vector<AppleSubscriptionPlanAvailability>>& availabilities = availabilities_->value();
    const std::vector<AppleIntroductoryOffer>* liveOffers = offers.dataOrNull();
    // An error counts as not loaded even when older data is still held.
    const bool offersLoaded = liveOffers != nullptr && !offers.hasError();
    if (offers.hasError()) {
        next.offersLoad = IntroOffersLoad::failed;
        next.loadFailed = introLoadFailedText(SafeErrorService::sanitize(offers.error()).code);
    } else if (offersLoaded) {
        next.offersLoad = IntroOffersLoad::loaded;
    }
    // Availabilities that failed or are still loading count as none: only "UPFRONT" is offered
    // and no territory is hidden. The plan itself is checked only against availabilities that
    // have settled, so a plan chosen before they arrive survives their loading.
    const std::vector<AppleSubscriptionPlanAvailability>* listed
        = availabilities.hasError() ? nullptr : availabilities.dataOrNull();
    const std::vector<AppleSubscriptionPlanAvailability> plans
        = listed != nullptr ? *listed : std::vector<AppleSubscriptionPlanAvailability>{};
    next.availablePlanTypes = introAvailablePlanTypes(plans);
    // Checking only settled availabilities lets a plan chosen before they arrive survive their
    // loading.
    if (!availabilities.isLoading()) {
        checkIntroTargetPlan(state_, next.availablePlanTypes);
    }

    const std::vector<AppleIntroductoryOffer> all = offersLoaded ? *liveOffers : std::vector<AppleIntroductoryOffer>{};
    next.planOffers = introPlanOffers(all, state_.introductoryTargetPlanType);
    next.planTerritories = introPlanTerritories(plans, state_.introductoryTargetPlanType);
    next.seed = deriveIntroOfferSeed(next.planOffers);
    // Offers not yet loaded are passed as empty, with offersLoaded telling applyIntroSeed whether
    // they are real.
    applyIntroSeed(state_, true, offersLoaded, next.seed);

    // Only once the live offers have settled: a default taken while they load would be the
    // standard base point, and it would stay when the US offer's own price arrives.
    const bool offersSettled = offersLoaded || offers.hasError();
    if (const std::optional<std::string> base = offersSettled
            ? introBaseDefault(state_.introBasePricePointId, context_.baseLadder, next.planOffers,
                               context_.effectiveBasePricePointId.value_or(std::string()))
            : std::nullopt) {
        state_.introBasePricePointId = *base;
    }
    // Runs after the base default so the suggestion key sees the base point just chosen.
    restartSuggestions();

    // Copied again: checkIntroTargetPlan, applyIntroSeed and the base default may have changed
    // state_ after the earlier copy.
    next.state = state_;
    next.configuration = introConfiguration(state_);
    next.modeTileSubtitle = introModeTileSubtitle(next.seed);
    next.summary = introSummaryTexts(next.seed, suggestions_);
    next.suggestionsComputing = suggestionsComputing_;
    next.suggestions = suggestions_;
    if (offersLoaded) {
        const AsyncValue<AppPreferences>& preferences = scope_.appPreferencesProvider().state();
        // A preferences error or load leaves showCountryFlags none rather than guessing a value.
        const AppPreferences* known = preferences.hasError() ? nullptr : preferences.dataOrNull();
        IntroTerritoryRowInputs inputs{
            .territories = context_.territories ? *context_.territories : std::vector<AppleTerritory>{},
            .territoryNames = context_.territoryNames ? *context_.territoryNames : std::map<std::string, std::string>{},
            .ladders = context_.ladders ? *context_.ladders : std::map<std::string, std::vector<ApplePricePoint>>{},
            .planOffers = next.planOffers,
            .planTerritories = next.planTerritories,
            .introOverrides = state_.introOverrides,
            .introSuggestions = suggestions_,
            .introSuggestionsEnabled = state_.introSuggestionsEnabled,
            .showCountryFlags = known != nullptr ? std::optional(known->showCountryFlags) : std::nullopt,
            .searchText = context_.searchText,
            .locale = formatLocale(),
        };
        next.rows = buildIntroTerritoryRows(inputs);
    }
    // Comparing the whole view keeps identical rebuilds from emitting changed() and re-rendering
    // the page.
    if (next != view_) {
        view_ = std::move(next);
        emit changed();
    }
}

void IntroOfferModel::restartSuggestions()
{
    const bool available = isAppleSubscription(context_.entity) && offers_;
    const PricingOptions& options = scope_.pricingOptionsProvider().get();
    const auto* strategies = scope_.customStrategiesProvider().state().dataOrNull();
    // The recompute counter makes correctIntroPrices restart with otherwise equal inputs; custom
    // strategies enter only by their count.
    SuggestionKey key{available,
                      state_.introSuggestionsEnabled,
                      state_.introBasePricePointId,
                      state_.introMinimumPrice,
                      state_.introPreferredEnding,
                      state_.introStrategyKey,
                      options.baseCountryCode,
                      options.smoothingExponent,
                      strategies != nullptr ? strategies->size() : 0,
                      state_.introRecomputeCounter,
                      context_.entity ? context_.entity->id : std::string()};
    if (suggestionKey_ == key) {
        return;
    }
    suggestionKey_ = std::move(key);
    // Whatever is computing now was asked with other inputs: its result is dropped.
    ++suggestionGeneration_;
    suggestions_.reset();
    suggestionsComputing_ = false;
    // Without wanted suggestions or an entity nothing is started and suggestionsComputing_ stays
    // false.
    if (!introSuggestionsWanted(available, state_) || !context_.entity) {
        return;
    }
    suggestionsComputing_ = true;
    // The inputs are copied into the task, so later state changes do not alter a running
    // computation.
    spawn(this,
          computeSuggestions(
              suggestionGeneration_, state_.introStrategyKey, *context_.entity, introSuggestionOptions(options, state_),
              selectedCustomStrategy(state_.introStrategyKey, scope_.customStrategiesProvider().state())),
          "IntroOfferModel::computeSuggestions");
}

QCoro::Task<> IntroOfferModel::computeSuggestions(std::uint64_t generation, std::string strategyKey,
                                                  PricingEntity entity, PricingOptions options,
                                                  std::optional<CustomStrategy> custom)
{
    // The token lets the coroutine tell after the await whether the model still exists.
    const Liveness::Token alive = liveness_.token();
    std::optional<PricingComputation> result;
    try {
        PppComputeExtras extras;
        extras.custom = std::move(custom);
        PricingComputation computed = co_await scope_.pppComputerProvider().compute(
            std::move(strategyKey), std::move(entity), std::move(options), std::move(extras));
        result = std::move(computed);
    } catch (const std::exception&) {
        // Suggestions that cannot be computed are absent; the rows fall back to the offers.
        rethrowIfOwnerDestroyed(std::current_exception());
    }
    // A failed computation still reaches here and stores none, ending the computing state.
    if (!alive.alive() || generation != suggestionGeneration_) {
        co_return;
    }
    suggestionsComputing_ = false;
    suggestions_ = std::move(result);
    // The key is unchanged, so the restartSuggestions inside this refresh starts nothing new.
    refresh();
}

void IntroOfferModel::setMode(PricingEditorMode mode)
{
    // view_.available comes from the last refresh; an unchanged mode skips a needless rebuild.
    if (!view_.available || mode_ == mode) {
        return;
    }
    mode_ = mode;
    refresh();
}

void IntroOfferModel::settingsChanged()
{
    // Turning suggestions off changes the suggestion key, so the refresh drops any computed or
    // running suggestions.
    state_.introSuggestionsEnabled = false;
    refresh();
}

void IntroOfferModel::setOfferMode(const std::string& offerMode)
{
    state_.introductoryOfferMode = offerMode;
    settingsChanged();
}

void IntroOfferModel::setOfferDuration(const std::string& duration)
{
    state_.introductoryOfferDuration = duration;
    settingsChanged();
}

void IntroOfferModel::setOfferPeriods(int periods)
{
    // Out-of-range counts are pulled into range, e.g. 0 becomes 1 and anything above
    // kMaxIntroOfferPeriods becomes that maximum.
    state_.introductoryOfferPeriods = std::clamp(periods, 1, kMaxIntroOfferPeriods);
    settingsChanged();
}

void IntroOfferModel::setTargetPlanType(const std::string& planType)
{
    setIntroTargetPlanType(state_, planType);
    settingsChanged();
}

void IntroOfferModel::setStartDate(std::optional<DateTime> date)
{
    state_.introStartDate = std::move(date);
    settingsChanged();
}

void IntroOfferModel::setEndDate(std::optional<DateTime> date)
{
    state_.introductoryEndDate = std::move(date);
    settingsChanged();
}

void IntroOfferModel::setStrategy(const std::string& key)
{
    state_.introStrategyKey = key;
    settingsChanged();
}

void IntroOfferModel::setMinimum(double minimumPrice)
{
    state_.introMinimumPrice = minimumPrice;
    settingsChanged();
}

void IntroOfferModel::setEnding(std::optional<double> ending)
{
    state_.introPreferredEnding = ending;
    settingsChanged();
}

void IntroOfferModel::pickBasePricePoint(const std::string& id)
{
    // Unlike the settings this keeps suggestions on; the base point is part of the key, so enabled
    // suggestions are computed again.
    state_.introBasePricePointId = id;
    refresh();
}

void IntroOfferModel::correctIntroPrices()
{
    if (!view_.available) {
        return;
    }
    state_.introSuggestionsEnabled = true;
    // The counter changes the key even when suggestions were already on, forcing a fresh
    // computation.
    ++state_.introRecomputeCounter;
    refresh();
    // Deferred to after the frame, so the refreshed view is in place before the list is scrolled
    // to.
    afterFrame(this, [this] { ui_.revealCountries(); });
}

QCoro::Task<> IntroOfferModel::openPriceSheet(std::string iso3)
{
    const Liveness::Token alive = liveness_.token();
    const auto row
        = std::ranges::find_if(view_.rows, [&iso3](const IntroTerritoryRow& each) { return each.iso3 == iso3; });
    // The row is looked up in the last built view; a missing, untappable row or absent ladders
    // opens nothing.
    if (row == view_.rows.end() || !row->cell.tappable || context_.ladders == nullptr) {
        co_return;
    }
    const auto ladder = context_.ladders->find(iso3);
    PricePointSheetRequest request{.iso3 = iso3,
                                   .currencyCode = row->currencyCode,
                                   .ladder = ladder == context_.ladders->end() ? std::vector<ApplePricePoint>{}
                                                                               : ladder->second,
                                   .preselectedPointId = row->cell.preselectedPointId};
    const std::optional<std::string> chosen = co_await ui_.pickPricePoint(std::move(request));
    // The model may be gone after the sheet closes; a dismissed sheet leaves the overrides as they
    // were.
    if (!alive.alive() || !chosen) {
        co_return;
    }
    // Replaces any earlier override of the territory.
    state_.introOverrides[iso3] = *chosen;
    refresh();
}

void IntroOfferModel::captureInto(PricingEditSnapshot& snapshot) const
{
    snapshot.introductoryOfferMode = state_.introductoryOfferMode;
    snapshot.introductoryOfferDuration = state_.introductoryOfferDuration;
    snapshot.introductoryOfferPeriods = state_.introductoryOfferPeriods;
    snapshot.introductoryTargetPlanType = state_.introductoryTargetPlanType;
    snapshot.introductoryEndDate = state_.introductoryEndDate;
    // The offer fields above are captured in every mode; options, strategy, overrides and start
    // date only in intro mode.
    if (!isIntroMode()) {
        return;
    }
    snapshot.editorMode = PricingEditorMode::introductory;
    snapshot.options = introSuggestionOptions(scope_.pricingOptionsProvider().get(), state_);
    snapshot.strategyKey = state_.introStrategyKey;
    snapshot.overridesByIso3 = snapshotOverrides(context_.ladders, state_.introOverrides);
    snapshot.startDate = state_.introStartDate;
}

void IntroOfferModel::restore(const EditorRestorePlan& plan)
{
    // Suggestions are off after any restore, whichever branch runs.
    state_.introSuggestionsEnabled = false;
    // Only a product that the last refresh found available can return to intro mode; any other
    // plan leaves standard.
    if (plan.mode == PricingEditorMode::introductory && view_.available) {
        mode_ = PricingEditorMode::introductory;
        state_.introStrategyKey = plan.strategyKey;
        state_.introBasePricePointId = plan.options.basePricePointId;
        state_.introMinimumPrice = plan.options.minBasePrice;
        state_.introPreferredEnding = plan.options.preferredEnding;
        state_.introOverrides = plan.overrides;
        // value_or keeps the current setting wherever the snapshot has none for it.
        state_.introductoryOfferMode = plan.introductoryOfferMode.value_or(state_.introductoryOfferMode);
        state_.introductoryOfferDuration = plan.introductoryOfferDuration.value_or(state_.introductoryOfferDuration);
        state_.introductoryOfferPeriods = plan.introductoryOfferPeriods.value_or(state_.introductoryOfferPeriods);
        // Set directly: the reactions of a plan change would drop the overrides just restored.
        state_.introductoryTargetPlanType = plan.introductoryTargetPlanType.value_or(state_.introductoryTargetPlanType);
        // The dates are taken as they are, so a snapshot without a date clears the current one.
        state_.introStartDate = plan.startDate;
        state_.introductoryEndDate = plan.introductoryEndDate;
        // Live offers arriving later must not seed over the restored settings.
        state_.introSeedApplied = true;
    } else {
        mode_ = PricingEditorMode::standard;
    }
    refresh();
}

std::optional<IntroOfferWriteInputs> IntroOfferModel::pendingOfferWrite() const
{
    // Unavailable product or no entity means no intro write is pending.
    if (!view_.available || !context_.entity) {
        return std::nullopt;
    }
    IntroOfferWriteInputs inputs;
    inputs.entity = *context_.entity;
    inputs.configuration = view_.configuration;
    inputs.planTerritories = view_.planTerritories;
    inputs.planOffers = view_.planOffers;
    // Linear search of the base ladder; basePriceUsd stays none when the chosen id matches no
    // point.
    for (const ApplePricePoint& point : context_.baseLadder) {
        if (point.id == state_.introBasePricePointId) {
            inputs.basePriceUsd = point.customerPrice;
            break;
        }
    }
    inputs.suggestions = suggestions_;
    inputs.suggestionsEnabled = state_.introSuggestionsEnabled;
    inputs.strategyKey = state_.introStrategyKey;
    inputs.introOverrides = state_.introOverrides;
    // Built from the same suggestions, flag and overrides as the inputs above, limited to the
    // plan's territories.
    inputs.offerPrices
        = introOfferPrices(suggestions_, state_.introSuggestionsEnabled, state_.introOverrides, view_.planTerritories);
    inputs.dateRangeInvalid = introDateRangeInvalid(view_.configuration);
    return inputs;
}

}  // namespace ferrolin
