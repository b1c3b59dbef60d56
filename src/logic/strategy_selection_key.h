#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// Reads and builds strategy keys: "ppp", "bigmac", "spotify" and "netflix" name a built-in price
// index, "nearest" nearest-rank matching only, and "custom:<id>" a custom strategy. Only static
// functions; never instantiated.
class StrategySelectionKey {
public:
    StrategySelectionKey() = delete;

    static constexpr std::string_view kCustomPrefix = "custom:";

    [[nodiscard]] static std::string custom(std::string_view id);
    [[nodiscard]] static bool isCustom(std::string_view key);
    // The text after "custom:" (possibly empty); none for a key that is not custom.
    [[nodiscard]] static std::optional<std::string> customIdOf(std::string_view key);
    // Exactly one of the four index keys; "nearest" and custom keys are not.
    [[nodiscard]] static bool isBuiltInIndex(std::string_view key);
};

}  // namespace ferrolin
