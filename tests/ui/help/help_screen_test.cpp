/*
 * Tests the help screen on a support-page fixture that gives it a context, localization, a
 * clipboard, a URL opener, toasts and screenshots. build shows a new HelpScreen at a width with a
 * support contact, and shownIds flattens the page's shown topic groups into topic ids. The tests
 * cover search and its empty state, the contact card with and without an address, and the topic
 * dialog's size, copying and closing. They also cover link and mail buttons, plain display of
 * outside text, the notice for untranslated topics, and how identifiers keep their order in Arabic
 * topics. Screenshots are taken per theme, width and language.
 */
#include "ui/help/help_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fakes/english_help_assets.h"
#include "logic/help/help_text_grammar.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_sections.h"
#include "ui/support/support_page_fixture.h"

namespace ferrolin {
namespace {

class HelpScreen : public test::SupportPageFixture {
protected:
    // Width 900 and a contact address by default. An empty string builds a contact with no
    // address, which the card and mail button react to.
    ferrolin::HelpScreen* build(int width = 900, std::string email = "help@example.com")
    {
        return show(new ferrolin::HelpScreen(*context_, SupportContact{.email = std::move(email)}), width);
    }

    // Groups and their topics are walked in order, so comparing the result also checks the order
    // shown.
    static std::vector<std::string> shownIds(const ferrolin::HelpScreen& page)
    {
        std::vector<std::string> ids;
        for (const HelpTopicGroup& group : page.shownGroups()) {
            for (const HelpTopic& topic : group.topics) {
                ids.push_back(topic.id);
            }
        }
        return ids;
    }
};

TEST_F(HelpScreen, TypingASearchShowsOnlyTheMatchingTopicsAndNothingMatchingShowsTheEmptyStateAboveTheContactCard)
{
    ferrolin::HelpScreen* page = build();
    // The unfiltered page shows four sections holding ten topic items in all.
    EXPECT_EQ(page->findChildren<SettingsSection*>().size(), 4);
    EXPECT_EQ(page->findChildren<SettingsItem*>().size(), 10);
    // The search asks how it can help; no card above it asks the same.
    EXPECT_EQ(page->searchField()->placeholderText(), tr(LocalizationKeys::helpHowCanWeHelp));
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        EXPECT_NE(label->text(), tr(LocalizationKeys::helpHowCanWeHelp));
    }

    // The result is checked straight after setText with no event turn, so filtering happens as the
    // text changes.
    page->searchField()->setText(QStringLiteral("api"));
    EXPECT_EQ(shownIds(*page), std::vector<std::string>{"api_errors"});
    EXPECT_EQ(page->findChildren<SettingsItem*>().size(), 1);
    EXPECT_EQ(page->emptyState(), nullptr);

    // The spaces around the query must not reach the message, which expects plain "zzz".
    page->searchField()->setText(QStringLiteral("  zzz "));
    // The empty state is checked only after one turn of the event loop.
    test::runOneTurn();
    EXPECT_TRUE(page->shownGroups().empty());
    ASSERT_NE(page->emptyState(), nullptr);
    EXPECT_TRUE(page->emptyState()->isVisible());
    EXPECT_TRUE(page->findChildren<SettingsItem*>().isEmpty());
    ASSERT_NE(page->mailButton(), nullptr);
    EXPECT_TRUE(page->mailButton()->isVisible());
    // The state names what was searched and how to see every topic again; the page's header
    // and description are not repeated in its place.
    QStringList said;
    for (const QLabel* label : page->emptyState()->findChildren<QLabel*>()) {
        said << label->text();
    }
    EXPECT_TRUE(said.contains(
        localization_.tr(LocalizationKeys::helpNoResults, {{QStringLiteral("query"), QStringLiteral("zzz")}})))
        << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(said.contains(tr(LocalizationKeys::helpNoResultsHint)));
    EXPECT_FALSE(said.contains(tr(LocalizationKeys::helpHowCanWeHelp)));
    EXPECT_FALSE(said.contains(tr(LocalizationKeys::helpStructuredGuideDescription)));

