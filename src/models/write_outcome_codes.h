#pragma once

#include <string_view>

// The codes a store write leaves on a territory that the store did take, beside the price it
// holds now. Such a line is written; the code says what the user should still know about it. They
// are stored in the change history's error-code column of a succeeded line, so their texts never
// change.

namespace ferrolin {

// The store took the price but it could not be read back afterwards.
inline constexpr std::string_view kWrittenNotConfirmedCode = "written_not_confirmed";
// The new price was taken, but a price scheduled before it could not be removed and stays.
inline constexpr std::string_view kScheduledPriceKeptCode = "scheduled_price_kept";
// An App Store subscription territory sold in two plans: the upfront price was taken and the
// monthly commitment price was refused.
inline constexpr std::string_view kMonthlyPriceRefusedCode = "monthly_price_refused";

// Not a note of a written line but a line of its own: the program stopped (or the store went away)
// before the store answered, so whether it took the line is not known. Stored on a skipped line.
inline constexpr std::string_view kOutcomeUnknownCode = "outcome_unknown";

}  // namespace ferrolin
