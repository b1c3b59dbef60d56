#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "models/apple_introductory_offer.h"
#include "models/apple_subscription_plan_availability.h"
#include "models/audit_log_change.h"
#include "models/ladder_values.h"
#include "models/pricing_models.h"
#include "models/pricing_options.h"
#include "models/territory_write_outcome.h"
#include "models/user_text.h"

// The introductory-offer mode of the editor: one plan type's offer per territory of an App Store
// auto-renewable subscription, seeded from the live offers and priced per territory.

namespace ferrolin {

struct StoreWriteAuditSource;

// ---- Inputs derived from the live offers and plan availabilities ------------------------------

// The choices of the offer settings, in the order they are listed; periods run from 1 to 12.
[[nodiscard]] const std::vector<std::string>& introOfferModeChoices();
[[nodiscard]] const std::vector<std::string>& introOfferDurationChoices();
inline constexpr int kMaxIntroOfferPeriods = 12;

// "UPFRONT" and the plan type of every availability, ascending, without repeats. "UPFRONT" is
// always offered: a subscription without listed plans still sells up front.
[[nodiscard]] std::vector<std::string>
introAvailablePlanTypes(const std::vector<AppleSubscriptionPlanAvailability>& availabilities);

// The live offers whose upper-cased target plan type equals the target, in their order.
[[nodiscard]] std::vector<AppleIntroductoryOffer> introPlanOffers(const std::vector<AppleIntroductoryOffer>& offers,
                                                                  std::string_view targetPlanType);

// The territories of the target plan; none (no restriction) when the availabilities are empty
// (not loaded, failed) or lack that plan type.
[[nodiscard]] std::optional<std::set<std::string>>
introPlanTerritories(const std::vector<AppleSubscriptionPlanAvailability>& availabilities,
                     std::string_view targetPlanType);

// The calendar day of an offer date at local midnight. App Store Connect counts offer days in US
// Pacific time and the reader gives each date as the instant its Pacific day begins, so the day
// is the Pacific one: a machine west of the Pacific would otherwise move every seeded date back
// by a day.
[[nodiscard]] DateTime normalizeIntroDateOnly(const DateTime& date);
// Both absent are equal, one absent differs, else the Pacific calendar days are compared.
[[nodiscard]] bool sameIntroDateOnly(const std::optional<DateTime>& left, const std::optional<DateTime>& right);

// What the live offers of the selected plan suggest as starting settings.
struct IntroOfferSeed {
    AppleIntroductoryOfferConfiguration configuration{};
    int count = 0;         // the number of live offers
    bool differs = false;  // a later offer has other settings or other calendar days

    bool operator==(const IntroOfferSeed&) const = default;
};

// No offers: a one-week free trial of one period on the upfront plan without dates. Otherwise
// the first offer's mode, duration, periods and calendar days on the upfront plan; offers whose
// dates differ only in the time of day do not differ.
[[nodiscard]] IntroOfferSeed deriveIntroOfferSeed(const std::vector<AppleIntroductoryOffer>& planOffers);

// ---- The mode's working state and its reactions -----------------------------------------------

struct IntroOfferState {
    std::map<std::string, std::string> introOverrides{};  // ISO3 → price point id
    std::string introBasePricePointId{};
    double introMinimumPrice = 0.0;
    std::optional<double> introPreferredEnding{};
    std::string introStrategyKey = "ppp";
    std::string introductoryOfferMode = "FREE_TRIAL";
    std::string introductoryOfferDuration = "ONE_WEEK";
    int introductoryOfferPeriods = 1;
    std::string introductoryTargetPlanType = "UPFRONT";
    std::optional<DateTime> introStartDate{};
    std::optional<DateTime> introductoryEndDate{};
    bool introSeedApplied = false;
    bool introSuggestionsEnabled = false;
    int introRecomputeCounter = 0;

