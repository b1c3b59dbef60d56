#include "logic/strategy_template_service.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"

namespace ferrolin {
namespace {

using test::thrownText;

const StrategyTemplateService kService;
const std::set<std::string> kKnown{"DEU", "FRA", "IND", "USA"};

TEST(StrategyTemplate, WritesOneLinePerTerritoryWithRoundedFactors)
{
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
    const std::string text
        = kService.buildCsv(factors, "=Emerging, \"fair\"", {{"USA", "United States"}, {"DEU", "-Germany"}});

    EXPECT_EQ(kService.parseCsv(text, kKnown),
              (StrategyTemplateImportResult{
                  .strategyName = "=Emerging, \"fair\"", .factors = factors, .importedRows = 2, .skippedRows = 0}));
}

TEST(StrategyTemplate, ReadsKnownCodesAndCountsTheRest)
{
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
                             "IND\n";

    EXPECT_EQ(
        kService.parseCsv(text, kKnown),
        (StrategyTemplateImportResult{
            .strategyName = "Mine", .factors = {{"USA", 0.9}, {"DEU", 0.7}}, .importedRows = 2, .skippedRows = 5}));
}

TEST(StrategyTemplate, UnusableTemplatesAreRefused)
{
    struct Case {
        std::string name;
        std::string text;
        std::string thrown;
    };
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

}  // namespace
}  // namespace ferrolin
