/*
 * Provides the shared layout of the three intro pages: a header with only a badge, a text block, a
 * stage that holds the demo, and a next button. Each subclass only fills in a Content with its
 * strings, demo, duration and slide offset. A single animated value, introValue_, drives both the
 * text's opacity and the demo's downward offset. placeDemo recomputes the demo's geometry from the
 * stage size and that value. It runs on each animation tick, on every resize of the stage (seen
 * through the event filter), and from finishIntro.
 */
#include "ui/onboarding/pages/onboarding_intro_page.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/onboarding/widgets/bulk_pricing_demo.h"
#include "ui/onboarding/widgets/onboarding_step_header.h"
#include "ui/onboarding/widgets/price_history_analysis_demo.h"
#include "ui/onboarding/widgets/pricing_automation_demo.h"
#include "ui/onboarding/widgets/two_line_text.h"
#include "utils/localization.h"

namespace ferrolin {

OnboardingIntroPage::OnboardingIntroPage(Content content, QWidget* parent)
    : QWidget(parent)
    , textBlock_(new QWidget(this))
    , stage_(new QWidget(this))
    , demo_(content.demo)
    , next_(nullptr)
    , intro_(new QVariantAnimation(this))
    , slideOffset_(content.slideOffset)
{
    QVBoxLayout* column = appColumn(this, 20);
    // The skip text and its callback are left empty, because intro pages offer no skip.
    column->addWidget(new OnboardingStepHeader(content.badge, {}, {}, this));

    // An empty overline means no overline label and centred text; the welcome page is the only one
    // that sets an overline.
    const bool centred = content.overline.isEmpty();
    const Qt::Alignment alignment = centred ? Qt::AlignHCenter : Qt::AlignLeft;
    QVBoxLayout* texts = appColumn(textBlock_, 8);
    if (!centred) {
        QLabel* overline = styledLabel(
            content.overline,
            AppTextRole{.style = &AppTypography::label, .color = tokenColor(&AppColorTokens::primary)}, textBlock_);
        overline->setObjectName(QStringLiteral("onboarding-overline"));
        texts->addWidget(overline);
    }
    QLabel* title
        = styledLabel(content.title, AppTextRole{.style = &AppTypography::display, .pixelSize = 29}, textBlock_);
    title->setObjectName(QStringLiteral("onboarding-title"));
    title->setWordWrap(true);
    title->setAlignment(alignment);
    texts->addWidget(title);
    auto* description = new TwoLineText(
        content.description, AppTextRole{.color = tokenColor(&AppColorTokens::mutedForeground)}, alignment, textBlock_);
    description->setObjectName(QStringLiteral("onboarding-description"));
    texts->addWidget(description);
    // finishIntro finds this effect again through graphicsEffect() with a static_cast, so it must
    // remain the text block's only effect.
    auto* fade = new QGraphicsOpacityEffect(textBlock_);
    fade->setOpacity(0);
    textBlock_->setGraphicsEffect(fade);
    column->addWidget(textBlock_);

    // The demo is placed in the stage but not added to any layout; placeDemo alone sets its
    // geometry.
    demo_->setParent(stage_);
    stage_->setObjectName(QStringLiteral("onboarding-demo-stage"));
    // The stage is given the demo's minimum height, so the layout cannot squeeze it below that.
    stage_->setMinimumHeight(demo_->minimumSizeHint().height());
    // Without a layout on the stage, this filter is what moves the demo when the stage changes
    // size.
    stage_->installEventFilter(this);
    column->addWidget(stage_, 1);

    next_ = appButton(content.buttonText, AppButtonVariant::primary, std::move(content.next), this);
    next_->setObjectName(QStringLiteral("onboarding-next"));
    next_->setMinimumHeight(48);
    column->addWidget(next_);
    declareTrayPlace(*this, {.foot = next_});

    intro_->setStartValue(0.0);
    intro_->setEndValue(1.0);
    intro_->setDuration(content.introMs);
    intro_->setEasingCurve(QEasingCurve::OutCubic);
    // Each tick stores the value first, because placeDemo reads introValue_ to compute the offset.
    connect(intro_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        introValue_ = value.toDouble();
        fade->setOpacity(introValue_);
        placeDemo();
    });
    // Places the demo at value 0, already pushed down by its full slide offset, before the first
    // show.
    placeDemo();
}

