#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// ISO 3166-1 territory codes. App Store territories and the ladder assets use alpha-3 codes;
// Google Play regions, the base country, flags and most displays use alpha-2. Every conversion
// between the two goes through this one table.

namespace ferrolin {

struct IsoCodePair {
    std::string_view iso2;
    std::string_view iso3;

    bool operator==(const IsoCodePair&) const = default;
};

// Alpha-2 → alpha-3, all upper case: every officially assigned pair plus the user-assigned
// "XK" → "XKS" (Kosovo). Ordered by English short name with "XK" right after "KG"; callers that
// run through every territory see this order.
extern const std::array<IsoCodePair, 250> iso2ToIso3;

// The inverse map, alpha-3 → alpha-2. Built once on first use (thread-safe) and never changed.
[[nodiscard]] const std::map<std::string_view, std::string_view>& iso3ToIso2();

// Exact, case-sensitive lookups: callers trim and upper-case first and decide what a miss means.
[[nodiscard]] std::optional<std::string> iso3ForIso2(std::string_view iso2);
[[nodiscard]] std::optional<std::string> iso2ForIso3(std::string_view iso3);

// A territory key in alpha-3 form: a known alpha-2 code is mapped, anything else is kept as given.
[[nodiscard]] std::string iso3OrSame(std::string_view code);

}  // namespace ferrolin
