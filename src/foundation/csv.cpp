/*
 * Writes and reads CSV cells. On the writing side, cells are first stripped of layout-only
 * characters by plainCellText(), then either quoted for the file or given a formula-guarding
 * apostrophe that restoreFormula() removes by the same rule. On the reading side, one CsvSplitter
 * state machine builds a field, a record and the record list, and stops at a record or field
 * limit. Its caller decides whether line breaks end records or stay as text. Cell validity is a
 * UTF-8 check driven by the kUtf8Leads table.
 */
#include "foundation/csv.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/bidi_text.h"
#include "foundation/number_text.h"

namespace ferrolin {
namespace {

constexpr char kApostrophe = '\'';
constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";  // U+2060

bool startsFormula(char c)
{
    return c == '=' || c == '@' || c == '+' || c == '-' || c == '\t' || c == '\r';
}

bool isFormula(std::string_view cell)
{
    if (cell.empty() || !startsFormula(cell.front())) {
        return false;
    }
    // A leading sign followed by a number that parseDouble accepts, such as "-5", is data rather
    // than a formula.
    return !((cell.front() == '+' || cell.front() == '-') && parseDouble(cell));
}

// A cell that is a formula, and also one that already starts with apostrophes before a formula:
// the reader drops exactly one apostrophe from such a cell, so the writer adds one to each of
// them, and a cell's own leading apostrophe survives the round trip.
bool needsApostrophe(std::string_view cell)
{
    // For an empty cell or one of only apostrophes, find_first_not_of gives npos, and min clamps
    // it to the size, so the empty rest is no formula. Example: "''=x" checks "=x" and so needs
    // one more apostrophe.
    return isFormula(cell.substr(std::min(cell.find_first_not_of(kApostrophe), cell.size())));
}

enum class LineBreaks { endRecord, keep };

// The character-level reader shared by both split functions.
class CsvSplitter {
public:
    CsvSplitter(LineBreaks lineBreaks, std::size_t maxRecords, std::size_t maxFields)
        : lineBreaks_(lineBreaks)
        , maxRecords_(maxRecords)
        , maxFields_(maxFields)
    { }

    void read(std::string_view text)
    {
        // Once maxRecords_ records are complete the loop stops, and the rest of the text is never
        // read.
        for (std::size_t i = 0; i < text.size() && !full(); ++i) {
            const char c = text[i];
            if (quoted_) {
                if (c != '"') {
                    field_ += c;
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    field_ += '"';
                    ++i;
                } else {
                    quoted_ = false;
                }
            } else if (c == '"') {
                // A quote opens a quoted stretch anywhere in a field, not only at its start:
                // ab"c,d"e reads as the single field abc,de.
                quoted_ = true;
            } else if (c == ',') {
                endField();
                // Checked after the field is stored. With maxFields 2, the second comma of a,b,c
                // makes record_ hold 2 fields and throws before c is read.
                checkFieldCount();
            } else if ((c == '\n' || c == '\r') && lineBreaks_ == LineBreaks::endRecord) {
                endRecord();
                // A CR LF pair ends one record, not two.
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                    ++i;
                }
            } else {
                field_ += c;
            }
        }
    }

    [[nodiscard]] bool quoteOpen() const { return quoted_; }

    // The records read, with the last field and a non-empty last record added.
    std::vector<CsvRecord> finish()
    {
        // A final line break leaves both the field and the record empty, so it adds no record, and
        // an empty text gives none. The full() test keeps a record past the limit from being added
        // here.
        if (!full() && (!field_.empty() || !record_.empty())) {
            endRecord();
        }
        return std::move(records_);
    }

private:
    [[nodiscard]] bool full() const { return records_.size() >= maxRecords_; }

    // Only a comma starts a further field of the record.
    void checkFieldCount() const
    {
        if (record_.size() >= maxFields_) {
            // records_.size() + 1 is the 1-based number of the record being read.
            throw CsvFieldLimitError(records_.size() + 1, maxFields_);
        }
    }

    void endField()
    {
        record_.push_back(std::move(field_));
        // A moved-from string has unspecified content, so clear() makes the next field start
        // empty.
        field_.clear();
    }

    void endRecord()
    {
        endField();
        records_.push_back(std::move(record_));
        record_.clear();
    }

