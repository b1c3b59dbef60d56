/*
 * Reads a subscription's introductory offers from App Store Connect and rewrites them territory by
 * territory for one subscription plan. updateIntroductoryOffers checks that the plan is available
 * where asked, reads every offer of the plan, looks up the subscription's own price points, and
 * builds one Replacement per territory that must change. Each replacement then goes through
 * replaceOffers, which deletes the territory's old offers, posts the new one and, when the store
 * refuses it, posts the old ones back. readBackOffers then checks the written rows against a fresh
 * listing, and any row that is not written ends the call in ApplePriceUpdateException carrying
 * every row's outcome. After each await a liveness token is checked before members are used again.
 */
#include "services/apple/apple_introductory_offers.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/subscription_plan_type.h"
#include "logic/us_pacific_calendar.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_plan_availability.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_error.h"
#include "services/http/url_path.h"
#include "services/sending_end.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;
// The reason given to each later territory once a send never reached the store; that territory is
// not sent.
constexpr std::string_view kStoppedReason
    = "Not written: App Store Connect could not be reached for an earlier territory.";

// One request's query: price points and territories come back as included resources, so price and
// currency are read without a call per offer.
QueryParameters offersQuery()
{
    return {{"limit", "200"},
            {"include", "subscriptionPricePoint,territory"},
            {"fields[subscriptionIntroductoryOffers]",
             "startDate,endDate,duration,offerMode,numberOfPeriods,targetSubscriptionPlanType,territory,"
             "subscriptionPricePoint"},
            {"fields[subscriptionPricePoints]", "customerPrice,territory"},
            {"fields[territories]", "currency"}};
}

// The attribute read as a US Pacific calendar date; none when parseUsPacificDate gives none.
std::optional<DateTime> offerDate(const Json& attributes, std::string_view key)
{
    return parseUsPacificDate(memberText(attributes, key));
}

// The attribute upper-cased, or the fallback when it is absent or empty; a missing offerMode reads
// as "FREE_TRIAL".
std::string upperOr(const Json& attributes, std::string_view key, std::string fallback)
{
    const std::string text = toUpperAscii(memberText(attributes, key));
    return text.empty() ? fallback : text;
}

// 3 in effect, 2 still to come, 1 ended.
int score(const AppleIntroductoryOffer& offer, const DateTime& now)
{
    // A start after now ranks as still to come even when an end is also set. Otherwise an absent
    // end, or one after now, means in effect, and an end at or before now means ended.
    if (offer.startDate && offer.startDate->isAfter(now)) {
        return 2;
    }
    return !offer.endDate || offer.endDate->isAfter(now) ? 3 : 1;
}

// Midnight UTC of the date's own calendar day, so that the day never moves with the time zone.
DateTime calendarDay(const DateTime& date)
{
    // Drops the time of day, so a date late in the evening keeps its own day and does not roll
    // into the next one when shifted.
    return DateTime::utc(date.year(), date.month(), date.day());
}

// The offer as it was, to be created again: only the days still ahead can be written.
AppleIntroductoryOfferConfiguration configurationOf(const AppleIntroductoryOffer& offer)
{
    // Copies every field, past days included; the caller normalizes the result, which drops a
    // start or end that is already behind.
    return AppleIntroductoryOfferConfiguration{.offerMode = offer.offerMode,
                                               .duration = offer.duration,
                                               .numberOfPeriods = offer.numberOfPeriods,
                                               .targetSubscriptionPlanType = offer.targetSubscriptionPlanType,
                                               .startDate = offer.startDate,
                                               .endDate = offer.endDate};
}

// Written when there is no failure text, refused when there is one; callers may overwrite the
// state afterwards.
TerritoryWriteOutcome offerOutcome(std::string territory, std::optional<std::string> failure,
                                   std::optional<FailureCause> cause = std::nullopt)
{
    const WriteLineState state = failure ? WriteLineState::refused : WriteLineState::written;
    return TerritoryWriteOutcome{
        .iso3Code = std::move(territory), .state = state, .reason = std::move(failure), .cause = cause};
}

}  // namespace

