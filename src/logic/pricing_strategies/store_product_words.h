#pragma once

#include <string_view>

#include "models/pricing_enums.h"
#include "models/user_text.h"

// Each store's own words for a kind of product and for what its prices are fitted to: the App
// Store prices every kind from its price points, Google Play takes any price and rounds it.

namespace ferrolin {

// The pricing page's title for a product of the kind on the store ("In-app purchase pricing",
// "One-time product pricing": Google Play's name for what the App Store calls an in-app purchase).
[[nodiscard]] std::string_view productPricingTitleKey(EntityType type, StorePlatform platform);

// The name of a kind of product as its store calls it, as a dotted key: the App Store's in-app
// purchase is Google Play's in-app product; the other kinds as entityTypeLabelKey names them.
[[nodiscard]] std::string_view productKindLabelKey(EntityType type, StorePlatform platform);

// What the computed prices of a product of the kind on the store are fitted to, as the rules
// summaries name it: the App Store's price points for the kind, or Google Play's rounding.
[[nodiscard]] UserText priceRulesLabel(EntityType type, StorePlatform platform);

}  // namespace ferrolin
