/*
 * Turns the change history's filter settings into the shown entries, a database count request and
 * the dropdown contents. filterEntries applies the filters to entries already listed in memory.
 * savedCountRequest and savedEntryCount express the same platform, account, app and period as a
 * database query plus an account check through AuditLookup, because an entry's account may come
 * from the catalogue rather than the stored entry. The option builders and shownFilterValue keep
 * each dropdown in line with the listed entries, and accountFilterForPlatform resets an account
 * that no longer fits the platform.
 */
#include "logic/change_history/change_history_filters.h"

#include <algorithm>
#include <set>

#include "foundation/text.h"
#include "logic/change_history/audit_lookup.h"

namespace ferrolin {

namespace {

bool passes(std::string_view filter, std::string_view value)
{
    // The "all" value passes any value. Anything else must match exactly.
    return filter == kAuditFilterAll || filter == value;
}

// De-duplicated by value, first occurrence winning, then sorted by label.
std::vector<AuditFilterOption> sortedOptions(std::vector<AuditFilterOption> options)
{
    std::set<std::string> seen;
    std::vector<AuditFilterOption> unique;
    for (AuditFilterOption& option : options) {
        // insert reports false for a value already seen, so later labels for that value are
        // dropped.
        if (seen.insert(option.value).second) {
            unique.push_back(std::move(option));
        }
    }
    // stable_sort keeps first-seen order among equal labels. Labels compare as std::string, byte
    // by byte.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const AuditFilterOption& a, const AuditFilterOption& b) { return a.label < b.label; });
    return unique;
}

// Narrows `field` to `value`; false when it already holds another one.
template <typename T>
bool narrow(std::optional<T>& field, T value)
{
    // A field already narrowed to the same value is accepted. Only a different value is a
    // conflict.
    if (field && *field != value) {
        return false;
    }
    field = std::move(value);
    return true;
}

}  // namespace

std::string_view name(AuditDateRange value)
{
    return enumName(kAuditDateRangeNames, value);
}

AuditDateRange auditDateRangeFromName(std::string_view text)
{
    return enumFromNameOrNone(kAuditDateRangeNames, text).value_or(AuditDateRange::allTime);
}

std::optional<DateTime> dateRangeCutoff(AuditDateRange range, const DateTime& now)
{
    int months = 0;
    switch (range) {
    case AuditDateRange::allTime:
        return std::nullopt;
    case AuditDateRange::lastMonth:
        months = 1;
        break;
    case AuditDateRange::last3Months:
        months = 3;
        break;
    case AuditDateRange::last6Months:
        months = 6;
        break;
    }
    // Works in local time so the cutoff falls on a local calendar date. For example, 10 April
    // 09:05 with last6Months asks for month -2, which becomes 10 October 09:05 of the year before.
    const DateTime local = now.toLocal();
    // DateTime::local normalises like mktime: month 0 is December of the year before, and
    // 31 February is 3 March (2 March in a leap year).
    return DateTime::local(local.year(), local.month() - months, local.day(), local.hour(), local.minute());
}

std::vector<AuditEntryViewModel> filterEntries(const std::vector<AuditEntryViewModel>& listed,
                                               const AuditFilters& filters,
                                               const std::optional<std::string>& selectedAuditId,
                                               const std::optional<DateTime>& cutoff)
{
    // The search is trimmed and lowered once. A search of only blanks therefore matches every
    // entry.
    const std::string search = toLowerAscii(trim(filters.searchText));
    std::vector<AuditEntryViewModel> shown;
    for (const AuditEntryViewModel& model : listed) {
        const AuditLogEntry& entry = model.entry;
        // An entry is shown only if it passes every test. A selected entry must still pass the
        // other filters too.
        if ((selectedAuditId && entry.id != *selectedAuditId) || !passes(filters.platform, name(entry.platform))
            || !passes(filters.account, model.accountId) || !passes(filters.app, model.appKey())
            || (cutoff && entry.timestamp.isBefore(*cutoff))
            || (!search.empty() && !contains(model.searchText, search))) {
            continue;
        }
        shown.push_back(model);
    }
    return shown;
}

std::optional<AuditSavedCountRequest> savedCountRequest(const AuditFilters& filters,
                                                        const std::optional<DateTime>& cutoff)
{
    // The cutoff goes into the query as given, so allTime leaves since unset.
    AuditSavedCountRequest request{.query = {.since = cutoff}};
    if (filters.platform != kAuditFilterAll) {
        const std::optional<StorePlatform> platform = enumFromNameOrNone(kStorePlatformNames, filters.platform);
        // A platform value that names no store can match no stored entry, so no request is made.
        if (!platform) {
            return std::nullopt;
        }
        request.query.platform = platform;
    }
    if (filters.account != kAuditFilterAll) {
        request.accountId = filters.account;
    }
    if (filters.app != kAuditFilterAll) {
        // The app filter's value is AuditEntryViewModel::appKey(): "<platform>::<account>::<app id>".
        // Store app ids hold no "::" (numbers, package names); an account id may, so it is what
        // lies between the first and the last separator.
        const std::string_view key = filters.app;
        // For example, "google::team::a::com.example.app" gives account "team::a" and app
        // "com.example.app". A key with a single separator has first equal to last and is
        // rejected.
        const std::size_t first = key.find("::");
        const std::size_t last = key.rfind("::");
        if (first == std::string_view::npos || first == last) {
            return std::nullopt;
        }
        const std::optional<StorePlatform> platform = enumFromNameOrNone(kStorePlatformNames, key.substr(0, first));
        // narrow rejects an app key whose store or account differs from the platform or account
        // filter already set. Either mismatch means no stored entry can pass.
        if (!platform || !narrow(request.query.platform, *platform)
            || !narrow(request.accountId, std::string(key.substr(first + 2, last - first - 2)))) {
            return std::nullopt;
        }
        request.query.appId = std::string(key.substr(last + 2));
    }
    return request;
}

std::size_t savedEntryCount(const std::vector<AuditLogTally>& tallies, const std::optional<std::string>& accountId,
                            const AuditLookup& lookup)
{
    std::size_t count = 0;
    for (const AuditLogTally& tally : tallies) {
        // Without an account, every tally counts. The throwaway entry and row hold only the
        // tally's connection id and first entity id, which are the fields accountIdFor and
        // entityFor read.
        if (accountId) {
            // The same rule as the listed entry's: its own account, else that of its first row's
            // product in the catalogue.
            AuditLogEntry entry;
            entry.connectionId = tally.connectionId;
            AuditLogChange first;
            first.entityId = tally.firstEntityId;
            if (lookup.accountIdFor(entry, &first) != *accountId) {
                continue;
            }
        }
        count += static_cast<std::size_t>(tally.count);
    }
    return count;
}

std::string accountFilterForPlatform(const std::vector<AuditEntryViewModel>& listed, std::string_view platform,
                                     const std::string& account)
{
    // "All" on either side leaves the account as it is.
    if (account == kAuditFilterAll || platform == kAuditFilterAll) {
        return account;
    }
    const bool ofPlatform = std::any_of(listed.begin(), listed.end(), [&](const AuditEntryViewModel& model) {
        return model.accountId == account && name(model.entry.platform) == platform;
    });
    // An account listed only under another platform resets to "all".
    return ofPlatform ? account : std::string(kAuditFilterAll);
}

std::vector<AuditFilterOption> platformOptions(const std::vector<AuditEntryViewModel>& listed,
                                               std::string_view appleLabel, std::string_view googleLabel)
{
    std::vector<AuditFilterOption> options;
    for (const AuditEntryViewModel& model : listed) {
        const StorePlatform platform = model.entry.platform;
        // Every platform other than apple gets the Google label.
        options.push_back({.value = std::string(name(platform)),
                           .label = std::string(platform == StorePlatform::apple ? appleLabel : googleLabel)});
    }
    return sortedOptions(std::move(options));
}

std::vector<AuditFilterOption> accountOptions(const std::vector<AuditEntryViewModel>& listed, std::string_view platform)
{
    std::vector<AuditFilterOption> options;
    for (const AuditEntryViewModel& model : listed) {
        // Account options follow the platform filter, and app options follow both the platform and
        // the account filter.
        if (passes(platform, name(model.entry.platform))) {
            options.push_back({.value = model.accountId, .label = model.accountLabel});
        }
    }
    return sortedOptions(std::move(options));
}

std::vector<AuditFilterOption> appOptions(const std::vector<AuditEntryViewModel>& listed, std::string_view platform,
                                          std::string_view account)
{
    std::vector<AuditFilterOption> options;
    for (const AuditEntryViewModel& model : listed) {
        if (passes(platform, name(model.entry.platform)) && passes(account, model.accountId)) {
            options.push_back({.value = model.appKey(), .label = model.appName});
        }
    }
    return sortedOptions(std::move(options));
}

std::string shownFilterValue(const std::string& stored, const std::vector<AuditFilterOption>& options, bool includesAll)
{
    // The stored value is kept when it is an option, or when it is "all" and the dropdown offers
    // "all".
    if ((includesAll && stored == kAuditFilterAll)
        || std::any_of(options.begin(), options.end(),
                       [&stored](const AuditFilterOption& option) { return option.value == stored; })) {
        return stored;
    }
    if (includesAll || options.empty()) {
        return std::string(kAuditFilterAll);
    }
    // Without an "all" entry, the first option is shown, which after sorting has the lowest label.
    return options.front().value;
}

std::size_t changeRowCount(const std::vector<AuditEntryViewModel>& models)
{
    std::size_t count = 0;
    for (const AuditEntryViewModel& model : models) {
        // Counts the rows of every entry passed in, whatever the filters.
        count += model.entry.changes.size();
    }
    return count;
}

}  // namespace ferrolin