// One territory's new offer and the offers of its plan it takes the place of.
struct AppleIntroductoryOffers::Replacement {
    // Every offer of the territory and plan, not only the preferred one, so that duplicates go
    // too.
    std::vector<AppleIntroductoryOffer> replaced;  // deleted first, created again on a refusal
    std::string iso3;
    // Empty for a free trial with no point; the create body then leaves out the price point
    // relationship.
    std::string pricePointId;
    std::optional<std::string> unlisted;  // why no point of the asked price could be named
};

// The deleter and the price point reader both send through the same transport as the writer.
AppleIntroductoryOffers::AppleIntroductoryOffers(AppleTransport& transport, ApplePlanAvailability& planAvailability,
                                                 const Clock& clock)
    : transport_(transport)
    , planAvailability_(planAvailability)
    , clock_(clock)
    , deleter_(transport)
    , pricePoints_(transport)
{ }

QCoro::Task<AppleCollectionResult>
AppleIntroductoryOffers::fetchIntroductoryOffersCollection(std::string token, std::string subscriptionId)
{
    // The offers of one subscription, read with offersQuery so that points and territories are
    // included.
    co_return co_await transport_.fetchCollectionWithIncluded(
        token, "/v1/subscriptions/" + pathSegment(subscriptionId) + "/introductoryOffers", offersQuery());
}

QCoro::Task<std::vector<AppleIntroductoryOffer>>
AppleIntroductoryOffers::fetchIntroductoryOffers(std::string token, std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    const AppleCollectionResult collection = co_await fetchIntroductoryOffersCollection(token, subscriptionId);
    alive.check();
    // Collapsed with now in UTC, so that each territory and plan keeps only its preferred offer.
    co_return collapseIntroductoryOffersByTerritoryAndPlan(parseIntroductoryOffers(collection), clock_.now().toUtc());
}

std::vector<AppleIntroductoryOffer>
AppleIntroductoryOffers::parseIntroductoryOffers(const AppleCollectionResult& offers)
{
    // Included resources indexed by type and id, for the price point and territory lookups below.
    const IncludedIndex index = AppleTransport::buildIncludedIndex(offers.included);
    std::vector<AppleIntroductoryOffer> parsed;
    for (const Json& item : offers.data) {
        const std::string id = memberText(item, "id");
        const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
        const Json& relationships = memberObject(item, "relationships");
        const std::string pointId = relatedId(memberObject(relationships, "subscriptionPricePoint"));
        // An item without an id or a territory can be neither shown nor replaced, so it is
        // skipped.
        if (id.empty() || !territory || territory->empty()) {
            continue;
        }
        // App Store Connect names no price point for an offer that costs nothing (a free trial):
        // such an offer still holds its territory and plan, so it must be seen to be replaced.
        std::optional<double> price = pointId.empty() ? std::optional<double>(0.0) : std::nullopt;
        if (!pointId.empty()) {
            // The point is looked for under the plural type first and the singular one second;
            // when it is under neither, the price stays absent and the offer is dropped.
            const Json* point = includedResource(index, "subscriptionPricePoints", pointId);
            if (point == nullptr) {
                point = includedResource(index, "subscriptionPricePoint", pointId);
            }
            price = point == nullptr ? std::nullopt : memberNumber(memberObject(*point, "attributes"), "customerPrice");
        }
        const Json& attributes = memberObject(item, "attributes");
        const std::optional<double> periods = memberNumber(attributes, "numberOfPeriods");
        // Without a price or a period count the offer cannot be described, so it is left out of
        // every result.
        if (!price || !periods) {
            continue;
        }
        const std::string territoryId = relatedId(memberObject(relationships, "territory"));
        const Json* territoryResource
            = territoryId.empty() ? nullptr : includedResource(index, "territories", territoryId);
        // An offer whose territory is not included, or names no currency, is given "USD".
        const std::string currency = territoryResource == nullptr
            ? ""
            : toUpperAscii(memberText(memberObject(*territoryResource, "attributes"), "currency"));
        // The period count is truncated by the cast, so 3.0 becomes 3.
        parsed.push_back(AppleIntroductoryOffer{
            .id = id,
            .territory = toUpperAscii(*territory),
            .currency = currency.empty() ? "USD" : currency,
            .customerPrice = *price,
            .offerMode = upperOr(attributes, "offerMode", "FREE_TRIAL"),
            .duration = upperOr(attributes, "duration", "ONE_WEEK"),
            .numberOfPeriods = static_cast<int>(*periods),
            .pricePointId = pointId,
            .targetSubscriptionPlanType
            = normalizedSubscriptionPlanType(memberText(attributes, "targetSubscriptionPlanType")),
            .startDate = offerDate(attributes, "startDate"),
            .endDate = offerDate(attributes, "endDate"),
        });
    }
    return parsed;
}

