/*
 * Runs classifyHelpLine over one table of help lines, each row giving the kind, text and marker
 * the line must yield. Where several rules fit, the rows fix which one wins. A bullet or numbered
 * step ending in a colon becomes a heading with its marker kept in the text. A question ending in
 * a colon stays a question. Each row runs as its own named test, so a failing rule shows by name.
 */
#include "logic/help/help_text_grammar.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// One row: the display name, the raw line and the HelpLine expected back. It is compared whole, so
// kind, text and marker must all match, with marker empty unless set.
struct GrammarCase {
    const char* name;
    std::string line;
    HelpLine expected;
};

class HelpTextGrammar : public ::testing::TestWithParam<GrammarCase> { };

TEST_P(HelpTextGrammar, ClassifiesTheLineByTheFirstRuleThatFits)
{
    // The input line goes into the failure message, so a mismatch shows what was read, not only
    // the two HelpLine values.
    EXPECT_EQ(classifyHelpLine(GetParam().line), GetParam().expected) << GetParam().line;
}

// A line of 72 capitals is still a heading and one of 73 is plain text, so these two pin the
// length limit of the capitals rule.
const std::string kCapitals73(73, 'A');
const std::string kCapitals72(72, 'A');
// KeycapDigitIsStep expects this byte sequence to read as a step whose marker is "1", with the
// whole sequence stripped from the text.
const std::string kKeycapOne = "1\xEF\xB8\x8F\xE2\x83\xA3";

