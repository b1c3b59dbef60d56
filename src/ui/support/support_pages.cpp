/*
 * Builds the contact, privacy policy and terms of service pages, each of which builds its whole
 * page in buildPage and builds it again on a language switch, with wrapPage putting the new
 * scaffold in place of the old one. The contact page shows banners and cards according to what
 * contactPage decides from whether the controller offers mail. Its buttons hand controller tasks
 * to runSupportAction, which spawns a task that runs the action through runScreenAction and then
 * shows the notice it returned as a success or an error. The legal pages load a localized text,
 * fill in the support contact, parse it into blocks and show it as one rich-text label on a card
 * built by legalPage.
 */
#include "ui/support/support_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/localized_text.h"
#include "logic/support/contact_page.h"
#include "logic/support/legal_document.h"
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

// The legal texts' rhythm: a paragraph, a heading's own line and a new section apart.
constexpr int kLegalParagraphGap = 8;
constexpr int kLegalHeadingGap = 6;
// Used as the top margin of every heading except the one opening the text.
constexpr int kLegalSectionGap = 20;

// Plain text makes a "<" or "&" in a translation show as written; wrapping keeps long sentences
// inside the narrow column.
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
    // Only the first call gives the owner its zero-margin column; later calls add to the same one.
    if (owner->layout() == nullptr) {
        auto* layout = new QVBoxLayout(owner);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (previous != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        previous->hide();
        // Deleting later keeps the old page alive until the language-change event has finished
        // reaching it.
        previous->deleteLater();
    }
    owner->layout()->addWidget(page);
    // The caller stores the returned page and passes it back as previous on the next rebuild.
    return page;
}

bool isLanguageChange(const QEvent* event)
{
    return event->type() == QEvent::LanguageChange;
}

// A legal page's text (assets/support/<name>.txt, or its translation) with this build's contact
// filled in.
LocalizedText legalText(const ScreenContext& context, const std::string& name, const SupportContact& contact)
{
    // The text comes in the UI locale, and its translated flag records whether that translation
    // was found.
    LocalizedText text = loadLocalizedText(context.scope.assets(), "assets/support", name,
                                           context.localization.locale().toStdString());
    // The support contact is filled in after loading, so every translation gets the same address.
    text.text = withSupportContact(std::move(text.text), contact);
    return text;
}

QString escaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

// The text's headings, paragraphs and bullets as one rich text in the type scale's sizes, every
// piece of the text escaped so that it reads as written. One text, not a label per line: one
// layout however long the text, and one selection across all of it. Colours are left to the
// label's palette, which follows the theme.
QString legalHtml(const LegalDocument& document)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    const QFont heading = AppTypography::cardTitle(tokens).font;
    const QFont body = AppTypography::body(tokens).font;
    // Only the size is set on the outer div; colours come from the label's palette.
    QString html = QStringLiteral("<div style=\"font-size:%1px;\">").arg(body.pixelSize());
    // inList tracks an open ul, so consecutive bullets share one list; first is cleared only after
    // a heading or paragraph, since bullets continue past that step.
    bool inList = false;
    bool first = true;
    for (const LegalBlock& block : document.blocks) {
        if (block.kind == LegalBlockKind::bullet) {
            if (!inList) {
                html += QStringLiteral("<ul style=\"margin-top:0px; margin-bottom:%1px;\">").arg(kLegalParagraphGap);
                inList = true;
            }
            // For example heading, paragraph, bullet, bullet, heading gives an h3 with no top
            // margin, a p, one ul of two items, its closing tag, then an h3 with a 20 px top
            // margin.
            html += QStringLiteral("<li style=\"margin-bottom:4px;\">%1</li>").arg(escaped(block.text));
            continue;
        }
        if (inList) {
            html += QStringLiteral("</ul>");
            inList = false;
        }
        if (block.kind == LegalBlockKind::heading) {
            // A heading opens a section: space above it, except at the top of the card.
            html += QStringLiteral("<h3 style=\"font-size:%1px; font-weight:%2; margin-top:%3px; margin-bottom:%4px;\">"
                                   "%5</h3>")
                        .arg(heading.pixelSize())
                        .arg(static_cast<int>(heading.weight()))
                        .arg(first ? 0 : kLegalSectionGap)
                        .arg(kLegalHeadingGap)
                        .arg(escaped(block.text));
        } else {
            html += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:%1px;\">%2</p>")
                        .arg(kLegalParagraphGap)
                        .arg(escaped(block.text));
        }
        first = false;
    }
    // A text ending in bullets still needs its list closed.
    if (inList) {
        html += QStringLiteral("</ul>");
    }
    return html + QStringLiteral("</div>");
}

