/*
 * Checks how AppleIntroductoryOfferConfiguration::matchesOffer compares a wanted offer with an
 * existing one. Mode, duration and plan type match after trimming and ignoring case, while the
 * period count must be equal. Start and end dates match when both are absent, or when both fall on
 * the same calendar day in their own zone. Each case starts from a configuration equal to kOffer
 * and changes one field, so a failure points at that field.
 */
#include "models/apple_introductory_offer.h"

#include <functional>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// A free one-week trial starting at 08:00 UTC on 1 March with no end date. Every case compares
// against this offer or a copy of it.
const AppleIntroductoryOffer kOffer{.id = "offer-1",
                                    .territory = "DEU",
                                    .currency = "EUR",
                                    .customerPrice = 0.0,
                                    .offerMode = "FREE_TRIAL",
                                    .duration = "ONE_WEEK",
                                    .numberOfPeriods = 1,
                                    .pricePointId = "pp",
                                    .targetSubscriptionPlanType = "MONTHLY",
                                    .startDate = DateTime::utc(2025, 3, 1, 8),
                                    .endDate = std::nullopt};

// The configuration that describes kOffer exactly; each case changes one thing.
AppleIntroductoryOfferConfiguration matchingConfiguration()
{
    return {.offerMode = "FREE_TRIAL",
            .duration = "ONE_WEEK",
            .numberOfPeriods = 1,
            .targetSubscriptionPlanType = "MONTHLY",
            .startDate = DateTime::utc(2025, 3, 1, 8),
            .endDate = std::nullopt};
}

TEST(AppleIntroductoryOfferConfiguration, MatchesOfferTable)
{
    struct Case {
        const char* name;
        std::function<void(AppleIntroductoryOfferConfiguration&)> edit;
        bool matches;
    };
    const std::vector<Case> cases{
        {"identical", [](auto&) {}, true},
        {"mode in lower case with blanks", [](auto& c) { c.offerMode = "  free_trial "; }, true},
        {"other mode", [](auto& c) { c.offerMode = "PAY_AS_YOU_GO"; }, false},
        {"duration in mixed case", [](auto& c) { c.duration = "One_Week"; }, true},
        {"other duration", [](auto& c) { c.duration = "ONE_MONTH"; }, false},
        {"other period count", [](auto& c) { c.numberOfPeriods = 2; }, false},
        {"plan padded and lower case", [](auto& c) { c.targetSubscriptionPlanType = "\tmonthly "; }, true},
        {"other plan", [](auto& c) { c.targetSubscriptionPlanType = "UPFRONT"; }, false},
        {"start later the same day", [](auto& c) { c.startDate = DateTime::utc(2025, 3, 1, 23, 30); }, true},
        {"start the next day", [](auto& c) { c.startDate = DateTime::utc(2025, 3, 2); }, false},
        {"no start against a start", [](auto& c) { c.startDate.reset(); }, false},
        {"an end against no end", [](auto& c) { c.endDate = DateTime::utc(2025, 4, 1); }, false},
    };
    // Each case edits a fresh copy, so no edit carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleIntroductoryOfferConfiguration configuration = matchingConfiguration();
        c.edit(configuration);
        EXPECT_EQ(configuration.matchesOffer(kOffer), c.matches);
    }
}

TEST(AppleIntroductoryOfferConfiguration, DatesCompareByDayInTheirOwnZone)
{
    struct Case {
        const char* name;
        std::optional<DateTime> wanted;
        std::optional<DateTime> existing;
        bool matches;
    };
    const std::vector<Case> cases{
        {"both absent", std::nullopt, std::nullopt, true},
        {"present against absent", DateTime::utc(2025, 3, 1), std::nullopt, false},
        {"local 08:00 and 23:30", DateTime::local(2025, 3, 1, 8), DateTime::local(2025, 3, 1, 23, 30), true},
        {"local across midnight", DateTime::local(2025, 3, 1, 23, 59), DateTime::local(2025, 3, 2, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleIntroductoryOfferConfiguration configuration = matchingConfiguration();
        configuration.startDate = c.wanted;
        AppleIntroductoryOffer offer = kOffer;
        offer.startDate = c.existing;
        EXPECT_EQ(configuration.matchesOffer(offer), c.matches);
    }
}

}  // namespace
}  // namespace ferrolin
