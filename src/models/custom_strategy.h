#pragma once

#include <map>
#include <string>

#include "foundation/crypto.h"
#include "foundation/date_time.h"

namespace ferrolin {

// A user-defined table of price factors by upper-case ISO 3166-1 alpha-3 code.
//
// Fields left out of the initialiser get fresh values, each read separately: a new UUID v4 id
// and the current local time for both times. Pass the times explicitly (for example from an
// injected clock) to control them. "Copy with changes" (new factors or name) is a copy and an
// assignment, which keeps id, createdAt and updatedAt.
struct CustomStrategy {
    std::string id = uuidV4();
    std::string name{};
    std::map<std::string, double> factors{};
    DateTime createdAt = DateTime::nowUtc().toLocal();
    DateTime updatedAt = DateTime::nowUtc().toLocal();

    bool operator==(const CustomStrategy&) const = default;
};

}  // namespace ferrolin
