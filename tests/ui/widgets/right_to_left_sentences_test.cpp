// Hebrew and Arabic sentences of the shipped translations that hold Latin words, numbers, times,
// prices and price endings, shown in a label of the right-to-left page and read in the order
// ICU's bidirectional algorithm draws them: a prefix letter keeps its hyphen on the side of the
// word it joins, and what is inserted keeps its own order.

#include <QApplication>
#include <QLabel>
#include <QString>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/bidi_text.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "support/drawn_line.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin::right_to_left_sentences_test {
namespace {

struct Sentence {
    const char* name;
    const char* locale;
    const char* key;
    std::vector<std::pair<const char*, std::string>> args;
    // What the drawn line holds, as it reads from left to right on the screen.
    std::vector<std::string> drawn;
    // What it must not hold.
    std::vector<std::string> notDrawn;
};

// The line as the label draws it: in the label's own direction, which the language sets.
std::string drawnIn(const QLabel& label)
{
    return test::drawnLine(label.text().toStdString(), label.layoutDirection() == Qt::RightToLeft);
}

TEST(RightToLeftSentences, APrefixKeepsItsHyphenAndInsertedRunsKeepTheirOrder)
{
    // "{money}" stands for $1.63 as the language shows money; in what is drawn, without its controls.
    const std::vector<Sentence> sentences{
        {"a prefix before a Latin name", "he-IL", "api_key_id_hint", {}, {"App Store Connect-\u05de"}, {}},
        {"a prefix before a file kind", "he-IL", "connection_failed_check_json", {}, {"JSON-\u05d4"}, {"\u05d4JSON"}},
        {"two prefixes in one sentence",
         "he-IL",
         "service_account_json_hint",
         {},
         {"JSON-\u05d4", "Google Cloud-\u05d1"},
         {}},
        {"a prefix before a time",
         "he-IL",
         "feature_ux.dashboard.cached_at",
         {{"time", "14:24"}},
         {"14:24-\u05d1"},
         {}},
        {"a prefix before a count",
         "he-IL",
         "bulk_pricing.messages.product_counts",
         {{"total", "3"}, {"priced", "0"}},
         {"0-\u05dc"},
         {"-0"}},
        {"a prefix before a date",
         "he-IL",
         "prices_updated_notification_body",
         {{"date", "17/12/2026"}},
         {"17/12/2026-\u05d1"},
         {}},
        {"prefixes before prices",
         "he-IL",
         "feature_ux.explanation.summary",
         {{"old", "{money}"}, {"new", "{money}"}, {"completeness", "\u05de\u05dc\u05d0"}},
         {"{money}-\u05de", "{money}-\u05dc"},
         {}},
        {"a file's extension keeps its dot", "he-IL", "private_key_hint", {}, {".p8"}, {"p8."}},
        {"an Arabic file's extension keeps its dot", "ar-SA", "private_key_hint", {}, {".p8"}, {"p8."}},
        {"an Arabic time", "ar-SA", "feature_ux.dashboard.cached_at", {{"time", "14:24"}}, {"14:24"}, {}},
        {"an Arabic price ending",
         "ar-SA",
         "feature_ux.pricing_editor.ending",
         {{"value", endingLabel(0.99)}},
         {".99"},
         {"99."}},
    };
    test::ShippedTexts texts;
    for (const Sentence& sentence : sentences) {
        SCOPED_TRACE(sentence.name);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(sentence.locale)));
        const std::string money = shownMoney(1.63, "USD");
        const auto withMoney = [&money](std::string text, const std::string& shown) {
            if (const std::size_t at = text.find("{money}"); at != std::string::npos) {
                text.replace(at, 7, shown);
            }
            return text;
        };
        Localization::NamedArgs args;
        for (const auto& [name, value] : sentence.args) {
            args.insert(QString::fromLatin1(name), QString::fromStdString(withMoney(value, money)));
        }
        QLabel label(texts.localization().trKey(QString::fromLatin1(sentence.key), args));
        ASSERT_EQ(label.layoutDirection(), Qt::RightToLeft);
        const std::string shown = drawnIn(label);
        for (const std::string& part : sentence.drawn) {
            const std::string drawn = withMoney(part, withoutBidiControls(money));
            EXPECT_NE(shown.find(drawn), std::string::npos) << drawn << " in " << shown;
        }
        for (const std::string& part : sentence.notDrawn) {
            EXPECT_EQ(shown.find(part), std::string::npos) << part << " in " << shown;
        }
    }
}

// The editor's and the bulk workspace's rules in Arabic: the chosen ending reads ".99" in the
// chip and in the summary sentence that joins the rules.
TEST(RightToLeftSentences, TheRulesSummaryReadsThePriceEndingWithItsDotFirst)
{
    test::ShippedTexts texts;
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    const Localization& localization = texts.localization();
    const QString ending = localization.trKey(QStringLiteral("feature_ux.pricing_editor.ending"),
                                              {{QStringLiteral("value"), QString::fromStdString(endingLabel(0.99))}});
    QLabel summary(localization.trKey(QStringLiteral("feature_ux.pricing_editor.bulk_rules_summary"),
                                      {{QStringLiteral("ladder"), QStringLiteral("\u0633\u0644\u0645")},
                                       {QStringLiteral("strategy"), QStringLiteral("Pro Strategy")},
                                       {QStringLiteral("minimum"), QStringLiteral("\u0644\u0627")},
                                       {QStringLiteral("ending"), ending}}));
    const std::string shown = drawnIn(summary);
    EXPECT_NE(shown.find(".99"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("99."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Pro Strategy"), std::string::npos) << shown;
}

}  // namespace
}  // namespace ferrolin::right_to_left_sentences_test
