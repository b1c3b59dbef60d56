/*
 * Builds mail links and the diagnostics text for the support pages and runs the clipboard and mail
 * actions. copy and openMail take a liveness token before awaiting and call check() after each
 * await, so an action of a destroyed controller ends before making a notice. withSupportContact
 * fills a legal text's contact placeholder from the configured contact.
 */
#include "state/support/contact_us_controller.h"

#include <QByteArray>
#include <QString>
#include <vector>

#include "foundation/text.h"
#include "services/platform/clipboard.h"
#include "services/platform/url_opener.h"

namespace ferrolin {

namespace {

// Form encoding of a query value: unreserved characters stay, a blank becomes "+", the rest
// is percent-encoded.
std::string formEncoded(std::string_view value)
{
    // Blanks are kept out of percent-encoding and then turned into "+": "Support Request -
    // Ferrolin App" becomes "Support+Request+-+Ferrolin+App", since "-" is unreserved.
    const QByteArray encoded = QByteArray::fromStdString(std::string(value))
                                   .toPercentEncoding(QByteArray(" "), QByteArray())
                                   .replace(' ', '+');
    return encoded.toStdString();
}

std::string mailAddressPath(const std::string& address)
{
    // The address is a build constant, but a stray "?" or "#" in it must not start a query.
    return QByteArray::fromStdString(address).toPercentEncoding(QByteArray("@!$&'()*+,;=")).toStdString();
}

}  // namespace

ContactUsController::ContactUsController(Clipboard& clipboard, UrlOpener& urlOpener, SupportContact contact,
                                         std::function<std::string()> currentLocale)
    : clipboard_(clipboard)
    , urlOpener_(urlOpener)
    , contact_(std::move(contact))
    , currentLocale_(std::move(currentLocale))
{ }

bool ContactUsController::offersMail() const
{
    return !isBlank(contact_.email);
}

std::string ContactUsController::diagnosticsText() const
{
    return join({"App: Ferrolin", "Platform: " + buildPlatformName(), "Build mode: " + buildModeName(),
                 "Locale: " + currentLocale_()},
                "\n");
}

std::string ContactUsController::supportMailLink() const
{
    return plainMailLink() + "?subject=" + formEncoded(kMailSubject);
}

std::string ContactUsController::plainMailLink() const
{
    // The address is trimmed first, so surrounding blanks never reach the link.
    return "mailto:" + mailAddressPath(trim(contact_.email));
}

QCoro::Task<SupportNotice> ContactUsController::copyEmail()
{
    return copy(trim(contact_.email), "email_copied");
}

QCoro::Task<SupportNotice> ContactUsController::copyDiagnostics()
{
    return copy(diagnosticsText(), "contact_diagnostics_copied");
}

QCoro::Task<SupportNotice> ContactUsController::copy(std::string text, std::string copiedKey)
{
    const Liveness::Token alive = liveness_.token();
    // Across the await only locals and the token are used, and alive.check() follows before
    // anything else.
    Clipboard& clipboard = clipboard_;
    co_await clipboard.writeText(std::move(text));
    // Ends the task when the controller went during the write, so no notice is made.
    alive.check();
    co_return SupportNotice{.text = UserText{.key = std::move(copiedKey)}};
}

QCoro::Task<SupportNotice> ContactUsController::openMail(std::string link)
{
    const Liveness::Token alive = liveness_.token();
    UrlOpener& opener = urlOpener_;
    const bool openable = co_await opener.canOpen(link);
    alive.check();
    // open() is tried only when canOpen() said yes; a false from either gives the failure notice.
    if (openable && co_await opener.open(link)) {
        alive.check();
        // An empty notice: a mail program that opened needs no message.
        co_return SupportNotice{};
    }
    // This also covers the await inside open() when it returned false.
    alive.check();
    co_return SupportNotice{.text = UserText{.key = "common.email_launch_failed"}, .failure = true};
}

std::string withSupportContact(std::string text, const SupportContact& contact)
{
    std::vector<std::string> lines;
    // Blank entries are left out, and the others are trimmed.
    if (!isBlank(contact.email)) {
        lines.push_back("Email: " + trim(contact.email));
    }
    if (!isBlank(contact.issueTrackerUrl)) {
        lines.push_back("Issue tracker: " + trim(contact.issueTrackerUrl));
    }
    if (lines.empty()) {
        lines.emplace_back("Contact whoever gave you this copy of Ferrolin; this build names no address of its own.");
    }
    const std::string placeholder = "{contact}";
    // Only the first placeholder is replaced; a text without one comes back unchanged.
    if (const std::size_t at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), join(lines, "\n"));
    }
    return text;
}

}  // namespace ferrolin
