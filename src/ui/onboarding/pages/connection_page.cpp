/*
 * Builds the last onboarding step from top to bottom: a header with the skip action, a title
 * block, a scrolling column with the store cards and an information card, and the finishing
 * button. refreshCards draws both cards from two inputs: the connection state stored by showStep,
 * and the platform picked by openConnectionScreen. Tapping a card records its platform, redraws
 * the cards and starts a coroutine that pushes the connections route. On the first show, one
 * animation fades the title block and the card area in together. finishIntro jumps straight to the
 * end state and keeps the fade from starting later.
 */
#include "ui/onboarding/pages/connection_page.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "models/pricing_enums.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/onboarding/widgets/onboarding_step_header.h"
#include "ui/onboarding/widgets/platform_card.h"
#include "ui/screen_context.h"
#include "ui/widgets/platform_logo.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

QCoro::Task<> waitForConnectionsScreen(const ScreenContext& context, int tab)
{
    // The tab index goes to the route as "initialTab", and "popOnSuccess" asks that screen to
    // close itself once it succeeds; the coroutine ends when the awaited push returns.
    RouteArguments arguments{{QStringLiteral("initialTab"), tab}, {QStringLiteral("popOnSuccess"), true}};
    // What the screen closes with is not used: the cards follow the stored connections.
    static_cast<void>(co_await pushRoute(context, kConnectionsRoute, arguments));
}

// Starts the widget at opacity 0 and returns the effect so the intro can raise it; the widget
// takes ownership through setGraphicsEffect.
QGraphicsOpacityEffect* fadedIn(QWidget* widget)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    return effect;
}

}  // namespace

ConnectionPage::ConnectionPage(const ScreenContext& context, const QString& badge, std::function<void()> onContinue,
                               std::function<void()> onSkip, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , header_(nullptr)
    , apple_(nullptr)
    , google_(nullptr)
    , getStarted_(nullptr)
    , intro_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("onboarding-connection-page"));
    const Localization& localization = context.localization;
    // The four rows of the page are spaced 20 px apart, and only the scroll area stretches.
    QVBoxLayout* column = appColumn(this, 20);
    // Skipping goes through the header, while the bottom button gets onContinue; both callbacks
    // may finish onboarding.
    header_ = new OnboardingStepHeader(badge, localization.tr(LocalizationKeys::onboardingSkipForNow),
                                       std::move(onSkip), this);
    column->addWidget(header_);

    auto* titleBlock = new QWidget(this);
    QVBoxLayout* titles = appColumn(titleBlock, 8);
    QLabel* title = styledLabel(localization.tr(LocalizationKeys::onboardingConnectionTitle),
                                AppTextRole{.style = &AppTypography::display, .pixelSize = 29}, titleBlock);
    title->setObjectName(QStringLiteral("onboarding-title"));
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    titles->addWidget(title);
    QLabel* description = styledLabel(localization.tr(LocalizationKeys::onboardingConnectionDescription),
                                      AppTextRole{.color = tokenColor(&AppColorTokens::mutedForeground)}, titleBlock);
    description->setAlignment(Qt::AlignHCenter);
    description->setWordWrap(true);
    titles->addWidget(description);
    column->addWidget(titleBlock);

    // Created without a parent, because setWidget on the scroll area below takes it over.
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("onboarding-connection-cards"));
    QVBoxLayout* cardColumn = appColumn(cards, 6);
    // Tab 0 is the Apple tab of the connections screen and tab 1 is Google's; these numbers are
    // passed on as "initialTab".
    apple_ = new PlatformCard({.title = localization.tr(LocalizationKeys::onboardingConnectionAppleTitle),
                               .logo = PlatformLogoType::apple,
                               .accent = QColor(0x4B, 0x8B, 0xFF),
                               .onTap = [this] { openConnectionScreen(0, StorePlatform::apple); }},
                              cards);
    apple_->setObjectName(QStringLiteral("onboarding-apple-card"));
    cardColumn->addWidget(apple_);
    google_ = new PlatformCard({.title = localization.tr(LocalizationKeys::onboardingConnectionGoogleTitle),
                                .logo = PlatformLogoType::google,
                                .accent = kGooglePlayGreen,
                                .onTap = [this] { openConnectionScreen(1, StorePlatform::google); }},
                               cards);
    google_->setObjectName(QStringLiteral("onboarding-google-card"));
    cardColumn->addWidget(google_);

    auto* infoBody = new QWidget;
    QHBoxLayout* infoRow = appRow(infoBody, 12);
    infoRow->addWidget(new AppIconView(AppIconRole::info, 20, tokenColor(&AppColorTokens::info), infoBody), 0,
                       Qt::AlignTop);
    QLabel* info = styledLabel(localization.tr(LocalizationKeys::onboardingConnectionInfo),
                               AppTextRole{.color = tokenColor(&AppColorTokens::mutedForeground)}, infoBody);
    info->setWordWrap(true);
    infoRow->addWidget(info, 1);
    auto* infoCard = new AppSurface(infoBody, {.padding = QMargins(16, 14, 16, 14)}, cards);
    infoCard->setObjectName(QStringLiteral("onboarding-connection-info"));
    auto* infoHolder = new QWidget(cards);
    QVBoxLayout* infoMargins = appColumn(infoHolder);
    // In line with the store cards, whose glow takes the same margin.
    infoMargins->setContentsMargins(6, 6, 6, 6);
    // The info card sits inside a holder so that it can take the same 6 px inset as the cards.
    infoMargins->addWidget(infoCard);
    cardColumn->addWidget(infoHolder);
    // The stretch keeps the cards at the top when the scroll area is taller than its content.
    cardColumn->addStretch(1);

    auto* scroll = new AppScrollArea(this);
    scroll->setObjectName(QStringLiteral("onboarding-connection-scroll"));
    scroll->setWidget(cards);
    // With a resizable widget and the horizontal bar off, the cards follow the viewport's width
    // and long text wraps instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both the viewport and the cards are left unfilled, so the page behind shows through.
    scroll->viewport()->setAutoFillBackground(false);
    cards->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    getStarted_ = appButton(localization.tr(LocalizationKeys::onboardingGetStarted), AppButtonVariant::primary,
                            std::move(onContinue), this);
    getStarted_->setObjectName(QStringLiteral("onboarding-get-started"));
    getStarted_->setMinimumHeight(48);
    column->addWidget(getStarted_);
    declareTrayPlace(*this, {.scrollView = scroll, .foot = getStarted_});

    // Only the title block and the scroll area fade in; the header and the button are visible from
    // the start.
    titleFade_ = fadedIn(titleBlock);
    cardsFade_ = fadedIn(scroll);
    intro_->setStartValue(0.0);
    intro_->setEndValue(1.0);
    // Runs 0 to 1 over 1000 ms with an OutCubic easing, and each value is used directly as the
    // opacity.
    intro_->setDuration(1000);
    intro_->setEasingCurve(QEasingCurve::OutCubic);
    connect(intro_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setIntro(value.toDouble()); });
    // The first draw uses the default step and no selected card, until showStep is called.
    refreshCards();
}

