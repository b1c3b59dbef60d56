#pragma once

#include "foundation/json_fwd.h"
#include "models/competitor_price_result.h"

namespace ferrolin {

[[nodiscard]] Json competitorAppToJson(const CompetitorApp& value);
[[nodiscard]] Json countryPriceToJson(const CountryPrice& value);
[[nodiscard]] Json iapItemToJson(const IAPItem& value);
[[nodiscard]] Json iapCountryPricesToJson(const IapCountryPrices& value);
// "fetchedAt" as UTC ISO-8601 text; nested records through their own writers.
[[nodiscard]] Json competitorPriceResultToJson(const CompetitorPriceResult& value);

}  // namespace ferrolin
