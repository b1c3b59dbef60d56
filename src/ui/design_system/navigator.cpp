#include "ui/design_system/navigator.h"

#include <QStackedLayout>

namespace ferrolin {

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
    , stack_(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("navigator"));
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
    const OneShot<QVariant> result = route.result;
    routes_.push_back(std::move(route));
    stack_->addWidget(page);
    stack_->setCurrentWidget(page);
    emit routesChanged();
    return result.wait();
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
    }
    route.result.complete(result);
    emit routesChanged();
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
