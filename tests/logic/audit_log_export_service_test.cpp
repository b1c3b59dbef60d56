#include "logic/audit_log_export_service.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

using test::ScopedTimeZone;

const AuditLogExportService kService;

const std::string kHeader = "Date,Prev. Change Date,Platform,Status,Account,App ID,App Name,Product ID,Product Name,"
                            "Preserve Current Prices,Index Name,Base Price USD,Multiplier,Country Code,Country Name,"
                            "Currency,Old Price,New Price,Change,%Change";

AuditLogExportRow germanyRow()
{
    return AuditLogExportRow{
        .platformName = "apple",
        .timestamp = DateTime::utc(2024, 1, 15, 12, 34, 56),
        .previousChangeDate = DateTime::utc(2024, 7, 1, 0, 0),
        .success = true,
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

// The cells of one written line, split on commas outside quotes, quotes kept.
std::vector<std::string> lineOf(const std::string& text, std::size_t index)
{
    return split(split(text, "\n")[index], ",");
}

TEST(AuditLogExport, WritesByteOrderMarkHeaderAndLocalDates)
{
    const ScopedTimeZone zone("Europe/Berlin");
    const std::string text = kService.buildCsv({germanyRow()});

    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF" + kHeader + "\n"));
    EXPECT_FALSE(contains(text, "\r"));
    EXPECT_TRUE(text.ends_with("\n"));
    EXPECT_EQ(split(text, "\n")[1],
              "2024-01-15 13:34,2024-07-01 02:00,apple,success,Main,com.example,"
              "\"Example, Inc.\",com.example.pro,Pro,false,Purchasing power,\"=\"\"9.99\"\"\","
              "\"=\"\"0.123457\"\"\",DEU,Germany,EUR,€10,€12.5,€2.5,\"=\"\"25\"\"\"");
}

TEST(AuditLogExport, PricesAndPercentages)
{
    struct Case {
        std::string name;
        double oldPrice;
        double newPrice;
        std::optional<std::string> currency;
        std::string priceCells;  // Old Price, New Price, Change, %Change
        bool created = false;
    };
    const std::vector<Case> cases{
        {"euro", 10, 12.5, "EUR", "€10,€12.5,€2.5,\"=\"\"25\"\"\""},
        {"decrease", 4.99, 3.49, "usd", "$4.99,$3.49,$-1.5,\"=\"\"-30.06\"\"\""},
        {"old price 0", 0, 1.99, "GBP", "£0,£1.99,£1.99,"},
        {"created, no old price", 0, 1.99, "GBP", "DEU,Germany,GBP,,£1.99,,", true},
        {"no currency", 10, 12.5, std::nullopt, "\"=\"\"10\"\"\",\"=\"\"12.5\"\"\",\"=\"\"2.5\"\"\",\"=\"\"25\"\"\""},
        {"blank currency", 2, 1, "  ", "\"=\"\"2\"\"\",\"=\"\"1\"\"\",\"=\"\"-1\"\"\",\"=\"\"-50\"\"\""},
        {"outside the table", 100, 110, "ILS", "₪100,₪110,₪10,\"=\"\"10\"\"\""},
        {"unknown code", 1, 1, "XQZ", "XQZ1,XQZ1,XQZ0,\"=\"\"0\"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AuditLogExportRow row = germanyRow();
        row.oldPrice = c.oldPrice;
        row.newPrice = c.newPrice;
        row.currencyCode = c.currency;
        row.created = c.created;
        const std::string line = split(kService.buildCsv({row}), "\n")[1];
        EXPECT_TRUE(line.ends_with("," + c.priceCells)) << line;
    }
}

TEST(AuditLogExport, AbsentValuesAreEmptyCells)
{
    const ScopedTimeZone zone("UTC");
    AuditLogExportRow row = germanyRow();
    row.previousChangeDate = std::nullopt;
    row.success = false;
    row.indexName = std::nullopt;
    row.basePriceUsd = std::nullopt;
    row.multiplier = std::nullopt;
    row.preserveCurrentPrices = std::nullopt;
    row.currencyCode = "EUR";

    EXPECT_EQ(split(kService.buildCsv({row}), "\n")[1],
              "2024-01-15 12:34,,apple,failed,Main,com.example,\"Example, Inc.\",com.example.pro,Pro,,,,,DEU,Germany,"
              "EUR,€10,€12.5,€2.5,\"=\"\"25\"\"\"");
}

TEST(AuditLogExport, FreeTextIsNeutralizedButNumbersAreNot)
{
    AuditLogExportRow row = germanyRow();
    row.productName = "=HYPERLINK(\"http://x\")";
    row.appName = "@SUM(A1)";
    row.countryName = "-x";
    row.accountLabel = "+3";
    row.basePriceUsd = -5;
    const std::vector<std::string> cells = lineOf(kService.buildCsv({row}), 1);

    EXPECT_EQ(cells[4], "+3");
    EXPECT_EQ(cells[6], "'@SUM(A1)");
    EXPECT_EQ(cells[8], "\"'=HYPERLINK(\"\"http://x\"\")\"");
    EXPECT_EQ(cells[11], "\"=\"\"-5\"\"\"");
    EXPECT_EQ(cells[14], "'-x");
}

TEST(AuditLogExport, CurrencySymbols)
{
    EXPECT_EQ(exportCurrencySymbol(" jpy "), "¥");
    EXPECT_EQ(exportCurrencySymbol("CAD"), "C$");
    EXPECT_EQ(exportCurrencySymbol("UAH"), "₴");
    EXPECT_EQ(exportCurrencySymbol("EURO"), "EURO");
}

}  // namespace
}  // namespace ferrolin