    // The clear button is found by its object name inside the empty state.
    auto* clear = page->emptyState()->findChild<QPushButton*>(QStringLiteral("help-clear-search"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), tr(LocalizationKeys::commonClearSearch));
    clear->click();
    settle();
    // Clearing empties the field, removes the empty state rather than hiding it, and brings all
    // ten items back.
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_EQ(page->emptyState(), nullptr);
    EXPECT_EQ(page->findChildren<SettingsItem*>().size(), 10);
}

// A build without a support address names no mail on the contact card: it says whom to ask.
TEST_F(HelpScreen, WithoutAnAddressTheContactCardPromisesNoMail)
{
    for (const std::string& email : {std::string("help@example.com"), std::string()}) {
        SCOPED_TRACE(email);
        ferrolin::HelpScreen* page = build(900, email);
        const auto* text = page->findChild<QLabel*>(QStringLiteral("help-contact-text"));
        ASSERT_NE(text, nullptr);
        // The card's text follows the address: the mail wording with one, the whom-to-ask wording
        // without.
        EXPECT_EQ(text->text(),
                  tr(email.empty() ? LocalizationKeys::contactNoAddress : LocalizationKeys::helpContactEmail));
        // A mail button exists only when there is an address.
        EXPECT_EQ(page->mailButton() != nullptr, !email.empty());
    }
}

TEST_F(HelpScreen, TheTopicDialogIsSizedByTheWindowAndCopiesTitleAndTextWithANotice)
{
    ferrolin::HelpScreen* page = build(1300);
    const HelpTopic topic = page->shownGroups().front().topics.front();
    // The topic's list item is found by the help-topic- prefix plus the topic id, and is focused
    // before the dialog opens.
    page->findChild<SettingsItem*>(QStringLiteral("help-topic-") + QString::fromStdString(topic.id))->setFocus();
    page->openTopic(topic);
    test::runOneTurn();
    HelpTopicDialog* dialog = page->topicDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // 0.94 × 1300 is beyond 820; the dialog adds its padding around the body box.
    EXPECT_EQ(dialog->width(), 820 + 48);
    // Whatever the topic's length, its lines area stays within 680 pixels of height.
    EXPECT_LE(dialog->linesArea()->height(), 680);
    // The title is plain text, so markup in a topic title is shown as written.
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("help-topic-title"))->textFormat(), Qt::PlainText);

    dialog->copyButton()->click();
    settle();
    // The copy is the title, a blank line, then the content.
    EXPECT_EQ(clipboard->text, topic.title + "\n\n" + topic.content);
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::helpHelpContentCopied));

    dialog->closeButton()->click();
    settle();
    // Closing removes the dialog, so the page reports none.
    EXPECT_EQ(page->topicDialog(), nullptr);
}

TEST_F(HelpScreen, ANarrowWindowGivesTheDialogMostOfItsWidthAndHeight)
{
    // At width 500 the dialog must fit the window and still leave at least 300 pixels for the
    // topic's lines.
    ferrolin::HelpScreen* page = build(500);
    page->openTopic(page->shownGroups().front().topics.front());
    test::runOneTurn();
    HelpTopicDialog* dialog = page->topicDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), 500);
    EXPECT_LE(dialog->height(), 760);
    EXPECT_GE(dialog->linesArea()->width(), 300);
}

TEST_F(HelpScreen, LinksAndTheMailButtonOpenOnlyWhatTheOpenerTakesAndAnEmptyAddressHidesTheButton)
{
    ferrolin::HelpScreen* page = build();
    page->mailButton()->click();
    settle();
    // The mail button opens a mailto address built from the contact's email.
    EXPECT_EQ(urlOpener->opened, std::vector<std::string>{"mailto:help@example.com"});

    // A link line is a button that opens its address.
    std::unique_ptr<QWidget> link(helpLineWidget("https://developer.apple.com/system-status/",
                                                 [&](const std::string& url) { urlOpener->opened.push_back(url); }));
    // A line holding an address becomes a button, and clicking it passes that address to the
    // callback.
    auto* button = qobject_cast<QPushButton*>(link.get());
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(urlOpener->opened.back(), "https://developer.apple.com/system-status/");

    // With the opener refusing, the list keeps its two entries and no toast appears.
    urlOpener->opens = false;
    page->mailButton()->click();
    settle();
    EXPECT_EQ(urlOpener->opened.size(), 2U);
    EXPECT_EQ(toast(), nullptr);

    // An empty address builds no mail button at all.
    EXPECT_EQ(build(900, "")->mailButton(), nullptr);
}

