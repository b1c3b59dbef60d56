/*
 * Builds Android Publisher resources as JSON objects for seeding the fake Google server. Each
 * builder starts from the required identifiers and adds optional parts only when they are given,
 * so an empty vector or an absent title leaves its key out instead of writing an empty value. Base
 * plans and purchase options nest inside products through the vector parameters, and regionalPrice
 * supplies the regional entries of both.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_google_play.h"
#include "foundation/json.h"

namespace ferrolin::google_resources {

// Android Publisher resources in Google's JSON (defaults left out), for the fake server.

// {"regionCode", "price"}: a base plan's regional config or a purchase option's regional
// pricing-and-availability config (availability added for the latter by the caller when wanted).
inline Json regionalPrice(const std::string& regionCode, const std::string& currencyCode, long long units,
                          int nanos = 0)
{
    return Json{{"regionCode", regionCode}, {"price", FakeGooglePlay::money(currencyCode, units, nanos)}};
}

inline Json listing(const std::string& title, const std::string& languageCode = "en-US")
{
    return Json{{"languageCode", languageCode}, {"title", title}};
}

inline Json basePlan(const std::string& basePlanId, std::vector<Json> regionalConfigs = {},
                     const std::string& state = "ACTIVE")
{
    // Every base plan renews monthly (P1M) and is legacy-compatible; only the id, the state and
    // the regional configs vary.
    Json plan{{"basePlanId", basePlanId},
              {"state", state},
              {"autoRenewingBasePlanType", Json{{"billingPeriodDuration", "P1M"}, {"legacyCompatible", true}}}};
    // An empty list writes no regionalConfigs key at all.
    if (!regionalConfigs.empty()) {
        plan["regionalConfigs"] = std::move(regionalConfigs);
    }
    return plan;
}

// A subscription of the package; no title leaves "listings" out.
inline Json subscription(const std::string& packageName, const std::string& productId,
                         const std::optional<std::string>& title, std::vector<Json> basePlans = {})
{
    Json resource{{"packageName", packageName}, {"productId", productId}};
    if (title) {
        // The title becomes a single listing in the default language, en-US.
        resource["listings"] = Json::array({listing(*title)});
    }
    if (!basePlans.empty()) {
        resource["basePlans"] = std::move(basePlans);
    }
    return resource;
}

enum class OptionKind { buy, legacyBuy, rent };

// A purchase option; no state leaves "state" out.
inline Json purchaseOption(const std::string& optionId, OptionKind kind, const std::optional<std::string>& state,
                           std::vector<Json> regionalConfigs = {})
{
    // The state is set only when given, so the option can reach the server with no state field.
    Json option{{"purchaseOptionId", optionId}};
    if (state) {
        option["state"] = *state;
    }
    // A rental is fixed at seven days (P7D); buy and legacyBuy both write buyOption, only
    // legacyBuy with legacyCompatible set and the other as an empty object.
    if (kind == OptionKind::rent) {
        option["rentOption"] = Json{{"rentalPeriod", "P7D"}};
    } else {
        option["buyOption"] = kind == OptionKind::legacyBuy ? Json{{"legacyCompatible", true}} : Json::object();
    }
    if (!regionalConfigs.empty()) {
        option["regionalPricingAndAvailabilityConfigs"] = std::move(regionalConfigs);
    }
    return option;
}

inline Json oneTimeProduct(const std::string& packageName, const std::string& productId,
                           const std::optional<std::string>& title, std::vector<Json> purchaseOptions = {})
{
    Json resource{{"packageName", packageName}, {"productId", productId}};
    if (title) {
        resource["listings"] = Json::array({listing(*title)});
    }
    if (!purchaseOptions.empty()) {
        resource["purchaseOptions"] = std::move(purchaseOptions);
    }
    // regionsVersion is written on every one-time product, with or without purchase options.
    resource["regionsVersion"] = Json{{"version", "2022/02"}};
    return resource;
}

}  // namespace ferrolin::google_resources
