#include "foundation/bidi_text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "../support/drawn_line.h"
#include "foundation/locale_format.h"

namespace ferrolin {
namespace {

const std::string fsi = "\u2068";
const std::string pdi = "\u2069";

std::string set(const std::string& run)
{
    return fsi + run + pdi;
}

// A value put into a line of the other direction is set apart once, whole.
TEST(Isolated, SetsTheTextApartOnce)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"100 Coach Tokens", fsi + "100 Coach Tokens" + pdi},
        {"", ""},
        {fsi + "a" + pdi, fsi + "a" + pdi},
        // Two isolates side by side are not one: the whole is set apart again.
        {fsi + "a" + pdi + " / " + fsi + "b" + pdi, fsi + fsi + "a" + pdi + " / " + fsi + "b" + pdi + pdi},
        {"\u2066x\u2069", "\u2066x\u2069"},
        // An end of isolate the text did not open would close the one put around it: the text's
        // controls go.
        {"a" + pdi, fsi + "a" + pdi},
        {"Pro\u2069\u202eMonthly", fsi + "ProMonthly" + pdi},
        {fsi + "a\u202e" + pdi, fsi + "a" + pdi},
        {"\u202e", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isolated(c.text), c.shown);
    }
}

// Each run that reads left to right keeps its order in a right-to-left sentence; the sentence's
// own punctuation stays the sentence's.
TEST(IsolatedLeftToRightRuns, SetsApartEachLatinOrNumberRunWithItsOwnMarks)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string uuid = "57246542-96fe-1a63-e053-0824d011072a";
    const Case cases[] = {
        {"a file's extension keeps its dot, the brackets stay the sentence's",
         "\u0627\u0644\u062e\u0627\u0635 (.p8). \u0644\u0627",
         "\u0627\u0644\u062e\u0627\u0635 (" + set(".p8") + "). \u0644\u0627"},
        {"a UUID is one run, the word before it another", "(UUID \u0645\u062b\u0644 " + uuid + ")",
         "(" + set("UUID") + " \u0645\u062b\u0644 " + set(uuid) + ")"},
        {"the full stop after a Latin word is the sentence's", "\u0633\u0637\u0631\u0627 BEGIN \u0648END.",
         "\u0633\u0637\u0631\u0627 " + set("BEGIN") + " \u0648" + set("END") + "."},
        {"a name that starts with a number", "\u062d\u064f\u062f\u0651\u062b 100 Coach Tokens.",
         "\u062d\u064f\u062f\u0651\u062b " + set("100 Coach Tokens") + "."},
        {"a price ending keeps its dot with its digits", "\u0627\u0644\u0646\u0647\u0627\u064a\u0629 .09",
         "\u0627\u0644\u0646\u0647\u0627\u064a\u0629 " + set(".\u206009")},
        {"a signed amount and a percentage",
         "\u0627\u0644\u0641\u0631\u0642 -US$ 0.50 \u0623\u064a 50% \u0641\u0642\u0637",
         "\u0627\u0644\u0641\u0631\u0642 " + set("-US$ 0.50") + " \u0623\u064a " + set("50%") + " \u0641\u0642\u0637"},
        {"a bracket opened in the run is closed in it", "Pro (Yearly) \u0641\u0642\u0637",
         set("Pro (Yearly)") + " \u0641\u0642\u0637"},
        {"a run in brackets leaves them to the sentence", "\u062e\u0637\u0629 (Yearly)",
         "\u062e\u0637\u0629 (" + set("Yearly") + ")"},
        {"a Hebrew sentence with a file name", "\u05e7\u05d5\u05d1\u05e5 config.json \u05e0\u05e9\u05de\u05e8",
         "\u05e7\u05d5\u05d1\u05e5 " + set("config.json") + " \u05e0\u05e9\u05de\u05e8"},
        {"a Hebrew prefix's hyphen stays with its letter before a name", "\u05de-App Store Connect",
         "\u05de-" + set("App Store Connect")},
        {"a Hebrew prefix's hyphen before a time, which reads alike both ways", "\u05d1-14:24", "\u05d1-14:24"},
        {"a Hebrew prefix's hyphen before a bare number", "\u05dc-0 \u05de\u05d5\u05e6\u05e8\u05d9\u05dd",
         "\u05dc-0 \u05de\u05d5\u05e6\u05e8\u05d9\u05dd"},
        {"a prefix's hyphen before a price leaves its currency sign to the price", "\u05d1-$9.99",
         "\u05d1-" + set("$9.99")},
        {"a sign after a space still leads its number", "\u05d1 -5", "\u05d1 " + set("-5")},
        {"a line break ends a run", "A\nB", set("A") + "\n" + set("B")},
        {"a bare number is left as it is", "\u0627\u0644\u0635\u0641 3 \u0645\u0646 12,345",
         "\u0627\u0644\u0635\u0641 3 \u0645\u0646 12,345"},
        {"the translator's own isolate is left as it is", "\u0645\u0644\u0641 " + set(".p8"),
         "\u0645\u0644\u0641 " + set(".p8")},
        {"a value put in is left as it is", set("100 Coach Tokens") + " \u2022 \u0641\u0631\u0646\u0633\u0627",
         set("100 Coach Tokens") + " \u2022 \u0641\u0631\u0646\u0633\u0627"},
        {"an amount isolated left to right is left as it is", "\u2066-$1\u2069 x", "\u2066-$1\u2069 " + set("x")},
        {"right-to-left words alone", "\u0645\u0631\u062d\u0628\u0627", "\u0645\u0631\u062d\u0628\u0627"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isolatedLeftToRightRuns(c.text), c.shown);
        // Once is enough: a second pass finds every run already set apart.
        EXPECT_EQ(isolatedLeftToRightRuns(c.shown), c.shown);
    }
}

