#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/date_time.h"

namespace ferrolin {

class Clock;

// A user-defined table of price factors by upper-case ISO 3166-1 alpha-3 code.
//
// The value itself reads neither the clock nor random bytes: a new strategy comes from
// create(), which takes both. "Copy with changes" (new factors or name) is a copy and an
// assignment, which keeps id, createdAt and updatedAt.
struct CustomStrategy {
    using IdSource = std::function<std::string()>;

    std::string id{};
    std::string name{};
    std::map<std::string, double> factors{};
    DateTime createdAt{};
    DateTime updatedAt{};

    // A new strategy with an id from `newId` (uuidV4 in the application) and both times set to
    // the clock's now, in local time.
    [[nodiscard]] static CustomStrategy create(std::string name, std::map<std::string, double> factors,
                                               const Clock& clock, const IdSource& newId);

    bool operator==(const CustomStrategy&) const = default;
};

}  // namespace ferrolin
