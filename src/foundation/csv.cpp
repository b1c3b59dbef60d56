#include "foundation/csv.h"

#include <algorithm>

#include "foundation/number_text.h"

namespace ferrolin {
namespace {

constexpr char kApostrophe = '\'';

bool startsFormula(char c)
{
    return c == '=' || c == '@' || c == '+' || c == '-' || c == '\t' || c == '\r';
}

bool isFormula(std::string_view cell)
{
    if (cell.empty() || !startsFormula(cell.front())) {
        return false;
    }
    return !((cell.front() == '+' || cell.front() == '-') && parseDouble(cell));
}

// A cell that is a formula, and also one that already starts with apostrophes before a formula:
// the reader drops exactly one apostrophe from such a cell, so the writer adds one to each of
// them, and a cell's own leading apostrophe survives the round trip.
bool needsApostrophe(std::string_view cell)
{
    return isFormula(cell.substr(std::min(cell.find_first_not_of(kApostrophe), cell.size())));
}

enum class LineBreaks { endRecord, keep };

// The character-level reader shared by both split functions.
class CsvSplitter {
public:
    explicit CsvSplitter(LineBreaks lineBreaks)
        : lineBreaks_(lineBreaks)
    { }

    void read(std::string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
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
                quoted_ = true;
            } else if (c == ',') {
                endField();
            } else if ((c == '\n' || c == '\r') && lineBreaks_ == LineBreaks::endRecord) {
                endRecord();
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
        if (!field_.empty() || !record_.empty()) {
            endRecord();
        }
        return std::move(records_);
    }

private:
    void endField()
    {
        record_.push_back(std::move(field_));
        field_.clear();
    }

    void endRecord()
    {
        endField();
        records_.push_back(std::move(record_));
        record_.clear();
    }

    LineBreaks lineBreaks_;
    bool quoted_ = false;
    std::string field_;
    CsvRecord record_;
    std::vector<CsvRecord> records_;
};

}  // namespace

std::string csvEscape(std::string_view value)
{
    if (value.find_first_of(",\"\n\r") == std::string_view::npos) {
        return std::string(value);
    }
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
    return needsApostrophe(cell) ? kApostrophe + std::string(cell) : std::string(cell);
}

std::string restoreFormula(std::string_view cell)
{
    if (!cell.empty() && cell.front() == kApostrophe && needsApostrophe(cell.substr(1))) {
        cell.remove_prefix(1);
    }
    return std::string(cell);
}

std::optional<std::vector<CsvRecord>> splitCsvRecords(std::string_view text)
{
    CsvSplitter splitter(LineBreaks::endRecord);
    splitter.read(text);
    if (splitter.quoteOpen()) {
        return std::nullopt;
    }
    return splitter.finish();
}

CsvRecord splitCsvLine(std::string_view line)
{
    CsvSplitter splitter(LineBreaks::keep);
    splitter.read(line);
    std::vector<CsvRecord> records = splitter.finish();
    return records.empty() ? CsvRecord{} : std::move(records.front());
}

}  // namespace ferrolin