// The final lambda names each test after GrammarCase::name, so names must stay unique and made of
// letters, digits and underscores. Lines are trimmed before any rule applies, so an indented
// answer loses blanks and prefix. A marker needs a blank after it, so "-item" and "3.5 is the
// factor" are paragraphs. A link must hold no blank and more than its scheme. Five equals signs
// are no separator, but six dashes are. Capitals beside lower-case letters, even of another
// script, make no heading.
INSTANTIATE_TEST_SUITE_P(
    Lines, HelpTextGrammar,
    ::testing::Values(
        GrammarCase{"BlankAfterTrimming", "   \t ", {.kind = HelpLineKind::blank, .text = ""}},
        GrammarCase{"BulletEndingInColonIsHeadingWithMarker",
                    "\xE2\x80\xA2 Causes:",
                    {.kind = HelpLineKind::heading, .text = "\xE2\x80\xA2 Causes:"}},
        GrammarCase{"StepEndingInColonIsHeadingWithNumber",
                    "2. Check store status pages:",
                    {.kind = HelpLineKind::heading, .text = "2. Check store status pages:"}},
        GrammarCase{
            "SeventyThreeCapitalsArePlainText", kCapitals73, {.kind = HelpLineKind::paragraph, .text = kCapitals73}},
        GrammarCase{"SeventyTwoCapitalsAreHeading", kCapitals72, {.kind = HelpLineKind::heading, .text = kCapitals72}},
        GrammarCase{"ThreeCapitalsArePlainText", "ABC", {.kind = HelpLineKind::paragraph, .text = "ABC"}},
        GrammarCase{"CapitalWordsAreHeading", "API ERRORS", {.kind = HelpLineKind::heading, .text = "API ERRORS"}},
        GrammarCase{"EmojiBeforeCapitalsIsHeading",
                    "\xF0\x9F\x94\x92 SECURITY & PRIVACY",
                    {.kind = HelpLineKind::heading, .text = "\xF0\x9F\x94\x92 SECURITY & PRIVACY"}},
        GrammarCase{"FullWidthColonEndsAHeading",
                    "\xE5\x8E\x9F\xE5\x9B\xA0\xEF\xBC\x9A",
                    {.kind = HelpLineKind::heading, .text = "\xE5\x8E\x9F\xE5\x9B\xA0\xEF\xBC\x9A"}},
        GrammarCase{"LenticularBracketsMakeAHeading",
                    "\xE3\x80\x90"
                    "FAQ\xE3\x80\x91",
                    {.kind = HelpLineKind::heading,
                     .text = "\xE3\x80\x90"
                             "FAQ\xE3\x80\x91"}},
        GrammarCase{"AnOpenLenticularBracketAloneIsNoHeading",
                    "\xE3\x80\x90"
                    "faq",
                    {.kind = HelpLineKind::paragraph,
                     .text = "\xE3\x80\x90"
                             "faq"}},
        GrammarCase{"MixedCaseIsNoHeading", "API Errors", {.kind = HelpLineKind::paragraph, .text = "API Errors"}},
        // A sentence of a script without capitals that names "JSON" is a step, not a heading.
        GrammarCase{"CapitalsInAJapaneseStepAreNoHeading",
                    "5. \xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x93\xE3\x82\xB9 JSON",
                    {.kind = HelpLineKind::step,
                     .text = "\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x93\xE3\x82\xB9 JSON",
                     .marker = "5"}},
        GrammarCase{"CapitalsBesideLowerCaseOfAnotherScriptAreNoHeading",
                    "API \xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB8",
                    {.kind = HelpLineKind::paragraph, .text = "API \xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB8"}},
        GrammarCase{"CapitalsOfAnotherScriptMayJoinAHeading",
                    "\xC3\x9C"
                    "BER FERROLIN",
                    {.kind = HelpLineKind::heading,
                     .text = "\xC3\x9C"
                             "BER FERROLIN"}},
        GrammarCase{"StepWordIsHeading", "Step 4 of 6", {.kind = HelpLineKind::heading, .text = "Step 4 of 6"}},
        GrammarCase{"FiveEqualsArePlainText", "=====", {.kind = HelpLineKind::paragraph, .text = "====="}},
        GrammarCase{"SixDashesAreSeparator", "------", {.kind = HelpLineKind::separator, .text = "------"}},
        GrammarCase{"DoubleLinesAreSeparator",
                    "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90",
                    {.kind = HelpLineKind::separator,
                     .text = "\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"}},
        GrammarCase{"DashAndBlankIsBullet", "- item", {.kind = HelpLineKind::bullet, .text = "item", .marker = "-"}},
        GrammarCase{"WarningWithSelectorKeepsWholeMarker",
                    "\xE2\x9A\xA0\xEF\xB8\x8F  check the key",
                    {.kind = HelpLineKind::bullet, .text = "check the key", .marker = "\xE2\x9A\xA0\xEF\xB8\x8F"}},
        GrammarCase{"MarkerWithoutBlankIsPlainText", "-item", {.kind = HelpLineKind::paragraph, .text = "-item"}},
        GrammarCase{"KeycapDigitIsStep",
                    kKeycapOne + " Open the console",
                    {.kind = HelpLineKind::step, .text = "Open the console", .marker = "1"}},
        GrammarCase{"ParenthesisStep", "3) Done", {.kind = HelpLineKind::step, .text = "Done", .marker = "3"}},
        GrammarCase{"NumberWithoutBlankIsPlainText",
                    "3.5 is the factor",
                    {.kind = HelpLineKind::paragraph, .text = "3.5 is the factor"}},
        GrammarCase{
            "LinkWithoutBlank",
            "https://developer.apple.com/documentation/appstoreconnectapi",
            {.kind = HelpLineKind::link, .text = "https://developer.apple.com/documentation/appstoreconnectapi"}},
        GrammarCase{"LinkWithBlankIsPlainText",
                    "https://example.com/a page",
                    {.kind = HelpLineKind::paragraph, .text = "https://example.com/a page"}},
        GrammarCase{"SchemeAloneIsPlainText", "https://", {.kind = HelpLineKind::paragraph, .text = "https://"}},
        GrammarCase{"QuestionEndingInColonStaysQuestion",
                    "Q: What do I need:",
                    {.kind = HelpLineKind::question, .text = "Q: What do I need:"}},
        GrammarCase{"AnswerLosesItsPrefix", "A: yes", {.kind = HelpLineKind::answer, .text = "yes"}},
        GrammarCase{"LineIsTrimmedFirst", "   A:   yes  ", {.kind = HelpLineKind::answer, .text = "yes"}}),
    [](const ::testing::TestParamInfo<GrammarCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ferrolin
