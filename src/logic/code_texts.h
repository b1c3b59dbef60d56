#pragma once

#include <array>
#include <string_view>

#include "models/pricing_enums.h"
#include "models/pricing_risk_issue.h"

// The texts of the codes that travel from services and rules to screens: a sanitised error code, a
// risk code, a product kind. A screen shows the text of a code, never the code itself.

namespace ferrolin {

struct CodeText {
    std::string_view code;
    std::string_view textKey;
};

// Every failure code that reaches a screen: the sanitiser's codes and the price preview's failure
// kinds, each with the sentence that says what went wrong and what to do.
inline constexpr std::array<CodeText, 19> kErrorCodeTexts{{
    {"authorization_failed", "errors.authorization_failed"},
    {"disk_full", "errors.disk_full"},
    {"google_play_api_disabled", "errors.google_play_api_disabled"},
    {"keychain_unavailable", "errors.keychain_unavailable"},
    {"local_data_locked", "errors.local_data_locked"},
    {"local_data_read_only", "errors.local_data_read_only"},
    {"local_data_unavailable", "errors.local_data_unavailable"},
    {"network_unavailable", "errors.network_unavailable"},
    {"rate_limited", "errors.rate_limited"},
    {"store_sync_failed", "errors.store_sync_failed"},
    {"store_server_error", "errors.store_server_error"},
    {"store_refused", "errors.store_refused"},
    {"timeout", "errors.timeout"},
    {"asset_unavailable", "errors.asset_unavailable"},
    {"rates_unavailable", "errors.rates_unavailable"},
    {"computation_failed", "errors.computation_failed"},
    {"price_below_store_range", "errors.price_below_store_range"},
    {"price_above_store_range", "errors.price_above_store_range"},
    {"schedule_changed", "errors.schedule_changed"},
}};
// The sentence of a failure nobody named.
inline constexpr std::string_view kUnknownErrorTextKey = "errors.unknown";

[[nodiscard]] bool isErrorCode(std::string_view code);
// The sentence of a failure code; kUnknownErrorTextKey for a text that is no known code.
[[nodiscard]] std::string_view errorCodeTextKey(std::string_view code);

// The short title of every risk finding, those the review leaves out of its banners included.
[[nodiscard]] std::string_view riskCodeTitleKey(PricingRiskCode code);

// The name of a product kind ("Non-renewing subscription").
[[nodiscard]] std::string_view entityTypeLabelKey(EntityType type);

}  // namespace ferrolin
