/*
 * Drives the contact, privacy and terms pages through the support fixture: each test builds a page
 * over the fixture's scope, shows it as the navigator's root, clicks its buttons and settles the
 * task loop, then reads the fake clipboard, the fake link opener's record or the toast. The
 * legal-page tests parse the body label's rich text back into a QTextDocument to check block
 * kinds, font sizes and colour, and compare the header description with the localized
 * effective-date text. Tests that switch the locale set en-US again before they end. The
 * screenshot tests write one picture per theme and width, and the parameterized suite repeats two
 * pages in each screenshot language.
 */
#include "ui/support/support_pages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <initializer_list>
#include <map>

#include <gtest/gtest.h>

#include "foundation/locale_format.h"
#include "state/support/contact_us_controller.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_page.h"
#include "ui/help/help_screen.h"
#include "ui/support/support_page_fixture.h"

namespace ferrolin {
namespace {

// The contact with both an address and a tracker link; SupportContact{} stands elsewhere for a
// contact with neither, which puts the pages into their no-address wording and controls.
const SupportContact kContact{.email = "help@example.com", .issueTrackerUrl = "https://example.com/issues"};

using test::applyThemeMode;
using test::kScreenshotThemes;
using test::ScopedTheme;
using test::ThemeCase;

// An empty subclass so the tests are grouped as SupportPages; SupportPagesTranslated derives from
// it to add the language parameter.
class SupportPages : public test::SupportPageFixture { };

TEST_F(SupportPages, TheContactPageCopiesTheAddressAndDiagnosticsInTheCurrentLocaleWithANoticeEach)
{
    // The locale is set before the page is built, so the copied diagnostics report pt-BR, which
    // the ends_with check below reads as the text's last line.
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("pt-BR")));
    ContactUsScreen* page = show(new ContactUsScreen(*context_, kContact));
    // Clicking starts an asynchronous clipboard write; settle() runs the task turns so the write
    // and its notice finish before the fake clipboard and the toast are read.
    page->copyDiagnosticsButton()->click();
    settle();
    ASSERT_TRUE(clipboard->text.has_value());
    EXPECT_TRUE(clipboard->text->starts_with("App: Ferrolin\n"));
    EXPECT_TRUE(clipboard->text->ends_with("\nLocale: pt-BR"));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::contactDiagnosticsCopied));

    // The second copy replaces the clipboard text wholly, so the comparison is with the bare
    // address.
    page->copyEmailButton()->click();
    settle();
    EXPECT_EQ(clipboard->text, "help@example.com");
    // Puts the locale back for the tests that follow.
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

// Without an address nothing on the page speaks of mail or a reply: it says whom to ask instead.
TEST_F(SupportPages, TheContactPageShowsEachLineOnceAndWithoutAnAddressPromisesNoMail)
{
    // Each case pairs a contact with keys whose translated text must appear exactly once and keys
    // whose text must not appear at all.
    struct Case {
        SupportContact contact;
        std::vector<LocalizationKeys> said;
        std::vector<LocalizationKeys> unsaid;
    };
    for (const Case& c :
         {Case{kContact,
               {LocalizationKeys::contactResponseTime, LocalizationKeys::contactDoNotSendSecrets,
                LocalizationKeys::contactDiagnosticsDescription, LocalizationKeys::questionsFeedbackEmail},
               {LocalizationKeys::contactNoAddress, LocalizationKeys::contactDiagnosticsNoAddress}},
          Case{SupportContact{},
               {LocalizationKeys::contactNoAddress, LocalizationKeys::contactDoNotSendSecrets,
                LocalizationKeys::contactDiagnosticsNoAddress, LocalizationKeys::helpHelpContentDescription},
               {LocalizationKeys::contactResponseTime, LocalizationKeys::contactDiagnosticsDescription,
                LocalizationKeys::questionsFeedbackEmail}}}) {
        SCOPED_TRACE(c.contact.email);
        ContactUsScreen* page = show(new ContactUsScreen(*context_, c.contact));
        // Counts each distinct text over labels that are both visible and non-empty; a text shown
        // by two labels counts 2 and fails the check below, while a hidden label does not count as
        // said.
        std::map<QString, int> shown;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                ++shown[label->text()];
            }
        }
        for (const auto& [text, times] : shown) {
            EXPECT_EQ(times, 1) << text.toStdString();
        }
        for (const LocalizationKeys key : c.said) {
            // operator[] inserts a zero for a text never shown, so a missing line reads 0 instead
            // of failing a lookup; dottedKey names the key in the failure message.
            EXPECT_EQ(shown[tr(key)], 1) << dottedKey(key);
        }
        for (const LocalizationKeys key : c.unsaid) {
            EXPECT_EQ(shown[tr(key)], 0) << dottedKey(key);
        }
    }
    // The accessors return null for controls the page did not build, so these checks show which
    // controls each contact variant creates.
    ContactUsScreen* page = show(new ContactUsScreen(*context_, kContact));
    EXPECT_NE(page->mailCard(), nullptr);
    EXPECT_EQ(page->openHelpButton(), nullptr);
    ContactUsScreen* anonymous = show(new ContactUsScreen(*context_, SupportContact{}));
    EXPECT_EQ(anonymous->mailCard(), nullptr);
    EXPECT_EQ(anonymous->sendEmailButton(), nullptr);
    EXPECT_NE(anonymous->copyDiagnosticsButton(), nullptr);
    // The privacy page likewise builds no mail button when the contact has no address.
    EXPECT_EQ(show(new PrivacyScreen(*context_, SupportContact{}))->mailButton(), nullptr);
}

