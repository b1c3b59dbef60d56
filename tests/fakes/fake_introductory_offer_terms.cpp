/*
 * Checks a requested introductory offer against the store's terms and builds the resource the fake
 * keeps for it, with small readers of JSON:API attributes and relationships that other fakes
 * share. The refusal check tests the number of periods first, then the start and end dates, then
 * overlap with the offers already kept, and answers the first refusal it meets. The resource
 * builder does no checking of its own. Dates are compared as text, which orders "YYYY-MM-DD"
 * values the same way as the days they name.
 */
#include "fakes/fake_introductory_offer_terms.h"

#include <algorithm>

namespace ferrolin {
namespace {

// Whether the days [start, end) of two offers meet; an absent start is "from `today`", an
// absent end "for ever".
bool overlaps(const Json& a, const Json& b, const std::string& today)
{
    // An offer without a start counts as starting today, so it still meets an offer that starts on
    // a later day.
    const auto startOf = [&](const Json& offer) {
        const std::string start = ascAttributeText(offer, "startDate");
        return start.empty() ? today : start;
    };
    // True when the offer ends on or before `day`; the end day itself is excluded, so an end equal
    // to `day` counts as before it, and an offer with no end never ends before anything.
    const auto endBefore = [](const Json& offer, const std::string& day) {
        const std::string end = ascAttributeText(offer, "endDate");
        return !end.empty() && end <= day;
    };
    // The ranges are apart only when one ends at or before the other's start; an offer ending on
    // the day the other starts does not meet it.
    return !endBefore(a, startOf(b)) && !endBefore(b, startOf(a));
}

}  // namespace

std::string ascRelatedId(const Json& relationships, const std::string& name)
{
    // A relationships value that is not an object reads as empty rather than throwing.
    if (!relationships.is_object() || !relationships.contains(name)) {
        return {};
    }
    // A relationship whose "data" is absent or null yields an empty id.
    const Json& data = relationships.at(name).value("data", Json());
    return data.is_object() ? data.value("id", "") : "";
}

std::string ascAttributeText(const Json& resource, const std::string& name)
{
    const Json& attributes = resource.value("attributes", Json::object());
    // A number or other non-string value reads as empty, the same as an absent one.
    return attributes.contains(name) && attributes.at(name).is_string() ? attributes.at(name).get<std::string>() : "";
}

std::string ascPlanOf(const Json& resource, const std::string& member)
{
    const std::string plan = ascAttributeText(resource, member);
    // An empty string also falls back to "UPFRONT", not only an absent member.
    return plan.empty() ? "UPFRONT" : plan;
}

HttpResponse ascEntityError(int status, const std::string& code, const std::string& detail, const std::string& pointer)
{
    return FakeAppStoreConnect::errorResponse(status, code, "There is a problem with the request entity", detail,
                                              Json{{"pointer", pointer}});
}

std::optional<HttpResponse> introductoryOfferTermsRefusal(const Json& data, const std::string& territory,
                                                          const std::vector<Json>& offers, const std::string& today)
{
    const Json& attributes = data.value("attributes", Json::object());
    const std::string mode = attributes.value("offerMode", "");
    const int periods = attributes.value("numberOfPeriods", 0);
    // Below one period is refused in every mode; pay-as-you-go allows up to 12 and any other mode,
    // an empty one included, exactly 1, so a free trial of 3 periods answers 422.
    if (periods < 1 || (mode == "PAY_AS_YOU_GO" ? periods > 12 : periods != 1)) {
        return ascEntityError(422, "ENTITY_UNPROCESSABLE.INVALID_NUMBER_OF_PERIODS",
                              "An offer of mode " + mode + " cannot run " + std::to_string(periods) + " periods.",
                              "/data/attributes/numberOfPeriods");
    }
    const std::string start = ascAttributeText(data, "startDate");
    const std::string end = ascAttributeText(data, "endDate");
    // A missing start is allowed and stands for today.
    if (!start.empty() && start < today) {
        return ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID", "The startDate must be on or after " + today + ".",
                              "/data/attributes/startDate");
    }
    // The end is measured against the later of start and today, so an offer with no start and an
    // end of today is refused.
    if (!end.empty() && end <= std::max(start, today)) {
        return ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID", "The endDate must be after the startDate.",
                              "/data/attributes/endDate");
    }
    // A request without a plan type matches kept offers without one, since both read as "UPFRONT".
    const std::string plan = ascPlanOf(data, "targetSubscriptionPlanType");
    // Offers of another territory or plan type never conflict; only the first overlapping one is
    // reported.
    for (const Json& offer : offers) {
        if (ascRelatedId(offer.at("relationships"), "territory") == territory
            && ascPlanOf(offer, "targetSubscriptionPlanType") == plan && overlaps(offer, data, today)) {
            return ascEntityError(409, "ENTITY_ERROR.INTRODUCTORY_OFFER_EXISTS",
                                  "An introductory offer for " + territory + " and the " + plan
                                      + " plan already exists in this period.",
                                  "/data/relationships/territory");
        }
    }
    return std::nullopt;
}

Json introductoryOfferResource(const std::string& id, const Json& data, const std::string& territory)
{
    // The plan type is written out so that the kept offer lists "UPFRONT" even when the request
    // left it out.
    Json attributes = data.value("attributes", Json::object());
    attributes["targetSubscriptionPlanType"] = ascPlanOf(data, "targetSubscriptionPlanType");
    Json relationships{{"territory", FakeAppStoreConnect::toOneRelationship("territories", territory)}};
    // The price point relationship is copied only when the request named one.
    const std::string pointId = ascRelatedId(data.value("relationships", Json::object()), "subscriptionPricePoint");
    if (!pointId.empty()) {
        relationships["subscriptionPricePoint"]
            = FakeAppStoreConnect::toOneRelationship("subscriptionPricePoints", pointId);
    }
    return Json{{"type", "subscriptionIntroductoryOffers"},
                {"id", id},
                {"attributes", std::move(attributes)},
                {"relationships", std::move(relationships)}};
}

}  // namespace ferrolin
