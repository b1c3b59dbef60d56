#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"

namespace ferrolin {

// A cell as a file for machines holds it: without the characters that only steer how a line is
// laid out on a screen (the bidi controls withoutBidiControls() removes, U+2060 WORD JOINER). The
// program puts them around the names it shows; in a cell a reader or a filter would take them for
// part of the name ("\u2068Apple\u2069 account 1" matches no "Apple account 1").
[[nodiscard]] std::string plainCellText(std::string_view cell);

// The CSV the application writes: fields joined by ",", every line ending with a line feed, and a
// field that holds a comma, a double quote, a line feed or a carriage return wrapped in double
// quotes with its double quotes doubled. Every field is plainCellText() first.
[[nodiscard]] std::string csvEscape(std::string_view value);
// The values escaped, joined by "," and followed by a line feed.
[[nodiscard]] std::string csvLine(const std::vector<std::string>& values);

// Spreadsheets run a cell that starts with "=", "@", "+", "-", a tab or a carriage return as a
// formula, so a free-text cell that does gets a leading apostrophe, which they show as text. A
// cell starting with "+" or "-" that reads as a whole number is left alone. A cell that starts
// with apostrophes followed by such a formula start gets one more, so that restoreFormula() gives
// it back whole. Never apply this to number columns or to cells that are meant to be formulas.
[[nodiscard]] std::string neutralizeFormula(std::string_view cell);
// Undoes neutralizeFormula(): drops one leading apostrophe only where it would have added one to
// the rest of the cell ("'=x" gives "=x", "''=x" gives "'=x"); "'-5", "'+3" and "'text" stay as
// they are.
[[nodiscard]] std::string restoreFormula(std::string_view cell);

using CsvRecord = std::vector<std::string>;

// A record with more fields than its reader allows: reading stopped there, before the rest of the
// text was held in memory. The record counts from 1.
class CsvFieldLimitError : public FormatError {
public:
    CsvFieldLimitError(std::size_t recordNumber, std::size_t maxFields);
    [[nodiscard]] std::size_t recordNumber() const { return recordNumber_; }

private:
    std::size_t recordNumber_;
};

// Splits a CSV text into records, character by character. Outside quotes a comma ends a field;
// a line feed, a carriage return or both end the record; a double quote opens a quoted stretch
// anywhere in a field and is not kept. Inside one, two double quotes give one and a single one
// closes it; commas and line breaks are kept. A line break at the very end adds no record; an
// empty line inside gives a record with one empty field. None when a quote is still open at the
// end of the text. Reading stops once `maxRecords` records are complete, so a caller that
// allows n records asks for n + 1 and refuses a text that gives that many, without ever holding
// the records of an oversized text. A record with more than `maxFields` fields throws
// CsvFieldLimitError as soon as its field `maxFields + 1` starts (a line of commas costs a string
// each).
[[nodiscard]] std::optional<std::vector<CsvRecord>>
splitCsvRecords(std::string_view text, std::size_t maxRecords = std::numeric_limits<std::size_t>::max(),
                std::size_t maxFields = std::numeric_limits<std::size_t>::max());

// The fields of one line with the quoting rules above, where line-break characters are ordinary
// characters and a quote still open at the end simply runs to the end of the line. More than
// `maxFields` fields throw CsvFieldLimitError for record 1.
[[nodiscard]] CsvRecord splitCsvLine(std::string_view line,
                                     std::size_t maxFields = std::numeric_limits<std::size_t>::max());

// Whether a cell is text a name may hold: well-formed UTF-8 (no overlong form, surrogate or value
// beyond U+10FFFF) without a NUL character.
[[nodiscard]] bool isValidCellText(std::string_view cell);

}  // namespace ferrolin