TEST_F(SupportPages, WithoutAnAddressTheContactPageLeadsToTheHelpGuides)
{
    ContactUsScreen* page = show(new ContactUsScreen(*context_, SupportContact{}));
    ASSERT_NE(page->openHelpButton(), nullptr);
    // The help button navigates; after settle() a HelpScreen must exist somewhere under the
    // navigator's window.
    page->openHelpButton()->click();
    settle();
    EXPECT_NE(navigator_.window()->findChild<HelpScreen*>(), nullptr);
}

TEST_F(SupportPages, AMailLinkNoProgramTakesShowsTheLaunchFailureOnTheContactPage)
{
    ContactUsScreen* contact = show(new ContactUsScreen(*context_, kContact));
    contact->sendEmailButton()->click();
    settle();
    // With the opener accepting, one mailto link is recorded, carrying the address and a
    // form-encoded subject in which spaces became plus signs.
    EXPECT_EQ(urlOpener->opened,
              std::vector<std::string>{"mailto:help@example.com?subject=Support+Request+-+Ferrolin+App"});

    // With the opener refusing, the page reports the launch failure as a toast instead of staying
    // silent.
    urlOpener->opens = false;
    contact->sendEmailButton()->click();
    settle();
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::commonEmailLaunchFailed));
}

TEST_F(SupportPages, ThePrivacyPagesMailLinkNoProgramTakesShowsTheLaunchFailureToo)
{
    PrivacyScreen* privacy = show(new PrivacyScreen(*context_, kContact));
    urlOpener->opens = false;
    privacy->mailButton()->click();
    settle();
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::commonEmailLaunchFailed));
}

