#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "services/support_contact.h"
#include "ui/screen_context.h"
#include "utils/localization_keys.h"

class QPushButton;

namespace ferrolin {

class ContactUsController;
struct SupportNotice;

// How to reach support: the reply time, a warning never to send credentials, the mail card
// (address, copy, send) and the diagnostics to copy. A build without an address promises no mail
// or reply: it says whom to ask instead and leads to the help guides.
class ContactUsScreen : public QWidget {
    Q_OBJECT
public:
    ContactUsScreen(const ScreenContext& context, SupportContact contact, QWidget* parent = nullptr);
    ~ContactUsScreen() override;

    [[nodiscard]] ContactUsController& controller() const { return *controller_; }
    // Null while the build has no support address.
    [[nodiscard]] QWidget* mailCard() const { return mailCard_; }
    [[nodiscard]] QPushButton* copyEmailButton() const { return copyEmail_; }
    [[nodiscard]] QPushButton* sendEmailButton() const { return sendEmail_; }
    [[nodiscard]] QPushButton* copyDiagnosticsButton() const { return copyDiagnostics_; }
    // Null while the build has a support address.
    [[nodiscard]] QPushButton* openHelpButton() const { return openHelp_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();

    const ScreenContext& context_;
    std::unique_ptr<ContactUsController> controller_;
    QWidget* page_ = nullptr;
    QWidget* mailCard_ = nullptr;
    QPushButton* copyEmail_ = nullptr;
    QPushButton* sendEmail_ = nullptr;
    QPushButton* copyDiagnostics_ = nullptr;
    QPushButton* openHelp_ = nullptr;
};

// The privacy policy in the user's language where it is translated (else in English, saying so),
// its headings, paragraphs and bullets styled, with a support mail button while the build has
// an address.
class PrivacyScreen : public QWidget {
    Q_OBJECT
public:
    PrivacyScreen(const ScreenContext& context, SupportContact contact, QWidget* parent = nullptr);
    ~PrivacyScreen() override;

    // The policy's headings, paragraphs and bullets.
    [[nodiscard]] QWidget* policyBody() const { return body_; }
    // Null while the build has no support address.
    [[nodiscard]] QPushButton* mailButton() const { return mail_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();

    const ScreenContext& context_;
    SupportContact contact_;
    std::unique_ptr<ContactUsController> controller_;
    QWidget* page_ = nullptr;
    QWidget* body_ = nullptr;
    QPushButton* mail_ = nullptr;
};

// The terms of service, laid out as the privacy policy is.
class TermsScreen : public QWidget {
    Q_OBJECT
public:
    TermsScreen(const ScreenContext& context, const SupportContact& contact, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* termsBody() const { return body_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();

    const ScreenContext& context_;
    SupportContact contact_;
    QWidget* page_ = nullptr;
    QWidget* body_ = nullptr;
};

// Runs one support action as a screen action of `page`: when it completes while the page is
// still shown, its notice appears as a toast; a failure shows `failureKey` with the sanitised
// error code, or nothing without a key.
void runSupportAction(QWidget* page, const ScreenContext& context, const ContactUsController& controller,
                      QCoro::Task<SupportNotice> action, std::optional<LocalizationKeys> failureKey);

}  // namespace ferrolin