std::optional<AppleIntroductoryOffer>
AppleIntroductoryOffers::preferredIntroductoryOffer(const std::vector<AppleIntroductoryOffer>& offers,
                                                    const DateTime& now)
{
    // Keeps the offer with the highest score. On a tie, an offer with a start beats one without,
    // and a later start beats an earlier one. Example: two offers in effect that started on
    // different days keep the later one; with equal starts, or neither having one, the first
    // listed stays.
    const AppleIntroductoryOffer* held = nullptr;
    for (const AppleIntroductoryOffer& offer : offers) {
        if (held == nullptr || score(offer, now) > score(*held, now)) {
            held = &offer;
        } else if (score(offer, now) == score(*held, now) && offer.startDate
                   && (!held->startDate || offer.startDate->isAfter(*held->startDate))) {
            held = &offer;
        }
    }
    return held == nullptr ? std::nullopt : std::optional<AppleIntroductoryOffer>(*held);
}

std::vector<AppleIntroductoryOffer>
AppleIntroductoryOffers::collapseIntroductoryOffersByTerritoryAndPlan(const std::vector<AppleIntroductoryOffer>& offers,
                                                                      const DateTime& now)
{
    // Keyed "territory|plan", so the map's order is the listing order.
    std::map<std::string, std::vector<AppleIntroductoryOffer>> groups;
    // The std::map sorts its groups, so the result is ordered by territory, then plan.
    for (const AppleIntroductoryOffer& offer : offers) {
        groups[offer.territory + "|" + offer.targetSubscriptionPlanType].push_back(offer);
    }
    std::vector<AppleIntroductoryOffer> collapsed;
    for (const auto& [key, group] : groups) {
        // A group is never empty, so each key gives exactly one offer.
        if (std::optional<AppleIntroductoryOffer> preferred = preferredIntroductoryOffer(group, now)) {
            collapsed.push_back(std::move(*preferred));
        }
    }
    return collapsed;
}

AppleIntroductoryOfferConfiguration AppleIntroductoryOffers::normalizeIntroductoryOfferConfiguration(
    const AppleIntroductoryOfferConfiguration& configuration, const DateTime& now)
{
    // App Store Connect's today, on the same footing as calendarDay.
    const DateTime today = minimumFutureStartDateForBase(now).addDays(-1);
    AppleIntroductoryOfferConfiguration normalized = configuration;
    // Both dates are cut to calendar days before they are compared, so the comparisons are day
    // against day.
    normalized.startDate
        = configuration.startDate ? std::optional<DateTime>(calendarDay(*configuration.startDate)) : std::nullopt;
    normalized.endDate
        = configuration.endDate ? std::optional<DateTime>(calendarDay(*configuration.endDate)) : std::nullopt;
    // A start already behind today is dropped, and the offer starts from now.
    if (normalized.startDate && normalized.startDate->isBefore(today)) {
        normalized.startDate.reset();
    }
    // An end already behind today, or one that is not after the start, is dropped and the offer
    // runs until further notice. Example: start and end on the same day leaves only the start.
    if (normalized.endDate
        && (normalized.endDate->isBefore(today)
            || (normalized.startDate && !normalized.endDate->isAfter(*normalized.startDate)))) {
        normalized.endDate.reset();
    }
    // Goes through the same normalization as parsed offers, so comparing plans with listed offers
    // matches.
    normalized.targetSubscriptionPlanType
        = normalizedSubscriptionPlanType(Json(configuration.targetSubscriptionPlanType));
    return normalized;
}

