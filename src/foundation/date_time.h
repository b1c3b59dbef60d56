#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// An instant with microsecond precision plus whether it is expressed in UTC or in the
// machine's local time zone (which follows TZ). Equality compares both the instant and the
// flag, like stored texts do; ordering compares instants only, so the same instant in UTC and
// in local time is equivalent but not equal (a weak ordering).
class DateTime {
public:
    DateTime() = default;

    [[nodiscard]] static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = true);
    [[nodiscard]] static DateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = true);
    // Calendar fields are normalised like mktime does (month 13 is January of the next year).
    // Fields beyond the 64-bit microsecond range throw ArgumentError.
    [[nodiscard]] static DateTime utc(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                                      int second = 0, int millisecond = 0, int microsecond = 0);
    [[nodiscard]] static DateTime local(int year, int month = 1, int day = 1, int hour = 0, int minute = 0,
                                        int second = 0, int millisecond = 0, int microsecond = 0);
    // System clock; prefer an injected Clock in code that tests need to control.
    [[nodiscard]] static DateTime nowUtc();

    // ISO-8601: a date ("2024-01-31"), or a date-time with "T" or a blank, fraction up to six
    // digits, and "Z" or ±HH[:MM]. Text with a zone gives a UTC value; text without a zone is
    // local time of the machine (a bare date is local midnight). Unparseable text gives none.
    // Fraction digits after the sixth are dropped (nanosecond texts read to the microsecond).
    // Years outside 0000..9999 are read in the writer's expanded form ("+010000", "-000001").
    [[nodiscard]] static std::optional<DateTime> parse(std::string_view text);

    [[nodiscard]] std::int64_t microsecondsSinceEpoch() const { return micros_; }
    [[nodiscard]] std::int64_t millisecondsSinceEpoch() const;
    [[nodiscard]] bool isUtc() const { return utc_; }
    [[nodiscard]] DateTime toUtc() const { return {micros_, true}; }
    [[nodiscard]] DateTime toLocal() const { return {micros_, false}; }

    // "YYYY-MM-DDTHH:MM:SS.mmm[uuu]" in this value's zone, followed by "Z" when it is UTC.
    // The microsecond digits appear only when they are not zero; years outside 0000..9999 are
    // written with a sign and six digits.
    // Stored texts use toUtc().toIso8601String().
    [[nodiscard]] std::string toIso8601String() const;

    // Calendar fields in this value's zone.
    [[nodiscard]] int year() const;
    [[nodiscard]] int month() const;
    [[nodiscard]] int day() const;
    [[nodiscard]] int hour() const;
    [[nodiscard]] int minute() const;
    [[nodiscard]] int second() const;
    [[nodiscard]] int millisecond() const;
    [[nodiscard]] int microsecond() const;
    // 1 = Monday … 7 = Sunday.
    [[nodiscard]] int weekday() const;
    // Offset of this value's zone from UTC at this instant, in seconds (0 for UTC).
    [[nodiscard]] int utcOffsetSeconds() const;

    [[nodiscard]] DateTime addMicroseconds(std::int64_t micros) const { return {micros_ + micros, utc_}; }
    [[nodiscard]] DateTime addMilliseconds(std::int64_t millis) const { return addMicroseconds(millis * 1000); }
    // Throws ArgumentError when the result would leave the 64-bit microsecond range.
    [[nodiscard]] DateTime addSeconds(std::int64_t seconds) const;
    [[nodiscard]] DateTime addMinutes(std::int64_t minutes) const { return addSeconds(minutes * 60); }
    [[nodiscard]] DateTime addHours(std::int64_t hours) const { return addSeconds(hours * 3600); }
    [[nodiscard]] DateTime addDays(std::int64_t days) const { return addSeconds(days * 86400); }
    // this − other, in microseconds.
    [[nodiscard]] std::int64_t differenceMicroseconds(const DateTime& other) const { return micros_ - other.micros_; }

    [[nodiscard]] bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
    [[nodiscard]] bool isAfter(const DateTime& other) const { return micros_ > other.micros_; }
    [[nodiscard]] bool isAtSameMomentAs(const DateTime& other) const { return micros_ == other.micros_; }

    bool operator==(const DateTime&) const = default;
    [[nodiscard]] std::weak_ordering operator<=>(const DateTime& other) const
    {
        return std::weak_order(micros_, other.micros_);
    }

private:
    DateTime(std::int64_t micros, bool utc)
        : micros_(micros)
        , utc_(utc)
    { }

    std::int64_t micros_ = 0;
    bool utc_ = true;
};

// The stored form of a time: time.toUtc().toIso8601String().
[[nodiscard]] std::string toUtcIsoString(const DateTime& time);
// The same for an optional time; none stays none.
[[nodiscard]] std::optional<std::string> toUtcIsoString(const std::optional<DateTime>& time);

}  // namespace ferrolin
