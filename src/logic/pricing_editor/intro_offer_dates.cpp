#include "logic/pricing_editor/intro_offer_dates.h"

#include <algorithm>

namespace ferrolin {

StartDateBounds introOfferDateBounds(const DateTime& today, IntroOfferDateField field,
                                     const std::optional<DateTime>& startDate, const std::optional<DateTime>& endDate)
{
    const DateTime local = today.toLocal();
    const DateTime first = DateTime::local(local.year(), local.month(), local.day());
    const DateTime last = DateTime::local(first.year() + 2, 1, 1);
    std::optional<DateTime> shown = field == IntroOfferDateField::end && endDate ? endDate : startDate;
    DateTime initial = first;
    if (shown) {
        const DateTime day = shown->toLocal();
        initial = std::clamp(DateTime::local(day.year(), day.month(), day.day()), first, last);
    }
    return {.first = first, .last = last, .initial = initial};
}

}  // namespace ferrolin
