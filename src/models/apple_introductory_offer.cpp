#include "models/apple_introductory_offer.h"

#include "foundation/text.h"

namespace ferrolin {
namespace {

// Store enums come back upper-case while the editor may hold them in any case and padding.
bool sameStoreName(std::string_view left, std::string_view right)
{
    return upperTrimmed(left) == upperTrimmed(right);
}

bool sameDay(const std::optional<DateTime>& left, const std::optional<DateTime>& right)
{
    if (!left || !right) {
        return !left && !right;
    }
    return left->year() == right->year() && left->month() == right->month() && left->day() == right->day();
}

}  // namespace

bool AppleIntroductoryOfferConfiguration::matchesOffer(const AppleIntroductoryOffer& offer) const
{
    return sameStoreName(offerMode, offer.offerMode) && sameStoreName(duration, offer.duration)
        && numberOfPeriods == offer.numberOfPeriods
        && sameStoreName(targetSubscriptionPlanType, offer.targetSubscriptionPlanType)
        && sameDay(startDate, offer.startDate) && sameDay(endDate, offer.endDate);
}

}  // namespace ferrolin