    bool operator==(const IntroOfferState&) const = default;
};

// A new product (id or connection): the per-product choices go back to their defaults. The
// offer settings and the plan stay; the next seeding sets them.
[[nodiscard]] IntroOfferState resetIntroOfferStateForEntity(const IntroOfferState& state);

// Copies the seed's mode, duration, periods and dates once the live offers have loaded without
// error, unless a seed was already applied. The target plan type is never seeded. True when the
// state changed.
bool applyIntroSeed(IntroOfferState& state, bool isAppleSubscription, bool offersLoadedWithoutError,
                    const IntroOfferSeed& seed);

// A target plan type that is not offered becomes "UPFRONT" (with the reactions of a plan
// change). True when it changed.
bool checkIntroTargetPlan(IntroOfferState& state, const std::vector<std::string>& availablePlanTypes);

// Sets the target plan type; a different one drops what belonged to the previous plan (seed,
// overrides, suggestions, base point) so that its own offers seed the settings again. True when
// it changed.
bool setIntroTargetPlanType(IntroOfferState& state, std::string_view planType);

// The intro base point to take, or none to leave it: when the current id names no point of the
// base ladder, the point closest to the US offer's price, else the standard base point.
[[nodiscard]] std::optional<std::string> introBaseDefault(std::string_view introBasePricePointId,
                                                          const std::vector<ApplePricePoint>& baseLadder,
                                                          const std::vector<AppleIntroductoryOffer>& planOffers,
                                                          std::string_view effectiveBasePricePointId);

// Whether an offer of the mode has a price of its own: a free trial costs nothing, so it takes no
// base price, strategy, minimum, ending or price per territory.
[[nodiscard]] bool introOfferTakesPrices(std::string_view offerMode);
// Whether an offer of the mode counts periods: a free trial lasts one period of its duration.
[[nodiscard]] bool introOfferTakesPeriods(std::string_view offerMode);

// The offer the state describes; a free trial of one period whatever count was chosen before.
[[nodiscard]] AppleIntroductoryOfferConfiguration introConfiguration(const IntroOfferState& state);

// True when both dates are set and the end is not after the start: nothing may be written.
[[nodiscard]] bool introDateRangeInvalid(const AppleIntroductoryOfferConfiguration& configuration);

// ---- Suggestions -----------------------------------------------------------------------------

// Suggestions are computed only for an App Store subscription, when asked for and with a base point.
[[nodiscard]] bool introSuggestionsWanted(bool isAppleSubscription, const IntroOfferState& state);

// The current options' base country and smoothing with the intro base point, minimum and ending;
// nearest rank exactly for the "nearest" key. The global options are never changed by this mode.
[[nodiscard]] PricingOptions introSuggestionOptions(const PricingOptions& current, const IntroOfferState& state);

// Suggestion rows that carry a new price point.
[[nodiscard]] int introSuggestionCount(const std::optional<PricingComputation>& suggestions);

// ---- Territory list ----------------------------------------------------------------------------

// What the price cell of one territory shows.
struct IntroOfferPriceCell {
    std::string currencyCode{};
    std::optional<double> currentPrice{};  // the live offer's customer price
    std::optional<double> newPrice{};      // the chosen point's price
    bool changed = false;                  // an offer and a chosen point whose prices differ
    bool newOffer = false;                 // no offer, but a chosen point
    bool tappable = false;                 // the territory has a ladder
    // The point the price sheet opens on: the manual, else suggested, else offer point.
    std::optional<std::string> preselectedPointId{};

    bool operator==(const IntroOfferPriceCell&) const = default;
};

struct IntroTerritoryRow {
    std::string iso3{};
    std::string iso2{};  // the alpha-2 code, else the alpha-3 code
    std::string name{};
    std::string currencyCode{};
    bool showFlag = true;
    std::optional<AppleIntroductoryOffer> offer{};  // the plan's offer here (the last when several)
    IntroOfferPriceCell cell{};

    bool operator==(const IntroTerritoryRow&) const = default;
};

struct IntroTerritoryRowInputs {
    std::vector<AppleTerritory> territories{};
    std::map<std::string, std::string> territoryNames{};  // ISO3 → name
    // Upper-cased territory code → the territory's points in ascending price.
    std::map<std::string, std::vector<ApplePricePoint>> ladders{};
    std::vector<AppleIntroductoryOffer> planOffers{};
    std::optional<std::set<std::string>> planTerritories{};
    std::map<std::string, std::string> introOverrides{};
    std::optional<PricingComputation> introSuggestions{};
    bool introSuggestionsEnabled = false;
    // None when the preferences are unavailable, which shows flags.
    std::optional<bool> showCountryFlags{};
    std::string searchText{};
    // The user's language: the names shown are in it.
    std::string locale = "en-US";
};

// The rows of the plan's territories that pass the search (the list's name, the name shown,
// alpha-2 or code, lower-cased, anywhere), ascending by territory code. A row is named by
// territoryDisplayName in the locale, else by its alpha-2 code.
[[nodiscard]] std::vector<IntroTerritoryRow> buildIntroTerritoryRows(const IntroTerritoryRowInputs& inputs);

// The words of a price cell: without any price an invitation to set an offer; else a caption
// telling a new offer, the current price it replaces (to be formatted in the cell's currency) or
// the current offer.
struct IntroOfferCellTexts {
    std::optional<std::string> placeholderKey{};
    std::optional<std::string> captionKey{};
    std::optional<double> captionPrice{};  // the "price" argument of the caption