Json AppleIntroductoryOffers::buildIntroductoryOfferCreateBody(const AppleIntroductoryOfferConfiguration& configuration,
                                                               const std::string& pricePointId,
                                                               const std::string& subscriptionId,
                                                               const std::string& territory)
{
    // A JSON:API create document whose attributes are the configuration, linked to the
    // subscription, the territory and, when one is given, the price point.
    Json attributes = Json::object();
    attributes["duration"] = configuration.duration;
    attributes["offerMode"] = configuration.offerMode;
    attributes["numberOfPeriods"] = configuration.numberOfPeriods;
    attributes["targetSubscriptionPlanType"] = configuration.targetSubscriptionPlanType;
    // Absent dates are left out rather than sent empty.
    if (const std::optional<std::string> start = formatApiDate(configuration.startDate)) {
        attributes["startDate"] = *start;
    }
    if (const std::optional<std::string> end = formatApiDate(configuration.endDate)) {
        attributes["endDate"] = *end;
    }
    Json relationships = Json::object();
    relationships["subscription"] = toOneRelationship("subscriptions", subscriptionId);
    if (!pricePointId.empty()) {
        relationships["subscriptionPricePoint"] = toOneRelationship("subscriptionPricePoints", pricePointId);
    }
    relationships["territory"] = toOneRelationship("territories", territory);
    Json data = Json::object();
    data["type"] = "subscriptionIntroductoryOffers";
    data["attributes"] = std::move(attributes);
    data["relationships"] = std::move(relationships);
    Json body = Json::object();
    body["data"] = std::move(data);
    return body;
}

std::optional<std::string> AppleIntroductoryOffers::formatApiDate(const std::optional<DateTime>& date)
{
    // Calendar day text of the date, or none when there is no date.
    return date ? std::optional<std::string>(calendarDateText(*date)) : std::nullopt;
}

