/*
 * Tests the pricing editor's text formatters: file-name parts, product ids, plain prices, the
 * price-change label read from a translated choice template, introductory-offer labels and the
 * six-step explanation sheet. The translator-based tests, except the last, pass kKeys, so each
 * expected string shows which key and which arguments were requested rather than real text. The
 * last test instead reads the shipped German translation file to check that numbers and currencies
 * follow the de-DE locale. Every test builds its own inputs, so no state passes between tests.
 */
#include "logic/pricing_editor/pricing_editor_formatters.h"

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/message_format.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Renders a key with its arguments, so tests read which text with which values was asked for.
std::string keyText(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = "<" + key;
    // std::map iterates in name order, so arguments appear sorted: the sheet summary below reads
    // completeness=, then new=, then old=.
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text + ">";
}

// The translator given to the formatters below; its output makes a missing or extra argument
// visible in the expectations.
const MessageTranslator kKeys = keyText;

TEST(PricingEditorRulesFormatters, SafeFileNamePartCollapsesEachRun)
{
    // Each run of characters other than letters, digits, dot, underscore and hyphen becomes one
    // underscore: " (" and ")" in "Pro Plan (Yearly)" give two underscores, the two slashes give
    // one, and the space with the non-ASCII bytes after "Caf" give one. Empty text stays empty.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Pro Plan (Yearly)", "Pro_Plan_Yearly_"}, {"a//b", "a_b"}, {"v1.2_final-3", "v1.2_final-3"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf_"},      {"", ""},
    };
    for (const auto& [text, part] : cases) {
        EXPECT_EQ(safeFileNamePart(text), part) << text;
    }
}

TEST(PricingEditorRulesFormatters, ProductIdAndPlainPrice)
{
    PricingEntity entity;
    // The part after the last '|' of the id is the product id unless storeProductId is set and not
    // blank after trimming; a set one is returned trimmed, and an id without '|' is returned
    // whole.
    entity.id = "apple|app1|sub|com.example.pro";
    EXPECT_EQ(productIdFromEntity(entity), "com.example.pro");
    entity.storeProductId = "  ";
    EXPECT_EQ(productIdFromEntity(entity), "com.example.pro");
    entity.storeProductId = " pro.monthly ";
    EXPECT_EQ(productIdFromEntity(entity), "pro.monthly");
    entity.id = "plain";
    entity.storeProductId.reset();
    EXPECT_EQ(productIdFromEntity(entity), "plain");

    // Two decimals with comma grouping: 1234.5 gives "1,234.50".
    EXPECT_EQ(formatPlainPrice(9.9), "9.90");
    EXPECT_EQ(formatPlainPrice(1234.5), "1,234.50");
}

