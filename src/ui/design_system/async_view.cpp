/*
 * Switches one vertical layout between three things: placeholder bars, a failure banner and the
 * caller's content. Each public show call sets or clears failure_ and hands the phase to setPhase,
 * which sets what is visible and the dimming effect, and drops any banner outside the failure
 * phase. The banner is rebuilt from failure_ and retry_ whenever its texts or its button may
 * differ: on a new failure, a new retry and a language change. failure_ holds a value exactly
 * while the phase is failure.
 */
#include "ui/design_system/async_view.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Content kept on screen while it reloads reads as stale, not as gone.
constexpr qreal kReloadingOpacity = 0.5;

}  // namespace

AsyncView::AsyncView(QWidget* content, const Localization& localization, AsyncViewOptions options, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , options_(options)
    , layout_(new QVBoxLayout(this))
    , skeleton_(new AppSkeleton(localization.tr(LocalizationKeys::loading), options.skeletonLines))
    , content_(content)
    , dimming_(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("asyncView"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    skeleton_->setObjectName(QStringLiteral("asyncViewSkeleton"));
    layout_->addWidget(skeleton_);
    // Stretch 1 gives the content the spare height, while the skeleton keeps its own height.
    layout_->addWidget(content_, 1);
    dimming_->setOpacity(kReloadingOpacity);
    // The effect stays attached but off until setPhase enters reloading, so otherwise the content
    // draws at full opacity.
    dimming_->setEnabled(false);
    content_->setGraphicsEffect(dimming_);
    // Hidden until the first showContent: the view starts in the skeleton phase with the skeleton
    // visible.
    content_->hide();
}

void AsyncView::setRetry(std::function<void()> retry)
{
    retry_ = std::move(retry);
    // Rebuilt so that a failure already on screen gains or loses its button at once.
    if (phase_ == Phase::failure) {
        buildFailureBanner();
    }
}

void AsyncView::showSkeleton()
{
    failure_.reset();
    setPhase(Phase::skeleton);
}

void AsyncView::showContent(bool dimmed)
{
    failure_.reset();
    setPhase(dimmed ? Phase::reloading : Phase::content);
}

void AsyncView::showFailure(const SafeError& failure)
{
    failure_ = failure;
    buildFailureBanner();
    setPhase(Phase::failure);
}

void AsyncView::buildFailureBanner()
{
    // Any earlier banner goes first, so at most one banner sits in the layout.
    dropBanner();
    QWidget* action = nullptr;
    if (retry_) {
        // Pressed once per failure: a second press before the reload shows could start a second
        // load beside the first.
        retryButton_ = appButton(localization_.tr(LocalizationKeys::commonRetry), AppButtonVariant::outline, [this] {
            retryButton_->setEnabled(false);
            // The call runs on a copy: if it leads to setRetry, the closure being run is not
            // destroyed while it runs.
            const std::function<void()> retry = retry_;
            retry();
        });
        retryButton_->setObjectName(QStringLiteral("asyncViewRetry"));
        action = retryButton_;
    }
    banner_ = new AppInlineBanner(
        localization_.tr(LocalizationKeys::error),
        localization_.tr(options_.failureKey, {{QStringLiteral("error"), QString::fromStdString(failure_->code)}}),
        AppStatusTone::destructive, action);
    banner_->setObjectName(QStringLiteral("asyncViewFailure"));
    // The sentence says what went wrong; the code stays at hand for a support request.
    banner_->setToolTip(QString::fromStdString(failure_->code));
    // Index 1 places the banner between the skeleton and the content.
    layout_->insertWidget(1, banner_, 0, Qt::AlignTop);
}

void AsyncView::setPhase(Phase phase)
{
    phase_ = phase;
    const bool showsContent = phase == Phase::content || phase == Phase::reloading;
    // In the failure phase both the skeleton and the content are hidden, leaving only the banner.
    skeleton_->setVisible(phase == Phase::skeleton);
    content_->setVisible(showsContent);
    dimming_->setEnabled(phase == Phase::reloading);
    if (phase != Phase::failure) {
        dropBanner();
    }
}

// Later, not now: the retry button may be the sender whose click led here.
void AsyncView::dropBanner()
{
    if (banner_ != nullptr) {
        banner_->hide();
        banner_->deleteLater();
    }
    banner_ = nullptr;
    retryButton_ = nullptr;
}

void AsyncView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        skeleton_->setAccessibleName(localization_.tr(LocalizationKeys::loading));
        if (phase_ == Phase::failure) {
            // Rebuilt rather than edited: the title, the sentence and the button label all come
            // from localization.
            buildFailureBanner();
        }
    }
}

}  // namespace ferrolin
