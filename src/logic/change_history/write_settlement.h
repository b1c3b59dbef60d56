#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/audit_log_entry.h"
#include "models/pricing_enums.h"

// What settles the lines of a write after it ended: a later read of the product's store prices
// tells what the store kept of a line whose write could not, and a later write that takes a line
// leaves nothing of it for the user to do.

namespace ferrolin {

// A price the store holds for one territory of a product, as a read of its prices shows it: the
// one in effect now, or one scheduled from a later day.
struct StoreHeldPrice {
    std::string territory{};  // upper-case alpha-3
    // The subscription plan ("UPFRONT", or "MONTHLY" under a commitment); none where the read
    // names none, which is the price the territory is sold at up front.
    std::optional<std::string> planType{};
    double price = 0.0;  // in the territory's currency
    // The first day of a scheduled price; none for the price in effect now.
    std::optional<DateTime> from{};

    bool operator==(const StoreHeldPrice&) const = default;
};

// The entries of `newestFirst` (the change history, newest first) that a read of the product's
// store prices settles, each with its lines of the product settled at `readAt`, however old the
// entry. A territory's price is the last the read shows for it (of its plan): the latest
// scheduled one, else the one in effect now. Of the product's open lines (unknown, or taken and
// not read back):
// - one whose new price is that price is written;
// - an unknown one whose territory the read shows at another price is not held by the store,
//   its reason (how its answer was lost) kept;
// - a taken one whose territory the read shows at another price stays as it is: the store said
//   it took it, and the price may have changed since;
// - one whose territory the read does not show stays as it is;
// - one whose territory (and plan) a newer entry of the product sent too, and may have changed,
//   stays as it is: the store's price may be that write's.
// Entries still running, of another platform or of introductory offers are left as they are. An
// entry with no unknown line left is done (one the program was stopped in too), a success when
// every line but the left-out ones is written. Entries nothing settles are not returned.
[[nodiscard]] std::vector<AuditLogEntry> settleOpenLines(const std::vector<AuditLogEntry>& newestFirst,
                                                         StorePlatform platform, const std::string& entityId,
                                                         const std::vector<StoreHeldPrice>& held,
                                                         const DateTime& readAt);

// Whether nothing of an ended entry needs the user any more: the store took every line (read
// back or not), or newer entries of `history` of the same product took every line it did not
// (each territory and plan it left refused, not reached or unknown). A line that names no plan
// (stored before lines had plans) is taken by a newer line of its territory in any plan. An
// entry still running, or one without lines that failed, is not settled.
[[nodiscard]] bool entryIsSettled(const AuditLogEntry& entry, const std::vector<AuditLogEntry>& history);

}  // namespace ferrolin
