/*
 * Tests the CSV export of audit log rows through one shared const service. buildCsv turns a vector
 * of AuditLogExportRow into text that starts with a byte order mark and a fixed header line,
 * followed by one line per row. The tests split that text with the text helpers and compare whole
 * lines or single cells. Each test edits a copy of the same Germany row. Cases that depend on
 * local time pin the process time zone with ScopedTimeZone for the test's scope.
 */
#include "logic/audit_log_export_service.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using test::ScopedTimeZone;

// A single const instance serves every test, so buildCsv must be callable on a const service and
// must carry nothing from one call to the next.
const AuditLogExportService kService;

// Twenty column names. The cell indexes used below count from zero in this order: 3 Status, 4
// Account, 6 App Name, 8 Product Name, 11 Base Price USD, 14 Country Name.
const std::string kHeader = "Date,Prev. Change Date,Platform,Status,Account,App ID,App Name,Product ID,Product Name,"
                            "Preserve Current Prices,Index Name,Base Price USD,Multiplier,Country Code,Country Name,"
                            "Currency,Old Price,New Price,Change,%Change";

// The app name holds a comma, so it must come out quoted. The currency " eur " has spaces and
// lower case, to check that it is trimmed and upper-cased. The multiplier has more digits than the
// export keeps.
AuditLogExportRow germanyRow()
{
    return AuditLogExportRow{
        .platformName = "apple",
        .timestamp = DateTime::utc(2024, 1, 15, 12, 34, 56),
        .previousChangeDate = DateTime::utc(2024, 7, 1, 0, 0),
        .outcome = WriteLineState::written,
        .appId = "com.example",
        .appName = "Example, Inc.",
        .productId = "com.example.pro",
        .productName = "Pro",
        .accountLabel = "Main",
        .countryCode = "DEU",
        .countryName = "Germany",
        .oldPrice = 10,
        .newPrice = 12.5,
        .currencyCode = " eur ",
        .indexName = "Purchasing power",
        .basePriceUsd = 9.99,
        .multiplier = 0.123456789,
        .preserveCurrentPrices = false,
    };
}

// A number written as a text formula, as a CSV cell: ="12.50" quoted.
std::string textCell(const std::string& number)
{
    // For "12.50" this gives "=""12.50""": the formula's own quotes are doubled inside a quoted
    // CSV cell.
    return "\"=\"\"" + number + "\"\"\"";
}

// The cells of one written line, split on commas outside quotes, quotes kept.
std::vector<std::string> lineOf(const std::string& text, std::size_t index)
{
    // Index 0 of the split text is the header line, so index 1 is the first row.
    return split(split(text, "\n")[index], ",");
}

TEST(AuditLogExport, WritesByteOrderMarkHeaderAndLocalDates)
{
    // Berlin is UTC+1 in January and UTC+2 in July. So 12:34:56 UTC is written as 13:34, and 00:00
    // UTC on 1 July as 02:00, both without seconds.
    const ScopedTimeZone zone("Europe/Berlin");
    const std::string text = kService.buildCsv({germanyRow()});

    // Together with the next two checks, this requires every line to end with a bare newline, the
    // last one included.
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF" + kHeader + "\n"));
    EXPECT_FALSE(contains(text, "\r"));
    EXPECT_TRUE(text.ends_with("\n"));
    // Worked values: the change is 12.50 − 10.00 = 2.50, and 2.50 / 10 gives 25 %, written without
    // decimals. The multiplier 0.123456789 becomes 0.123457.
    EXPECT_EQ(split(text, "\n")[1],
              "2024-01-15 13:34,2024-07-01 02:00,apple,written,Main,com.example,"
              "\"Example, Inc.\",com.example.pro,Pro,false,Purchasing power,\"=\"\"9.99\"\"\","
              "\"=\"\"0.123457\"\"\",DEU,Germany,EUR,"
                  + textCell("10.00") + "," + textCell("12.50") + "," + textCell("2.50") + "," + textCell("25"));
}

