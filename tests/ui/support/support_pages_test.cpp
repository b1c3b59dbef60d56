#include "ui/support/support_pages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include "state/support/contact_us_controller.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_page.h"
#include "ui/support/support_page_fixture.h"

namespace ferrolin {
namespace {

const SupportContact kContact{.email = "help@example.com", .issueTrackerUrl = "https://example.com/issues"};

class SupportPages : public test::SupportPageFixture { };

TEST_F(SupportPages, TheContactPageCopiesTheAddressAndDiagnosticsInTheCurrentLocaleWithANoticeEach)
{
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("pt-BR")));
    ContactUsScreen* page = show(new ContactUsScreen(*context_, kContact));
    page->copyDiagnosticsButton()->click();
    settle();
    ASSERT_TRUE(clipboard->text.has_value());
    EXPECT_TRUE(clipboard->text->starts_with("App: Ferrolin\n"));
    EXPECT_TRUE(clipboard->text->ends_with("\nLocale: pt-BR"));
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(), tr(LocalizationKeys::contactDiagnosticsCopied));

    page->copyEmailButton()->click();
    settle();
    EXPECT_EQ(clipboard->text, "help@example.com");
    ASSERT_TRUE(localization_.setLocale(QStringLiteral("en-US")));
}

TEST_F(SupportPages, TheWarningBannerRepeatsItsTextAndTheMailCardGoesWithoutAnAddress)
{
    ContactUsScreen* page = show(new ContactUsScreen(*context_, kContact));
    const QList<AppInlineBanner*> banners = page->findChildren<AppInlineBanner*>();
    ASSERT_EQ(banners.size(), 2);
    const QString secrets = tr(LocalizationKeys::contactDoNotSendSecrets);
    int shown = 0;
    for (const QLabel* label : banners[1]->findChildren<QLabel*>()) {
        shown += label->text() == secrets ? 1 : 0;
    }
    EXPECT_EQ(shown, 2);
    EXPECT_NE(page->mailCard(), nullptr);

    ContactUsScreen* anonymous = show(new ContactUsScreen(*context_, SupportContact{}));
    EXPECT_EQ(anonymous->mailCard(), nullptr);
    EXPECT_EQ(anonymous->sendEmailButton(), nullptr);
    EXPECT_NE(anonymous->copyDiagnosticsButton(), nullptr);
    EXPECT_EQ(show(new PrivacyScreen(*context_, SupportContact{}))->mailButton(), nullptr);
}

TEST_F(SupportPages, AMailLinkNoProgramTakesShowsTheLaunchFailureOnTheContactPage)
{
    ContactUsScreen* contact = show(new ContactUsScreen(*context_, kContact));
    contact->sendEmailButton()->click();
    settle();
    EXPECT_EQ(urlOpener->opened,
              std::vector<std::string>{"mailto:help@example.com?subject=Support+Request+-+Ferrolin+App"});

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
    clipboard->holdWrites();
    page->copyDiagnosticsButton()->click();
    settle();
    const QPointer<ContactUsScreen> closed(page);
    navigator_.setRoot(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closed.isNull());
    clipboard->releaseWrites();
    settle();
    EXPECT_EQ(clipboard->writes, 1);
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(SupportPages, TheLegalPagesShowTheirPlainTextWithTheEffectiveDateAndTheBuildsContact)
{
    PrivacyScreen* privacy = show(new PrivacyScreen(*context_, kContact));
    EXPECT_EQ(privacy->policyText()->textFormat(), Qt::PlainText);
    const QString policy = privacy->policyText()->text();
    EXPECT_TRUE(policy.contains(QStringLiteral("Email: help@example.com\nIssue tracker: https://example.com/issues")));
    EXPECT_FALSE(policy.contains(QStringLiteral("{contact}")));
    EXPECT_TRUE(policy.contains(QStringLiteral("system keychain")));
    EXPECT_TRUE(policy.contains(QStringLiteral("only when whoever deploys Ferrolin configures keys")));
    const auto* privacyHeader = privacy->findChild<AppPageHeader*>();
    ASSERT_NE(privacyHeader, nullptr);
    EXPECT_NE(privacyHeader->findChild<QLabel*>(), nullptr);
    bool dated = false;
    for (const QLabel* label : privacyHeader->findChildren<QLabel*>()) {
        dated = dated || label->text() == QStringLiteral("Effective date: September 29, 2025");
    }
    EXPECT_TRUE(dated);

    TermsScreen* terms = show(new TermsScreen(*context_, SupportContact{}));
    EXPECT_EQ(terms->termsText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(terms->termsText()->text().contains(QStringLiteral("17. Severability")));
    EXPECT_TRUE(terms->findChildren<QPushButton*>().isEmpty());
}

TEST_F(SupportPages, Screenshots)
{
    screenshots(QStringLiteral("contact_mail"),
                [this](int width) { show(new ContactUsScreen(*context_, kContact), width); });
    screenshots(QStringLiteral("contact_no-address"),
                [this](int width) { show(new ContactUsScreen(*context_, SupportContact{}), width); });
    screenshots(QStringLiteral("privacy_policy"),
                [this](int width) { show(new PrivacyScreen(*context_, kContact), width); });
    screenshots(QStringLiteral("terms_terms"),
                [this](int width) { show(new TermsScreen(*context_, kContact), width); });
}

}  // namespace
}  // namespace ferrolin
