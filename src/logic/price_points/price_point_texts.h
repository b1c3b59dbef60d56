#pragma once

#include <optional>
#include <string>

#include "models/price_point_ladders_status.h"
#include "models/user_text.h"

namespace ferrolin {

// What the settings row about the App Store price points in use says and offers.
struct PricePointsSettingsRow {
    UserText title{};
    UserText subtitle{};
    // Reads the ladders for the first time, or again once they came from an account.
    UserText action{};
    // The action reads the ladders of the account again; offered only while one can be read.
    bool actionEnabled = false;
    // Not shown at all while only Google Play is connected: there is nothing to read for it.
    bool actionShown = true;

    bool operator==(const PricePointsSettingsRow&) const = default;
};

// What the banner over the pricing pages says while the App Store ladders price the United
// States alone.
struct PricePointsBannerTexts {
    bool shown = false;
    UserText title{};
    UserText message{};
    // The button that reads every territory's price points; none while no account can be read.
    std::optional<UserText> action{};
    // A warning while an App Store account could price more territories; a plain note for a user
    // of Google Play alone, who is not asked to connect the other store.
    bool warning = true;

    bool operator==(const PricePointsBannerTexts&) const = default;
};

// `readDate` is the status's read time already written as the user's locale writes a date; it is
// only read for ladders that came from an account.
[[nodiscard]] PricePointsSettingsRow pricePointsSettingsRow(const PricePointLaddersStatus& status,
                                                            const std::string& readDate);

// Shown while the ladders in use price the United States alone, whatever a running read has done
// so far: the ladders change only when the read is complete.
[[nodiscard]] PricePointsBannerTexts pricePointsBanner(const PricePointLaddersStatus& status);

}  // namespace ferrolin