QCoro::Task<AppleIntroductoryOfferUpdateResult>
AppleIntroductoryOffers::updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, std::string token,
                                                  std::string subscriptionId, ProgressCallback onProgress,
                                                  std::map<std::string, double> requestedPrices)
{
    const Liveness::Token alive = liveness_.token();
    // Territory code to the offer's price, in the caller's order of codes.
    std::vector<std::pair<std::string, double>> requested;
    // The requested prices come from a std::map, so this list is in ascending order of the raw
    // codes. Codes that are empty after trimming, and prices that are negative, infinite or NaN,
    // are dropped. Two raw codes that trim to the same code both stay, and the first one found
    // wins below.
    for (const auto& [code, price] : requestedPrices) {
        const std::string iso3 = toUpperAscii(trim(code));
        if (!iso3.empty() && std::isfinite(price) && price >= 0) {
            requested.emplace_back(iso3, price);
        }
    }
    const AppleIntroductoryOfferConfiguration normalized
        = normalizeIntroductoryOfferConfiguration(configuration, clock_.now());
    const std::string plan = normalized.targetSubscriptionPlanType;

    // Availability is read before anything is changed, so a refusal here leaves every offer as it
    // was.
    const SubscriptionPlanAvailabilitySnapshot snapshot
        = co_await planAvailability_.fetchSubscriptionPlanAvailabilitySnapshot(plan == "UPFRONT", token,
                                                                               subscriptionId);
    alive.check();
    // When the snapshot lists the plan's territories, every requested code must be among them.
    // When it lists none, the write is refused if the snapshot holds any plan or the plan is
    // MONTHLY; otherwise no check is made.
    if (const std::optional<std::set<std::string>> territories = snapshot.territoriesFor(plan)) {
        std::vector<std::string> missing;
        for (const auto& [iso3, price] : requested) {
            if (!territories->contains(iso3)) {
                missing.push_back(iso3);
            }
        }
        if (!missing.empty()) {
            throw StateError(plan + " is not available in: " + join(missing, ", ") + ". No offers were changed.");
        }
    } else if (snapshot.hasPlans() || plan == "MONTHLY") {
        throw StateError("The " + plan
                         + " subscription plan is not enabled for this subscription. No offers were changed.");
    }

    // The raw listing, not the collapsed one: every offer of the plan in a territory must be known
    // so that all of them are replaced.
    const AppleCollectionResult collection = co_await fetchIntroductoryOffersCollection(token, subscriptionId);
    alive.check();
    std::map<std::string, std::vector<AppleIntroductoryOffer>> offersByTerritory;
    for (AppleIntroductoryOffer& offer : parseIntroductoryOffers(collection)) {
        if (offer.targetSubscriptionPlanType == plan) {
            offersByTerritory[offer.territory].push_back(std::move(offer));
        }
    }
    // The sorted set of requested territories and territories that already have an offer of this
    // plan; each one is decided in turn.
    std::set<std::string> territories;
    std::vector<std::string> requestedTerritories;
    for (const auto& [iso3, price] : requested) {
        territories.insert(iso3);
        requestedTerritories.push_back(iso3);
    }
    const bool freeTrial = toUpperAscii(trim(normalized.offerMode)) == "FREE_TRIAL";
    AppleSubscriptionPricePoints::ByTerritory ownPoints;
    // Points are read only for requested territories, and not at all when none is requested.
    if (!requestedTerritories.empty()) {
        ownPoints = co_await pricePoints_.fetchPricePoints(token, subscriptionId, requestedTerritories);
        alive.check();
    }
    for (const auto& [iso3, offers] : offersByTerritory) {
        territories.insert(iso3);
    }
    const DateTime now = clock_.now().toUtc();
    std::vector<Replacement> replacements;
    for (const std::string& territory : territories) {
        // operator[] adds an empty list for a requested territory that has no offer yet.
        const std::vector<AppleIntroductoryOffer>& offers = offersByTerritory[territory];
        const std::optional<AppleIntroductoryOffer> preferred = preferredIntroductoryOffer(offers, now);
        const auto asked = std::ranges::find_if(requested, [&](const auto& entry) { return entry.first == territory; });
        // A point the store listed for this subscription, never one built from a tier or taken
        // from another product's ladder: the store's ids are its own.
        std::optional<std::string> target;
        std::optional<std::string> unlisted;
        if (asked != requested.end()) {
            // pointIdAt may give an empty id, which counts as no listed point of that price.
            target = AppleSubscriptionPricePoints::pointIdAt(ownPoints, territory, asked->second);
            // A free trial costs nothing and needs no price point: where the store lists none at
            // no price, the trial goes without one, as App Store Connect lists trials.
            if (target->empty() && !(freeTrial && asked->second == 0.0)) {
                unlisted = "App Store Connect lists no price point of " + textFormValue(asked->second)
                    + " for this subscription in " + territory + ".";
            }
        } else if (preferred) {
            // A territory not asked for keeps its own point, which carries an offer of its own
            // mode only: a free trial has no point to make a paid offer of, so it is left alone
            // rather than deleted and put back.
            if (preferred->offerMode != normalized.offerMode) {
                continue;
            }
            target = preferred->pricePointId;
        }
        // A territory with nothing to write is left alone.
        if (!target) {
            continue;
        }
        // A territory is replaced when its point is unlisted (so that the row is reported), when
        // it has no offer yet, when it holds duplicates, when its offer differs from the
        // configuration, or when its point differs from the target; otherwise it already matches
        // and is not touched.
        if (unlisted || !preferred || offers.size() > 1 || !configuration.matchesOffer(*preferred)
            || preferred->pricePointId != *target) {
            replacements.push_back(Replacement{
                .replaced = offers, .iso3 = territory, .pricePointId = *target, .unlisted = std::move(unlisted)});
        }
    }
    // Nothing differs: no request is sent and zero is reported.
    if (replacements.empty()) {
        co_return AppleIntroductoryOfferUpdateResult{.updatedCount = 0};
    }

    const int total = static_cast<int>(replacements.size());
    // Progress opens at 0 of the number of replacements before any send.
    if (onProgress) {
        onProgress(0, total, std::nullopt);
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    int written = 0;
    // What put the store out of reach: no territory after it is sent.
    std::optional<FailureCause> outOfReach;
    for (const Replacement& replacement : replacements) {
        std::optional<std::string> failure = replacement.unlisted;
        std::optional<FailureCause> cause;
        // Once a send never reached the store, every later row that has no failure of its own is
        // marked not attempted with that cause and is not sent. Unlisted rows still report their
        // own reason.
        if (outOfReach && !failure) {
            outcomes.push_back(TerritoryWriteOutcome{.iso3Code = replacement.iso3,
                                                     .state = WriteLineState::notAttempted,
                                                     .reason = std::string(kStoppedReason),
                                                     .cause = outOfReach});
            continue;
        }
        // An unlisted point: the row is not attempted and carries no cause, since nothing was
        // sent.
        if (failure) {
            // Nothing to write with: the live offer stays as it is, and nothing was sent.
            logWarning(kLog, "Failed to update introductory offer for " + replacement.iso3 + ": " + *failure);
            outcomes.push_back(TerritoryWriteOutcome{
                .iso3Code = replacement.iso3, .state = WriteLineState::notAttempted, .reason = std::move(failure)});
            continue;
        }
        bool neverReached = false;
        bool unknown = false;
        // replaceOffers returns a refusal, or throws when deleting the old offers failed; both
        // become this row's failure, and a lost answer marks the outcome unknown.
        try {
            if (std::optional<Refusal> refusal
                = co_await replaceOffers(normalized, token, subscriptionId, replacement)) {
                failure = std::move(refusal->reason);
                cause = refusal->cause;
                neverReached = refusal->neverReached;
                unknown = refusal->unknown;
            }
        } catch (...) {
            // The old offers' deletion failed: some may have gone, and which is not known.
            const std::exception_ptr error = std::current_exception();
            rethrowIfOwnerDestroyed(error);
            failure = errorText(error);
            cause = appleFailureCause(error);
            unknown = sendingEndOf(error) == SendingEnd::answerLost;
        }
        alive.check();
        if (failure) {
            logWarning(kLog, "Failed to update introductory offer for " + replacement.iso3 + ": " + *failure);
        }
        // The store was never reached: this row is not attempted, and outOfReach stops the rows
        // after it.
        if (neverReached) {
            outOfReach = cause;
            outcomes.push_back(TerritoryWriteOutcome{.iso3Code = replacement.iso3,
                                                     .state = WriteLineState::notAttempted,
                                                     .reason = std::move(failure),
                                                     .cause = cause});
            continue;
        }
        const bool taken = !failure;
        // A refused row is recorded as refused, and an unknown answer overrides that state to
        // unknown.
        outcomes.push_back(offerOutcome(replacement.iso3, std::move(failure), cause));
        if (unknown) {
            outcomes.back().state = WriteLineState::unknown;
        }
        // Only an offer the store took counts as written: a refused one must not show as done.
        if (taken && onProgress) {
            onProgress(++written, total, replacement.iso3);
        }
    }
    // The read-back pairs outcome i with replacement i. That holds here because the loop above
    // pushes exactly one outcome per replacement, in order, and the extra rows further down are
    // added only afterwards.
    co_await readBackOffers(normalized, token, subscriptionId, replacements, &outcomes);
    alive.check();

    std::vector<std::string> failed;
    // Counted before the extra rows below are added, so those rows never count as failures.
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        if (!outcome.isWritten()) {
            failed.push_back(outcome.iso3Code);
        }
    }
    const int succeeded = total - static_cast<int>(failed.size());
    if (failed.empty()) {
        // Every row counts as written; rows written but not confirmed by the read-back are listed
        // as unconfirmed.
        AppleIntroductoryOfferUpdateResult result{.updatedCount = succeeded};
        for (const TerritoryWriteOutcome& outcome : outcomes) {
            if (outcome.state == WriteLineState::writtenNotConfirmed) {
                result.unconfirmedTerritories.insert(outcome.iso3Code);
            }
        }
        co_return result;
    }
    // Asked-for territories that already had the offer were not written: a caller auditing the
    // failed write must not count them as written nor as failed.
    for (const auto& [iso3, price] : requested) {
        if (std::ranges::none_of(replacements, [&](const Replacement& r) { return r.iso3 == iso3; })) {
            outcomes.push_back(TerritoryWriteOutcome{.iso3Code = iso3,
                                                     .state = WriteLineState::notAttempted,
                                                     .reason = "The territory already has this introductory offer.",
                                                     .cause = std::nullopt});
        }
    }
    const std::string list = join(failed, ", ");
    // Example: five replacements with two failed give "3 succeeded, 2 failed"; when all five fail,
    // the first message is used.
    if (succeeded == 0) {
        throw ApplePriceUpdateException("Introductory offer update failed for " + std::to_string(failed.size())
                                            + " territories. Failed territories: " + list + ".",
                                        std::move(outcomes));
    }
    throw ApplePriceUpdateException("Introductory offer update partially failed: " + std::to_string(succeeded)
                                        + " succeeded, " + std::to_string(failed.size())
                                        + " failed. Failed territories: " + list + ".",
                                    std::move(outcomes));
}

