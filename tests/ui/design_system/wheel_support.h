#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <vector>

namespace ferrolin::test {

// One notch of a mouse wheel: forward (positive, the page moves down to its top) or back.
enum class WheelTurn { forward = 1, back = -1 };

inline const char* turnName(WheelTurn turn)
{
    return turn == WheelTurn::forward ? "forward" : "back";
}

namespace detail {

inline bool takesFocusFromWheel(const QWidget& widget)
{
    const QWidget* shown = &widget;
    while (shown->focusProxy() != nullptr) {
        shown = shown->focusProxy();
    }
    return widget.focusPolicy() == Qt::WheelFocus && shown->focusPolicy() == Qt::WheelFocus;
}

}  // namespace detail

// Turns the mouse wheel one notch with the pointer at `point` of the window `window`, as a wheel
// of the window system reaches the widgets: the nearest widget under the pointer that takes the
// focus from the wheel gets it, then the widget under the pointer is offered the wheel and, while
// none takes it, each widget that holds it. (Offscreen, a test cannot post a wheel of the window
// system, and a wheel sent to a widget reaches that widget alone.) Returns the widget under the
// pointer.
inline QWidget* turnWheelAt(QWidget& window, QPoint point, WheelTurn turn)
{
    QWidget* under = window.childAt(point);
    under = under != nullptr ? under : &window;
    for (QWidget* candidate = under; candidate != nullptr; candidate = candidate->parentWidget()) {
        if (candidate->isEnabled() && detail::takesFocusFromWheel(*candidate)) {
            candidate->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (candidate->isWindow() || candidate->hasFocus()) {
            break;
        }
    }
    const QPoint angle(0, static_cast<int>(turn) * QWheelEvent::DefaultDeltasPerStep);
    const QPointF global = window.mapToGlobal(QPointF(point));
    QPointF position = under->mapFrom(&window, QPointF(point));
    for (QWidget* target = under;; target = target->parentWidget()) {
        QWheelEvent wheel(position, global, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.ignore();
        QApplication::sendEvent(target, &wheel);
        if (wheel.isAccepted() || target->isWindow() || target->testAttribute(Qt::WA_NoMousePropagation)) {
            break;
        }
        position += target->pos();
    }
    QApplication::processEvents();
    return under;
}

// The same with the pointer in the middle of `widget`'s part in sight.
inline QWidget* turnWheelOver(QWidget& widget, WheelTurn turn)
{
    const QRect shown = widget.visibleRegion().boundingRect();
    return turnWheelAt(*widget.window(), widget.mapTo(widget.window(), shown.center()), turn);
}

// The vertical positions of the scroll areas that hold `widget`, innermost first.
struct EnclosingScroll {
    QAbstractScrollArea* area;
    int value;
};

inline std::vector<EnclosingScroll> enclosingScrolls(const QWidget& widget)
{
    std::vector<EnclosingScroll> scrolls;
    for (QWidget* holder = widget.parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(holder)) {
            scrolls.push_back({area, area->verticalScrollBar()->value()});
        }
        if (holder->isWindow()) {
            break;
        }
    }
    return scrolls;
}

// The innermost of `before` that can still move towards `turn`, or none: the one a wheel turned
// there moves.
inline QAbstractScrollArea* areaThatMoves(const std::vector<EnclosingScroll>& before, WheelTurn turn)
{
    for (const EnclosingScroll& scroll : before) {
        const QScrollBar* bar = scroll.area->verticalScrollBar();
        if (turn == WheelTurn::back ? scroll.value < bar->maximum() : scroll.value > bar->minimum()) {
            return scroll.area;
        }
    }
    return nullptr;
}

}  // namespace ferrolin::test
