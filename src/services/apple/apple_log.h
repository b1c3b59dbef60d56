#pragma once

#include <string_view>

namespace ferrolin {

// The log component of every App Store Connect line.
inline constexpr std::string_view kAppleLogComponent = "AppleClient";

}  // namespace ferrolin
