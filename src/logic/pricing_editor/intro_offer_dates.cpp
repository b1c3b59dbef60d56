#include "logic/pricing_editor/intro_offer_dates.h"

#include <algorithm>

#include "logic/us_pacific_calendar.h"

namespace ferrolin {

StartDateBounds introOfferDateBounds(const DateTime& today, IntroOfferDateField field,
                                     const std::optional<DateTime>& startDate, const std::optional<DateTime>& endDate)
{
    // App Store Connect's today, in US Pacific time, whatever day it is here.
    const DateTime pacificToday = usPacificDay(today);
    const DateTime first = DateTime::local(pacificToday.year(), pacificToday.month(), pacificToday.day());
    const DateTime last = DateTime::local(first.year() + 2, 1, 1);
    std::optional<DateTime> shown = field == IntroOfferDateField::end && endDate ? endDate : startDate;
    DateTime initial = first;
    if (shown) {
        // An offer date is a calendar day, the one its own fields name (the store's dates are the
        // start of their Pacific day in UTC): converting it to local time would show the day
        // before west of US Pacific time.
        initial = std::clamp(DateTime::local(shown->year(), shown->month(), shown->day()), first, last);
    }
    return {.first = first, .last = last, .initial = initial};
}

}  // namespace ferrolin
