#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "foundation/json.h"

// App Store Connect's terms for a new introductory offer (POST /v1/subscriptionIntroductoryOffers)
// once its subscription, territory and price point are known to hold, shared by every fake that
// keeps offers.

namespace ferrolin {

// The id a to-one relationship of `relationships` names; empty without one.
[[nodiscard]] std::string ascRelatedId(const Json& relationships, const std::string& name);
// A string attribute of a resource or request `data`; empty when absent or not a string.
[[nodiscard]] std::string ascAttributeText(const Json& resource, const std::string& name);
// The plan type a resource names in `member`; "UPFRONT" when it names none.
[[nodiscard]] std::string ascPlanOf(const Json& resource, const std::string& member);
// A 4xx answer about the request entity, pointing at `pointer`.
[[nodiscard]] HttpResponse ascEntityError(int status, const std::string& code, const std::string& detail,
                                          const std::string& pointer);

// The refusal of an offer's terms, none when the store takes it: 422 for a number of periods the
// mode does not allow (a free trial or an up-front payment runs one period, pay-as-you-go 1 to
// 12); 409 for a start before `today`, an end not after the start (or today) and days that meet
// those of another offer of the territory and plan type among `offers`.
[[nodiscard]] std::optional<HttpResponse> introductoryOfferTermsRefusal(const Json& data, const std::string& territory,
                                                                        const std::vector<Json>& offers,
                                                                        const std::string& today);

// The offer as the store keeps and lists it: the request's attributes with the plan type, the
// territory and, when given, the price point.
[[nodiscard]] Json introductoryOfferResource(const std::string& id, const Json& data, const std::string& territory);

}  // namespace ferrolin
