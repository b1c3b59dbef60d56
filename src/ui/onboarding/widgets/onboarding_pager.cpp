/*
 * Lays the pages in a horizontal strip and moves the strip by a single position measured in pages.
 * animateTo sets the target, animates position_ from wherever it is to the target and signals the
 * change at once. Every animation step, resize and added page re-places all pages from position_,
 * and finishSlide jumps straight to the target. Mouse presses, moves and wheel turns are accepted
 * and dropped, so they neither move pages nor reach the parent.
 */
#include "ui/onboarding/widgets/onboarding_pager.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace ferrolin {

OnboardingPager::OnboardingPager(QWidget* parent)
    : QWidget(parent)
    , slide_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("onboarding-pager"));
    slide_->setDuration(600);
    slide_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        placePages();
    });
}

void OnboardingPager::addPage(QWidget* page)
{
    page->setParent(this);
    pages_.append(page);
    placePages();
}

bool OnboardingPager::isSliding() const
{
    return slide_->state() == QAbstractAnimation::Running;
}

void OnboardingPager::animateTo(int index)
{
    // An out-of-range index or the page already targeted is ignored, with no signal.
    if (index < 0 || index >= count() || index == current_) {
        return;
    }
    current_ = index;
    slide_->stop();
    // Starting from position_ rather than from the old index lets a new target take over a slide
    // midway without a jump.
    slide_->setStartValue(position_);
    slide_->setEndValue(static_cast<double>(index));
    slide_->start();
    emit currentChanged(index);
}

void OnboardingPager::finishSlide()
{
    slide_->stop();
    position_ = current_;
    placePages();
}

void OnboardingPager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePages();
}

// Pages move only through the flow's buttons.
void OnboardingPager::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void OnboardingPager::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingPager::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingPager::placePages()
{
    for (int index = 0; index < count(); ++index) {
        const double offset = static_cast<double>(index) - position_;
        QWidget* page = pages_[index];
        // With width 400 and position_ 0.5, page 0 sits at x -200 and page 1 at x 200, and both
        // are shown; page 2, 1.5 pages away, is hidden.
        page->setGeometry(static_cast<int>(std::lround(offset * width())), 0, width(), height());
        // Only what is in view is shown, so the demos of other pages do not run.
        page->setVisible(std::abs(offset) < 1);
    }
}

}  // namespace ferrolin
