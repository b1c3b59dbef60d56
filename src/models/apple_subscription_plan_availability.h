#pragma once

#include <set>
#include <string>

namespace ferrolin {

// Where one payment plan of an auto-renewable subscription can be bought.
struct AppleSubscriptionPlanAvailability {
    std::string planType{};               // "MONTHLY" or "UPFRONT"
    std::set<std::string> territories{};  // upper-case alpha-3 codes

    bool operator==(const AppleSubscriptionPlanAvailability&) const = default;
};

}  // namespace ferrolin
