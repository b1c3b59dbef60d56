#include "ui/design_system/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>

namespace ferrolin {

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
    , stack_(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("navigator"));
    // A shortcut, because lists and scroll areas take the arrow keys with any modifier.
    auto* back = new QShortcut(this);
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Back);
    if (!keys.contains(QKeySequence(Qt::ALT | Qt::Key_Left))) {
        keys.append(QKeySequence(Qt::ALT | Qt::Key_Left));
    }
    back->setKeys(keys);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { pop(); });
}

Navigator::~Navigator()
{
    // Whoever still waits on a page learns that it closed without a result.
    for (const Route& route : routes_) {
        route.result.complete(QVariant());
    }
}

void Navigator::setRoot(QWidget* page)
{
    while (!routes_.empty()) {
        Route route = std::move(routes_.back());
        routes_.pop_back();
        route.result.complete(QVariant());
        if (route.page) {
            stack_->removeWidget(route.page);
            route.page->deleteLater();
        }
    }
    routes_.push_back({page, {}});
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    emit routesChanged();
}

QCoro::Task<QVariant> Navigator::push(QWidget* page)
{
    Route route{page, {}};
    const Completer<QVariant> result = route.result;
    routes_.push_back(std::move(route));
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    focusCurrentPage();
    emit routesChanged();
    return result.result();
}

void Navigator::pop(const QVariant& result)
{
    if (!canPop()) {
        return;
    }
    Route route = std::move(routes_.back());
    routes_.pop_back();
    if (route.page) {
        stack_->removeWidget(route.page);
        route.page->hide();
        route.page->deleteLater();
    }
    if (QWidget* below = currentPage()) {
        stack_->setCurrentWidget(below);
        focusCurrentPage();
    }
    route.result.complete(result);
    emit routesChanged();
}

void Navigator::focusCurrentPage()
{
    QWidget* page = currentPage();
    QWidget* focused = QApplication::focusWidget();
    if (page != nullptr && (focused == nullptr || !page->isAncestorOf(focused))) {
        page->setFocus(Qt::OtherFocusReason);
    }
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    // Escape goes back only when nothing inside the page took it (an editor or a popup may).
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && canPop()) {
        pop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && canPop()) {
        pop();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

QWidget* Navigator::currentPage() const
{
    return routes_.empty() ? nullptr : routes_.back().page.data();
}

int Navigator::indexOfPageHolding(const QWidget* widget) const
{
    for (int index = 0; index < static_cast<int>(routes_.size()); ++index) {
        const QWidget* page = routes_[static_cast<size_t>(index)].page;
        if (page != nullptr && (page == widget || page->isAncestorOf(widget))) {
            return index;
        }
    }
    return -1;
}

bool Navigator::canClose(const QWidget* widget) const
{
    return indexOfPageHolding(widget) > 0;
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (QWidget* ancestor = widget != nullptr ? widget->parentWidget() : nullptr; ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(ancestor)) {
            return navigator;
        }
    }
    return nullptr;
}

}  // namespace ferrolin
