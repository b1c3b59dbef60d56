#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"

namespace ferrolin {

// Where the App Store price points of every computation come from.
enum class PricePointOrigin {
    shipped,  // the ladders built in: the United States only
    account,  // read from an App Store account into the data folder
};

struct PricePointLaddersStatus {
    PricePointOrigin origin = PricePointOrigin::shipped;
    // The account the ladders were read from, when the read said so.
    std::optional<std::string> accountLabel{};
    std::optional<DateTime> readAt{};
    // Territories of the subscription ladder in use.
    int territoryCount = 0;
    // An App Store ladder in use prices the United States alone.
    bool onlyUnitedStates = true;
    // A connected App Store account that the ladders can be read from.
    std::optional<std::string> accountId{};
    // Whether the application keeps ladders of its own (it has a data folder for them).
    bool canStore = false;
    bool reading = false;
    int done = 0;
    int total = 0;
    // A connected Google Play account: its prices are rounded by the store and use no ladder.
    bool googleConnected = false;

    bool operator==(const PricePointLaddersStatus&) const = default;

    // Only Google Play is connected: the App Store's price points mean nothing to this user yet.
    [[nodiscard]] bool googleOnly() const { return googleConnected && !accountId.has_value(); }

    [[nodiscard]] bool canRead() const { return canStore && accountId.has_value() && !reading; }
};

}  // namespace ferrolin
