#pragma once

#include <string>

#include "foundation/date_time.h"
#include "foundation/errors.h"

namespace ferrolin {

// A wall-clock date and time, read in some zone that the value does not name.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalDateTime&) const = default;
};

// A zone id that the time-zone database does not know: "Unknown time zone \"<id>\"".
class UnknownTimeZoneError : public ArgumentError {
public:
    explicit UnknownTimeZoneError(const std::string& id)
        : ArgumentError("Unknown time zone \"" + id + "\"")
    { }
};

// The IANA time-zone database. The core cannot read it itself (it stays free of Qt), so the
// services layer supplies the implementation and tests supply a fixed list.
class TimeZoneDatabase {
public:
    virtual ~TimeZoneDatabase() = default;

    // True when `id` names a zone of the database ("Europe/Paris", "UTC"); ids are exact and
    // case-sensitive. Never throws.
    [[nodiscard]] virtual bool isValid(const std::string& id) const = 0;

    // The wall-clock time in zone `id` at `instant` (sub-second parts dropped). Throws
    // UnknownTimeZoneError when isValid(id) is false.
    [[nodiscard]] virtual LocalDateTime toLocal(const std::string& id, const DateTime& instant) const = 0;
    // The UTC instant at which zone `id` shows `local`. A time that the zone skips (a gap when
    // clocks go forward) or shows twice (when they go back) resolves as the implementation's
    // zone library resolves it, to a valid instant either way. Throws UnknownTimeZoneError when
    // isValid(id) is false.
    [[nodiscard]] virtual DateTime toUtc(const std::string& id, const LocalDateTime& local) const = 0;
};

}  // namespace ferrolin
