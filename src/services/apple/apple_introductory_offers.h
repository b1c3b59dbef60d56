#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "models/apple_introductory_offer.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_collection_pager.h"
#include "services/apple/apple_price_resource_deleter.h"
#include "services/apple/apple_subscription_price_points.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class ApplePlanAvailability;
class AppleTransport;
class Clock;

// The introductory offers of an auto-renewable subscription, read and replaced territory by
// territory with a token the caller signed.
class AppleIntroductoryOffers {
public:
    static constexpr const char* kOffersPath = "/v1/subscriptionIntroductoryOffers";
    // Territories written so far, their total and the territory just written.
    using ProgressCallback = std::function<void(int completed, int total, std::optional<std::string> currentTerritory)>;

    // The dependencies are not owned and must outlive the reader.
    AppleIntroductoryOffers(AppleTransport& transport, ApplePlanAvailability& planAvailability, const Clock& clock);

    // One offer per territory and plan type (the preferred one), by territory, then plan type.
    [[nodiscard]] QCoro::Task<std::vector<AppleIntroductoryOffer>> fetchIntroductoryOffers(std::string token,
                                                                                           std::string subscriptionId);

    // Gives every requested territory (alpha-3 to the offer's customer price in the territory's
    // currency) and every territory that has an offer of the configured plan the configured
    // offer, at the subscription's own point of the requested price or the offer's own point;
    // territories that already have it stay as they are. The price, not a point id, is asked
    // for: a subscription's point ids are its own, so a point of a shared ladder would be
    // refused; a requested territory where the subscription lists no point of the price fails
    // without a write. Checks first that the plan sells in
    // every requested territory (a StateError naming what is missing, nothing changed).
    // Territories are replaced one at a time, deletion before creation, as the store keeps one
    // offer per territory and plan; when the store refuses the new offer, the deleted ones that
    // have not ended are created again, and the territory fails with the store's text and
    // whether the previous offer was restored. A new offer that never reached the store (no
    // connection could be opened) with nothing deleted before it leaves its territory not
    // attempted, and ends the write: the territories after it are not attempted either, with
    // that cause. The offers are read back afterwards: a territory whose new offer the store
    // does not show has failed. Failures are collected into one ApplePriceUpdateException at the
    // end, with every replaced territory's outcome (failed and not attempted ones with the cause
    // of their failure), then the requested territories left alone because they already had the
    // offer, as not attempted.
    [[nodiscard]] QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration configuration, std::string token,
                             std::string subscriptionId, ProgressCallback onProgress,
                             std::map<std::string, double> requestedPrices);

    // Every page of the subscription's offers with their price points and territories.
    [[nodiscard]] QCoro::Task<AppleCollectionResult> fetchIntroductoryOffersCollection(std::string token,
                                                                                       std::string subscriptionId);
    // The readable offers of a collection, in its order; their dates are the instants their US
    // Pacific days begin (parseUsPacificDate). An offer without a price point (a free trial) has
    // the price 0 and an empty point id.
    [[nodiscard]] static std::vector<AppleIntroductoryOffer>
    parseIntroductoryOffers(const AppleCollectionResult& offers);
    // Active beats upcoming beats ended; among equals the later start.
    [[nodiscard]] static std::optional<AppleIntroductoryOffer>
    preferredIntroductoryOffer(const std::vector<AppleIntroductoryOffer>& offers, const DateTime& now);
    [[nodiscard]] static std::vector<AppleIntroductoryOffer>
    collapseIntroductoryOffersByTerritoryAndPlan(const std::vector<AppleIntroductoryOffer>& offers,
                                                 const DateTime& now);
    // Dates as their own calendar days (midnight UTC); a start before today and an end before
    // today or not after the start are dropped, today being the US Pacific date that App Store
    // Connect judges by; the plan type "MONTHLY" or "UPFRONT".
    [[nodiscard]] static AppleIntroductoryOfferConfiguration
    normalizeIntroductoryOfferConfiguration(const AppleIntroductoryOfferConfiguration& configuration,
                                            const DateTime& now);
    // Without a price point id the offer names none, as a free trial may.
    [[nodiscard]] static Json buildIntroductoryOfferCreateBody(const AppleIntroductoryOfferConfiguration& configuration,
                                                               const std::string& pricePointId,
                                                               const std::string& subscriptionId,
                                                               const std::string& territory);
    // "YYYY-MM-DD" of the date's own calendar day; none for no date.
    [[nodiscard]] static std::optional<std::string> formatApiDate(const std::optional<DateTime>& date);

private:
    struct Replacement;
    // Why the store did not take a territory's new offer: its words (with whether the previous
    // offer was restored) and what it ran into.
    struct Refusal {
        std::string reason;
        FailureCause cause;
        // The new offer never reached the store (no connection could be opened) and nothing was
        // deleted before it: the territory is as it was, and the store is out of reach.
        bool neverReached = false;
        // The new offer's answer was lost and reading the offers back failed too: whether the
        // store holds it is not known, and the old ones were not put back (they would stand in
        // its way if it does).
        bool unknown = false;
    };

    // The subscription's offers as the store lists them, or why they could not be read.
    struct OffersRead {
        std::vector<AppleIntroductoryOffer> offers;
        std::exception_ptr error;
    };
    [[nodiscard]] QCoro::Task<OffersRead> readOffers(std::string token, std::string subscriptionId);
    // Whether the store lists the replacement's new offer; none when the list could not be read.
    [[nodiscard]] QCoro::Task<std::optional<bool>> offerHeld(AppleIntroductoryOfferConfiguration configuration,
                                                             std::string token, std::string subscriptionId,
                                                             Replacement replacement);
    // Deletes the territory's old offers and creates the new one, restoring the old ones when
    // the store refuses it, or when its answer was lost and reading the offers back shows it is
    // not held. The refusal to report, none when the new offer was created;
    // failures of the deletion propagate.
    [[nodiscard]] QCoro::Task<std::optional<Refusal>> replaceOffers(AppleIntroductoryOfferConfiguration configuration,
                                                                    std::string token, std::string subscriptionId,
                                                                    Replacement replacement);
    // Marks a written territory (outcomes in the order of the replacements) whose new offer the
    // store does not list as unknown, and one whose list could not be read as not confirmed.
    [[nodiscard]] QCoro::Task<> readBackOffers(AppleIntroductoryOfferConfiguration configuration, std::string token,
                                               std::string subscriptionId, std::vector<Replacement> replacements,
                                               std::vector<TerritoryWriteOutcome>* outcomes);

    AppleTransport& transport_;
    ApplePlanAvailability& planAvailability_;
    const Clock& clock_;
    ApplePriceResourceDeleter deleter_;
    AppleSubscriptionPricePoints pricePoints_;
    Liveness liveness_{"AppleIntroductoryOffers"};  // last, so that it dies first
};

}  // namespace ferrolin