TEST_F(SupportPages, APageClosedBeforeTheClipboardWriteCompletesShowsNothing)
{
    ContactUsScreen* page = show(new ContactUsScreen(*context_, kContact));
    // holdWrites keeps the clipboard write pending, so the page can be removed while the write
    // waits.
    clipboard->holdWrites();
    page->copyDiagnosticsButton()->click();
    settle();
    // The QPointer goes null once the page is deleted; replacing the root and flushing deferred
    // deletes destroys the page, which the assertion confirms before the write is released.
    const QPointer<ContactUsScreen> closed(page);
    navigator_.setRoot(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    // Releasing lets the write complete: it still counts as one write, but no toast appears
    // because the page that would report it is gone.
    clipboard->releaseWrites();
    settle();
    EXPECT_EQ(clipboard->writes, 1);
    EXPECT_EQ(toast(), nullptr);
}

// A legal page's text as laid out: its blocks by kind, in order.
struct LegalLayout {
    QStringList headings{};
    QStringList paragraphs{};
    QStringList bullets{};
    QString plain{};
    // Pixel size of a heading's first fragment, 0 when there are no headings; paragraphSize is
    // taken the same way from paragraphs.
    int headingSize = 0;
    int paragraphSize = 0;
    bool coloured = false;  // whether any piece sets a colour of its own instead of the theme's
};

// Parses the body label's HTML into a QTextDocument and sorts its non-empty blocks: a heading
// level above zero makes a heading, membership in a text list a bullet, anything else a paragraph.
// Returns an empty layout when the body is not a QLabel.
LegalLayout legalLayout(const QWidget* body)
{
    const auto* label = qobject_cast<const QLabel*>(body);
    if (label == nullptr) {
        return {};
    }
    QTextDocument document;
    document.setHtml(label->text());
    LegalLayout layout{.plain = document.toPlainText()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextCharFormat format = block.charFormat();
        // Colour is checked on every block, empty ones included, because this runs before the
        // empty-block skip.
        layout.coloured = layout.coloured || format.hasProperty(QTextFormat::ForegroundBrush);
        if (block.text().isEmpty()) {
            continue;
        }
        if (block.blockFormat().headingLevel() > 0) {
            layout.headings << block.text();
            // Each later heading overwrites the size, so the result is the last heading's size;
            // paragraphs behave the same way.
            layout.headingSize = block.begin().fragment().charFormat().font().pixelSize();
        } else if (block.textList() != nullptr) {
            layout.bullets << block.text();
        } else {
            layout.paragraphs << block.text();
            layout.paragraphSize = block.begin().fragment().charFormat().font().pixelSize();
        }
    }
    return layout;
}

QString headerDescription(const QWidget& page)
{
    // The header description is found by object name; an empty string when it is absent lets the
    // comparisons fail instead of crashing.
    const auto* description = page.findChild<QLabel*>(QStringLiteral("pageHeaderDescription"));
    return description == nullptr ? QString() : description->text();
}

TEST_F(SupportPages, TheLegalPagesLayOutHeadingsParagraphsAndBulletsInTheThemesStyles)
{
    // ScopedTheme restores the theme after the loop has applied each screenshot theme.
    const ScopedTheme restore;
    // A contact that looks like markup is shown as written.
    const SupportContact contact{.email = "help@example.com",
                                 .issueTrackerUrl = "https://example.com/issues?a=1&b=<i>"};
    // Each theme gets a freshly built privacy page, so the body's palette and inline formats are
    // checked in both.
    for (const ThemeCase& theme : kScreenshotThemes) {
        SCOPED_TRACE(theme.name);
        applyThemeMode(theme.mode);
        const AppColorTokens& colors = AppTheme::instance().appColors();
        PrivacyScreen* privacy = show(new PrivacyScreen(*context_, contact));
        // The body must be a rich-text label whose palette colour is the current theme's
        // foreground.
        const auto* body = qobject_cast<const QLabel*>(privacy->policyBody());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->textFormat(), Qt::RichText);
        EXPECT_EQ(body->palette().color(QPalette::WindowText), colors.foreground);
        const LegalLayout layout = legalLayout(body);
        for (const char* heading : {"Summary", "Personal Data We Process", "Local Storage", "Contact Us"}) {
            EXPECT_TRUE(layout.headings.contains(QString::fromLatin1(heading))) << heading;
        }
        // Title and effective date are absent from the body; the date appears in the header
        // description instead, checked at the end of the loop.
        EXPECT_FALSE(layout.plain.contains(QStringLiteral("Ferrolin Privacy Policy")));
        EXPECT_FALSE(layout.plain.contains(QStringLiteral("Effective date")));
        EXPECT_TRUE(layout.paragraphs.contains(QStringLiteral("Email: help@example.com")));
        // The tracker URL's ampersand and angle brackets arrive as literal text, so the page must
        // have escaped them before building its HTML.
        EXPECT_TRUE(layout.paragraphs.contains(QStringLiteral("Issue tracker: https://example.com/issues?a=1&b=<i>")));
        EXPECT_GE(layout.bullets.size(), 5);
        EXPECT_TRUE(layout.bullets.contains(QStringLiteral("Your preferences, in the system's settings store.")));
        EXPECT_GT(layout.paragraphSize, 0);
        // Headings must be larger than paragraphs, and no block may carry a foreground of its own,
        // so the text follows the label's theme palette.
        EXPECT_GT(layout.headingSize, layout.paragraphSize);
        EXPECT_FALSE(layout.coloured);
        // In English no English-only notice is shown.
        EXPECT_EQ(privacy->findChild<QWidget*>(QStringLiteral("legal-english-only")), nullptr);
        EXPECT_EQ(headerDescription(*privacy),
                  localization_.tr(LocalizationKeys::legalEffectiveDate,
                                   {{QStringLiteral("date"), QStringLiteral("Sep 29, 2025")}}));
    }

    // The terms page is checked once, with an empty contact: 17 headings, the last numbered 17,
    // and no push buttons at all.
    TermsScreen* terms = show(new TermsScreen(*context_, SupportContact{}));
    const LegalLayout layout = legalLayout(terms->termsBody());
    EXPECT_EQ(layout.headings.size(), 17);
    EXPECT_EQ(layout.headings.back(), QStringLiteral("17. Severability"));
    EXPECT_TRUE(layout.paragraphs.contains(
        QStringLiteral("App Store and Google Play are trademarks of Apple Inc. and Google LLC.")));
    EXPECT_TRUE(terms->findChildren<QPushButton*>().isEmpty());
}

