#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "services/support_contact.h"

namespace ferrolin {

class Clipboard;
class UrlOpener;

// What a finished support action asks the page to tell the user; nothing when `text` is empty.
struct SupportNotice {
    UserText text{};
    bool failure = false;

    bool operator==(const SupportNotice&) const = default;
};

// The actions of the contact and privacy pages: the support mail, the diagnostics block and the
// clipboard. Each action completes with its notice once the clipboard or opener has answered;
// when the controller (and so its page) is gone by then, the action ends with
// OwnerDestroyedError and the page shows nothing. Any other failure propagates, for the page's
// sanitised failure text.
class ContactUsController {
public:
    static constexpr std::string_view kMailSubject = "Support Request - Ferrolin App";

    // `currentLocale` gives the localization layer's current tag ("pt-BR") when diagnostics are built.
    ContactUsController(Clipboard& clipboard, UrlOpener& urlOpener, SupportContact contact,
                        std::function<std::string()> currentLocale);

    [[nodiscard]] const SupportContact& contact() const { return contact_; }
    // Whether this build has a support address; without one no mail action is offered.
    [[nodiscard]] bool offersMail() const;

    // Four lines: the application, the platform it runs on, the build type and the locale.
    [[nodiscard]] std::string diagnosticsText() const;
    // "mailto:<address>?subject=…", the subject form-encoded (blanks as "+").
    [[nodiscard]] std::string supportMailLink() const;
    // "mailto:<address>" without a subject.
    [[nodiscard]] std::string plainMailLink() const;

    [[nodiscard]] QCoro::Task<SupportNotice> copyEmail();
    [[nodiscard]] QCoro::Task<SupportNotice> copyDiagnostics();
    // Opens the mail program on `link`; a link no program takes gives the launch-failed notice.
    [[nodiscard]] QCoro::Task<SupportNotice> openMail(std::string link);

    [[nodiscard]] Liveness::Token ownerToken() const { return liveness_.token(); }

private:
    [[nodiscard]] QCoro::Task<SupportNotice> copy(std::string text, std::string copiedKey);

    Clipboard& clipboard_;
    UrlOpener& urlOpener_;
    SupportContact contact_;
    std::function<std::string()> currentLocale_;
    Liveness liveness_{"ContactUsController"};
};

// A legal text with the "{contact}" line replaced by how this build is reached: the support
// address and the issue tracker that are configured, or, without either, whoever distributed it.
[[nodiscard]] std::string withSupportContact(std::string text, const SupportContact& contact);

}  // namespace ferrolin