TEST(PricingEditorRulesFormatters, PriceChangeIndicatorReadsTheChoiceTemplate)
{
    struct Case {
        std::string translated;
        std::string increase;
        std::string decrease;
    };
    // ${isIncrease ? 'a' : 'b'} picks a branch by the flag, with either quote kind and optional
    // spaces; other placeholders such as {percent} and ${x} are dropped while the rest, newline
    // included, stays, and "Change {amount}" loses its trailing space. Text left empty, as
    // "{amount}" or "", falls back to the increases or decreases key.
    const std::vector<Case> cases{
        {"${isIncrease ? 'Up' : 'Down'}", "Up", "Down"},
        {"${isIncrease?\"Raise\":'Cut'} by {percent}% ${x}\nnow", "Raise by % \nnow", "Cut by % \nnow"},
        {"Change {amount}", "Change", "Change"},
        {"{amount}", "<feature_ux.review.increases>", "<feature_ux.review.decreases>"},
        {"", "<feature_ux.review.increases>", "<feature_ux.review.decreases>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(priceChangeIndicatorLabel(c.translated, true, kKeys), c.increase) << c.translated;
        EXPECT_EQ(priceChangeIndicatorLabel(c.translated, false, kKeys), c.decrease) << c.translated;
    }
}

TEST(PricingEditorRulesFormatters, IntroductoryOfferLabels)
{
    // Mode codes are matched after trimming, and an unknown mode comes back untouched, spaces
    // kept. Duration and plan codes match in any case: "ONE_WEEK" and "monthly" find their keys,
    // and "UPFRONT" maps to the annual upfront key.
    EXPECT_EQ(introOfferModeLabel(" free_trial ", kKeys), "<feature_ux.pricing_editor.free_trial>");
    EXPECT_EQ(introOfferModeLabel(" SOMETHING ", kKeys), " SOMETHING ");
    EXPECT_EQ(introOfferDurationLabel("ONE_WEEK", kKeys), "<feature_ux.pricing_editor.one_week>");
    EXPECT_EQ(introTargetPlanLabel("monthly", kKeys), "<feature_ux.pricing_editor.monthly_commitment>");
    EXPECT_EQ(introTargetPlanLabel("UPFRONT", kKeys), "<feature_ux.pricing_editor.annual_upfront>");
    // The summary joins the plan, mode and duration labels and the periods key, given count=3,
    // with the separator and a space on each side.
    EXPECT_EQ(introOfferSummaryLine("MONTHLY", "PAY_AS_YOU_GO", "ONE_MONTH", 3, kKeys),
              "<feature_ux.pricing_editor.monthly_commitment> \xE2\x80\xA2 <feature_ux.pricing_editor.pay_as_you_go>"
              " \xE2\x80\xA2 <feature_ux.pricing_editor.one_month> \xE2\x80\xA2 "
              "<feature_ux.pricing_editor.periods count=3>");
}

TEST(PricingEditorRulesFormatters, ExplanationSheetShowsSixStepsAndDashesForMissingValues)
{
    // This first pass leaves rawFactor, selectedPrice and dataYear unset, so those steps and the
    // summary's new price show the dash. The base price is written in baseCurrencyCode, while the
    // raw target, tier and old price use the passed currency EUR: 4.051 gives 4.05. Smoothing
    // shows the exponent at two decimals and the factor at four, 0.81234 giving 0.8123.
    PricingExplanation explanation;
    explanation.baseCurrencyCode = "USD";
    explanation.basePrice = 4.99;
    explanation.smoothingExponent = 0.5;
    explanation.smoothedFactor = 0.81234;
    explanation.targetRawPrice = 4.051;
    explanation.minimumPriceApplied = true;
    explanation.dataCompleteness = DataCompleteness::partial;

    const ExplanationSheet sheet = buildExplanationSheet(explanation, 5.5, "EUR", kKeys, "en-US");
    const std::vector<ExplanationStep> steps{
        {"<feature_ux.explanation.base>", "$4.99"},
        {"<feature_ux.explanation.raw_factor>", "\xE2\x80\x94"},
        {"<feature_ux.explanation.smoothing>", "0.50 \xE2\x86\x92 0.8123"},
        {"<feature_ux.explanation.raw_target>", "\u20ac4.05"},
        {"<feature_ux.explanation.tier>", "\xE2\x80\x94"},
        {"<feature_ux.explanation.adjustment>", "<feature_ux.explanation.minimum>"},
    };
    EXPECT_EQ(sheet.steps, steps);
    EXPECT_FALSE(sheet.complete);
    // Partial completeness makes complete false and names the partial title.
    EXPECT_EQ(sheet.completenessLabel, "<feature_ux.competitor.partial_title>");
    EXPECT_EQ(sheet.summary,
              "<feature_ux.explanation.summary completeness=<feature_ux.competitor.partial_title> "
              "new=\xE2\x80\x94 old=\u20ac5.50>");
    EXPECT_EQ(sheet.dataYearCaption, "<feature_ux.explanation.data_year year=\xE2\x80\x94>");

    // The second pass fills the gaps: 0.7 shows four decimals, the tier takes selectedPrice, and
    // manualOverrideApplied is reported over minimumPriceApplied, which stays true.
    explanation.rawFactor = 0.7;
    explanation.selectedPrice = 3.99;
    explanation.manualOverrideApplied = true;
    explanation.dataYear = 2024;
    explanation.dataCompleteness = DataCompleteness::complete;
    const ExplanationSheet full = buildExplanationSheet(explanation, 5.5, "EUR", kKeys, "en-US");
    EXPECT_EQ(full.steps[1].value, "0.7000");
    EXPECT_EQ(full.steps[4].value, "\u20ac3.99");
    EXPECT_EQ(full.steps[5].value, "<feature_ux.explanation.manual>");
    EXPECT_TRUE(full.complete);
    EXPECT_EQ(full.dataYearCaption, "<feature_ux.explanation.data_year year=2024>");
}

TEST(PricingEditorRulesFormatters, ExplanationSheetSaysWhenNoPointWithTheEndingLiesNear)
{
    struct Case {
        const char* name;
        bool endingApplied;
        bool minimumApplied;
        std::optional<double> selected;
        std::string adjustment;
    };
    // The sixth step prefers the minimum over a missing ending; an applied ending, or no selected
    // price, gives none, and a selected price without the ending names the ending, 0.49 written as
    // ".49".
    const std::vector<Case> cases{
        {"ending applied", true, false, 12.49, "<feature_ux.explanation.none>"},
        {"no ending point near", false, false, 12.99, "<feature_ux.explanation.ending_not_near ending=.49>"},
        {"the minimum tells first", false, true, 12.99, "<feature_ux.explanation.minimum>"},
        {"no price at all", false, false, std::nullopt, "<feature_ux.explanation.none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PricingExplanation explanation;
        explanation.baseCurrencyCode = "USD";
        explanation.preferredEnding = 0.49;
        explanation.preferredEndingApplied = c.endingApplied;
        explanation.minimumPriceApplied = c.minimumApplied;
        explanation.selectedPrice = c.selected;
        EXPECT_EQ(buildExplanationSheet(explanation, 12.99, "EUR", kKeys, "en-US").steps[5].value, c.adjustment);
    }
}

// The shipped German text of a dotted key, formatted with its arguments as the app does.
std::string germanText(const std::string& key, const std::map<std::string, std::string>& args)
{
    // The path is joined at compile time from FERROLIN_ASSETS_DIR; a missing or invalid file makes
    // json::parse throw, and a missing key part makes at() throw, either one failing the test.
    std::ifstream file(FERROLIN_ASSETS_DIR "/translations/de-DE.json");
    const nlohmann::json texts = nlohmann::json::parse(file);
    const nlohmann::json* node = &texts;
    // Each dot-separated part descends one object level, so "a.b.c" reads texts["a"]["b"]["c"].
    for (const std::string& part : split(key, ".")) {
        node = &node->at(part);
    }
    return formatMessage("de-DE", node->get<std::string>(), args);
}

TEST(PricingEditorRulesFormatters, ExplanationSheetWritesPricesAndFactorsInTheLocalesWay)
{
    PricingExplanation explanation;
    explanation.baseCurrencyCode = "USD";
    explanation.basePrice = 1234.5;
    explanation.rawFactor = 0.8;
    explanation.smoothingExponent = 0.5;
    explanation.smoothedFactor = 0.81234;
    explanation.targetRawPrice = 10.512;
    explanation.selectedPrice = 10.99;

    // In de-DE the decimal mark is a comma, groups use dots and the currency symbol follows the
    // amount after a no-break space: 1234.5 USD gives "1.234,50" then the symbol. Factors keep
    // four decimals, 0.8 giving "0,8000". With dataCompleteness left at its default, the summary
    // names the complete title.
    const ExplanationSheet sheet = buildExplanationSheet(explanation, 9.99, "EUR", germanText, "de-DE");
    EXPECT_EQ(sheet.summary, "Von 9,99\u00a0\u20ac auf 10,99\u00a0\u20ac (Abgeschlossen)");
    EXPECT_EQ(sheet.steps[0].value, "1.234,50\u00a0$");
    EXPECT_EQ(sheet.steps[1].value, "0,8000");
    EXPECT_EQ(sheet.steps[2].value, "0,50 \xE2\x86\x92 0,8123");
    EXPECT_EQ(sheet.steps[3].value, "10,51\u00a0\u20ac");
    EXPECT_EQ(sheet.steps[4].value, "10,99\u00a0\u20ac");
}

}  // namespace
}  // namespace ferrolin
