/*
 * Formats a DateTime as locale-specific date text with a 24-hour time, using ICU. It resolves the
 * locale tag, falling back to en-US, and asks ICU's pattern generator for the best pattern for the
 * skeleton. It then lays the value's local calendar fields on a UTC calendar and formats them in
 * UTC, so ICU adds no zone shift of its own.
 */
#include "foundation/date_time_text.h"

#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace ferrolin {

std::string formatLocalDateTime(const DateTime& value, std::string_view locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale given
        = icu::Locale::forLanguageTag(icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
    // A tag that fails to parse or yields a bogus locale falls back to en-US.
    const icu::Locale chosen = U_SUCCESS(status) && !given.isBogus() ? given : icu::Locale::getUS();
    // ICU calls do nothing when handed a failed status, so it is reset before the next call.
    status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(chosen, status));
    // The generator is used only when it was created; otherwise the empty pattern selects the
    // fixed pattern below.
    icu::UnicodeString pattern = U_SUCCESS(status) ? patterns->getBestPattern("yMMMdHm", status) : "";
    if (U_FAILURE(status) || pattern.isEmpty()) {
        pattern = "MMM d, y, HH:mm";
        status = U_ZERO_ERROR;
    }
    // Local time follows TZ, which ICU does not read again after start-up: the local calendar
    // fields are laid on UTC and written in UTC, so the text shows them unchanged.
    const DateTime local = value.toLocal();
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("Etc/UTC"));
    icu::SimpleDateFormat format(pattern, chosen, status);
    format.setTimeZone(*utc);
    icu::GregorianCalendar calendar(*utc, chosen, status);
    // Clearing zeroes the fields that are not set, such as milliseconds, so the text keeps minute
    // precision.
    calendar.clear();
    // ICU months count from 0, so March (3) is passed as 2.
    calendar.set(local.year(), local.month() - 1, local.day(), local.hour(), local.minute(), 0);
    const UDate when = calendar.getTime(status);
    if (U_FAILURE(status)) {
        // Keeps "YYYY-MM-DDTHH:MM", for example "2025-03-31T10:15".
        return local.toIso8601String().substr(0, 16);
    }
    icu::UnicodeString text;
    format.format(when, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace ferrolin
