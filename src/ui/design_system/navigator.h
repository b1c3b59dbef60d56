#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ui/design_system/one_shot.h"

class QStackedLayout;

namespace ferrolin {

// The stack of pages of one window. A pushed page covers the one below until it is popped; the
// push completes with what the page was popped with. Pages find their navigator as their
// nearest ancestor, so a header knows whether its page can be closed. Pages come from the route
// table (src/app/routes.cpp); the navigator only stacks them.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The first page; it cannot be popped.
    void setRoot(QWidget* page);

    // Shows the page above the current one and completes with its pop result (an invalid
    // QVariant when it was closed without one, or when the navigator went away).
    QCoro::Task<QVariant> push(QWidget* page);
    // Closes the top page; the root stays.
    void pop(const QVariant& result = {});

    [[nodiscard]] bool canPop() const { return routes_.size() > 1; }
    [[nodiscard]] int depth() const { return static_cast<int>(routes_.size()); }
    [[nodiscard]] QWidget* currentPage() const;
    // Whether the page that holds `widget` is a route above the root.
    [[nodiscard]] bool canClose(const QWidget* widget) const;

    [[nodiscard]] static Navigator* of(const QWidget* widget);

signals:
    void routesChanged();

private:
    struct Route {
        QPointer<QWidget> page;
        OneShot<QVariant> result;
    };

    [[nodiscard]] int indexOfPageHolding(const QWidget* widget) const;

    QStackedLayout* stack_;
    std::vector<Route> routes_;
};

}  // namespace ferrolin
