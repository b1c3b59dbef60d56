#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "models/audit_log_tally.h"

namespace ferrolin {

class AuditLookup;

// The value that switches the platform, account or app filter off.
inline constexpr std::string_view kAuditFilterAll = "__all__";

// How far back the change history reaches, in calendar months.
enum class AuditDateRange { allTime, lastMonth, last3Months, last6Months };
inline constexpr EnumTable<AuditDateRange, 4> kAuditDateRangeNames{{
    {AuditDateRange::allTime, "allTime"},
    {AuditDateRange::lastMonth, "lastMonth"},
    {AuditDateRange::last3Months, "last3Months"},
    {AuditDateRange::last6Months, "last6Months"},
}};
[[nodiscard]] std::string_view name(AuditDateRange value);
// allTime for a name that is none of them.
[[nodiscard]] AuditDateRange auditDateRangeFromName(std::string_view text);

// The earliest local time the range lets in, counted back from `now` in local time: the same
// day, hour and minute so many months earlier (seconds dropped), a day past the month's end
// rolling into the next month. None for allTime.
[[nodiscard]] std::optional<DateTime> dateRangeCutoff(AuditDateRange range, const DateTime& now);

struct AuditFilters {
    std::string platform = std::string(kAuditFilterAll);
    std::string account = std::string(kAuditFilterAll);
    std::string app = std::string(kAuditFilterAll);
    AuditDateRange range = AuditDateRange::allTime;
    std::string searchText{};  // as applied, before trimming

    bool operator==(const AuditFilters&) const = default;
};

// The listed entries the filters let through, in their order: the selected entry alone when one
// is selected, then platform, account, app, the period from `cutoff` on (an entry at the cutoff
// is in) and the search text.
[[nodiscard]] std::vector<AuditEntryViewModel> filterEntries(const std::vector<AuditEntryViewModel>& listed,
                                                             const AuditFilters& filters,
                                                             const std::optional<std::string>& selectedAuditId,
                                                             const std::optional<DateTime>& cutoff);

// What the database tallies for the filters, and the account the tallied entries must belong to
// (none: any account). The search is not part of it: it matches names the catalogue and the
// translations give, which the database does not hold.
struct AuditSavedCountRequest {
    AuditLogCountQuery query{};
    std::optional<std::string> accountId{};

    bool operator==(const AuditSavedCountRequest&) const = default;
};

// The request for the platform, account, app and the period from `cutoff` on; none when no stored
// entry can pass them (an app of another store or account than the chosen ones, or a value that
// names no store).
[[nodiscard]] std::optional<AuditSavedCountRequest> savedCountRequest(const AuditFilters& filters,
                                                                      const std::optional<DateTime>& cutoff);

// How many tallied entries belong to `accountId` (any account when none), their account worked
// out by the lookup as for a listed entry.
[[nodiscard]] std::size_t savedEntryCount(const std::vector<AuditLogTally>& tallies,
                                          const std::optional<std::string>& accountId, const AuditLookup& lookup);

// The account filter after the platform changed: an account of another store no longer matches
// anything, so it goes back to all accounts.
[[nodiscard]] std::string accountFilterForPlatform(const std::vector<AuditEntryViewModel>& listed,
                                                   std::string_view platform, const std::string& account);

struct AuditFilterOption {
    std::string value;
    std::string label;

    bool operator==(const AuditFilterOption&) const = default;
};

// The dropdowns' entries: one per value (its first label wins), sorted by label in code-unit
// order. Platform labels are given by the caller.
[[nodiscard]] std::vector<AuditFilterOption> platformOptions(const std::vector<AuditEntryViewModel>& listed,
                                                             std::string_view appleLabel, std::string_view googleLabel);
[[nodiscard]] std::vector<AuditFilterOption> accountOptions(const std::vector<AuditEntryViewModel>& listed,
                                                            std::string_view platform);
[[nodiscard]] std::vector<AuditFilterOption> appOptions(const std::vector<AuditEntryViewModel>& listed,
                                                        std::string_view platform, std::string_view account);

// What a dropdown shows for a stored value: the value when it is an entry; else "all" when the
// dropdown has it; else its first entry ("all" when it has none). It never changes the filter.
[[nodiscard]] std::string shownFilterValue(const std::string& stored, const std::vector<AuditFilterOption>& options,
                                           bool includesAll);

// The number of change rows of the entries.
[[nodiscard]] std::size_t changeRowCount(const std::vector<AuditEntryViewModel>& models);

}  // namespace ferrolin
