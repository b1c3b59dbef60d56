#pragma once

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support/completer.h"

class QStackedLayout;

namespace ferrolin {

// The stack of pages of one window. A pushed page covers the one below until it is popped; the
// push completes with what the page was popped with. Pages find their navigator as their
// nearest ancestor, so a header knows whether its page can be closed.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteBuilder = std::function<QWidget*()>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The first page; it cannot be popped.
    void setRoot(QWidget* page);
    void registerRoute(const QString& name, RouteBuilder builder);
    [[nodiscard]] bool hasRoute(const QString& name) const;

    // Shows the page above the current one and completes with its pop result (an invalid
    // QVariant when it was closed without one, or when the navigator went away).
    QCoro::Task<QVariant> push(QWidget* page);
    // An unknown name pushes nothing and completes at once with no result.
    QCoro::Task<QVariant> pushNamed(const QString& name);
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
        Completer<QVariant> result;
    };

    [[nodiscard]] int indexOfPageHolding(const QWidget* widget) const;

    QStackedLayout* stack_;
    std::vector<Route> routes_;
    QHash<QString, RouteBuilder> builders_;
};

}  // namespace ferrolin