// A file carries the amount and the currency's ISO code, never a symbol of one language: the
// amount in the decimals the screens show it with, the code in the Currency column.
TEST(AuditLogExport, PricesAreAmountsBesideTheirCurrencyCode)
{
    struct Case {
        std::string name;
        double oldPrice;
        double newPrice;
        std::optional<std::string> currency;
        std::string currencyAndPrices;  // Currency, Old Price, New Price, Change, %Change
        bool created = false;
        bool noPrice = false;
    };
    // Builds the expected cells from Currency onwards. An empty percent leaves the last cell empty
    // instead of holding a quoted empty formula.
    const auto cells = [](const std::string& currency, const std::string& oldPrice, const std::string& newPrice,
                          const std::string& change, const std::string& percent) {
        return currency + "," + textCell(oldPrice) + "," + textCell(newPrice) + "," + textCell(change) + ","
            + (percent.empty() ? "" : textCell(percent));
    };
    // Decimals follow the currency and the amount: JPY shows none, KZT none for whole amounts but
    // two for 882.5, KWD three, an unknown code two, and rows with no currency use the shortest
    // form. Percent values: 2.00 / 16.99 = 11.77, −1.50 / 4.99 = −30.06, 108 / 882 = 12.24. An old
    // price of 0 gives no percent. A created row leaves old price, change and percent empty, and a
    // no-price row puts the same placeholder in the three amount cells.
    const std::vector<Case> cases{
        {"euro", 10, 12.5, "EUR", cells("EUR", "10.00", "12.50", "2.50", "25")},
        {"dirham", 16.99, 18.99, "aed", cells("AED", "16.99", "18.99", "2.00", "11.77")},
        {"decrease", 4.99, 3.49, "usd", cells("USD", "4.99", "3.49", "-1.50", "-30.06")},
        {"old price 0", 0, 1.99, "GBP", cells("GBP", "0.00", "1.99", "1.99", "")},
        {"created, no old price", 0, 1.99, "GBP", "GBP,," + textCell("1.99") + ",,", true},
        // A region left out whose store price was never read: no price, rather than one of 0.
        {"no price read", 0, 0, "TWD", "TWD,\u2014,\u2014,\u2014,", false, true},
        {"yen, no minor units", 480, 500, "JPY", cells("JPY", "480", "500", "20", "4.17")},
        {"whole tenge", 882, 990, "KZT", cells("KZT", "882", "990", "108", "12.24")},
        {"tenge with tiyn", 882.5, 990, "KZT", cells("KZT", "882.50", "990", "107.50", "12.18")},
        {"dinar, three decimals", 1.5, 1.75, "KWD", cells("KWD", "1.500", "1.750", "0.250", "16.67")},
        {"unknown code", 1, 1, "XQZ", cells("XQZ", "1.00", "1.00", "0.00", "0")},
        {"no currency", 10, 12.5, std::nullopt, cells("", "10", "12.5", "2.5", "25")},
        {"blank currency", 2, 1, "  ", cells("", "2", "1", "-1", "-50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuditLogExportRow row = germanyRow();
        row.oldPrice = c.oldPrice;
        row.newPrice = c.newPrice;
        row.currencyCode = c.currency;
        row.created = c.created;
        row.noPrice = c.noPrice;
        const std::string line = split(kService.buildCsv({row}), "\n")[1];
        EXPECT_TRUE(line.ends_with(",Germany," + c.currencyAndPrices)) << line;
    }
    AuditLogExportRow dirham = germanyRow();
    dirham.currencyCode = "AED";
    // With the code in upper case, this text must still appear nowhere in the export.
    EXPECT_FALSE(contains(kService.buildCsv({dirham}), "\u062f.\u0625"));
}

// The Status column tells each line by its state's one stored name: what the store took, what it
// refused, what was never sent or left out, and what the program cannot know.
TEST(AuditLogExport, EachLinesStatusIsItsOwn)
{
    // Seven states, each paired with the exact Status text expected for it.
    const std::pair<WriteLineState, const char*> cases[] = {
        {WriteLineState::written, "written"},  {WriteLineState::writtenNotConfirmed, "written_not_confirmed"},
        {WriteLineState::refused, "refused"},  {WriteLineState::notAttempted, "not_attempted"},
        {WriteLineState::leftOut, "left_out"}, {WriteLineState::unknown, "unknown"},
        {WriteLineState::notHeld, "not_held"},
    };
    for (const auto& [state, status] : cases) {
        SCOPED_TRACE(status);
        AuditLogExportRow row = germanyRow();
        row.outcome = state;
        // Status is cell 3, before the quoted app name, so the comma split reaches it whatever the
        // name holds.
        EXPECT_EQ(split(split(kService.buildCsv({row}), "\n")[1], ",")[3], status);
    }
}

TEST(AuditLogExport, AbsentValuesAreEmptyCells)
{
    // In UTC the date stays at 12:34, so only the absent fields differ from the Germany row.
    const ScopedTimeZone zone("UTC");
    AuditLogExportRow row = germanyRow();
    row.previousChangeDate = std::nullopt;
    row.outcome = WriteLineState::refused;
    row.indexName = std::nullopt;
    row.basePriceUsd = std::nullopt;
    row.multiplier = std::nullopt;
    row.preserveCurrentPrices = std::nullopt;
    row.currencyCode = "EUR";

    // Each absent optional becomes an empty cell: the previous change date and the Preserve
    // Current Prices, Index Name, Base Price USD and Multiplier columns.
    EXPECT_EQ(split(kService.buildCsv({row}), "\n")[1],
              "2024-01-15 12:34,,apple,refused,Main,com.example,\"Example, Inc.\",com.example.pro,Pro,,,,,DEU,Germany,"
              "EUR,"
                  + textCell("10.00") + "," + textCell("12.50") + "," + textCell("2.50") + "," + textCell("25"));
}

TEST(AuditLogExport, FreeTextIsNeutralizedButNumbersAreNot)
{
    // Each free-text field starts with a character that a spreadsheet could read as the start of a
    // formula.
    AuditLogExportRow row = germanyRow();
    row.productName = "=HYPERLINK(\"http://x\")";
    row.appName = "@SUM(A1)";
    row.countryName = "-x";
    row.accountLabel = "+3";
    row.basePriceUsd = -5;
    const std::vector<std::string> cells = lineOf(kService.buildCsv({row}), 1);

    // An account of "+3" is kept as written, while "-x", "@" and "=" texts get a leading
    // apostrophe. The product name contains quotes, so its cell is quoted with doubled quotes
    // after the apostrophe. The negative base price stays a text formula, untouched by this
    // neutralizing.
    EXPECT_EQ(cells[4], "+3");
    EXPECT_EQ(cells[6], "'@SUM(A1)");
    EXPECT_EQ(cells[8], "\"'=HYPERLINK(\"\"http://x\"\")\"");
    EXPECT_EQ(cells[11], "\"=\"\"-5\"\"\"");
    EXPECT_EQ(cells[14], "'-x");
}

}  // namespace
}  // namespace ferrolin