QCoro::Task<std::optional<AppleIntroductoryOffers::Refusal>>
AppleIntroductoryOffers::replaceOffers(AppleIntroductoryOfferConfiguration configuration, std::string token,
                                       std::string subscriptionId, Replacement replacement)
{
    const Liveness::Token alive = liveness_.token();
    // App Store Connect holds one offer per territory and plan, so the old ones go first; a
    // refused new offer puts them back.
    std::vector<std::string> ids;
    // Every offer of the territory and plan is deleted in one call before the post, because the
    // store holds one offer per territory and plan; a delete failure propagates to the caller.
    for (const AppleIntroductoryOffer& offer : replacement.replaced) {
        ids.push_back(offer.id);
    }
    if (!ids.empty()) {
        co_await deleter_.deletePriceResources(ids, token, "Subscription introductory offer", kOffersPath);
        alive.check();
    }
    std::exception_ptr refusal;
    // The post's error is caught so that the old offers can be put back before the refusal is
    // reported.
    try {
        Json body = buildIntroductoryOfferCreateBody(configuration, replacement.pricePointId, subscriptionId,
                                                     replacement.iso3);
        co_await transport_.postJson(std::move(body), token, kOffersPath, Repeatable::no);
    } catch (...) {
        refusal = std::current_exception();
    }
    alive.check();
    if (!refusal) {
        co_return std::nullopt;
    }
    rethrowIfOwnerDestroyed(refusal);
    std::string failure = errorText(refusal);
    const SendingEnd delivery = sendingEndOf(refusal);
    // With the answer lost, the listing decides. If the listing shows the offer it counts as
    // taken. If the listing cannot be read the row is unknown and nothing is restored. If the
    // listing does not show it, the old offers are restored below.
    if (delivery == SendingEnd::answerLost) {
        // Only the store's list tells whether it took the new offer: putting the old ones back
        // while it holds the new one would stand in its way.
        const std::optional<bool> held = co_await offerHeld(configuration, token, subscriptionId, replacement);
        alive.check();
        if (held == true) {
            co_return std::nullopt;
        }
        if (!held) {
            co_return Refusal{.reason = failure + " The offers could not be read back.",
                              .cause = appleFailureCause(refusal),
                              .neverReached = false,
                              .unknown = true};
        }
    }
    const DateTime now = clock_.now();
    std::vector<std::string> lost;
    // Each replaced offer that has not ended is posted again with its own point. Its days are
    // normalized, so past dates are dropped, and a failed post is collected rather than stopping
    // the others.
    for (const AppleIntroductoryOffer& offer : replacement.replaced) {
        // An offer that has ended is no longer in effect, and its past days cannot be written.
        if (offer.endDate && !offer.endDate->isAfter(now)) {
            continue;
        }
        try {
            Json body
                = buildIntroductoryOfferCreateBody(normalizeIntroductoryOfferConfiguration(configurationOf(offer), now),
                                                   offer.pricePointId, subscriptionId, replacement.iso3);
            co_await transport_.postJson(std::move(body), token, kOffersPath, Repeatable::no);
        } catch (...) {
            rethrowIfOwnerDestroyed(std::current_exception());
            lost.push_back(errorText(std::current_exception()));
        }
        alive.check();
    }
    // The reason says whether the old offers came back; with no old offers nothing is added.
    if (lost.empty()) {
        failure += replacement.replaced.empty() ? "" : " The previous offer was restored.";
    } else {
        failure += " The previous offer could not be restored: " + join(lost, " ");
    }
    // Never reached only when nothing was deleted and the post was not sent, so the store is
    // unchanged; the caller then stops the territories after this one.
    co_return Refusal{.reason = std::move(failure),
                      .cause = appleFailureCause(refusal),
                      .neverReached = replacement.replaced.empty() && delivery == SendingEnd::notSent};
}

