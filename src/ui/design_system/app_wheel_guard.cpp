#include "ui/design_system/app_wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace ferrolin {

namespace {

constexpr const char* kGuardName = "app-wheel-guard";

// The control whose value the wheel over `widget` would step: the widget itself, or the spin box
// or select whose text field it is. A popup is a window of its own and ends the search, so an
// open list keeps its wheel.
QWidget* steppedControl(QWidget& widget)
{
    for (QWidget* part = &widget; part != nullptr; part = part->parentWidget()) {
        if (AppWheelGuard::stepsWithWheel(*part)) {
            return part;
        }
        if (part->isWindow()) {
            break;
        }
    }
    return nullptr;
}

// Qt focuses the first widget under the pointer whose policy includes the wheel before any filter
// sees the event; selects and spin boxes ask for that policy themselves.
void refuseWheelFocus(QWidget& widget)
{
    if (widget.focusPolicy() == Qt::WheelFocus && AppWheelGuard::stepsWithWheel(widget)) {
        widget.setFocusPolicy(Qt::StrongFocus);
    }
}

// Offers the wheel, at `position` in `control`, to each widget that holds the control, innermost
// first, until one takes it, as Qt offers a wheel the widget under the pointer leaves: the nearest
// scroll area that can still move takes it.
void offerToHolders(QWidget& control, QPointF position, const QWheelEvent& wheel)
{
    QWidget* holder = &control;
    while (!holder->isWindow() && !holder->testAttribute(Qt::WA_NoMousePropagation)) {
        position += holder->pos();
        holder = holder->parentWidget();
        QWheelEvent offered(position, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                            wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
        offered.setTimestamp(wheel.timestamp());
        offered.ignore();
        QCoreApplication::sendEvent(holder, &offered);
        if (offered.isAccepted()) {
            return;
        }
    }
}

}  // namespace

AppWheelGuard::AppWheelGuard(QObject* parent)
    : QObject(parent)
{
    setObjectName(QString::fromLatin1(kGuardName));
}

void AppWheelGuard::install(QCoreApplication& application)
{
    if (application.findChild<AppWheelGuard*>(QString::fromLatin1(kGuardName), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application.installEventFilter(new AppWheelGuard(&application));
}

bool AppWheelGuard::stepsWithWheel(const QWidget& widget)
{
    if (qobject_cast<const QComboBox*>(&widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr) {
        return true;
    }
    return qobject_cast<const QAbstractSlider*>(&widget) != nullptr
        && qobject_cast<const QScrollBar*>(&widget) == nullptr;
}

bool AppWheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        refuseWheelFocus(*widget);
        return false;
    case QEvent::Wheel:
        return passOnUnfocused(*widget, *static_cast<QWheelEvent*>(event));
    default:
        return false;
    }
}

bool AppWheelGuard::passOnUnfocused(QWidget& receiver, QWheelEvent& wheel)
{
    QWidget* control = steppedControl(receiver);
    if (control == nullptr || control->hasFocus()) {
        return false;
    }
    offerToHolders(*control, receiver.mapTo(control, wheel.position()), wheel);
    // Taken here: Qt offers it to no one else, the control included.
    wheel.accept();
    return true;
}

}  // namespace ferrolin
