#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/intro_offer_rules.h"
#include "models/custom_strategy.h"
#include "models/pricing_edit_snapshot.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;
class EditorUi;
struct EditorRestorePlan;

// What the editor hands the introductory-offer mode on each of its rebuilds. The pointed-to
// values belong to the editor, which outlives the model.
struct IntroOfferContext {
    std::optional<PricingEntity> entity{};
    std::vector<ApplePricePoint> baseLadder{};  // ascending
    std::optional<std::string> effectiveBasePricePointId{};
    const std::vector<AppleTerritory>* territories = nullptr;
    // Upper-cased territory code → the territory's points in ascending price.
    const std::map<std::string, std::vector<ApplePricePoint>>* ladders = nullptr;
    const std::map<std::string, std::string>* territoryNames = nullptr;
    std::string searchText{};
};

// How far the live offers have come.
enum class IntroOffersLoad { loading, failed, loaded };

// Everything the mode card, the summary card, the settings and the territory list show.
struct IntroOfferView {
    // An App Store auto-renewable subscription; otherwise there is no mode card and the rest is
    // empty.
    bool available = false;
    PricingEditorMode mode = PricingEditorMode::standard;
    IntroOfferState state{};
    IntroOffersLoad offersLoad = IntroOffersLoad::loading;
    std::optional<UserText> loadFailed{};  // the sanitised failure of the live offers
    std::vector<std::string> availablePlanTypes{};
    std::vector<AppleIntroductoryOffer> planOffers{};
    std::optional<std::set<std::string>> planTerritories{};
    IntroOfferSeed seed{};
    AppleIntroductoryOfferConfiguration configuration{};
    UserText modeTileSubtitle{};
    IntroSummaryTexts summary{};
    bool suggestionsComputing = false;
    std::optional<PricingComputation> suggestions{};
    std::vector<IntroTerritoryRow> rows{};  // only once the live offers have loaded

    bool operator==(const IntroOfferView&) const = default;
};

// What an offer write of the current state takes (the writer builds its request from it).
struct IntroOfferWriteInputs {
    PricingEntity entity{};
    AppleIntroductoryOfferConfiguration configuration{};
    std::optional<std::set<std::string>> planTerritories{};
    std::vector<AppleIntroductoryOffer> planOffers{};
    std::optional<double> basePriceUsd{};
    std::optional<PricingComputation> suggestions{};
    bool suggestionsEnabled = false;
    std::string strategyKey{};
    std::map<std::string, std::string> introOverrides{};
    // The offer prices the write would send: the plan's territories only.
    std::map<std::string, std::string> offerPrices{};
    // End not after start: nothing may be written.
    bool dateRangeInvalid = false;

    bool operator==(const IntroOfferWriteInputs&) const = default;
};

// The introductory-offer mode of one editor page: the intro state and its reactions. It reads
// the live offers and plan availabilities only for an App Store auto-renewable subscription and
// is inert for every other product. Reactions run after the frame on the current values.
class IntroOfferModel : public Observable {
public:
    // The scope and the page's EditorUi are not owned and must outlive the model.
    IntroOfferModel(AppScope& scope, EditorUi& ui, QObject* parent = nullptr);
    ~IntroOfferModel() override;

    // The editor's latest values; a new product (id or connection) resets the per-product
    // choices and the mode.
    void setContext(IntroOfferContext context);

    [[nodiscard]] const IntroOfferView& view() const { return view_; }
    [[nodiscard]] const IntroOfferState& state() const { return state_; }
    [[nodiscard]] bool isIntroMode() const { return view_.available && mode_ == PricingEditorMode::introductory; }

    // Refused (standard stays) unless the product is an App Store auto-renewable subscription.
    void setMode(PricingEditorMode mode);

    // The offer settings. Each change turns the suggestions off.
    void setOfferMode(const std::string& offerMode);
    void setOfferDuration(const std::string& duration);
    void setOfferPeriods(int periods);
    // Another plan drops the previous plan's seed, overrides, suggestions and base point.
    void setTargetPlanType(const std::string& planType);
    void setStartDate(std::optional<DateTime> date);
    void setEndDate(std::optional<DateTime> date);
    // The intro strategy, minimum and ending are the mode's own: the process-wide options and
    // the selected strategy stay as they are.
    void setStrategy(const std::string& key);
    void setMinimum(double minimumPrice);
    void setEnding(std::optional<double> ending);
    void pickBasePricePoint(const std::string& id);

    // Turns the suggestions on and computes them anew.
    void correctIntroPrices();
    // The price sheet of one intro row; a chosen point becomes the territory's override.
    [[nodiscard]] QCoro::Task<> openPriceSheet(std::string iso3);

    // The snapshot's offer fields, and in introductory mode its options (the intro values over
    // the current base country and smoothing), strategy, overrides, start date and mode.
    void captureInto(PricingEditSnapshot& snapshot) const;
    // Puts a restored snapshot's intro values back; the suggestions are turned off.
    void restore(const EditorRestorePlan& plan);

    // What the offer write of the current state would take; none without a subscription.
    [[nodiscard]] std::optional<IntroOfferWriteInputs> pendingOfferWrite() const;

private:
    using SuggestionKey = std::tuple<bool, bool, std::string, double, std::optional<double>, std::string, std::string,
                                     double, std::size_t, int, std::string>;

    void follow(const std::optional<PricingEntity>& entity);
    void scheduleRefresh();
    void refresh();
    void settingsChanged();
    void restartSuggestions();
    [[nodiscard]] QCoro::Task<> computeSuggestions(std::uint64_t generation, std::string strategyKey,
                                                   PricingEntity entity, PricingOptions options,
                                                   std::optional<CustomStrategy> custom);

    AppScope& scope_;
    EditorUi& ui_;
    IntroOfferContext context_;
    IntroOfferState state_;
    PricingEditorMode mode_ = PricingEditorMode::standard;
    IntroOfferView view_;
    bool refreshScheduled_ = false;

    Family<PricingEntity, Computed<std::vector<AppleIntroductoryOffer>>>::Handle offers_;
    Family<PricingEntity, Computed<std::vector<AppleSubscriptionPlanAvailability>>>::Handle availabilities_;
    std::vector<QMetaObject::Connection> entityConnections_;

    // The inputs of the suggestions last started; a result of an older generation is dropped.
    std::optional<SuggestionKey> suggestionKey_;
    std::uint64_t suggestionGeneration_ = 0;
    bool suggestionsComputing_ = false;
    std::optional<PricingComputation> suggestions_;

    Liveness liveness_{"IntroOfferModel"};  // last, so that it dies first
};

}  // namespace ferrolin
