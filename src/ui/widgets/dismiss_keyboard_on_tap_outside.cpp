/*
 * Clears focus from a text-input widget when the mouse is pressed elsewhere inside a scope widget.
 * It uses an application-wide event filter, installed for the filter object's lifetime. The filter
 * never consumes the event.
 */
#include "ui/widgets/dismiss_keyboard_on_tap_outside.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ferrolin {

bool takesTextInput(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr
        || qobject_cast<const QPlainTextEdit*>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

DismissKeyboardOnTapOutside::DismissKeyboardOnTapOutside(QWidget* scope)
    : QObject(scope)
    , scope_(scope)
{
    qApp->installEventFilter(this);
}

DismissKeyboardOnTapOutside::~DismissKeyboardOnTapOutside()
{
    qApp->removeEventFilter(this);
}

bool DismissKeyboardOnTapOutside::eventFilter(QObject* watched, QEvent* event)
{
    // Every event in the application passes through here. Anything other than a press on a widget,
    // or any event once the scope has been destroyed, leaves at once.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType() || scope_.isNull()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr || !focused->hasFocus() || !takesTextInput(focused)) {
        return false;
    }
    // A press in another window (a combo box's own list, a menu) belongs to that field's work.
    if (target->window() != focused->window() || (target != scope_ && !scope_->isAncestorOf(target))) {
        return false;
    }
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    // A press inside the focused field's own rectangle keeps the focus. The check uses the press
    // position, so the field's child widgets count as well.
    if (focused->isVisible() && focused->rect().contains(focused->mapFromGlobal(global))) {
        return false;
    }
    // Only focus changes; the press still reaches its target afterwards, because false is
    // returned.
    focused->clearFocus();
    return false;
}

}  // namespace ferrolin