    bool operator==(const IntroOfferCellTexts&) const = default;
};

[[nodiscard]] IntroOfferCellTexts introOfferCellTexts(const IntroOfferPriceCell& cell);

// The alpha-2 code, the currency and the offer's mode label (or "current offer" without one),
// joined with " • ".
[[nodiscard]] std::string introTerritoryRowSubtitle(const IntroTerritoryRow& row, const MessageTranslator& translate);

// ---- Card texts ------------------------------------------------------------------------------

// The mode tile of introductory offers: the configured territories, or an invitation to create
// the first offer.
[[nodiscard]] UserText introModeTileSubtitle(const IntroOfferSeed& seed);

struct IntroSummaryTexts {
    UserText pill{};             // live or mixed live configuration
    UserText territoriesLine{};  // offers live in n territories, or none
    std::optional<UserText> suggestionsReady{};

    bool operator==(const IntroSummaryTexts&) const = default;
};

[[nodiscard]] IntroSummaryTexts introSummaryTexts(const IntroOfferSeed& seed,
                                                  const std::optional<PricingComputation>& suggestions);

// The offer window when a start or end date is set: the window label directly followed by the
// start date (or "immediate"), " - " and the end date (or "no end date").
[[nodiscard]] std::optional<std::string> introWindowLine(const AppleIntroductoryOfferConfiguration& configuration,
                                                         const MessageTranslator& translate, std::string_view locale);

[[nodiscard]] UserText introLoadFailedText(std::string_view errorCode);

// ---- The offer write -------------------------------------------------------------------------

// ISO3 → price point id to write: the suggested points when suggestions are on, then the manual
// choices over them; only territories where the plan sells (when that is known).
[[nodiscard]] std::map<std::string, std::string>
introOfferPrices(const std::optional<PricingComputation>& suggestions, bool suggestionsEnabled,
                 const std::map<std::string, std::string>& introOverrides,
                 const std::optional<std::set<std::string>>& planTerritories);

// The rows of a free trial: one per territory where the plan sells (every territory of
// `territoryCurrencies` when that is not known), at no price and without a price point; the live
// offer's price as the old point where there is one. Sorted by code.
[[nodiscard]] std::vector<TerritoryPricing>
buildIntroFreeTrialRows(const std::vector<AppleIntroductoryOffer>& planOffers,
                        const std::optional<std::set<std::string>>& planTerritories,
                        const std::map<std::string, std::string>& territoryCurrencies);

// One row per offer price whose point is on the territory's ladder: the live offer's price as
// the old point (none for a territory without an offer), the chosen point as the new one, in the
// offer's currency, else the territory's.
[[nodiscard]] std::vector<TerritoryPricing>
buildIntroOfferAuditRows(const std::vector<AppleIntroductoryOffer>& planOffers,
                         const std::map<std::string, std::vector<ApplePricePoint>>& ladders,
                         const std::map<std::string, std::string>& offerPrices,
                         const std::map<std::string, std::string>& territoryCurrencies);

// Every written territory gets a line, sorted by code: a price change as any store write records
// it; an offer written at its old price and a new offer (marked created, old price 0) as well,
// since an offer write replaces the whole offer.
[[nodiscard]] std::vector<AuditLogChange> buildIntroOfferAuditChanges(const StoreWriteAuditSource& source,
                                                                      const std::vector<TerritoryPricing>& rows);

// Audit lines of an offer write that threw: each line takes the outcome its territory's outcome
// names, a line not written naming its own code (territoryCodes, by upper-cased alpha-3 code) or
// else the write's (a line not attempted names only its own: what kept the write from it).
// Outcomes that name no line that was not written, and a line they do not name, say nothing of
// what the store kept: such lines are unknown, naming the write's code.
void applyIntroOfferWriteFailure(std::vector<AuditLogChange>& changes,
                                 const std::vector<TerritoryWriteOutcome>& outcomes, const std::string& errorCode,
                                 const std::map<std::string, std::string>& territoryCodes = {});

// The message of a write that changed something: scheduled for the start date, else updated.
[[nodiscard]] UserText introWriteSuccessText(const AppleIntroductoryOfferConfiguration& configuration,
                                             std::string_view locale);

}  // namespace ferrolin