QCoro::Task<AppleIntroductoryOffers::OffersRead> AppleIntroductoryOffers::readOffers(std::string token,
                                                                                     std::string subscriptionId)
{
    const Liveness::Token alive = liveness_.token();
    // A failed read is kept in the result rather than thrown; only an error saying the owner was
    // destroyed is rethrown.
    OffersRead read;
    try {
        read.offers = parseIntroductoryOffers(co_await fetchIntroductoryOffersCollection(token, subscriptionId));
    } catch (...) {
        read.error = std::current_exception();
    }
    alive.check();
    rethrowIfOwnerDestroyed(read.error);
    co_return read;
}

QCoro::Task<std::optional<bool>> AppleIntroductoryOffers::offerHeld(AppleIntroductoryOfferConfiguration configuration,
                                                                    std::string token, std::string subscriptionId,
                                                                    Replacement replacement)
{
    // None when the listing could not be read, so that the caller can tell "not held" from "not
    // known".
    const OffersRead read = co_await readOffers(std::move(token), std::move(subscriptionId));
    if (read.error) {
        logWarning(kLog,
                   "Could not read the introductory offers of " + replacement.iso3 + " back: " + errorText(read.error));
        co_return std::nullopt;
    }
    // Held when any listed offer of the territory has the same point and matches the
    // configuration.
    co_return std::ranges::any_of(read.offers, [&](const AppleIntroductoryOffer& offer) {
        return offer.territory == replacement.iso3 && offer.pricePointId == replacement.pricePointId
            && configuration.matchesOffer(offer);
    });
}

