#pragma once

#include <string>

#include "foundation/json_fwd.h"

namespace ferrolin {

// The two plan types of an auto-renewable subscription: paid up front, or paid monthly under a
// commitment.
inline constexpr const char* kUpfrontPlanType = "UPFRONT";
inline constexpr const char* kMonthlyPlanType = "MONTHLY";

// "MONTHLY" when the value's text form (a text as it is, anything else as JSON), trimmed and
// upper-cased, is "MONTHLY"; otherwise "UPFRONT", also for null.
[[nodiscard]] std::string normalizedSubscriptionPlanType(const Json& value);
// The plan type of an attributes object's "planType" ("UPFRONT" when absent or no object).
[[nodiscard]] std::string subscriptionPlanType(const Json& attributes);

}  // namespace ferrolin