void ConnectionPage::showStep(const OnboardingConnectionStep& step)
{
    step_ = step;
    refreshCards();
}

void ConnectionPage::openConnectionScreen(int tab, StorePlatform platform)
{
    // The selection is set before the push so the highlight appears at once; it stays after the
    // connections screen closes.
    selected_ = platform;
    refreshCards();
    spawn(this, waitForConnectionsScreen(context_, tab), "opening the connections screen from onboarding");
}

void ConnectionPage::refreshCards()
{
    const Localization& localization = context_.localization;
    const QString connected = localization.tr(LocalizationKeys::onboardingConnected);
    // Each card takes its subtitle (the shared "connected" text once linked), whether it is the
    // selected one, and whether it is connected. Both cards can show as connected, but at most one
    // shows as selected.
    apple_->setState(step_.appleConnected ? connected
                                          : localization.tr(LocalizationKeys::onboardingConnectionAppleSubtitle),
                     selected_ == StorePlatform::apple, step_.appleConnected);
    google_->setState(step_.googleConnected ? connected
                                            : localization.tr(LocalizationKeys::onboardingConnectionGoogleSubtitle),
                      selected_ == StorePlatform::google, step_.googleConnected);
    // Only the Google card depends on the flag; the Apple card is always shown.
    google_->setVisible(step_.googleShown);
}

void ConnectionPage::finishIntro()
{
    // Setting the flag before stopping means a later show will not start the fade again.
    introStarted_ = true;
    intro_->stop();
    setIntro(1);
}

void ConnectionPage::setIntro(double value)
{
    titleFade_->setOpacity(value);
    cardsFade_->setOpacity(value);
}

void ConnectionPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the intro, so when the pager hides and shows this page again, the
    // fade does not replay.
    if (!introStarted_) {
        introStarted_ = true;
        intro_->start();
    }
}

}  // namespace ferrolin
