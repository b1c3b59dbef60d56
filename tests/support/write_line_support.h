#pragma once

#include <optional>
#include <string>

#include "models/write_line_outcome.h"

// Line outcomes as tests write them: a state and the one code it carries (the reason of a line
// not written, the note of a written one).

namespace ferrolin::test {

using W = WriteLineState;

[[nodiscard]] inline WriteLineOutcome lineOutcome(WriteLineState state, std::optional<std::string> code = std::nullopt)
{
    WriteLineOutcome outcome{.state = state};
    if (state == WriteLineState::written || state == WriteLineState::writtenNotConfirmed) {
        if (code) {
            outcome.note = WriteLineNote{.code = std::move(*code)};
        }
    } else if (state != WriteLineState::leftOut) {
        outcome.reasonCode = std::move(code);
    }
    return outcome;
}

}  // namespace ferrolin::test
