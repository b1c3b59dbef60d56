#include "ui/onboarding/onboarding_screen.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/onboarding/pages/connection_page.h"
#include "ui/onboarding/pages/onboarding_intro_page.h"
#include "ui/onboarding/widgets/onboarding_pager.h"
#include "ui/onboarding/widgets/premium_background.h"
#include "ui/screen_action.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kMaxContentWidth = 940;
constexpr int kPadding = 16;

QCoro::Task<> runCompletion(QPointer<QWidget> page, const ScreenContext& context, Liveness::Token owner,
                            QCoro::Task<> completion)
{
    // A named value, not a braced temporary: GCC 12 destroys a temporary aggregate argument of an
    // awaited call twice.
    ScreenActionOptions options;
    options.failureKey = LocalizationKeys::error;
    options.localization = &context.localization;
    // A failed flag write leaves the user on this step with the button to press again.
    options.notifications = nullptr;
    options.owner = owner;
    static_cast<void>(co_await runScreenAction(page, std::move(completion), std::move(options)));
}

}  // namespace

OnboardingScreen::OnboardingScreen(const ScreenContext& context, OnboardingCompletion completion, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(new OnboardingController(context.scope, std::move(completion), this))
    , content_(new QWidget)
    , pager_(nullptr)
    , connectionPage_(nullptr)
{
    setObjectName(QStringLiteral("onboarding-page"));
    (void)appColumn(content_);
    buildPager();
    appColumn(this)->addWidget(new PremiumBackground(content_, this));
    connect(controller_, &OnboardingController::changed, this, [this] { refresh(); });
    refresh();
}

// Every text is set when the pages are built: a language switch builds them again, on the page
// the user had reached.
void OnboardingScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || pager_ == nullptr) {
        return;
    }
    // Later, not now: the event goes on to the old pages once this returns.
    pager_->hide();
    pager_->deleteLater();
    buildPager();
    // The pages the user has seen show as they were, without their entrance again.
    pager_->animateTo(controller_->page());
    pager_->finishSlide();
    for (int index = 0; index <= std::min(controller_->page(), 2); ++index) {
        introPage(index).finishIntro();
    }
    if (controller_->page() == 3) {
        connectionPage_->finishIntro();
    }
    refresh();
}

void OnboardingScreen::buildPager()
{
    const Localization& localization = context_.localization;
    pager_ = new OnboardingPager(content_);
    const auto badge = [this](int page) { return QString::fromStdString(controller_->stepBadge(page)); };
    const auto next = [this] { nextPage(); };
    pager_->addPage(new WelcomePage(localization, badge(0), next));
    pager_->addPage(new BulkPricingPage(localization, badge(1), next));
    pager_->addPage(new PriceHistoryAnalysisPage(localization, badge(2), next));
    connectionPage_ = new ConnectionPage(
        context_, badge(3), [this] { completeOnboarding(); }, [this] { completeOnboarding(); });
    pager_->addPage(connectionPage_);
    connect(pager_, &OnboardingPager::currentChanged, controller_, &OnboardingController::setPage);
    content_->layout()->addWidget(pager_);
}

OnboardingIntroPage& OnboardingScreen::introPage(int index) const
{
    return *static_cast<OnboardingIntroPage*>(pager_->page(index));
}

void OnboardingScreen::nextPage()
{
    if (controller_->nextPage()) {
        pager_->animateTo(controller_->page());
    }
}

void OnboardingScreen::completeOnboarding()
{
    if (isScreenBusy(this)) {
        return;
    }
    spawn(this, runCompletion(this, context_, controller_->ownerToken(), controller_->completeOnboarding()),
          "completing onboarding");
}

void OnboardingScreen::finishTransitions()
{
    pager_->finishSlide();
    for (int index = 0; index < 3; ++index) {
        introPage(index).finishIntro();
    }
    connectionPage_->finishIntro();
}

void OnboardingScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centred, at most 940 px wide, inside a 16 px margin.
    const int horizontal = std::max(kPadding, (width() - kMaxContentWidth) / 2);
    content_->setContentsMargins(horizontal, kPadding, horizontal, kPadding);
}

void OnboardingScreen::refresh()
{
    controller_->logStoreConnected();
    connectionPage_->showStep(controller_->connectionStep());
}

}  // namespace ferrolin
