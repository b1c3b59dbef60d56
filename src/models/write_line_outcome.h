#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"

// How one line of a store write of prices ended: one territory's price, or one plan's price where
// a territory is sold in two. The store clients answer with it, the change history stores it as
// it is, and every text the user reads of a write is drawn from it.

namespace ferrolin {

// written: the store answered that it took the price (and a read showed it, where one was made).
// writtenNotConfirmed: the store answered that it took the price, but it could not be read back.
// refused: the store answered no, or showed another price when read back.
// notAttempted: nothing of the line was sent: the write stopped before it, or left it out by its
//   own rules (no price point, no plan); the store holds what it held.
// leftOut: the user left the territory out of the write.
// unknown: the line was sent, or may have been, and no answer or read tells what the store kept.
// notHeld: the line's answer was lost and a later read of the store showed another price: the
//   store does not hold it, whether the request never reached it, was cut off before the store
//   read it or was refused; its reason code is still how the answer was lost.
enum class WriteLineState { written, writtenNotConfirmed, refused, notAttempted, leftOut, unknown, notHeld };
inline constexpr EnumTable<WriteLineState, 7> kWriteLineStateNames{{
    {WriteLineState::written, "written"},
    {WriteLineState::writtenNotConfirmed, "written_not_confirmed"},
    {WriteLineState::refused, "refused"},
    {WriteLineState::notAttempted, "not_attempted"},
    {WriteLineState::leftOut, "left_out"},
    {WriteLineState::unknown, "unknown"},
    {WriteLineState::notHeld, "not_held"},
}};
[[nodiscard]] std::string_view name(WriteLineState value);
[[nodiscard]] WriteLineState writeLineStateFromName(std::string_view text);
// None for a name this version does not know.
[[nodiscard]] std::optional<WriteLineState> writeLineStateFromStored(std::string_view text);
[[nodiscard]] std::string describe(WriteLineState value);

// What the user should still know of a written line: one of the codes of
// models/write_outcome_codes.h, and the price and first day it names, where it names one (a price
// scheduled before that stays: its price in the line's currency and its start day).
struct WriteLineNote {
    std::string code{};
    std::optional<double> price{};
    std::optional<DateTime> date{};

    bool operator==(const WriteLineNote&) const = default;
};

struct WriteLineOutcome {
    WriteLineState state = WriteLineState::written;
    // Refused, not attempted, unknown or not held: the sanitised code of the cause; none when none
    // is named.
    std::optional<std::string> reasonCode{};
    // Written (confirmed or not): what the user should still know of it.
    std::optional<WriteLineNote> note{};

    // The store holds the line's price, as far as it answered.
    [[nodiscard]] bool isWritten() const
    {
        return state == WriteLineState::written || state == WriteLineState::writtenNotConfirmed;
    }
    // Sent, or maybe sent, and neither answered nor read back: a later read of the store still
    // tells something of it.
    [[nodiscard]] bool isOpen() const
    {
        return state == WriteLineState::unknown || state == WriteLineState::writtenNotConfirmed;
    }
    bool operator==(const WriteLineOutcome&) const = default;
};

[[nodiscard]] std::string describe(const WriteLineNote& value);
[[nodiscard]] std::string describe(const WriteLineOutcome& value);

}  // namespace ferrolin
