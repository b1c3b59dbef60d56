/*
 * Tests a service that writes a strategy's factors as a CSV template and reads such text back into
 * factors for known alpha-3 codes. Writing emits one row per given territory, repeating the quoted
 * strategy name on each. Reading finds columns by header name, keeps the last factor per code, and
 * counts imported and skipped rows. It throws a FormatException for text that is blank, too large,
 * too long, too wide, malformed or without usable factor rows, and these tests compare the thrown
 * text exactly.
 */
#include "logic/strategy_template_service.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "models/text_limits.h"

namespace ferrolin {
namespace {

using test::thrownText;

// Codes the reader accepts. A row with any other code is not imported.
const StrategyTemplateService kService;
const std::set<std::string> kKnown{"DEU", "FRA", "IND", "USA"};

TEST(StrategyTemplate, WritesOneLinePerTerritoryWithRoundedFactors)
{
    // Trace: the name is trimmed, then quoted because it holds a comma, with its inner quotes
    // doubled. 1.23456 prints as 1.2346 and 1.0 keeps one decimal. XXX has no territory row, so it
    // is not written. FRA has no factor, so its cell is empty. Rows follow the territory order.
    const std::map<std::string, double> factors{{"USA", 1.0}, {"DEU", 0.85}, {"IND", 1.23456}, {"XXX", 2.0}};
    const std::vector<StrategyTemplateTerritory> territories{
        {"USA", "United States"}, {"DEU", "Germany"}, {"IND", "India"}, {"FRA", "France"}};

    EXPECT_EQ(kService.buildCsv(factors, "  Emerging, \"fair\"  ", territories),
              "strategy_name,iso3,country_name,factor\n"
              "\"Emerging, \"\"fair\"\"\",USA,United States,1.0\n"
              "\"Emerging, \"\"fair\"\"\",DEU,Germany,0.85\n"
              "\"Emerging, \"\"fair\"\"\",IND,India,1.2346\n"
              "\"Emerging, \"\"fair\"\"\",FRA,France,\n");
}

TEST(StrategyTemplate, WrittenTemplateReadsBack)
{
    const std::map<std::string, double> factors{{"USA", 1.0}, {"DEU", 0.85}};
    // A name starting with "=" and holding a comma and quotes reads back exactly as it was given.
    const std::string text
        = kService.buildCsv(factors, "=Emerging, \"fair\"", {{"USA", "United States"}, {"DEU", "-Germany"}});

    EXPECT_EQ(kService.parseCsv(text, kKnown),
              (StrategyTemplateImportResult{
                  .strategyName = "=Emerging, \"fair\"", .factors = factors, .importedRows = 2, .skippedRows = 0}));
}

TEST(StrategyTemplate, ReadsKnownCodesAndCountsTheRest)
{
    // The header carries a byte-order mark, padding, mixed case and a different column order, and
    // is still matched. "usa" is upper-cased. The name is the first non-empty one, "Mine", even
    // though its row's "0,9" is refused. The later DEU row supplies 0.7. Factors must be plain
    // decimals above zero and at most 100: nan, hex, 0, -1, 100.0001 and the huge number are
    // refused, while 100 is kept.
    const std::string text = "\xEF\xBB\xBF ISO3 ,Factor,Strategy_Name\r\n"
                             "usa,0.9,\r\n"
                             "\r\n"
                             "DEU,\"0,9\",Mine\n"
                             "FRA,nan,Other\n"
                             "XXX,1.1\n"
                             ",1.2\n"
                             "IND,,\n"
                             "DEU,0.7\n"
                             "FRA,0x1p0\n"
                             "FRA,12345678901234567890\n"
                             "FRA,100.0001\n"
                             "FRA,0\n"
                             "FRA,-1\n"
                             "IND,100\n"
                             "IND\n";

    EXPECT_EQ(kService.parseCsv(text, kKnown),
              (StrategyTemplateImportResult{.strategyName = "Mine",
                                            .factors = {{"USA", 0.9}, {"DEU", 0.7}, {"IND", 100.0}},
                                            .importedRows = 3,
                                            .skippedRows = 9}));
}

TEST(StrategyTemplate, RowsThatRepeatATerritoryCountAsTheOneFactorTheyKeep)
{
    std::string text = "iso3,factor\n";
    // Exactly `kMaxRows` data rows, so the row limit is not hit. The last row, with index 49999,
    // is "usa,0.8", so later rows override earlier ones for the same code. `importedRows` counts
    // every row while `importedFactors` counts distinct territories.
    for (std::size_t row = 0; row < StrategyTemplateService::kMaxRows; ++row) {
        text += row % 2 == 0 ? "USA,0.9\n" : "usa,0.8\n";
    }
    const StrategyTemplateImportResult result = kService.parseCsv(text, kKnown);
    EXPECT_EQ(result.factors, (std::map<std::string, double>{{"USA", 0.8}}));
    EXPECT_EQ(result.importedFactors(), 1);
    EXPECT_EQ(result.importedRows, 50'000);
    EXPECT_EQ(result.skippedRows, 0);
}

TEST(StrategyTemplate, UnusableTemplatesAreRefused)
{
    struct Case {
        std::string name;
        std::string text;
        std::string thrown;
    };
    // A template written with no factors has only empty factor cells, which the reader treats the
    // same as rows it cannot use. In the last case XXX is unknown and "1,0" is not a plain
    // decimal.
    const std::vector<Case> cases{
        {"blank text", " \n\r\n", "FormatException: Template file is empty."},
        {"no factor column", "strategy_name,iso3,country_name\nA,USA,United States\n",
         "FormatException: Invalid template format. Expected columns: strategy_name, iso3, country_name, factor."},
        {"written without factors", kService.buildCsv({}, "Empty", {{"USA", "United States"}, {"DEU", "Germany"}}),
         "FormatException: No valid factor rows found in the template file."},
        {"only skipped lines", "iso3,factor\nXXX,1\nUSA,\"1,0\"\n",
         "FormatException: No valid factor rows found in the template file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText([&] { (void)kService.parseCsv(c.text, kKnown); }), c.thrown);
    }
}

TEST(StrategyTemplateFault, FilesOverTheLimitsAreRefusedBeforeTheyAreRead)
{
    constexpr std::uint64_t kMaxBytes = StrategyTemplateService::kMaxFileBytes;
    const std::string tooLarge = "FormatException: Template file is larger than 20 MB.";
    // The limit is 20 MiB, and a file of exactly that size passes. `parseCsv` applies the same
    // check to the text length, so a file of only newlines is refused for size before it could be
    // called empty.
    EXPECT_EQ(kMaxBytes, 20U * 1024 * 1024);
    EXPECT_EQ(thrownText([] { kService.checkFileSize(kMaxBytes); }), "");
    EXPECT_EQ(thrownText([] { kService.checkFileSize(kMaxBytes + 1); }), tooLarge);
    EXPECT_EQ(thrownText([] { (void)kService.parseCsv(std::string(kMaxBytes + 1, '\n'), kKnown); }), tooLarge);

    // Blank lines count, so that a file cannot hold millions of them.
    const std::string header = "iso3,factor\n";
    // The header plus 49,999 blank lines puts "USA,0.9" at data row 50,000, which is exactly the
    // limit. A trailing newline starts no new row, but one more newline before it makes row
    // 50,001.
    const std::string blankLines(StrategyTemplateService::kMaxRows - 1, '\n');
    EXPECT_EQ(kService.parseCsv(header + blankLines + "USA,0.9", kKnown).importedRows, 1);
    EXPECT_EQ(kService.parseCsv(header + blankLines + "USA,0.9\n", kKnown).importedRows, 1);
    EXPECT_EQ(thrownText([&] { (void)kService.parseCsv(header + blankLines + "\nUSA,0.9", kKnown); }),
              "FormatException: Template file has more than 50,000 rows.");
}

TEST(StrategyTemplateFault, ALineOfMoreColumnsThanAnyTemplateIsRefusedByNumber)
{
    // The text stays under the size limit, so the column check is what fires. Row numbers count
    // the header as row 1 and include blank lines. Padding a two-column line with `kMaxColumns`-2
    // commas gives exactly `kMaxColumns` columns, which is accepted.
    const std::string commas(StrategyTemplateService::kMaxFileBytes - 1000, ',');
    EXPECT_EQ(thrownText([&] { (void)kService.parseCsv("iso3,factor\n\nUSA,0.9" + commas, kKnown); }),
              "FormatException: Row 3 of the template file has more than 100 columns.");
    EXPECT_EQ(thrownText([&] { (void)kService.parseCsv(commas + "\nUSA,0.9\n", kKnown); }),
              "FormatException: Row 1 of the template file has more than 100 columns.");
    const std::string padding(StrategyTemplateService::kMaxColumns - 2, ',');
    EXPECT_EQ(kService.parseCsv("iso3,factor" + padding + "\nUSA,0.9" + padding + "\n", kKnown).importedRows, 1);
}

TEST(StrategyTemplateFault, ANameLongerThanTheFormTakesIsRefusedByRow)
{
    // A name of exactly `kMaxLabelLength` characters is kept. The 9,000,000-character name sits on
    // row 3 (header, blank, name) and stays under the file-size limit.
    const std::string longest(kMaxLabelLength, 'n');
    EXPECT_EQ(kService.parseCsv("strategy_name,iso3,factor\n" + longest + ",USA,0.9\n", kKnown).strategyName, longest);
    // Nine megabytes of name once went into the form as it was.
    EXPECT_EQ(thrownText([] {
                  (void)kService.parseCsv("strategy_name,iso3,factor\n\n" + std::string(9'000'000, 'n') + ",USA,0.9\n",
                                          kKnown);
              }),
              "FormatException: Row 3 of the template file has a strategy name longer than 100 characters.");
    // Characters beyond U+FFFF count two, as the name field counts them.
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string fifty;
    for (int i = 0; i < 50; ++i) {
        fifty += emoji;
    }
    // Each four-byte character counts as two, so fifty of them total 100 and pass. Adding "x"
    // makes 101, which is refused; only the fact that something is thrown is checked here.
    EXPECT_EQ(kService.parseCsv("strategy_name,iso3,factor\n" + fifty + ",USA,0.9\n", kKnown).strategyName, fifty);
    EXPECT_NE(
        thrownText([&] { (void)kService.parseCsv("strategy_name,iso3,factor\n" + fifty + "x,USA,0.9\n", kKnown); }),
        "");
}

TEST(StrategyTemplateFault, LinesWithNulOrMalformedTextAreRefusedByNumber)
{
    struct Case {
        std::string name;
        std::string text;
        std::string thrown;
    };
    // The explicit length 41 keeps the embedded NUL, which a C string would end at. Each case
    // fails on a different row: the NUL's row, a lone continuation byte in a data row, and a lead
    // byte with no following byte in the header.
    const std::vector<Case> cases{
        {"NUL in the strategy name", std::string("strategy_name,iso3,factor\n\nMine\0,USA,0.9\n", 41),
         "FormatException: Row 3 of the template file has a NUL character or text that is not valid UTF-8."},
        {"lone continuation byte in a country name", "iso3,country_name,factor\nUSA,X,1\nDEU,Germ\x80ny,0.8\n",
         "FormatException: Row 3 of the template file has a NUL character or text that is not valid UTF-8."},
        {"malformed header", "iso3,factor,\xC3\n",
         "FormatException: Row 1 of the template file has a NUL character or text that is not valid UTF-8."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(thrownText([&] { (void)kService.parseCsv(c.text, kKnown); }), c.thrown);
    }
}

}  // namespace
}  // namespace ferrolin