    LineBreaks lineBreaks_;
    std::size_t maxRecords_;
    std::size_t maxFields_;
    bool quoted_ = false;
    std::string field_;
    CsvRecord record_;
    std::vector<CsvRecord> records_;
};

// The bytes that may follow a lead byte of a well-formed UTF-8 sequence: the second byte's range
// excludes overlong forms, surrogates and values beyond U+10FFFF; later bytes are 80..BF.
struct Utf8Lead {
    unsigned char first;
    unsigned char last;
    std::size_t length;
    unsigned char secondLow;
    unsigned char secondHigh;
};
// A byte covered by no row, such as C0, C1, F5..FF or a continuation byte, gets no lead, and
// isValidCellText refuses it.
constexpr std::array<Utf8Lead, 8> kUtf8Leads{{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

const Utf8Lead* utf8Lead(unsigned char byte)
{
    const auto lead = std::find_if(kUtf8Leads.begin(), kUtf8Leads.end(),
                                   [byte](const Utf8Lead& l) { return l.first <= byte && byte <= l.last; });
    return lead == kUtf8Leads.end() ? nullptr : &*lead;
}

bool inRange(char c, unsigned char low, unsigned char high)
{
    const auto byte = static_cast<unsigned char>(c);
    return low <= byte && byte <= high;
}

}  // namespace

CsvFieldLimitError::CsvFieldLimitError(std::size_t recordNumber, std::size_t maxFields)
    : FormatError("Record " + std::to_string(recordNumber) + " has more than " + std::to_string(maxFields) + " fields.")
    , recordNumber_(recordNumber)
{ }

std::string plainCellText(std::string_view cell)
{
    std::string plain = withoutBidiControls(cell);
    // Searching again from the same position after an erase also catches a joiner that directly
    // followed the removed one.
    for (std::size_t at = plain.find(kWordJoiner); at != std::string::npos; at = plain.find(kWordJoiner, at)) {
        plain.erase(at, kWordJoiner.size());
    }
    return plain;
}

std::string csvEscape(std::string_view cell)
{
    const std::string value = plainCellText(cell);
    if (value.find_first_of(",\"\n\r") == std::string_view::npos) {
        return value;
    }
    // Example: a"b becomes "a""b", with the quote doubled and the whole cell wrapped.
    std::string escaped = "\"";
    for (const char c : value) {
        escaped += c;
        if (c == '"') {
            escaped += '"';
        }
    }
    return escaped + "\"";
}

std::string csvLine(const std::vector<std::string>& values)
{
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += csvEscape(values[i]);
    }
    return line + "\n";
}

std::string neutralizeFormula(std::string_view cell)
{
    std::string plain = plainCellText(cell);
    // The check runs on the plain text, so a bidi control placed before "=" cannot hide the
    // formula start.
    return needsApostrophe(plain) ? kApostrophe + plain : plain;
}

std::string restoreFormula(std::string_view cell)
{
    // Only the rest after the first apostrophe is tested, so the apostrophe goes exactly when
    // neutralizeFormula would have added one to that rest.
    if (!cell.empty() && cell.front() == kApostrophe && needsApostrophe(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return std::string(cell);
}

std::optional<std::vector<CsvRecord>> splitCsvRecords(std::string_view text, std::size_t maxRecords,
                                                      std::size_t maxFields)
{
    CsvSplitter splitter(LineBreaks::endRecord, maxRecords, maxFields);
    splitter.read(text);
    // The text ended inside a quoted field, so the whole result is refused rather than a truncated
    // last record returned.
    if (splitter.quoteOpen()) {
        return std::nullopt;
    }
    return splitter.finish();
}

CsvRecord splitCsvLine(std::string_view line, std::size_t maxFields)
{
    // A limit of one record with line breaks kept makes the whole line one record, and no
    // open-quote check follows, so an open quote runs to the end.
    CsvSplitter splitter(LineBreaks::keep, 1, maxFields);
    splitter.read(line);
    std::vector<CsvRecord> records = splitter.finish();
    // An empty line completes no record, so it gives an empty field list rather than one empty
    // field.
    return records.empty() ? CsvRecord{} : std::move(records.front());
}

bool isValidCellText(std::string_view cell)
{
    for (std::size_t i = 0; i < cell.size();) {
        const auto byte = static_cast<unsigned char>(cell[i]);
        // NUL is refused even though it is a valid one-byte UTF-8 sequence.
        if (byte == 0) {
            return false;
        }
        if (byte < 0x80) {
            ++i;
            continue;
        }
        const Utf8Lead* lead = utf8Lead(byte);
        // The length test comes first, so cell[i + 1] and the later reads stay inside the cell.
        // Example: E2 82 AC matches the E1..EC row, with its second and third bytes both in
        // 80..BF.
        if (lead == nullptr || cell.size() - i < lead->length
            || !inRange(cell[i + 1], lead->secondLow, lead->secondHigh)) {
            return false;
        }
        for (std::size_t k = 2; k < lead->length; ++k) {
            if (!inRange(cell[i + k], 0x80, 0xBF)) {
                return false;
            }
        }
        i += lead->length;
    }
    return true;
}

}  // namespace ferrolin
