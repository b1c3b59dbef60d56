/*
 * Checks CSV writing and reading. The cases cover escaping cells and lines, removing layout
 * controls from cell text, and splitting text into records with caps on records and fields per
 * record. They also cover guarding formula-like cells with an apostrophe that reading removes,
 * validating cells as UTF-8 without NUL, and firstWhereOrNone.
 */
#include "foundation/csv.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/first_where.h"

namespace ferrolin {
namespace {

TEST(CsvEscape, WrapsOnlyFieldsWithSeparatorsQuotesOrLineBreaks)
{
    // A field is quoted only when it holds a comma, quote, line feed or carriage return. Quotes
    // inside are doubled, so say "hi" is written as "say ""hi""" inside quotes.
    EXPECT_EQ(csvEscape("plain text"), "plain text");
    EXPECT_EQ(csvEscape(""), "");
    EXPECT_EQ(csvEscape("a,b"), "\"a,b\"");
    EXPECT_EQ(csvEscape("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvEscape("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csvEscape("cr\r"), "\"cr\r\"");
    // Escaped fields are joined by commas and the line ends with a line feed, so an empty last
    // field leaves a comma right before it.
    EXPECT_EQ(csvLine({"a", "b,c", ""}), "a,\"b,c\",\n");
}

// A file is for machines: the controls that only steer how a name is laid out on a screen never
// reach a cell, and the name's own letters stay as typed (a joiner inside a word is the word's).
TEST(CsvCellText, DropsBidiControlsAndWordJoinersAndKeepsTheRest)
{
    struct Case {
        const char* name;
        std::string cell;
        std::string plain;
    };
    for (const Case& c : {
             // The isolates, marks, embeddings and the word joiner go. The non-joiner inside the
             // Persian word and the joiner inside the emoji stay.
             Case{"an isolated account name", "\u2068\u200f\u2069\u05d7\u05e9\u05d1\u05d5\u05df \u2068Apple\u2069 1",
                  "\u05d7\u05e9\u05d1\u05d5\u05df Apple 1"},
             Case{"marks and embeddings", "\u200eA\u202eB\u202cC\u061c", "ABC"},
             Case{"a word joiner before digits", "Pro \u2060.99", "Pro .99"},
             Case{"a Persian name with its non-joiner", "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
                  "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"},
             Case{"an emoji sequence", "\U0001F468\u200d\U0001F4BB Tools", "\U0001F468\u200d\U0001F4BB Tools"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainCellText(c.cell), c.plain);
        // csvLine cleans cells the same way, so a raw cell and its plain form write identical
        // lines.
        EXPECT_EQ(csvLine({c.cell, "x"}), csvLine({c.plain, "x"}));
    }
    // A formula hidden behind a control is still guarded once the control is gone.
    EXPECT_EQ(neutralizeFormula("\u2068=HYPERLINK(\"x\")\u2069"), "'=HYPERLINK(\"x\")");
    // The control is removed before the formula check, so "=" behind a mark still gets the
    // apostrophe, and restoring gives the text back without the mark.
    EXPECT_EQ(restoreFormula(neutralizeFormula("\u200f=1+1")), "=1+1");
}

TEST(CsvSplitRecords, ReadsFieldsQuotesAndLineBreaks)
{
    struct Case {
        std::string name;
        std::string text;
        std::vector<CsvRecord> records;
    };
    // LF, CR and CR LF all end a record. A final line ending adds no record, an empty line inside
    // is one empty field, and empty text has no records. Inside quotes, commas and line breaks are
    // data and "" is one quote. A quote mid-field opens a quoted stretch, so ab"c,d"e reads as
    // abc,de.
    const std::vector<Case> cases{
        {"final line feed adds no record", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"no final line feed keeps the last record", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"carriage returns end records too", "a\r\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"an empty line inside is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted comma, line break and doubled quote", "\"x,\ny \"\"q\"\"\",z\n", {{"x,\ny \"q\"", "z"}}},
        {"a quote mid-field opens a quoted stretch", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"trailing comma gives an empty last field", "a,\n", {{"a", ""}}},
        {"empty text has no records", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = splitCsvRecords(c.text);
        ASSERT_TRUE(records.has_value());
        EXPECT_EQ(*records, c.records);
    }
}

TEST(CsvSplitRecords, UnterminatedQuoteGivesNone)
{
    // A quote still open at the end of the text makes the whole read give nullopt, not a partial
    // list.
    EXPECT_FALSE(splitCsvRecords("a,\"open\nb\n").has_value());
}

TEST(CsvSplitRecords, StopsOnceTheLimitIsReached)
{
    // The second argument caps the record count. At 3 a fourth record is never returned, whether
    // or not a line ending follows the third.
    EXPECT_EQ(splitCsvRecords("a\nb\nc", 3), (std::vector<CsvRecord>{{"a"}, {"b"}, {"c"}}));
    EXPECT_EQ(splitCsvRecords("a\nb\nc\nd\n", 3), (std::vector<CsvRecord>{{"a"}, {"b"}, {"c"}}));
    // What lies past the limit is not read, so a quote opened there does not matter.
    EXPECT_EQ(splitCsvRecords("a\n\"b\n", 1), (std::vector<CsvRecord>{{"a"}}));
}

TEST(CsvSplitRecords, FaultARecordWithTooManyFieldsStopsTheReadAtThatRecord)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t record;
    };
    // With a cap of 3 fields the error gives the 1-based record number. The line of 20,000,000
    // commas is one record of 20,000,001 fields and still reports record 2. ",,,," is five empty
    // fields in record 1.
    const std::vector<Case> cases{
        {"one field too many", "a,b,c\nd,e,f,g\n", 2},
        {"a line of commas", "h\n" + std::string(20'000'000, ','), 2},
        {"the header itself", ",,,,", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)splitCsvRecords(c.text, 100, 3);
            ADD_FAILURE() << "no error";
        } catch (const CsvFieldLimitError& error) {
            EXPECT_EQ(error.recordNumber(), c.record);
            EXPECT_EQ(error.message(), "Record " + std::to_string(c.record) + " has more than 3 fields.");
        }
    }
    // Up to the limit, quoted commas and an empty last field included, the records read.
    EXPECT_EQ(splitCsvRecords("a,\"b,c\",\n,,\n", 100, 3), (std::vector<CsvRecord>{{"a", "b,c", ""}, {"", "", ""}}));
    EXPECT_EQ(splitCsvLine("a,b,c", 3), (CsvRecord{"a", "b", "c"}));
    // The trailing comma makes a fourth, empty field, one past the cap of 3.
    EXPECT_THROW((void)splitCsvLine("a,b,c,", 3), CsvFieldLimitError);
}

TEST(CsvSplitLine, KeepsLineBreakCharactersAndToleratesAnOpenQuote)
{
    EXPECT_EQ(splitCsvLine("\"a,b\",\"c\"\"d\",e"), (CsvRecord{"a,b", "c\"d", "e"}));
    // A carriage return inside one line is field data, not the end of a record.
    EXPECT_EQ(splitCsvLine("a\rb,c"), (CsvRecord{"a\rb", "c"}));
    // An unclosed quote reads to the end of the line instead of failing as splitCsvRecords does.
    EXPECT_EQ(splitCsvLine("x,\"open"), (CsvRecord{"x", "open"}));
}

TEST(CsvFormula, NeutralizesFormulaStartsButNotNumbers)
{
    struct Case {
        std::string cell;
        std::string written;
    };
    // A cell starting with =, @, +, -, tab or carriage return gets a leading apostrophe, unless
    // the whole cell is a signed number such as -5.00 or +3. "+44 20", "-2+3+..." and a lone "-"
    // are not whole numbers, so they are guarded. An "=" later in the text, as in a=b, is left
    // alone.
    const std::vector<Case> cases{
        {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+cmd", "'+cmd"},
        {"-x", "'-x"},
        {"+44 20", "'+44 20"},
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"\tindent", "'\tindent"},
        {"\rreturn", "'\rreturn"},
        {"-", "'-"},
        {"-5.00", "-5.00"},
        {"+3", "+3"},
        {"Pro Monthly", "Pro Monthly"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(neutralizeFormula(c.cell), c.written);
        EXPECT_EQ(restoreFormula(neutralizeFormula(c.cell)), c.cell);
    }
}

TEST(CsvFormula, RestoreDropsOneApostropheOnlyWhereTheWriterAddsOne)
{
    // The first apostrophe is dropped only when neutralizing the rest gives back this exact text.
    // "''=x" loses one because neutralizing "'=x" gives "''=x". "'-5" keeps it because
    // neutralizing "-5" leaves "-5".
    EXPECT_EQ(restoreFormula("'=x"), "=x");
    EXPECT_EQ(restoreFormula("''=x"), "'=x");
    EXPECT_EQ(restoreFormula("'-5"), "'-5");
    EXPECT_EQ(restoreFormula("'quoted'"), "'quoted'");
    EXPECT_EQ(restoreFormula("'"), "'");
}

// A cell's own leading apostrophe used to be taken for the writer's and dropped on reading.
TEST(CsvFormulaFault, ApostrophesInTheTextSurviveTheRoundTrip)
{
    struct Case {
        std::string cell;
        std::string written;
    };
    // Apostrophes before a formula start get one more, so "'=x" becomes "''=x". An apostrophe
    // before a number or plain text is written unchanged. Either way restoring returns the
    // original.
    const std::vector<Case> cases{
        {"'=x", "''=x"}, {"''@SUM(A1)", "'''@SUM(A1)"}, {"'-x", "''-x"}, {"'-5", "'-5"},
        {"'+3", "'+3"},  {"'quoted'", "'quoted'"},      {"'", "'"},      {"''", "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(neutralizeFormula(c.cell), c.written);
        EXPECT_EQ(restoreFormula(c.written), c.cell);
    }
}

TEST(CsvCellText, RefusesNulAndMalformedUtf8)
{
    struct Case {
        std::string name;
        std::string cell;
        bool valid;
    };
    // Valid means well-formed UTF-8 up to U+10FFFF with no NUL, and empty text passes. Overlong
    // forms, surrogates and sequences cut short by the end or by ASCII are refused.
    const std::vector<Case> cases{
        {"empty", "", true},
        {"ASCII", "Pro Monthly", true},
        {"two-, three- and four-byte characters", "Prämie — 月額 \xF0\x9F\x8E\x89", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", true},
        {"NUL", std::string("Pro\0x", 5), false},
        {"lone continuation byte", "Pro\x80", false},
        {"sequence cut at the end", "Caf\xC3", false},
        {"sequence cut by ASCII", "Caf\xE2\x80x", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte form", "\xE0\x9F\xBF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"byte never used", "\xFF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidCellText(c.cell), c.valid);
    }
}

TEST(FirstWhereOrNone, GivesTheFirstMatchOrNone)
{
    const std::vector<int> values{1, 4, 6, 9};
    // The first match is returned, 4 rather than 6. No match, or an empty range, gives nullopt.
    EXPECT_EQ(firstWhereOrNone(values, [](int v) { return v % 2 == 0; }), std::optional<int>(4));
    EXPECT_EQ(firstWhereOrNone(values, [](int v) { return v > 10; }), std::nullopt);
    EXPECT_EQ(firstWhereOrNone(std::vector<int>{}, [](int) { return true; }), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
