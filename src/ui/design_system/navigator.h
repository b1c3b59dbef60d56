#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support/completer.h"

class QStackedLayout;

namespace ferrolin {

// A page that may hold work the user has not kept (a new strategy not saved yet): the navigator
// asks it before a way back the user took closes it. A pop the program asks for (after a save)
// asks nothing.
class LeaveGuard {
public:
    LeaveGuard() = default;
    virtual ~LeaveGuard() = default;
    LeaveGuard(const LeaveGuard&) = delete;
    LeaveGuard& operator=(const LeaveGuard&) = delete;
    LeaveGuard(LeaveGuard&&) = delete;
    LeaveGuard& operator=(LeaveGuard&&) = delete;

    // Whether the page may close: true at once when nothing would be lost, else the user's answer.
    [[nodiscard]] virtual QCoro::Task<bool> mayLeave() = 0;
};

// The stack of pages of one window, or of one part of a page (the home shell shows the pages its
// navigation opens beside that navigation): a stack inside another's page goes back first. A pushed page covers the one below until it is popped; the
// push completes with what the page was popped with. Pages find their navigator as their
// nearest ancestor, so a header knows whether its page can be closed. Pages come from the route
// table (src/app/routes.cpp); the navigator only stacks them.
//
// A pushed page also closes the ways the platform goes back: Escape, Alt+Left, the platform's
// Back keys and the mouse's back button, each when nothing inside the page takes it first. None
// of them moves the stack while a dialog or sheet is open over the window: Escape goes to the
// topmost one, which closes, and the others do nothing.
//
// The keyboard stays where the user was. A focused widget of a page that a sync, a write or a
// rebuild hides, disables or deletes would hand it to the next widget of the window's tab chain
// (the theme switch, say, which the next Space flips): it goes instead to the page on top, which
// acts on no key, and back to the widget once it is shown and enabled again while the keyboard
// still rests there.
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
    // A way back the user took (Escape, the Back keys, the mouse's back button, a page header's
    // back button): closes the top page, once a page that is a LeaveGuard allows it, unless an
    // overlay covers the window.
    void goBackByUser();

    [[nodiscard]] bool canPop() const { return routes_.size() > 1; }
    [[nodiscard]] int depth() const { return static_cast<int>(routes_.size()); }
    [[nodiscard]] QWidget* currentPage() const;
    // Whether the page that holds `widget` is a route above the root.
    [[nodiscard]] bool canClose(const QWidget* widget) const;

    [[nodiscard]] static Navigator* of(const QWidget* widget);

signals:
    void routesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Route {
        QPointer<QWidget> page;
        Completer<QVariant> result;
    };

    [[nodiscard]] int indexOfPageHolding(const QWidget* widget) const;
    // Pops `page` once its guard allows it, if it is still the top page then.
    QCoro::Task<> leaveWhenAllowed(QPointer<QWidget> page);
    // The keys reach the page on top, so that its own controls may take them first.
    void focusCurrentPage();
    // Where the keyboard goes from `lost`, a focused widget hidden or disabled: see the class.
    void keepFocusNear(QWidget* lost);
    // A focused widget was deleted: the page on top (or the overlay over it) takes the keys.
    void refocusAfterDeletion();

    QStackedLayout* stack_;
    std::vector<Route> routes_;
    // The widget the keyboard left by being hidden or disabled, and where it went.
    QPointer<QWidget> keptFrom_;
    QPointer<QWidget> keptAt_;
};

}  // namespace ferrolin
