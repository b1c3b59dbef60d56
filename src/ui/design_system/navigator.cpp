#include "ui/design_system/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>

#include "services/support/task_helpers.h"
#include "ui/design_system/app_overlay_host.h"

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
    connect(back, &QShortcut::activated, this, &Navigator::goBackByUser);
    // Only while there is a page to close: a stack inside another one's page (the home shell's)
    // would otherwise hold the same keys as the outer one, and Qt fires neither of two.
    back->setEnabled(false);
    connect(this, &Navigator::routesChanged, back, [this, back] { back->setEnabled(canPop()); });
    // A deleted widget takes the keyboard with it and hands it to nobody (Qt clears the focus).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old != nullptr && now == nullptr) {
            QMetaObject::invokeMethod(this, &Navigator::refocusAfterDeletion, Qt::QueuedConnection);
        }
    });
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

bool Navigator::focusNextPrevChild(bool next)
{
    // Qt asks for the next widget of the chain when the focused one is hidden or disabled; Tab
    // and Backtab come from a widget still shown and enabled.
    QWidget* focus = window()->focusWidget();
    if (focus != nullptr && isAncestorOf(focus) && (!focus->isVisible() || !focus->isEnabled())) {
        keepFocusNear(focus);
        // Done, yet "nothing found": a scroll area on the way would otherwise bring what has the
        // keys into view and move the page. Qt's callers need no more than the focus moved.
        return false;
    }
    return QWidget::focusNextPrevChild(next);
}

void Navigator::keepFocusNear(QWidget* lost)
{
    // The page itself: it acts on no key, and unlike a container inside it, it is no "focused
    // field" that a toast would have to keep clear of.
    QWidget* page = currentPage();
    QWidget* place = page != nullptr && page->isVisible() && page->isEnabled() ? page : this;
    if (keptFrom_ != nullptr) {
        keptFrom_->removeEventFilter(this);
    }
    keptFrom_ = lost;
    keptAt_ = place;
    lost->installEventFilter(this);
    place->setFocus(Qt::OtherFocusReason);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    const bool back = event->type() == QEvent::EnabledChange || event->type() == QEvent::Show;
    if (watched == keptFrom_ && back && keptFrom_->isVisible() && keptFrom_->isEnabled()) {
        QWidget* widget = keptFrom_;
        widget->removeEventFilter(this);
        keptFrom_ = nullptr;
        // Only while the keyboard still rests where it was kept: the user may have moved on.
        if (keptAt_ != nullptr && window()->focusWidget() == keptAt_) {
            widget->setFocus(Qt::OtherFocusReason);
        }
        keptAt_ = nullptr;
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::refocusAfterDeletion()
{
    if (window()->focusWidget() != nullptr || !window()->isActiveWindow()) {
        return;
    }
    if (QWidget* overlay = AppOverlayHost::topOverlayOver(this)) {
        overlay->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* page = currentPage()) {
        // A stack shown inside the page hands the keys to its own top page, which its ways back
        // serve.
        for (auto* inner = page->findChild<Navigator*>();
             inner != nullptr && inner->isVisible() && inner->currentPage() != nullptr;
             inner = inner->currentPage()->findChild<Navigator*>()) {
            page = inner->currentPage();
        }
        page->setFocus(Qt::OtherFocusReason);
    }
}

void Navigator::goBackByUser()
{
    if (AppOverlayHost::topOverlayOver(this) != nullptr || !canPop()) {
        return;
    }
    if (dynamic_cast<LeaveGuard*>(currentPage()) == nullptr) {
        pop();
        return;
    }
    spawn(this, leaveWhenAllowed(QPointer<QWidget>(currentPage())), "Leaving a page");
}

QCoro::Task<> Navigator::leaveWhenAllowed(QPointer<QWidget> page)
{
    const QPointer<Navigator> self(this);
    auto* guard = dynamic_cast<LeaveGuard*>(page.data());
    const bool allowed = co_await guard->mayLeave();
    // The page may have gone, or another come over it, while the user answered.
    if (self && allowed && page && currentPage() == page) {
        pop();
    }
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    // Escape goes back only when nothing inside the page took it (an editor or a popup may).
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (event->key() != Qt::Key_Escape && event->key() != Qt::Key_Back)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A page that kept the keyboard under a dialog or sheet: the overlay on top closes, not the
    // page, and holds the keyboard from now on.
    if (QWidget* overlay = AppOverlayHost::topOverlayOver(this)) {
        if (event->key() == Qt::Key_Escape) {
            overlay->setFocus(Qt::OtherFocusReason);
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(overlay, &escape);
        }
        return;
    }
    if (canPop()) {
        goBackByUser();
        return;
    }
    event->ignore();
}

void Navigator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && canPop()) {
        goBackByUser();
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
