#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// Which stored change-history entries a tally takes in; an absent field lets every entry through.
// Only entries with at least one change row are taken, as only those are listed.
struct AuditLogCountQuery {
    std::optional<StorePlatform> platform{};
    std::optional<std::string> appId{};
    std::optional<DateTime> since{};  // entries written at or after it

    bool operator==(const AuditLogCountQuery&) const = default;
};

// How many of the entries a query took in share the entry's own account and the product of its
// first change row: the two things an entry's account is worked out from.
struct AuditLogTally {
    std::optional<std::string> connectionId{};  // as stored, untrimmed
    std::string firstEntityId{};
    std::int64_t count = 0;

    bool operator==(const AuditLogTally&) const = default;
};

}  // namespace ferrolin
