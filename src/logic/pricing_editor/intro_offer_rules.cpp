/*
 * Holds the rules of the introductory-offer mode as free functions over the live offers, the plan
 * availabilities, the price ladders and an IntroOfferState. The live offers are filtered to one
 * plan type, folded into a seed, and copied into the state once by applyIntroSeed. The state then
 * yields the offer configuration, the suggestion options and the territory rows. For a write,
 * introOfferPrices picks one point per territory, buildIntroOfferAuditRows turns those into
 * pricing rows, buildIntroOfferAuditChanges turns the rows into audit lines, and
 * applyIntroOfferWriteFailure marks those lines after a failed write. Only applyIntroSeed,
 * setIntroTargetPlanType and checkIntroTargetPlan change a state in place, and territory lookups
 * are keyed by upper-cased alpha-3 codes throughout.
 */
#include "logic/pricing_editor/intro_offer_rules.h"

#include <algorithm>
#include <cmath>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/ladders.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/subscription_plan_availability_snapshot.h"
#include "logic/subscription_plan_type.h"
#include "logic/territory_names.h"
#include "logic/us_pacific_calendar.h"
#include "models/iso_mappings.h"
#include "models/store_price_update_result.h"

namespace ferrolin {
namespace {

// Prices that differ by no more than this count as equal, so 4.99 read back as 4.9900000001 does
// not mark a cell as changed.
constexpr double kPriceTolerance = 1e-6;

// Falls back to the code it was given when the table has no entry, so rows and audit lines still
// carry a code.
std::string iso2Of(const std::string& iso3)
{
    const auto& table = iso3ToIso2();
    const auto found = table.find(iso3);
    return found == table.end() ? iso3 : std::string(found->second);
}

// Returns the first point with that id, or null; the pointer points into `ladder` and is valid
// only while that vector lives and is not resized.
const ApplePricePoint* pointWithId(const std::vector<ApplePricePoint>& ladder, std::string_view id)
{
    const auto found = std::find_if(ladder.begin(), ladder.end(),
                                    [id](const ApplePricePoint& point) { return point.id.str() == id; });
    return found == ladder.end() ? nullptr : &*found;
}

// The offer of each upper-cased territory; a later offer replaces an earlier one.
std::map<std::string, const AppleIntroductoryOffer*>
offersByTerritory(const std::vector<AppleIntroductoryOffer>& offers)
{
    // The map holds pointers into `offers`, so the caller's vector must outlive it; a territory
    // written " usa" and "USA" ends up under the same key, and the later offer wins.
    std::map<std::string, const AppleIntroductoryOffer*> byTerritory;
    for (const AppleIntroductoryOffer& offer : offers) {
        byTerritory.insert_or_assign(toUpperAscii(trim(offer.territory)), &offer);
    }
    return byTerritory;
}

// Mode and duration are compared as exact strings, while dates are compared by Pacific calendar
// day, so two offers starting at different times on the same Pacific day have the same settings.
bool sameOfferSettings(const AppleIntroductoryOffer& left, const AppleIntroductoryOffer& right)
{
    return left.offerMode == right.offerMode && left.duration == right.duration
        && left.numberOfPeriods == right.numberOfPeriods && sameIntroDateOnly(left.startDate, right.startDate)
        && sameIntroDateOnly(left.endDate, right.endDate);
}

// Keeps an absent date absent and moves a present one to its Pacific calendar day at local
// midnight, as the seed expects.
std::optional<DateTime> dateOnly(const std::optional<DateTime>& date)
{
    return date ? std::optional<DateTime>(normalizeIntroDateOnly(*date)) : std::nullopt;
}

// Lines that the shared builder leaves out because no price moved: a rewritten offer at its old
// price, or a new offer (without an old price).
AuditLogChange unchangedOrCreatedLine(const StoreWriteAuditSource& source, const TerritoryPricing& row,
                                      const std::string& iso3)
{
    AuditLogChange change;
    change.countryCode = iso3;
    change.entityId = source.entityId;
    // A row without an old point is a new offer, and its line records 0 as the old price.
    change.oldPrice = row.oldPricePoint ? row.oldPricePoint->customerPrice : 0.0;
    change.newPrice = row.newPricePoint->customerPrice;
    // Without a name table the code stands in for the name; with a table that lacks the code, the
    // name stays at its default.
    if (source.countryNames == nullptr) {
        change.countryName = iso3;
    } else if (const auto found = source.countryNames->find(iso3); found != source.countryNames->end()) {
        change.countryName = found->second;
    }
    change.currencyCode = toUpperAscii(row.currencyCode);
    change.indexName = source.indexName;
    change.basePriceUsd = source.basePriceUsd;
    // Rows built by introOfferRow leave factorApplied unset and have a pppFactor of 1.0, so their
    // lines report a multiplier of 1.
    change.multiplier = row.factorApplied.value_or(row.pppFactor);
    change.created = !row.oldPricePoint;
    return change;
}

}  // namespace

const std::vector<std::string>& introOfferModeChoices()
{
    static const std::vector<std::string> kModes{"FREE_TRIAL", "PAY_AS_YOU_GO", "PAY_UP_FRONT"};
    return kModes;
}

const std::vector<std::string>& introOfferDurationChoices()
{
    static const std::vector<std::string> kDurations{"THREE_DAYS", "ONE_WEEK",     "TWO_WEEKS",  "ONE_MONTH",
                                                     "TWO_MONTHS", "THREE_MONTHS", "SIX_MONTHS", "ONE_YEAR"};
    return kDurations;
}

// The std::set gives ascending order and drops repeats; plan types from the availabilities are
// kept exactly as given, not upper-cased.
std::vector<std::string> introAvailablePlanTypes(const std::vector<AppleSubscriptionPlanAvailability>& availabilities)
{
    std::set<std::string> types{kUpfrontPlanType};
    for (const AppleSubscriptionPlanAvailability& availability : availabilities) {
        types.insert(availability.planType);
    }
    return {types.begin(), types.end()};
}

std::vector<AppleIntroductoryOffer> introPlanOffers(const std::vector<AppleIntroductoryOffer>& offers,
                                                    std::string_view targetPlanType)
{
    std::vector<AppleIntroductoryOffer> planOffers;
    for (const AppleIntroductoryOffer& offer : offers) {
        // Only the offer side is upper-cased, so the target must already be upper-case: "upfront"
        // would match no offer.
        if (toUpperAscii(offer.targetSubscriptionPlanType) == targetPlanType) {
            planOffers.push_back(offer);
        }
    }
    return planOffers;
}

std::optional<std::set<std::string>>
introPlanTerritories(const std::vector<AppleSubscriptionPlanAvailability>& availabilities,
                     std::string_view targetPlanType)
{
    // The availability snapshot decides the territories; this function only forwards the target.
    return SubscriptionPlanAvailabilitySnapshot{availabilities}.territoriesFor(targetPlanType);
}

// If the Pacific day string does not parse back into a DateTime, the date is returned unchanged
// rather than dropped.
DateTime normalizeIntroDateOnly(const DateTime& date)
{
    // A bare date reads as local midnight, whose own fields are that day wherever the machine is.
    return DateTime::parse(usPacificToday(date)).value_or(date);
}

bool sameIntroDateOnly(const std::optional<DateTime>& left, const std::optional<DateTime>& right)
{
    if (!left || !right) {
        return !left && !right;
    }
    // Compares Pacific day strings, so 23:30 and 00:10 UTC of one Pacific day are equal, while
    // instants on either side of Pacific midnight are not.
    return usPacificToday(*left) == usPacificToday(*right);
}

IntroOfferSeed deriveIntroOfferSeed(const std::vector<AppleIntroductoryOffer>& planOffers)
{
    // The target plan is always the upfront one here; the state's own target plan is not changed
    // by seeding.
    IntroOfferSeed seed;
    seed.configuration.targetSubscriptionPlanType = kUpfrontPlanType;
    // With no live offers, count stays 0 and differs stays false, which the tile and summary texts
    // read as "no offer yet".
    if (planOffers.empty()) {
        seed.configuration.offerMode = "FREE_TRIAL";
        seed.configuration.duration = "ONE_WEEK";
        seed.configuration.numberOfPeriods = 1;
        return seed;
    }
    const AppleIntroductoryOffer& first = planOffers.front();
    seed.configuration.offerMode = first.offerMode;
    seed.configuration.duration = first.duration;
    seed.configuration.numberOfPeriods = first.numberOfPeriods;
    seed.configuration.startDate = dateOnly(first.startDate);
    seed.configuration.endDate = dateOnly(first.endDate);
    seed.count = static_cast<int>(planOffers.size());
    // Starting at begin() + 1 is valid because the empty case has already returned; with one offer
    // nothing is compared and differs is false.
    seed.differs = std::any_of(planOffers.begin() + 1, planOffers.end(), [&first](const AppleIntroductoryOffer& offer) {
        return !sameOfferSettings(first, offer);
    });
    return seed;
}

IntroOfferState resetIntroOfferStateForEntity(const IntroOfferState& state)
{
    // Works on a copy: the mode, duration, periods, dates, target plan and recompute counter carry
    // over, and clearing introSeedApplied lets the new product's offers seed them again.
    IntroOfferState reset = state;
    reset.introSeedApplied = false;
    reset.introOverrides.clear();
    reset.introSuggestionsEnabled = false;
    reset.introBasePricePointId.clear();
    reset.introMinimumPrice = 0.0;
    reset.introPreferredEnding.reset();
    reset.introStrategyKey = "ppp";
    return reset;
}

bool applyIntroSeed(IntroOfferState& state, bool isAppleSubscription, bool offersLoadedWithoutError,
                    const IntroOfferSeed& seed)
{
    // The seed is applied at most once: later reloads of the offers leave the user's edits alone
    // until something clears introSeedApplied.
    if (!isAppleSubscription || state.introSeedApplied || !offersLoadedWithoutError) {
        return false;
    }
    state.introductoryOfferMode = seed.configuration.offerMode;
    state.introductoryOfferDuration = seed.configuration.duration;
    state.introductoryOfferPeriods = seed.configuration.numberOfPeriods;
    state.introStartDate = seed.configuration.startDate;
    state.introductoryEndDate = seed.configuration.endDate;
    state.introSeedApplied = true;
    return true;
}

bool setIntroTargetPlanType(IntroOfferState& state, std::string_view planType)
{
    // Picking the current plan again changes nothing, so the overrides and the base point survive.
    if (state.introductoryTargetPlanType == planType) {
        return false;
    }
    state.introductoryTargetPlanType = std::string(planType);
    // Minimum, ending and strategy are kept; only what belongs to the previous plan's offers is
    // cleared.
    state.introSeedApplied = false;
    state.introOverrides.clear();
    state.introSuggestionsEnabled = false;
    state.introBasePricePointId.clear();
    return true;
}

bool checkIntroTargetPlan(IntroOfferState& state, const std::vector<std::string>& availablePlanTypes)
{
    // An empty list of plan types also sends the target back to upfront; if it already is upfront,
    // setIntroTargetPlanType reports no change.
    if (std::find(availablePlanTypes.begin(), availablePlanTypes.end(), state.introductoryTargetPlanType)
        != availablePlanTypes.end()) {
        return false;
    }
    return setIntroTargetPlanType(state, kUpfrontPlanType);
}

std::optional<std::string> introBaseDefault(std::string_view introBasePricePointId,
                                            const std::vector<ApplePricePoint>& baseLadder,
                                            const std::vector<AppleIntroductoryOffer>& planOffers,
                                            std::string_view effectiveBasePricePointId)
{
    // Without a base ladder no point can be checked or chosen, so the current id is left as it is.
    if (baseLadder.empty()) {
        return std::nullopt;
    }
    // A current id that names a point of the ladder is kept, even when the US offer suggests
    // another one.
    if (!introBasePricePointId.empty() && pointWithId(baseLadder, introBasePricePointId) != nullptr) {
        return std::nullopt;
    }
    // Example: the current id is empty, the standard base point is "p10", and the US offer costs
    // 2.99; if the ladder's closest point is "p7", then "p7" is returned, and without a US offer
    // "p10" is returned.
    std::string chosen(effectiveBasePricePointId);
    const auto offers = offersByTerritory(planOffers);
    if (const auto us = offers.find("USA"); us != offers.end()) {
        if (const auto closest = findClosestByPrice(baseLadder, us->second->customerPrice)) {
            chosen = closest->id.str();
        }
    }
    // Returning none when nothing changes lets the caller skip a needless state update.
    if (chosen.empty() || chosen == introBasePricePointId) {
        return std::nullopt;
    }
    return chosen;
}

bool introOfferTakesPrices(std::string_view offerMode)
{
    // Trimming and upper-casing let " free_trial " count as a free trial; any other mode,
    // including an empty one, takes prices.
    return toUpperAscii(trim(offerMode)) != "FREE_TRIAL";
}

bool introOfferTakesPeriods(std::string_view offerMode)
{
    return introOfferTakesPrices(offerMode);
}

AppleIntroductoryOfferConfiguration introConfiguration(const IntroOfferState& state)
{
    // Forcing one period for a free trial means a period count chosen under a paid mode is never
    // written for a trial, while the state still keeps it for switching back.
    return {.offerMode = state.introductoryOfferMode,
            .duration = state.introductoryOfferDuration,
            .numberOfPeriods = introOfferTakesPeriods(state.introductoryOfferMode) ? state.introductoryOfferPeriods : 1,
            .targetSubscriptionPlanType = state.introductoryTargetPlanType,
            .startDate = state.introStartDate,
            .endDate = state.introductoryEndDate};
}

bool introDateRangeInvalid(const AppleIntroductoryOfferConfiguration& configuration)
{
    // With either date missing the range is open-ended and is never invalid.
    return configuration.startDate && configuration.endDate
        && !configuration.endDate->isAfter(*configuration.startDate);
}

bool introSuggestionsWanted(bool isAppleSubscription, const IntroOfferState& state)
{
    return isAppleSubscription && state.introSuggestionsEnabled && !state.introBasePricePointId.empty();
}

PricingOptions introSuggestionOptions(const PricingOptions& current, const IntroOfferState& state)
{
    // Starts from default options, so anything not copied below stays at its default for the intro
    // computation rather than following the global settings.
    PricingOptions options;
    options.baseCountryCode = current.baseCountryCode;
    options.smoothingExponent = current.smoothingExponent;
    options.basePricePointId = state.introBasePricePointId;
    options.minBasePrice = state.introMinimumPrice;
    options.useNearestRank = state.introStrategyKey == "nearest";
    options.preferredEnding = state.introPreferredEnding;
    return options;
}

int introSuggestionCount(const std::optional<PricingComputation>& suggestions)
{
    if (!suggestions) {
        return 0;
    }
    // Only rows that have a new point count; rows without one, such as territories without a
    // ladder, are left out.
    return static_cast<int>(std::count_if(suggestions->rows.begin(), suggestions->rows.end(),
                                          [](const TerritoryPricing& row) { return row.newPricePoint.has_value(); }));
}

std::vector<IntroTerritoryRow> buildIntroTerritoryRows(const IntroTerritoryRowInputs& inputs)
{
    const auto offers = offersByTerritory(inputs.planOffers);
    // Suggestions are looked up only when they are switched on, so turned-off suggestions neither
    // price a cell nor preselect a point.
    std::map<std::string, const TerritoryPricing*> suggestionsByIso3;
    if (inputs.introSuggestionsEnabled && inputs.introSuggestions) {
        for (const TerritoryPricing& row : inputs.introSuggestions->rows) {
            suggestionsByIso3.insert_or_assign(toUpperAscii(row.iso3Code), &row);
        }
    }
    // An empty query after trimming lets every territory through the filter below.
    const std::string query = toLowerAscii(trim(inputs.searchText));
    // A static empty ladder gives territories without prices a reference that outlives the loop,
    // and such cells become untappable.
    static const std::vector<ApplePricePoint> kNoLadder;

    std::vector<IntroTerritoryRow> rows;
    for (const AppleTerritory& territory : inputs.territories) {
        IntroTerritoryRow row;
        row.iso3 = toUpperAscii(territory.countryCode);
        // An unknown plan territory set means no restriction; otherwise territories the plan does
        // not sell are skipped before any name lookup.
        if (inputs.planTerritories && inputs.planTerritories->count(row.iso3) == 0) {
            continue;
        }
        row.iso2 = iso2Of(row.iso3);
        row.name = territoryDisplayName(row.iso3, inputs.territoryNames, inputs.locale).value_or(row.iso2);
        const auto listed = inputs.territoryNames.find(row.iso3);
        const bool listedMatches
            = listed != inputs.territoryNames.end() && toLowerAscii(listed->second).find(query) != std::string::npos;
        // The search matches the listed name, the displayed name, the alpha-2 code or the raw
        // code, all lower-cased, anywhere in the text: "ni" finds both "United Kingdom" and "NIC".
        if (!query.empty() && !listedMatches && toLowerAscii(row.name).find(query) == std::string::npos
            && toLowerAscii(row.iso2).find(query) == std::string::npos
            && toLowerAscii(territory.countryCode).find(query) == std::string::npos) {
            continue;
        }
        row.showFlag = inputs.showCountryFlags.value_or(true);
        if (const auto offer = offers.find(row.iso3); offer != offers.end()) {
            row.offer = *offer->second;
        }
        // The live offer's currency wins over the territory's, so the cell shows the currency the
        // offer was priced in.
        row.currencyCode = toUpperAscii(row.offer ? row.offer->currency : territory.currencyCode);

        const auto ladderEntry = inputs.ladders.find(row.iso3);
        const std::vector<ApplePricePoint>& ladder
            = ladderEntry == inputs.ladders.end() ? kNoLadder : ladderEntry->second;
        const auto manualId = inputs.introOverrides.find(row.iso3);
        std::optional<ApplePricePoint> suggested;
        if (const auto suggestion = suggestionsByIso3.find(row.iso3); suggestion != suggestionsByIso3.end()) {
            suggested = suggestion->second->newPricePoint;
        }
        std::optional<ApplePricePoint> offerPoint;
        if (row.offer) {
            offerPoint = findClosestByPrice(ladder, row.offer->customerPrice);
        }
        std::optional<ApplePricePoint> chosen;
        // A manual id that is not on this territory's ladder does not price the cell; the
        // suggested, then the offer point, is used instead.
        if (manualId != inputs.introOverrides.end()) {
            if (const ApplePricePoint* manual = pointWithId(ladder, manualId->second)) {
                chosen = *manual;
            }
        }
        if (!chosen) {
            // The order is manual, then suggested, then the point closest to the live offer's
            // price.
            chosen = suggested ? suggested : offerPoint;
        }

        IntroOfferPriceCell& cell = row.cell;
        cell.currencyCode = row.currencyCode;
        if (row.offer) {
            cell.currentPrice = row.offer->customerPrice;
        }
        if (chosen) {
            cell.newPrice = chosen->customerPrice;
        }
        cell.changed
            = row.offer && chosen && std::abs(row.offer->customerPrice - chosen->customerPrice) > kPriceTolerance;
        // A territory without a live offer that has a chosen point becomes a new offer; without a
        // chosen point it stays empty.
        cell.newOffer = !row.offer && chosen;
        cell.tappable = !ladder.empty();
        // The preselection keeps the manual id even when that id found no point above, so the
        // sheet opens on the user's own pick.
        if (manualId != inputs.introOverrides.end()) {
            cell.preselectedPointId = manualId->second;
        } else if (suggested) {
            cell.preselectedPointId = suggested->id.str();
        } else if (offerPoint) {
            cell.preselectedPointId = offerPoint->id.str();
        }
        rows.push_back(std::move(row));
    }
    // The stable sort gives the list alphabetical order by code, whatever the order of the
    // territories given.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const IntroTerritoryRow& a, const IntroTerritoryRow& b) { return a.iso3 < b.iso3; });
    return rows;
}

IntroOfferCellTexts introOfferCellTexts(const IntroOfferPriceCell& cell)
{
    IntroOfferCellTexts texts;
    // A cell with neither price shows only the invitation and no caption.
    if (!cell.newPrice && !cell.currentPrice) {
        texts.placeholderKey = "pricing_editor.buttons.set_offer";
        return texts;
    }
    if (cell.newOffer) {
        texts.captionKey = "feature_ux.pricing_editor.will_be_created";
    } else if (cell.changed && cell.currentPrice) {
        texts.captionKey = "feature_ux.pricing_editor.current_value";
        texts.captionPrice = cell.currentPrice;
    } else {
        texts.captionKey = "feature_ux.pricing_editor.current_offer";
    }
    return texts;
}

std::string introTerritoryRowSubtitle(const IntroTerritoryRow& row, const MessageTranslator& translate)
{
    // Without an offer the status is the "current offer" text, not a mode label.
    const std::string status = row.offer ? introOfferModeLabel(row.offer->offerMode, translate)
                                         : translate("feature_ux.pricing_editor.current_offer", {});
    return row.iso2 + " • " + row.currencyCode + " • " + status;
}

UserText introModeTileSubtitle(const IntroOfferSeed& seed)
{
    if (seed.count > 0) {
        return {"feature_ux.pricing_editor.configured_territories", {{"count", std::to_string(seed.count)}}};
    }
    return {"feature_ux.pricing_editor.create_first_offer", {}};
}

IntroSummaryTexts introSummaryTexts(const IntroOfferSeed& seed, const std::optional<PricingComputation>& suggestions)
{
    IntroSummaryTexts texts;
    // The pill reads differs, which is false when there are no offers, so an empty plan shows the
    // plain live configuration.
    texts.pill = {seed.differs ? "feature_ux.pricing_editor.mixed_live_configuration"
                               : "feature_ux.pricing_editor.live_configuration",
                  {}};
    texts.territoriesLine = seed.count > 0
        ? UserText{"feature_ux.pricing_editor.intro_offer_territories", {{"count", std::to_string(seed.count)}}}
        : UserText{"feature_ux.pricing_editor.no_current_intro", {}};
    // The readiness line appears only when at least one territory has a suggested point.
    if (const int ready = introSuggestionCount(suggestions); ready > 0) {
        texts.suggestionsReady
            = UserText{"feature_ux.pricing_editor.intro_suggestions_ready", {{"count", std::to_string(ready)}}};
    }
    return texts;
}

std::optional<std::string> introWindowLine(const AppleIntroductoryOfferConfiguration& configuration,
                                           const MessageTranslator& translate, std::string_view locale)
{
    // With neither date set the offer has no window to show, and the line is omitted.
    if (!configuration.startDate && !configuration.endDate) {
        return std::nullopt;
    }
    const std::string start = configuration.startDate ? formatShortDate(*configuration.startDate, locale)
                                                      : translate("pricing_editor.labels.immediate", {});
    const std::string end = configuration.endDate ? formatShortDate(*configuration.endDate, locale)
                                                  : translate("pricing_editor.labels.no_end_date", {});
    // The label and the start date are joined directly, with no separator added here.
    return translate("pricing_editor.labels.window", {}) + start + " - " + end;
}

UserText introLoadFailedText(std::string_view errorCode)
{
    return {"feature_ux.pricing_editor.intro_load_failed", {{"error", std::string(errorCode)}}};
}

std::map<std::string, std::string> introOfferPrices(const std::optional<PricingComputation>& suggestions,
                                                    bool suggestionsEnabled,
                                                    const std::map<std::string, std::string>& introOverrides,
                                                    const std::optional<std::set<std::string>>& planTerritories)
{
    // With no known plan territories every territory is treated as sold.
    const auto sells
        = [&planTerritories](const std::string& iso3) { return !planTerritories || planTerritories->count(iso3) > 0; };
    std::map<std::string, std::string> prices;
    if (suggestionsEnabled && suggestions) {
        for (const TerritoryPricing& row : suggestions->rows) {
            const std::string iso3 = toUpperAscii(row.iso3Code);
            // Suggested rows without a point, or with an empty point id, are skipped, so they
            // never overwrite anything.
            if (row.newPricePoint && !row.newPricePoint->id.str().empty() && sells(iso3)) {
                prices.insert_or_assign(iso3, row.newPricePoint->id.str());
            }
        }
    }
    // Overrides are applied after the suggestions, so for example a suggested "p5" for "FRA" gives
    // way to a manual "p8"; override ids are taken as given, even when empty.
    for (const auto& [code, pointId] : introOverrides) {
        const std::string iso3 = toUpperAscii(code);
        if (sells(iso3)) {
            prices.insert_or_assign(iso3, pointId);
        }
    }
    return prices;
}

namespace {

// One territory's offer row at `point`: the live offer's price as the old point where there is
// one, in the offer's currency, else the territory's.
TerritoryPricing introOfferRow(const std::string& iso3, ApplePricePoint point,
                               const std::map<std::string, const AppleIntroductoryOffer*>& offers,
                               const std::map<std::string, std::string>& territoryCurrencies)
{
    TerritoryPricing row;
    row.countryCode = iso2Of(iso3);
    row.iso3Code = iso3;
    // A neutral factor of 1.0, so the audit line of an offer row reports a multiplier of 1.
    row.pppFactor = 1.0;
    row.newPricePoint = std::move(point);
    if (const auto offer = offers.find(iso3); offer != offers.end()) {
        row.currencyCode = toUpperAscii(offer->second->currency);
        // The old point is built from the live offer's own id and price, not from the ladder.
        row.oldPricePoint
            = ApplePricePoint{.id = offer->second->pricePointId, .customerPrice = offer->second->customerPrice};
    } else if (const auto currency = territoryCurrencies.find(iso3); currency != territoryCurrencies.end()) {
        row.currencyCode = toUpperAscii(currency->second);
    }
    return row;
}

}  // namespace

std::vector<TerritoryPricing> buildIntroFreeTrialRows(const std::vector<AppleIntroductoryOffer>& planOffers,
                                                      const std::optional<std::set<std::string>>& planTerritories,
                                                      const std::map<std::string, std::string>& territoryCurrencies)
{
    // The set removes duplicates and keeps the codes sorted; codes are trimmed and upper-cased
    // first, so " fra" and "FRA" make one row.
    std::set<std::string> territories;
    if (planTerritories) {
        for (const std::string& code : *planTerritories) {
            territories.insert(toUpperAscii(trim(code)));
        }
    } else {
        for (const auto& [code, currency] : territoryCurrencies) {
            territories.insert(toUpperAscii(trim(code)));
        }
    }
    const auto offers = offersByTerritory(planOffers);
    std::vector<TerritoryPricing> rows;
    for (const std::string& iso3 : territories) {
        // A code that is blank after trimming makes no row.
        if (iso3.empty()) {
            continue;
        }
        rows.push_back(
            introOfferRow(iso3, ApplePricePoint{.id = {}, .customerPrice = 0.0}, offers, territoryCurrencies));
    }
    return rows;
}

std::vector<TerritoryPricing>
buildIntroOfferAuditRows(const std::vector<AppleIntroductoryOffer>& planOffers,
                         const std::map<std::string, std::vector<ApplePricePoint>>& ladders,
                         const std::map<std::string, std::string>& offerPrices,
                         const std::map<std::string, std::string>& territoryCurrencies)
{
    const auto offers = offersByTerritory(planOffers);
    std::vector<TerritoryPricing> rows;
    for (const auto& [code, pointId] : offerPrices) {
        // Keys are trimmed and upper-cased before the ladder lookup, so " fra" finds the ladder
        // stored under "FRA".
        const std::string iso3 = toUpperAscii(trim(code));
        const auto ladder = ladders.find(iso3);
        const ApplePricePoint* point = ladder == ladders.end() ? nullptr : pointWithId(ladder->second, pointId);
        // A territory without a ladder, or whose point id is not on its ladder, is left out of the
        // audit rows rather than failing the write.
        if (point == nullptr) {
            continue;
        }
        rows.push_back(introOfferRow(iso3, *point, offers, territoryCurrencies));
    }
    return rows;
}

std::vector<AuditLogChange> buildIntroOfferAuditChanges(const StoreWriteAuditSource& source,
                                                        const std::vector<TerritoryPricing>& rows)
{
    // An offer's old price is the live offer's or none: the product's regular store price is
    // not an old offer price.
    StoreWriteAuditSource offerSource = source;
    // Clears the pointer on a copy, so the caller's source still has its store prices.
    offerSource.storePricesByIso3 = nullptr;
    std::map<std::string, AuditLogChange> byCode;
    for (AuditLogChange& change : buildStoreWriteAuditChanges(offerSource, rows)) {
        // Keyed by the code the shared builder gives each line, so at most one line exists per
        // territory.
        byCode.insert_or_assign(change.countryCode, std::move(change));
    }
    for (const TerritoryPricing& row : rows) {
        const std::string iso3 = toUpperAscii(row.iso3Code);
        // Only rows with a new point that the shared builder left out get a line here; lines it
        // already produced are kept unchanged.
        if (row.newPricePoint && byCode.count(iso3) == 0) {
            byCode.insert_or_assign(iso3, unchangedOrCreatedLine(source, row, iso3));
        }
    }
    std::vector<AuditLogChange> changes;
    // Reading the map in order gives lines sorted by code.
    for (auto& entry : byCode) {
        changes.push_back(std::move(entry.second));
    }
    return changes;
}

void applyIntroOfferWriteFailure(std::vector<AuditLogChange>& changes,
                                 const std::vector<TerritoryWriteOutcome>& outcomes, const std::string& errorCode,
                                 const std::map<std::string, std::string>& territoryCodes)
{
    // Keyed by upper-cased code to match the audit lines' country codes; a later outcome for the
    // same territory replaces an earlier one.
    std::map<std::string, const TerritoryWriteOutcome*> byTerritory;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        byTerritory.insert_or_assign(toUpperAscii(outcome.iso3Code), &outcome);
    }
    // If every outcome reports a written line, or there are none, the outcomes cannot explain the
    // failure, and every line becomes unknown.
    const bool namesFailure = std::any_of(outcomes.begin(), outcomes.end(),
                                          [](const TerritoryWriteOutcome& outcome) { return !outcome.isWritten(); });
    for (AuditLogChange& change : changes) {
        const auto found = byTerritory.find(change.countryCode);
        if (!namesFailure || found == byTerritory.end()) {
            // Nothing says what the store kept of the line.
            change.outcome = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = errorCode, .note = {}};
            continue;
        }
        const TerritoryWriteOutcome& outcome = *found->second;
        const auto own = territoryCodes.find(change.countryCode);
        // The store's note is kept only for a line that was written; for a line that was not
        // written it is dropped just below.
        change.outcome = WriteLineOutcome{.state = outcome.state, .reasonCode = std::nullopt, .note = outcome.note};
        if (!outcome.isWritten()) {
            change.outcome.note.reset();
            // Never reached because the store was out of reach, or refused for a cause of its own:
            // the line says so by that cause.
            if (own != territoryCodes.end()) {
                change.outcome.reasonCode = own->second;
            } else if (outcome.state != WriteLineState::notAttempted) {
                change.outcome.reasonCode = errorCode;
            }
        }
    }
}

UserText introWriteSuccessText(const AppleIntroductoryOfferConfiguration& configuration, std::string_view locale)
{
    // A start date makes the write a scheduled offer, and the message names that day in the
    // locale.
    if (configuration.startDate) {
        return {"feature_ux.pricing_editor.intro_scheduled",
                {{"date", formatShortDate(*configuration.startDate, locale)}}};
    }
    return {"feature_ux.pricing_editor.intro_updated", {}};
}

}  // namespace ferrolin