TEST_F(HelpScreen, OutsideTextIsShownAsPlainText)
{
    std::unique_ptr<QWidget> line(helpLineWidget("<b>not bold</b> & <a href='x'>no link</a>", {}));
    auto* label = qobject_cast<QLabel*>(line.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // Markup and entities from outside stay as literal characters: no bold, no link.
    EXPECT_EQ(label->text(), QStringLiteral("<b>not bold</b> & <a href='x'>no link</a>"));
}

// Topics that are not translated into the user's language say so once on the page and in an
// open topic, in that language; translated ones, and English, say nothing of the kind.
TEST_F(HelpScreen, TopicsShownInEnglishInAnotherLanguageSaySoOnce)
{
    struct Case {
        const char* locale;
        bool english;  // whether the topics stand in English
    };
    // Every language ships its topics: German stands in for one that does not, over the shipped
    // assets without the translated topics.
    const auto englishOnly = std::make_shared<const test::EnglishHelpAssets>(assets_);
    // Each language with its own topics shows no notice, and German with English-only topics shows
    // one.
    for (const Case& c : {Case{"en-US", false}, Case{"en-GB", false}, Case{"ja-JP", false}, Case{"de-DE", false},
                          Case{"ar-SA", false}, Case{"de-DE", true}}) {
        SCOPED_TRACE(std::string(c.locale) + (c.english ? " without its topics" : ""));
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(c.locale)));
        // Null assets are passed for every case except the English-only one.
        useAssets(c.english ? englishOnly : nullptr);
        ferrolin::HelpScreen* page = build();
        const QList<QWidget*> notices = page->findChildren<QWidget*>(QStringLiteral("help-english-only"));
        // The notice is counted by object name.
        EXPECT_EQ(notices.size(), c.english ? 1 : 0);
        EXPECT_EQ(page->englishOnlyNotice() != nullptr, c.english);
        int said = 0;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            // The notice wording is counted across every label, so it must be said exactly once.
            said += label->text() == tr(LocalizationKeys::helpEnglishOnly) ? 1 : 0;
        }
        EXPECT_EQ(said, c.english ? 1 : 0);

        page->openTopic(page->shownGroups().front().topics.front());
        test::runOneTurn();
        ASSERT_NE(page->topicDialog(), nullptr);
        const auto* strip = page->topicDialog()->findChild<QLabel*>(QStringLiteral("help-topic-strip"));
        ASSERT_NE(strip, nullptr);
        // In the dialog, the strip shows the notice when topics are English, and the content
        // description otherwise.
        EXPECT_EQ(strip->text(),
                  tr(c.english ? LocalizationKeys::helpEnglishOnly : LocalizationKeys::helpHelpContentDescription));
    }
    // Sets US English again so later tests start from it.
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

TEST_F(HelpScreen, Screenshots)
{
    screenshots(QStringLiteral("help_topics"), [this](int width) { build(width); });
    screenshots(QStringLiteral("help_no-match"),
                [this](int width) { build(width)->searchField()->setText(QStringLiteral("refund policy")); },
                {500, 1400});
    screenshots(QStringLiteral("help_no-address"),
                [this](int width) {
                    ferrolin::HelpScreen* page = build(width, "");
                    // Scrolls the page so the contact card without an address is in view.
                    page->findChild<QScrollArea*>()->ensureWidgetVisible(
                        page->findChild<QWidget*>(QStringLiteral("help-contact-card")));
                },
                {500, 1400});
    screenshots(QStringLiteral("help_topic-dialog"), [this](int width) {
        ferrolin::HelpScreen* page = build(width);
        // The troubleshooting topic shows every kind of line.
        for (const HelpTopic& topic : page->shownGroups()[2].topics) {
            if (topic.id == "api_errors") {
                page->openTopic(topic);
            }
        }
    });
}

