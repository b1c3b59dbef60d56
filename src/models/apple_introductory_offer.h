#pragma once

#include <optional>
#include <set>
#include <string>

#include "foundation/date_time.h"

// The introductory offers of an auto-renewable subscription as App Store Connect holds them and
// as the user wants them. Never stored, so there is no JSON form.

namespace ferrolin {

// One offer that exists in App Store Connect for one territory.
struct AppleIntroductoryOffer {
    std::string id{};
    std::string territory{};  // alpha-3
    std::string currency{};
    double customerPrice = 0.0;  // major units
    std::string offerMode{};     // the store's mode, "FREE_TRIAL", …
    std::string duration{};      // the store's period, "ONE_WEEK", …
    int numberOfPeriods = 0;
    std::string pricePointId{};                // the offer price's subscription point; empty for none
    std::string targetSubscriptionPlanType{};  // "MONTHLY" or "UPFRONT"
    std::optional<DateTime> startDate{};       // first day
    std::optional<DateTime> endDate{};         // last day

    bool operator==(const AppleIntroductoryOffer&) const = default;
};

// The offer the user wants to have.
struct AppleIntroductoryOfferConfiguration {
    std::string offerMode{};
    std::string duration{};
    int numberOfPeriods = 0;
    std::string targetSubscriptionPlanType{};
    std::optional<DateTime> startDate{};
    std::optional<DateTime> endDate{};

    // Whether the existing offer already is this configuration, so its territory needs no
    // write: mode, duration and plan type compared trimmed and case-insensitively, the period
    // count exactly, and the start and end dates by calendar day (each date read in its own
    // zone; absent matches only absent).
    [[nodiscard]] bool matchesOffer(const AppleIntroductoryOffer& offer) const;

    bool operator==(const AppleIntroductoryOfferConfiguration&) const = default;
};

struct AppleIntroductoryOfferUpdateResult {
    int updatedCount = 0;  // territories whose offer was written; 0 when nothing changed
    // Written territories whose offer could not be read back afterwards: written, not confirmed.
    std::set<std::string> unconfirmedTerritories{};

    bool operator==(const AppleIntroductoryOfferUpdateResult&) const = default;
};

}  // namespace ferrolin