// A number reads the same in either direction unless a sign or a separator stands before it.
TEST(IsBareNumber, DigitsWithSeparatorsBetweenThem)
{
    for (const std::string_view bare : {"3", "12,345", "1.5", "\u0663"}) {
        EXPECT_TRUE(isBareNumber(bare)) << bare;
    }
    for (const std::string_view other : {"", ".09", "-5", "5%", "1.", "100 Coach Tokens", "p8"}) {
        EXPECT_FALSE(isBareNumber(other)) << other;
    }
}

// The move from the old value to the new one reads in the language's direction: right to left,
// the old value stands at the right and the arrow points left to the new one.
TEST(FromToText, PointsFromTheOldValueToTheNewInTheReadingDirection)
{
    const std::string previous = formatLocale();
    setFormatLocale("en-US");
    EXPECT_EQ(fromToText("$1.99", "$2.49"), "$1.99 \u2192 $2.49");
    setFormatLocale("ar-SA");
    EXPECT_EQ(fromToText("$2.49", "$1.99"), "\u200f" + set("$2.49") + " \u2190 " + set("$1.99"));
    // Laid out from the right: a mark only where the text would not start so on its own.
    EXPECT_EQ(rightToLeftParagraph(set("App Store") + " \u0645\u062a\u062c\u0631"),
              set("App Store") + " \u0645\u062a\u062c\u0631");
    EXPECT_EQ(rightToLeftParagraph(set("\u0645") + " \u00b7 " + set("b")),
              "\u200f" + set("\u0645") + " \u00b7 " + set("b"));
    EXPECT_EQ(rightToLeftParagraph("\u0645\u062a\u062c\u0631 App Store"), "\u0645\u062a\u062c\u0631 App Store");
    EXPECT_EQ(rightToLeftParagraph("App \u0645\u062a\u062c\u0631"), "\u200fApp \u0645\u062a\u062c\u0631");
    EXPECT_EQ(leftToRightIsolated("-$0.50"), "\u2066-$0.50\u2069");
    EXPECT_EQ(leftToRightIsolated(""), "");
    setFormatLocale(previous);
}

// An amount reads left to right in a right-to-left language, its sign before it and its currency
// after it whatever the currency's script: the number format's right-to-left marks go.
TEST(IsolatedAmount, ReadsLeftToRightWithoutTheFormatsMarksInARightToLeftLanguage)
{
    const std::string previous = formatLocale();
    setFormatLocale("ar-SA");
    const std::string dirhams = formatMoney(2, "AED");
    ASSERT_NE(dirhams.find("\u200f"), std::string::npos) << dirhams;
    std::string unmarked = dirhams;
    for (std::size_t at = unmarked.find("\u200f"); at != std::string::npos; at = unmarked.find("\u200f")) {
        unmarked.erase(at, 3);
    }
    EXPECT_EQ(isolatedAmount("+" + dirhams), "\u2066+" + unmarked + "\u2069");
    EXPECT_EQ(isolatedAmount(".09"), "\u2066.\u206009\u2069");
    setFormatLocale("de-DE");
    EXPECT_EQ(isolatedAmount("-1,00 \u20ac"), "-1,00 \u20ac");
    setFormatLocale(previous);
}

// A product's name beside its old and new prices, in either direction of the interface: the
// name's own bidi controls (an override, an isolate or its end, a mark) go, the name is set apart,
// and the prices are drawn in their order ("$94.21", not "94.21$" nor "12.49$"), whatever the
// name holds.
TEST(IsolatedValue, ANameCannotTurnThePricesBesideIt)
{
    const std::string previous = formatLocale();
    struct Case {
        const char* name;
        const char* plain;
    };
    const Case cases[] = {
        {"Pro \u202eMonthly", "Pro Monthly"},
        {"Pro \u2069\u202eMonthly", "Pro Monthly"},
        {"Pro \u2066Monthly", "Pro Monthly"},
        {"Pro \u2067Monthly", "Pro Monthly"},
        {"Pro \u2068Monthly", "Pro Monthly"},
        {"\u2066Pro Monthly\u2069", "Pro Monthly"},
        {"\u200fPro Monthly", "Pro Monthly"},
        {"Pro\u202a \u202b\u202c\u202d\u200e\u061cMonthly", "Pro Monthly"},
        {"\u05e4\u05e8\u05d5 \u202e", "\u05e4\u05e8\u05d5 "},
    };
    for (const char* locale : {"en-US", "ar-SA"}) {
        setFormatLocale(locale);
        const bool rightToLeft = std::string(locale) == "ar-SA";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.name);
            const std::string name = isolatedValue(c.name);
            EXPECT_EQ(name, set(c.plain));
            EXPECT_EQ(withoutBidiControls(c.name), c.plain);
            const std::string line = name + " \u2014 " + fromToText("$94.21", "$99.90");
            const std::string shown = test::drawnLine(line, rightToLeft);
            EXPECT_NE(shown.find("$94.21"), std::string::npos) << shown;
            EXPECT_NE(shown.find("$99.90"), std::string::npos) << shown;
            // The old price stands where the reading starts, the new one where it ends.
            EXPECT_EQ(shown.find("$94.21") < shown.find("$99.90"), !rightToLeft) << shown;
        }
    }
    setFormatLocale(previous);
    EXPECT_EQ(isolatedValue("\u202e"), "");
    EXPECT_FALSE(holdsBidiControls("Pro Monthly \u05e4"));
    EXPECT_TRUE(holdsBidiControls("Pro\u061c"));
}

}  // namespace
}  // namespace ferrolin
