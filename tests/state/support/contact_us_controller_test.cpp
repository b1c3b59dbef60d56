/*
 * Tests the support page controller: diagnostics text and its clipboard copy, mail links built
 * from the configured address, the notice returned when no program opens a link, and the
 * legal-text contact block. Each controller is built over a fake clipboard and URL opener. The
 * locale comes from a callback that reads the fixture's field, so changing that field changes what
 * the controller reports.
 */
#include "state/support/contact_us_controller.h"

#include <memory>

#include <gtest/gtest.h>

#include "fakes/fake_platform_services.h"
#include "fakes/task_test_support.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

class SupportPages : public ::testing::Test {
protected:
    std::unique_ptr<ContactUsController> controller(std::string email = "help@example.com")
    {
        // The callback reads `locale` on each call, so a change made after construction still
        // reaches the controller.
        return std::make_unique<ContactUsController>(clipboard, opener, SupportContact{.email = std::move(email)},
                                                     [this] { return locale; });
    }

    FakeClipboard clipboard;
    FakeUrlOpener opener;
    std::string locale = "en-US";
};

TEST_F(SupportPages, DiagnosticsNameTheApplicationPlatformBuildAndCurrentLocale)
{
    auto contact = controller();
    // Set after the controller is built; the diagnostics must name pt-BR, which shows the locale
    // is read when the text is made.
    locale = "pt-BR";
    EXPECT_EQ(contact->diagnosticsText(),
              "App: Ferrolin\nPlatform: " + buildPlatformName() + "\nBuild mode: " + buildModeName()
                  + "\nLocale: pt-BR");
#ifdef __linux__
    EXPECT_EQ(buildPlatformName(), "Linux");
#endif

    const SupportNotice copied = waitFor(contact->copyDiagnostics());
    EXPECT_EQ(clipboard.text, contact->diagnosticsText());
    EXPECT_EQ(copied, (SupportNotice{.text = UserText{.key = "contact_diagnostics_copied"}}));
}

TEST_F(SupportPages, TheMailLinkCarriesTheFormEncodedSubjectAndAnEmptyAddressOffersNoMail)
{
    auto contact = controller();
    EXPECT_TRUE(contact->offersMail());
    // The subject is form-encoded, so each space in it becomes '+'.
    EXPECT_EQ(contact->supportMailLink(), "mailto:help@example.com?subject=Support+Request+-+Ferrolin+App");
    EXPECT_EQ(contact->plainMailLink(), "mailto:help@example.com");
    EXPECT_FALSE(controller("")->offersMail());
    // An address of spaces only counts as no address.
    EXPECT_FALSE(controller("  ")->offersMail());
    // A stray query character in the configured address stays inside the address.
    EXPECT_EQ(controller("a?b@example.com")->plainMailLink(), "mailto:a%3Fb@example.com");
}

TEST_F(SupportPages, AMailLinkNoProgramTakesGivesTheLaunchFailedNotice)
{
    auto contact = controller();
    EXPECT_EQ(waitFor(contact->openMail(contact->supportMailLink())), SupportNotice{});
    EXPECT_EQ(opener.opened, std::vector<std::string>{contact->supportMailLink()});

    // The fake now refuses to open links, so opening one gives the failure notice.
    opener.opens = false;
    EXPECT_EQ(waitFor(contact->openMail(contact->plainMailLink())),
              (SupportNotice{.text = UserText{.key = "common.email_launch_failed"}, .failure = true}));
}

TEST_F(SupportPages, AControllerGoneBeforeTheClipboardWriteCompletesEndsWithoutANotice)
{
    auto contact = controller();
    // Holds the clipboard write so the copy is still waiting when the controller is destroyed.
    clipboard.holdWrites();
    QCoro::Task<SupportNotice> copy = contact->copyEmail();
    contact.reset();
    clipboard.releaseWrites();
    // The task ends with OwnerDestroyedError, not a notice, yet the held write still puts the
    // address on the clipboard.
    EXPECT_THROW(waitFor(std::move(copy)), OwnerDestroyedError);
    EXPECT_EQ(clipboard.text, "help@example.com");
}

TEST_F(SupportPages, LegalTextsNameTheConfiguredContactOrWhoeverDistributedTheBuild)
{
    const std::string text = "Title\nEffective date: September 29, 2025\n\nContact Us\n{contact}\n";
    EXPECT_TRUE(endsWith(
        withSupportContact(text, {.email = "help@example.com", .issueTrackerUrl = "https://example.com/issues"}),
        "Contact Us\nEmail: help@example.com\nIssue tracker: https://example.com/issues\n"));
    // An empty email drops the Email line and keeps the issue tracker line.
    EXPECT_TRUE(endsWith(withSupportContact(text, {.email = "", .issueTrackerUrl = "https://example.com/issues"}),
                         "Contact Us\nIssue tracker: https://example.com/issues\n"));
    // With no contact given, the placeholder and the Email line are both gone.
    const std::string anonymous = withSupportContact(text, {});
    EXPECT_FALSE(contains(anonymous, "{contact}"));
    EXPECT_FALSE(contains(anonymous, "Email:"));
}

}  // namespace
}  // namespace ferrolin
