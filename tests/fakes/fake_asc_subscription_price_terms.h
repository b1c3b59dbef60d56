#pragma once

#include <optional>
#include <string>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

// App Store Connect's terms for a new subscription price (POST /v1/subscriptionPrices) once its
// subscription and price point are known to hold, shared by every fake that keeps subscription
// prices.

namespace ferrolin {

// The refusal of a price's start and plan, none when the store takes them; both answer 409
// ENTITY_ERROR.ATTRIBUTE.INVALID in Apple's error shape:
// - a start on or before `today` (US Pacific "YYYY-MM-DD"; none: no day is judged): a change
//   takes effect from a later day, and a price from now on goes without a start. The detail
//   names the first day the store takes, "The startDate must be on or after <tomorrow>.";
// - a MONTHLY price in a territory where the subscription's MONTHLY plan is not available
//   (`inMonthlyPlan` false).
[[nodiscard]] std::optional<HttpResponse> subscriptionPriceTermsRefusal(const Json& data, const std::string& territory,
                                                                        const std::optional<std::string>& today,
                                                                        bool inMonthlyPlan);

// The day after `day` ("YYYY-MM-DD").
[[nodiscard]] std::string ascDayAfter(const std::string& day);

}  // namespace ferrolin
