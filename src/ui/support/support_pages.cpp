#include "ui/support/support_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/asset_bundle.h"
#include "foundation/text.h"
#include "state/app_scope.h"
#include "state/support/contact_us_controller.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

QLabel* plainText(const QString& text, AppTextRole role)
{
    QLabel* label = styledLabel(text, std::move(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

std::unique_ptr<ContactUsController> makeController(const ScreenContext& context, SupportContact contact)
{
    const Localization* localization = &context.localization;
    return std::make_unique<ContactUsController>(context.scope.clipboardProvider(), context.scope.urlOpenerProvider(),
                                                 std::move(contact),
                                                 [localization] { return localization->locale().toStdString(); });
}

// Puts the built page into its owner, in place of the one built before a language switch.
QWidget* wrapPage(QWidget* owner, QWidget* previous, AppPageScaffold* page)
{
    if (owner->layout() == nullptr) {
        auto* layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (previous != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        previous->hide();
        previous->deleteLater();
    }
    owner->layout()->addWidget(page);
    return page;
}

bool isLanguageChange(const QEvent* event)
{
    return event->type() == QEvent::LanguageChange;
}

// The text of a legal page (assets/support/<name>.txt) with this build's contact filled in.
std::string legalText(const ScreenContext& context, const std::string& name, const SupportContact& contact)
{
    return withSupportContact(context.scope.assets().loadString("assets/support/" + name + ".txt"), contact);
}

// The page of one legal text: a narrow scrolling page whose header names the text's effective
// date, and the text as one plain block on a card.
AppPageScaffold* legalPage(const ScreenContext& context, LocalizationKeys title, const std::string& text,
                           QLabel*& textLabel, QWidget* below)
{
    textLabel = plainText(QString::fromStdString(text), AppTextRole{&AppTypography::body});
    textLabel->setObjectName(QStringLiteral("legal-text"));
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* card = new QWidget;
    QVBoxLayout* column = appColumn(card, 16);
    column->addWidget(textLabel);
    if (below != nullptr) {
        column->addWidget(below, 0, Qt::AlignLeft);
    }
    auto* header = new AppPageHeader(
        {.title = context.localization.tr(title), .description = QString::fromStdString(effectiveDateLine(text))},
        context.localization);
    return new AppPageScaffold({.body = new AppSurface(card), .header = header, .scrollable = true, .narrow = true});
}

QCoro::Task<> noticeInto(QCoro::Task<SupportNotice> action, std::shared_ptr<SupportNotice> notice)
{
    *notice = co_await std::move(action);
}

QCoro::Task<> runSupportActionTask(QPointer<QWidget> page, const ScreenContext& context, Liveness::Token owner,
                                   QCoro::Task<SupportNotice> action, std::optional<LocalizationKeys> failureKey)
{
    auto notice = std::make_shared<SupportNotice>();
    // A named value, not a braced temporary: GCC 12 destroys a temporary aggregate argument of an
    // awaited call twice.
    ScreenActionOptions options;
    options.failureKey = failureKey.value_or(LocalizationKeys::commonErrorLaunchingEmail);
    options.localization = &context.localization;
    options.notifications = failureKey ? &context.notifications : nullptr;
    options.owner = owner;
    const ScreenActionOutcome outcome
        = co_await runScreenAction(page, noticeInto(std::move(action), notice), std::move(options));
    if (!page || !outcome.succeeded() || notice->text.key.empty()) {
        co_return;
    }
    const QString message = context.localization.trText(notice->text);
    if (notice->failure) {
        context.notifications.showError(page, message);
    } else {
        context.notifications.showSuccess(page, message);
    }
}

}  // namespace

void runSupportAction(QWidget* page, const ScreenContext& context, const ContactUsController& controller,
                      QCoro::Task<SupportNotice> action, std::optional<LocalizationKeys> failureKey)
{
    spawn(page, runSupportActionTask(page, context, controller.ownerToken(), std::move(action), failureKey),
          "SupportPages");
}

ContactUsScreen::ContactUsScreen(const ScreenContext& context, SupportContact contact, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(makeController(context, std::move(contact)))
{
    setObjectName(QStringLiteral("contact-page"));
    buildPage();
}

// Every text is set when the page is built: a language switch builds it again.
void ContactUsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (isLanguageChange(event) && page_ != nullptr) {
        buildPage();
    }
}

void ContactUsScreen::buildPage()
{
    const Localization& texts = context_.localization;
    mailCard_ = nullptr;
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    column->addWidget(new AppInlineBanner(texts.tr(LocalizationKeys::contactResponseTime),
                                          texts.tr(LocalizationKeys::contactDiagnosticsDescription),
                                          AppStatusTone::info));
    column->addWidget(new AppInlineBanner(texts.tr(LocalizationKeys::contactDoNotSendSecrets),
                                          texts.tr(LocalizationKeys::contactDoNotSendSecrets), AppStatusTone::warning));

    if (controller_->offersMail()) {
        auto* mail = new QWidget;
        QVBoxLayout* mailColumn = appColumn(mail, 12);
        auto* addressRow = new QWidget;
        QHBoxLayout* addressLayout = appRow(addressRow, 10);
        addressLayout->addWidget(new AppIconView(AppIconRole::mail, 20, tokenColor(&AppColorTokens::primary)));
        QLabel* address = plainText(QString::fromStdString(trim(controller_->contact().email)),
                                    AppTextRole{&AppTypography::bodyStrong});
        address->setObjectName(QStringLiteral("contact-address"));
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addressLayout->addWidget(address, 1);
        copyEmail_ = appButton(texts.tr(LocalizationKeys::copy), AppButtonVariant::ghost, [this] {
            runSupportAction(this, context_, *controller_, controller_->copyEmail(), std::nullopt);
        });
        copyEmail_->setObjectName(QStringLiteral("contact-copy-email"));
        copyEmail_->setIcon(AppIcon::icon(AppIconRole::copy));
        addressLayout->addWidget(copyEmail_);
        mailColumn->addWidget(addressRow);
        sendEmail_ = appButton(texts.tr(LocalizationKeys::commonSendEmail), AppButtonVariant::primary, [this] {
            runSupportAction(this, context_, *controller_, controller_->openMail(controller_->supportMailLink()),
                             LocalizationKeys::commonErrorLaunchingEmail);
        });
        sendEmail_->setObjectName(QStringLiteral("contact-send-email"));
        sendEmail_->setIcon(AppIcon::icon(AppIconRole::mail, AppTheme::instance().appColors().primaryForeground));
        mailColumn->addWidget(sendEmail_);
        mailCard_ = new AppSurface(mail);
        mailCard_->setObjectName(QStringLiteral("contact-mail-card"));
        column->addWidget(mailCard_);
    }

    auto* diagnostics = new QWidget;
    QVBoxLayout* diagnosticsColumn = appColumn(diagnostics, 12);
    diagnosticsColumn->addWidget(
        plainText(texts.tr(LocalizationKeys::contactDiagnosticsDescription), AppTextRole{&AppTypography::body}));
    copyDiagnostics_ = appButton(texts.tr(LocalizationKeys::contactCopyDiagnostics), AppButtonVariant::outline, [this] {
        runSupportAction(this, context_, *controller_, controller_->copyDiagnostics(), std::nullopt);
    });
    copyDiagnostics_->setObjectName(QStringLiteral("contact-copy-diagnostics"));
    diagnosticsColumn->addWidget(copyDiagnostics_, 0, Qt::AlignLeft);
    column->addWidget(new AppSurface(diagnostics));

    auto* header = new AppPageHeader({.title = texts.tr(LocalizationKeys::contactUs),
                                      .description = texts.tr(LocalizationKeys::questionsFeedbackEmail)},
                                     texts);
    page_ = wrapPage(this, page_,
                     new AppPageScaffold({.body = body, .header = header, .scrollable = true, .narrow = false}));
}

ContactUsScreen::~ContactUsScreen() = default;

PrivacyScreen::PrivacyScreen(const ScreenContext& context, SupportContact contact, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , contact_(contact)
    , controller_(makeController(context, std::move(contact)))
{
    setObjectName(QStringLiteral("privacy-page"));
    buildPage();
}

void PrivacyScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (isLanguageChange(event) && page_ != nullptr) {
        buildPage();
    }
}

void PrivacyScreen::buildPage()
{
    mail_ = nullptr;
    if (controller_->offersMail()) {
        mail_ = appButton(context_.localization.tr(LocalizationKeys::supportEmail), AppButtonVariant::ghost, [this] {
            // A mail link no program takes says so here rather than failing silently.
            runSupportAction(this, context_, *controller_, controller_->openMail(controller_->plainMailLink()),
                             LocalizationKeys::commonErrorLaunchingEmail);
        });
        mail_->setObjectName(QStringLiteral("privacy-support-email"));
        mail_->setIcon(AppIcon::icon(AppIconRole::mail, AppTheme::instance().appColors().primary));
    }
    page_ = wrapPage(this, page_,
                     legalPage(context_, LocalizationKeys::privacyPolicy,
                               legalText(context_, "privacy_policy", contact_), text_, mail_));
}

PrivacyScreen::~PrivacyScreen() = default;

TermsScreen::TermsScreen(const ScreenContext& context, const SupportContact& contact, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , contact_(contact)
{
    setObjectName(QStringLiteral("terms-page"));
    buildPage();
}

void TermsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (isLanguageChange(event) && page_ != nullptr) {
        buildPage();
    }
}

void TermsScreen::buildPage()
{
    page_ = wrapPage(this, page_,
                     legalPage(context_, LocalizationKeys::termsOfService,
                               legalText(context_, "terms_of_service", contact_), text_, nullptr));
}

}  // namespace ferrolin
