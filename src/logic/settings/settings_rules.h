#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "models/app_connection.h"
#include "models/pricing_enums.h"
#include "models/user_text.h"

namespace ferrolin {

// The choices the settings offer for the defaults of new pricing work. A stored value outside a
// list (a custom strategy, a country the list lacks) is shown as the list's default and stays
// stored until the user picks another choice.
inline constexpr std::array<std::string_view, 6> kSettingsBaseCountries{"US", "GB", "TR", "DE", "FR", "JP"};
inline constexpr std::array<std::string_view, 5> kSettingsStrategies{"ppp", "bigmac", "spotify", "netflix", "nearest"};
inline constexpr std::array<double, 4> kSettingsSmoothingExponents{0.5, 0.75, 1.0, 1.25};
inline constexpr std::array<std::string_view, 2> kSettingsPlatforms{"apple", "google"};

// The stored base country when it is one of the choices, else "US".
[[nodiscard]] std::string shownBaseCountry(std::string_view stored);
// The stored strategy key when it is one of the choices, else "ppp".
[[nodiscard]] std::string shownStrategy(std::string_view stored);
// The stored exponent when it equals one of the choices exactly, else 1.0.
[[nodiscard]] double shownSmoothingExponent(double stored);
// The exponent with two decimals in the locale's number format: en-US "0.75", de-DE "0,75".
[[nodiscard]] std::string smoothingExponentLabel(double exponent, std::string_view locale);
// The dotted key of a strategy's label; every key outside the built-in indexes reads as PPP.
[[nodiscard]] std::string strategyLabelKey(std::string_view key);
// The default platform as the settings offer it: the stores the select lists, the one it shows and
// the row's subtitle. With accounts of one store only, that store alone (the other would open
// nothing), with a subtitle that says why; otherwise both, showing the stored choice (the App
// Store for a name that is neither), which stays stored whatever the accounts.
struct DefaultPlatformChoice {
    std::vector<StorePlatform> offered{};
    StorePlatform shown = StorePlatform::apple;
    UserText subtitle{};

    bool operator==(const DefaultPlatformChoice&) const = default;
};
[[nodiscard]] DefaultPlatformChoice defaultPlatformChoice(const std::vector<AppConnection>& connections,
                                                          std::string_view stored);

// The accounts row's subtitle: the number connected, or the invitation to connect one.
[[nodiscard]] UserText connectionsSubtitle(std::size_t count);

}  // namespace ferrolin
