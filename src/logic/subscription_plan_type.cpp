/*
 * Reduces a store "planType" value to one of the two plan type constants, with anything not
 * monthly read as up front.
 */
#include "logic/subscription_plan_type.h"

#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {

std::string normalizedSubscriptionPlanType(const Json& value)
{
    // A non-string is compared by its JSON text, so a number, object or null never matches.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return upperTrimmed(text) == kMonthlyPlanType ? kMonthlyPlanType : kUpfrontPlanType;
}

std::string subscriptionPlanType(const Json& attributes)
{
    const Json* planType = presentValue(attributes, "planType");
    return planType != nullptr ? normalizedSubscriptionPlanType(*planType) : kUpfrontPlanType;
}

}  // namespace ferrolin
