#pragma once

#include <QObject>

class QCoreApplication;
class QWheelEvent;
class QWidget;

namespace ferrolin {

// Input only where the user aims. A control that holds a value the wheel would step (a select,
// a spin box or date or time field, a slider that is not a scroll bar) takes the mouse wheel only
// while it has the keyboard focus. Without it, the wheel goes on to what holds the control, as if
// the pointer rested on the page there, so the page scrolls past its selects instead of changing
// them; and the wheel never gives such a control the focus. One guard serves every window: it is
// installed once, where the application starts.
class AppWheelGuard : public QObject {
    Q_OBJECT
public:
    // Watches every widget of `application` from now on; the guard is the application's child.
    // A second call does nothing.
    static void install(QCoreApplication& application);

    // Whether the wheel would step `widget`'s value: a QComboBox, a QAbstractSpinBox (spin boxes,
    // date and time fields) or a QAbstractSlider other than a QScrollBar.
    [[nodiscard]] static bool stepsWithWheel(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppWheelGuard(QObject* parent);

    // Hands the wheel over `receiver` on to the holders of its control when that control lacks the
    // focus; whether it did.
    static bool passOnUnfocused(QWidget& receiver, QWheelEvent& wheel);
};

}  // namespace ferrolin
