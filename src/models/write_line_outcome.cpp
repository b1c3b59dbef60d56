/*
 * Converts WriteLineState to and from its stored names through kWriteLineStateNames, and renders
 * line notes and outcomes as labelled text.
 */
#include "models/write_line_outcome.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(WriteLineState value)
{
    return enumName(kWriteLineStateNames, value);
}

WriteLineState writeLineStateFromName(std::string_view text)
{
    // Unlike writeLineStateFromStored, this passes the type name to enumFromName and has no none
    // answer for an unknown name.
    return enumFromName(kWriteLineStateNames, text, "WriteLineState");
}

// For names read back from history, where a name missing from the table gives none.
std::optional<WriteLineState> writeLineStateFromStored(std::string_view text)
{
    return enumFromNameOrNone(kWriteLineStateNames, text);
}

std::string describe(WriteLineState value)
{
    return enumText(kWriteLineStateNames, value, "WriteLineState");
}

std::string describe(const WriteLineNote& value)
{
    return TextForm("WriteLineNote")
        .field("code", value.code)
        .field("price", value.price)
        .field("date", value.date)
        .str();
}

std::string describe(const WriteLineOutcome& value)
{
    return TextForm("WriteLineOutcome")
        .field("state", value.state)
        .field("reasonCode", value.reasonCode)
        .field("note", value.note)
        .str();
}

}  // namespace ferrolin
