/*
 * Holds the store's checks on a new subscription price's start day and plan type, together with
 * the day arithmetic that the start-day refusal text uses.
 */
#include "fakes/fake_asc_subscription_price_terms.h"

#include "fakes/fake_introductory_offer_terms.h"
#include "foundation/date_time.h"
#include "foundation/number_text.h"
#include "logic/us_pacific_calendar.h"

namespace ferrolin {

std::string ascDayAfter(const std::string& day)
{
    // A part that is missing or not a number reads as 1.
    const auto part = [&day](std::size_t at, std::size_t length) {
        return static_cast<int>(parseInteger(day.substr(at, length)).value_or(1));
    };
    // The next day is computed on the calendar date rather than on the text.
    return calendarDateText(DateTime::utc(part(0, 4), part(5, 2), part(8, 2)).addDays(1));
}

std::optional<HttpResponse> subscriptionPriceTermsRefusal(const Json& data, const std::string& territory,
                                                          const std::optional<std::string>& today, bool inMonthlyPlan)
{
    const std::string start = ascAttributeText(data, "startDate");
    // "YYYY-MM-DD" texts compare in day order. An absent start, or no today, is never refused. The
    // start is checked before the plan, so a price that fails both gets the start refusal.
    if (today && !start.empty() && start <= *today) {
        return ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID",
                              "The startDate must be on or after " + ascDayAfter(*today) + ".",
                              "/data/attributes/startDate");
    }
    if (ascPlanOf(data, "planType") == "MONTHLY" && !inMonthlyPlan) {
        return ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID",
                              "A MONTHLY price can only be set where the subscription's MONTHLY plan is available; it "
                              "is not available in "
                                  + territory + ".",
                              "/data/attributes/planType");
    }
    return std::nullopt;
}

}  // namespace ferrolin
