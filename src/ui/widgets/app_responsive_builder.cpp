/*
 * Swaps its one child whenever its own width falls into a different window class. resizeEvent maps
 * the width to a class and calls build only when the class changes. rebuild reuses the stored
 * class. build drops the old child, asks the builder for a new one and emits rebuilt.
 */
#include "ui/widgets/app_responsive_builder.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace ferrolin {

AppResponsiveBuilder::AppResponsiveBuilder(Builder builder, QWidget* parent)
    : QWidget(parent)
    , builder_(std::move(builder))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void AppResponsiveBuilder::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const AppWindowClass current = windowClassFor(event->size().width());
    if (windowClass_ == current) {
        return;
    }
    build(current, event->size());
}

void AppResponsiveBuilder::rebuild()
{
    if (windowClass_) {
        build(*windowClass_, size());
    }
}

void AppResponsiveBuilder::build(AppWindowClass current, QSize limits)
{
    windowClass_ = current;
    if (child_) {
        layout()->removeWidget(child_);
        child_->hide();
        child_->deleteLater();
    }
    child_ = builder_(current, limits);
    // A builder may return null. The pane then stays empty, but rebuilt is still emitted.
    if (child_) {
        layout()->addWidget(child_);
    }
    emit rebuilt(current);
}

}  // namespace ferrolin
