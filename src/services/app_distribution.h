#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/enum_table.h"
#include "services/app_distribution_flavour.h"

namespace ferrolin {

// How this build reaches its users: through the store, or downloaded directly from the maker.
enum class AppDistribution { store, direct };
inline constexpr EnumTable<AppDistribution, 2> kAppDistributionNames{{
    {AppDistribution::store, "store"},
    {AppDistribution::direct, "direct"},
}};
[[nodiscard]] constexpr std::string_view name(AppDistribution value)
{
    return enumName(kAppDistributionNames, value);
}

// Direct when the flavour text, lower-cased, is "direct"; store for any other text.
[[nodiscard]] constexpr AppDistribution appDistributionFromFlavour(std::string_view flavour)
{
    constexpr std::string_view kDirect = "direct";
    if (flavour.size() != kDirect.size()) {
        return AppDistribution::store;
    }
    for (std::size_t i = 0; i < flavour.size(); ++i) {
        const char c = flavour[i] >= 'A' && flavour[i] <= 'Z' ? static_cast<char>(flavour[i] - 'A' + 'a') : flavour[i];
        if (c != kDirect[i]) {
            return AppDistribution::store;
        }
    }
    return AppDistribution::direct;
}

// The flavour fixed when the program was built (the FERROLIN_DISTRIBUTION build setting).
struct AppDistributionConfig {
    static constexpr std::string_view flavour = FERROLIN_DISTRIBUTION_FLAVOUR;
    static constexpr AppDistribution current = appDistributionFromFlavour(flavour);
    static constexpr bool isDirectDownloadBuild = current == AppDistribution::direct;
#ifdef __APPLE__
    static constexpr bool isDirectDownloadMacOS = isDirectDownloadBuild;
#else
    // In-app updates of a direct download exist only for the macOS program.
    static constexpr bool isDirectDownloadMacOS = false;
#endif
};

}  // namespace ferrolin