QLabel* legalBody(const LegalDocument& document)
{
    QLabel* label = styledLabel(legalHtml(document), AppTextRole{&AppTypography::body});
    label->setObjectName(QStringLiteral("legal-text"));
    // The format is set explicitly, so the generated markup is always read as HTML and never
    // guessed.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Selection is allowed but links are not clickable.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The page of one legal text: a narrow scrolling page whose header names the text and its
// effective date in the user's language, a line saying so where the text is not translated,
// and the text laid out on a card.
AppPageScaffold* legalPage(const ScreenContext& context, LocalizationKeys title, const LocalizedText& text,
                           QWidget*& bodyWidget, QWidget* below)
{
    const Localization& texts = context.localization;
    // The document is parsed once and used both for the body and for the header's effective date.
    const LegalDocument document = parseLegalDocument(text.text);
    auto* page = new QWidget;
    QVBoxLayout* pageColumn = appColumn(page, 16);
    // The banner appears only when the user's language had no translation and the English text is
    // shown.
    if (!text.translated) {
        auto* notice
            = new AppInlineBanner(texts.tr(LocalizationKeys::legalEnglishOnly), QString(), AppStatusTone::info);
        notice->setObjectName(QStringLiteral("legal-english-only"));
        pageColumn->addWidget(notice);
    }
    auto* card = new QWidget;
    QVBoxLayout* column = appColumn(card, 16);
    bodyWidget = legalBody(document);
    column->addWidget(bodyWidget);
    // below is an extra widget placed under the text, such as the privacy page's mail button;
    // nullptr adds nothing.
    if (below != nullptr) {
        column->addWidget(below, 0, Qt::AlignLeft);
    }
    auto* surface = new AppSurface(card, AppSurfaceOptions{.padding = {24, 24, 24, 24}});
    // English standing in for a right-to-left language still reads from the left.
    if (!text.translated) {
        surface->setLayoutDirection(Qt::LeftToRight);
    }
    pageColumn->addWidget(surface);
    // With no effective date the header gets an empty description.
    QString dated;
    if (document.effectiveDate) {
        dated = texts.tr(
            LocalizationKeys::legalEffectiveDate,
            {{QStringLiteral("date"),
              QString::fromStdString(formatShortDate(*document.effectiveDate, texts.locale().toStdString()))}});
    }
    auto* header = new AppPageHeader({.title = texts.tr(title), .description = dated}, texts);
    // A legal page scrolls as a whole and uses the narrow width.
    return new AppPageScaffold({.body = page, .header = header, .scrollable = true, .narrow = true});
}

// runScreenAction takes a task with no result, so the action's notice is written into a shared
// value the caller can read once it finishes.
QCoro::Task<> noticeInto(QCoro::Task<SupportNotice> action, std::shared_ptr<SupportNotice> notice)
{
    *notice = co_await std::move(action);
}

QCoro::Task<> runSupportActionTask(QPointer<QWidget> page, const ScreenContext& context, Liveness::Token owner,
                                   QCoro::Task<SupportNotice> action, std::optional<LocalizationKeys> failureKey)
{
    // Shared so the notice stays alive across both coroutines.
    auto notice = std::make_shared<SupportNotice>();
    // A named value, not a braced temporary: GCC 12 destroys a temporary aggregate argument of an
    // awaited call twice.
    ScreenActionOptions options;
    // A copy action passes no key, so this default only fills the field.
    options.failureKey = failureKey.value_or(LocalizationKeys::commonErrorLaunchingEmail);
    options.localization = &context.localization;
    // Without a failure key no notifications are passed, so a failed copy shows no error through
    // runScreenAction.
    options.notifications = failureKey ? &context.notifications : nullptr;
    options.owner = owner;
    const ScreenActionOutcome outcome
        = co_await runScreenAction(page, noticeInto(std::move(action), notice), std::move(options));
    // Nothing is shown if the page is gone, the action failed, or the notice has an empty key.
    if (!page || !outcome.succeeded() || notice->text.key.empty()) {
        co_return;
    }
    const QString message = context.localization.trText(notice->text);
    // The notice's own failure flag, not the action's outcome, chooses an error or a success
    // message.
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
    // The task is spawned on the page with the controller's owner token, so its result is tied to
    // both.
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
        // page_ is set by the constructor's build, so only events after that rebuild the page.
        buildPage();
    }
}