// An Arabic topic reads from the right and keeps each identifier in its own order: the key
// file's extension inside its brackets, both ends of the UUID example, the key's BEGIN and END
// lines; every line starts at the right, a bullet's arrow points into its line. The English
// topic reads as written.
TEST_F(HelpScreen, IdentifiersOfARightToLeftTopicKeepTheirOrderScreenshots)
{
    const QString fsi = QStringLiteral("\u2068");
    const QString pdi = QStringLiteral("\u2069");
    // A sample identifier. Its exact text is searched for in the topic's lines.
    const QString uuid = QStringLiteral("57246542-96fe-1a63-e053-0824d011072a");
    // Builds a page at the width, opens the topic with that id if shown, and returns the dialog
    // after one turn. The result is null when no topic matched.
    const auto openTopic = [this](int width, const std::string& id) {
        ferrolin::HelpScreen* page = build(width);
        dropReplacedPages();
        for (const HelpTopicGroup& group : page->shownGroups()) {
            for (const HelpTopic& topic : group.topics) {
                if (topic.id == id) {
                    page->openTopic(topic);
                }
            }
        }
        test::runOneTurn();
        return page->topicDialog();
    };
    // The labels of the topic's lines, and the one that holds `part`.
    const auto lineHolding = [](const HelpTopicDialog& dialog, const QString& part) -> QLabel* {
        for (QLabel* label : dialog.linesArea()->widget()->findChildren<QLabel*>()) {
            if (label->text().contains(part)) {
                return label;
            }
        }
        return nullptr;
    };
    for (const char* locale : {"en-US", "ar-SA"}) {
        SCOPED_TRACE(locale);
        const bool rightToLeft = std::string_view(locale) == "ar-SA";
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(locale)));
        HelpTopicDialog* dialog = openTopic(1400, "connect_stores");
        ASSERT_NE(dialog, nullptr);
        const QLabel* key = lineHolding(*dialog, QStringLiteral("p8"));
        const QLabel* issuer = lineHolding(*dialog, uuid);
        ASSERT_NE(key, nullptr);
        ASSERT_NE(issuer, nullptr);
        if (rightToLeft) {
            // The brackets stay outside fsi and pdi, so only the extension is held in its own
            // order.
            EXPECT_TRUE(
                key->text().contains(QStringLiteral("(") + fsi + QStringLiteral(".p8") + pdi + QStringLiteral(")")))
                << key->text().toStdString();
            EXPECT_TRUE(issuer->text().contains(fsi + uuid + pdi)) << issuer->text().toStdString();
            EXPECT_TRUE(issuer->text().contains(fsi + QStringLiteral("UUID") + pdi)) << issuer->text().toStdString();
            EXPECT_TRUE(issuer->text().contains(fsi + QStringLiteral("END") + pdi + QStringLiteral(".")))
                << issuer->text().toStdString();
            // The key line is aligned to the right.
            EXPECT_TRUE(key->alignment().testFlag(Qt::AlignRight));
        } else {
            // English keeps the plain brackets, and no line carries fsi.
            EXPECT_TRUE(key->text().contains(QStringLiteral("(.p8)"))) << key->text().toStdString();
            EXPECT_TRUE(issuer->text().contains(QStringLiteral("(a UUID such as ") + uuid + QStringLiteral(")")));
            for (const QLabel* label : dialog->linesArea()->widget()->findChildren<QLabel*>()) {
                EXPECT_FALSE(label->text().contains(fsi)) << label->text().toStdString();
            }
        }
        // The topic that lists with arrows: each points into its line.
        HelpTopicDialog* listed = openTopic(1400, "fetch_apps");
        ASSERT_NE(listed, nullptr);
        // The expected arrow is chosen by the direction, so each case checks it points into its
        // line.
        const QString arrow = rightToLeft ? QStringLiteral("\u2190") : QStringLiteral("\u2192");
        EXPECT_NE(lineHolding(*listed, arrow), nullptr);
    }
    // ar-SA is still the locale from the loop's last case, so these shots show the Arabic topic.
    // The theme is restored when the test ends.
    const test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            HelpTopicDialog* dialog = openTopic(width, "connect_stores");
            ASSERT_NE(dialog, nullptr);
            QLabel* issuer = lineHolding(*dialog, uuid);
            ASSERT_NE(issuer, nullptr);
            settle();
            // Scrolls the issuer line into view with 120 pixels above and below, so the identifier
            // shows in the shot.
            dialog->linesArea()->ensureWidgetVisible(issuer, 0, 120);
            settle();
            const QString file = QStringLiteral("help_topic-identifiers-ar-SA_%1_%2.png").arg(width).arg(theme.name);
            // The navigator is grabbed so the dialog over the page appears in the file.
            EXPECT_TRUE(navigator_.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
        }
    }
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

// The topics and a topic's dialog in each language of the screenshots, in its own words.
class HelpScreenTranslated
    : public HelpScreen
    , public ::testing::WithParamInterface<const char*> { };

TEST_P(HelpScreenTranslated, Screenshots)
{
    const QString locale = QString::fromLatin1(GetParam());
    ASSERT_TRUE(localization_.setLocale(locale));
    // The page first: a page with an open topic leaves its dialog over the window until it goes.
    screenshots(QStringLiteral("help_topics-%1").arg(locale), [this](int width) { build(width); });
    screenshots(QStringLiteral("help_topic-dialog-%1").arg(locale), [this](int width) {
        ferrolin::HelpScreen* page = build(width);
        // Opens the first topic of the first group in that language.
        page->openTopic(page->shownGroups()[0].topics[0]);
    });
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

// One suite instance per screenshot language, named by languageName.
INSTANTIATE_TEST_SUITE_P(Languages, HelpScreenTranslated, ::testing::ValuesIn(test::kScreenshotLanguages),
                         test::languageName);

}  // namespace
}  // namespace ferrolin