// No legal text ships in Portuguese, Japanese or Arabic yet: the page says so once, in the
// user's language, and dates the English text in the user's format.
TEST_F(SupportPages, ALegalTextWithoutItsTranslationSaysSoOnceInTheUsersLanguage)
{
    // For each non-English locale both legal pages are built, and each must carry exactly one
    // notice whose labels hold only the translated English-only line.
    for (const char* locale : {"pt-BR", "ja-JP", "ar-SA"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(localization_.setLocale(QString::fromLatin1(locale)));
        for (QWidget* page : std::initializer_list<QWidget*>{show(new PrivacyScreen(*context_, kContact)),
                                                             show(new TermsScreen(*context_, kContact))}) {
            const QList<QWidget*> notices = page->findChildren<QWidget*>(QStringLiteral("legal-english-only"));
            ASSERT_EQ(notices.size(), 1);
            QStringList shown;
            for (const QLabel* label : notices.front()->findChildren<QLabel*>()) {
                shown << label->text();
            }
            EXPECT_EQ(shown, QStringList{tr(LocalizationKeys::legalEnglishOnly)});
            // The expected date is formatted by the same formatShortDate with the same locale as
            // the page; the check accepts that day or the day before.
            const QString date = QString::fromStdString(formatShortDate(DateTime::utc(2025, 9, 29), locale));
            const QString description = headerDescription(*page);
            EXPECT_TRUE(description
                            == localization_.tr(LocalizationKeys::legalEffectiveDate, {{QStringLiteral("date"), date}})
                        || description
                            == localization_.tr(
                                LocalizationKeys::legalEffectiveDate,
                                {{QStringLiteral("date"),
                                  QString::fromStdString(formatShortDate(DateTime::utc(2025, 9, 28), locale))}}))
                << description.toStdString();
            // The English label must not leak into a translated header.
            EXPECT_FALSE(description.contains(QStringLiteral("Effective date")));
        }
    }
    // Puts the locale back for the tests that follow.
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

// Contact pages are taken at 500 and 1400 wide, legal pages at the default widths; each call
// writes one PNG per theme and width.
TEST_F(SupportPages, Screenshots)
{
    screenshots(QStringLiteral("contact_mail"),
                [this](int width) { show(new ContactUsScreen(*context_, kContact), width); }, {500, 1400});
    screenshots(QStringLiteral("contact_no-address"),
                [this](int width) { show(new ContactUsScreen(*context_, SupportContact{}), width); }, {500, 1400});
    screenshots(QStringLiteral("privacy_policy"),
                [this](int width) { show(new PrivacyScreen(*context_, kContact), width); });
    screenshots(QStringLiteral("terms_terms"),
                [this](int width) { show(new TermsScreen(*context_, kContact), width); });
}

// The privacy policy and the contact page in each language of the screenshots.
class SupportPagesTranslated
    : public SupportPages
    , public ::testing::WithParamInterface<const char*> { };

TEST_P(SupportPagesTranslated, Screenshots)
{
    // The locale goes into the file name, giving for example privacy_policy-ja-JP_500_<theme>.png.
    const QString locale = QString::fromLatin1(GetParam());
    ASSERT_TRUE(localization_.setLocale(locale));
    screenshots(QStringLiteral("privacy_policy-%1").arg(locale),
                [this](int width) { show(new PrivacyScreen(*context_, kContact), width); });
    screenshots(QStringLiteral("contact_mail-%1").arg(locale),
                [this](int width) { show(new ContactUsScreen(*context_, kContact), width); });
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

// Creates one test per entry of kScreenshotLanguages, named by languageName with the hyphens
// dropped.
INSTANTIATE_TEST_SUITE_P(Languages, SupportPagesTranslated, ::testing::ValuesIn(test::kScreenshotLanguages),
                         test::languageName);

}  // namespace
}  // namespace ferrolin
