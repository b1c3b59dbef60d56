#pragma once

#include <string>

namespace ferrolin {

class Clock;
class KeyValueStore;

inline constexpr const char* kUserIdKey = "user_id";

// The text under "user_id"; on first use the current time in milliseconds since the epoch is
// stored there first. A failing store's error reaches the caller.
[[nodiscard]] std::string getUserId(KeyValueStore& store, const Clock& clock);

}  // namespace ferrolin