QCoro::Task<> AppleIntroductoryOffers::readBackOffers(AppleIntroductoryOfferConfiguration configuration,
                                                      std::string token, std::string subscriptionId,
                                                      std::vector<Replacement> replacements,
                                                      std::vector<TerritoryWriteOutcome>* outcomes)
{
    // With no row in the written state there is nothing to confirm, so no read is made.
    if (std::ranges::none_of(
            *outcomes, [](const TerritoryWriteOutcome& outcome) { return outcome.state == WriteLineState::written; })) {
        co_return;
    }
    const OffersRead read = co_await readOffers(std::move(token), std::move(subscriptionId));
    const std::vector<AppleIntroductoryOffer>& offers = read.offers;
    const std::exception_ptr& error = read.error;
    // Only written rows are checked; refused, unknown and not-attempted rows keep their state.
    for (std::size_t i = 0; i < outcomes->size(); ++i) {
        TerritoryWriteOutcome& outcome = (*outcomes)[i];
        if (outcome.state != WriteLineState::written) {
            continue;
        }
        const std::string& pointId = replacements[i].pricePointId;
        const bool shown = std::ranges::any_of(offers, [&](const AppleIntroductoryOffer& offer) {
            return offer.territory == outcome.iso3Code && offer.pricePointId == pointId
                && configuration.matchesOffer(offer);
        });
        // With a failed read the offer list is empty, so the error branch decides before the
        // not-shown one.
        if (error) {
            // The store took the offer; only the read failed: written, not confirmed. Calling it
            // failed would report an offer the store holds as never written.
            outcome.state = WriteLineState::writtenNotConfirmed;
            outcome.reason = "Could not read the new introductory offer back: " + errorText(error);
            outcome.cause = appleFailureCause(error);
            logWarning(kLog, *outcome.reason);
        } else if (!shown) {
            // The store answered that it took the offer, and its list says otherwise: which
            // holds is not known.
            outcome.state = WriteLineState::unknown;
            outcome.reason = "App Store Connect does not show the new introductory offer of " + outcome.iso3Code + ".";
            logWarning(kLog, *outcome.reason);
        }
    }
}

}  // namespace ferrolin