void OnboardingIntroPage::finishIntro()
{
    introStarted_ = true;
    intro_->stop();
    introValue_ = 1;
    // Sets opacity and position directly to their end values, so a stopped animation leaves
    // nothing half done.
    static_cast<QGraphicsOpacityEffect*>(textBlock_->graphicsEffect())->setOpacity(1);
    placeDemo();
}

void OnboardingIntroPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!introStarted_) {
        introStarted_ = true;
        intro_->start();
    }
}

bool OnboardingIntroPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the stage are handled here; every event is then passed on to the base class.
    if (watched == stage_ && event->type() == QEvent::Resize) {
        placeDemo();
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingIntroPage::placeDemo()
{
    // The demo fills the stage up to the size it reads well at, centred.
    const QSize most = demo_->maximumSize();
    // Example: a 600×500 stage and a demo with a 560×400 maximum give a width of 560 and a height
    // of 400.
    const int width = std::min(stage_->width(), most.width());
    const int height = std::min(stage_->height(), most.height());
    // The offset is slideOffset_ × (1 − introValue_) × height, cut to an int. For example, 0.07 ×
    // 1 × 400 = 28 px at the start and 0 at the end.
    const int offset = static_cast<int>(slideOffset_ * (1 - introValue_) * height);
    // Continuing the example, x = (600 − 560) / 2 = 20 and y = 50 + 28 = 78, which settles at 50.
    demo_->setGeometry((stage_->width() - width) / 2, (stage_->height() - height) / 2 + offset, width, height);
}

// The only page with an overline, so its text is left-aligned; it also has the shortest slide,
// 0.06, over 700 ms.
WelcomePage::WelcomePage(const Localization& localization, const QString& badge, std::function<void()> next,
                         QWidget* parent)
    : OnboardingIntroPage({.badge = badge,
                           .overline = localization.tr(LocalizationKeys::onboardingWelcomeTitle),
                           .title = localization.tr(LocalizationKeys::onboardingDemoHeroTitle),
                           .description = localization.tr(LocalizationKeys::onboardingDemoHeroDescription),
                           .demo = new PricingAutomationDemo(localization),
                           .buttonText = localization.tr(LocalizationKeys::onboardingGetStarted),
                           .next = std::move(next),
                           .introMs = 700,
                           .slideOffset = 0.06},
                          parent)
{
    setObjectName(QStringLiteral("onboarding-welcome-page"));
}

// With no overline its text is centred; its intro runs 650 ms with a slide of 0.07.
BulkPricingPage::BulkPricingPage(const Localization& localization, const QString& badge, std::function<void()> next,
                                 QWidget* parent)
    : OnboardingIntroPage({.badge = badge,
                           .overline = {},
                           .title = localization.tr(LocalizationKeys::onboardingBulkTitle),
                           .description = localization.tr(LocalizationKeys::onboardingBulkDescription),
                           .demo = new BulkPricingDemo(localization),
                           .buttonText = localization.tr(LocalizationKeys::onboardingContinue),
                           .next = std::move(next),
                           .introMs = 650,
                           .slideOffset = 0.07},
                          parent)
{
    setObjectName(QStringLiteral("onboarding-bulk-pricing-page"));
}

PriceHistoryAnalysisPage::PriceHistoryAnalysisPage(const Localization& localization, const QString& badge,
                                                   std::function<void()> next, QWidget* parent)
    : OnboardingIntroPage({.badge = badge,
                           .overline = {},
                           .title = localization.tr(LocalizationKeys::onboardingHistoryTitle),
                           .description = localization.tr(LocalizationKeys::onboardingHistoryDescription),
                           .demo = new PriceHistoryAnalysisDemo(localization),
                           .buttonText = localization.tr(LocalizationKeys::onboardingContinue),
                           .next = std::move(next),
                           .introMs = 650,
                           .slideOffset = 0.07},
                          parent)
{
    setObjectName(QStringLiteral("onboarding-price-history-page"));
}

}  // namespace ferrolin