void ContactUsScreen::buildPage()
{
    const Localization& texts = context_.localization;
    // contactPage decides from mail being offered whether the response-time banner, the help card
    // and the mail card appear, and which diagnostics and description texts are used.
    const ContactPage shown = contactPage(controller_->offersMail());
    // These point into the old page, which is being replaced; each is set again only if its
    // section is built.
    mailCard_ = nullptr;
    openHelp_ = nullptr;
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    // Each line once: the diagnostics are explained on their own card below.
    if (shown.responseTime) {
        auto* reply
            = new AppInlineBanner(texts.tr(LocalizationKeys::contactResponseTime), QString(), AppStatusTone::info);
        reply->setObjectName(QStringLiteral("contact-response-time"));
        column->addWidget(reply);
    }
    auto* secrets
        = new AppInlineBanner(texts.tr(LocalizationKeys::contactDoNotSendSecrets), QString(), AppStatusTone::warning);
    secrets->setObjectName(QStringLiteral("contact-no-secrets"));
    column->addWidget(secrets);

    if (shown.helpLink) {
        auto* guides = new QWidget;
        QVBoxLayout* guidesColumn = appColumn(guides, 12);
        guidesColumn->addWidget(
            plainText(texts.tr(LocalizationKeys::helpHelpContentDescription), AppTextRole{&AppTypography::body}));
        openHelp_ = appButton(texts.tr(LocalizationKeys::contactOpenHelp), AppButtonVariant::outline,
                              [this] { showRoute(this, context_, kHelpRoute); });
        openHelp_->setObjectName(QStringLiteral("contact-open-help"));
        openHelp_->setIcon(AppIcon::icon(AppIconRole::help));
        guidesColumn->addWidget(openHelp_, 0, Qt::AlignLeft);
        column->addWidget(new AppSurface(guides));
    }

    if (shown.mail) {
        auto* mail = new QWidget;
        QVBoxLayout* mailColumn = appColumn(mail, 12);
        auto* addressRow = new QWidget;
        QHBoxLayout* addressLayout = appRow(addressRow, 10);
        addressLayout->addWidget(new AppIconView(AppIconRole::mail, 20, tokenColor(&AppColorTokens::primary)));
        // The address is trimmed before it is shown and can be selected to copy by hand.
        QLabel* address = plainText(QString::fromStdString(trim(controller_->contact().email)),
                                    AppTextRole{&AppTypography::bodyStrong});
        address->setObjectName(QStringLiteral("contact-address"));
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addressLayout->addWidget(address, 1);
        copyEmail_ = appButton(texts.tr(LocalizationKeys::copy), AppButtonVariant::ghost, [this] {
            // No failure key: a failed copy gives no error notification, though a notice returned
            // by the action is still shown.
            runSupportAction(this, context_, *controller_, controller_->copyEmail(), std::nullopt);
        });
        copyEmail_->setObjectName(QStringLiteral("contact-copy-email"));
        copyEmail_->setIcon(AppIcon::icon(AppIconRole::copy));
        addressLayout->addWidget(copyEmail_);
        mailColumn->addWidget(addressRow);
        sendEmail_ = appButton(texts.tr(LocalizationKeys::commonSendEmail), AppButtonVariant::primary, [this] {
            // With a failure key, a mail link that no program opens shows an error.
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
        plainText(texts.trKey(QString::fromStdString(shown.diagnosticsKey)), AppTextRole{&AppTypography::body}));
    copyDiagnostics_ = appButton(texts.tr(LocalizationKeys::contactCopyDiagnostics), AppButtonVariant::outline, [this] {
        runSupportAction(this, context_, *controller_, controller_->copyDiagnostics(), std::nullopt);
    });
    copyDiagnostics_->setObjectName(QStringLiteral("contact-copy-diagnostics"));
    diagnosticsColumn->addWidget(copyDiagnostics_, 0, Qt::AlignLeft);
    column->addWidget(new AppSurface(diagnostics));

    auto* header = new AppPageHeader({.title = texts.tr(LocalizationKeys::contactUs),
                                      .description = texts.trKey(QString::fromStdString(shown.descriptionKey))},
                                     texts);
    // The new scaffold replaces the one from the previous build.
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
    // Without mail the page gets no button, and legalPage is given nullptr below the text.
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
                               legalText(context_, "privacy_policy", contact_), body_, mail_));
}

PrivacyScreen::~PrivacyScreen() = default;

// Terms needs no controller: it has no mail button, and the contact is only filled into the text.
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
    // Each build reloads and parses the text in the current locale.
    page_ = wrapPage(this, page_,
                     legalPage(context_, LocalizationKeys::termsOfService,
                               legalText(context_, "terms_of_service", contact_), body_, nullptr));
}

}  // namespace ferrolin
