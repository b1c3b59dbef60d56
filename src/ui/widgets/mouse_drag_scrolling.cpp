#include "ui/widgets/mouse_drag_scrolling.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollPrepareEvent>
#include <QScroller>

#include "ui/widgets/dismiss_keyboard_on_tap_outside.h"

namespace ferrolin {
namespace {

// Refuses a drag of the viewport it watches when the press is on a text input, which then gets
// the press at once and selects with the drag.
class TextInputsKeepTheMouse : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ScrollPrepare || !watched->isWidgetType()) {
            return false;
        }
        auto* viewport = static_cast<QWidget*>(watched);
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        for (QWidget* under = viewport->childAt(prepare->startPos().toPoint()); under != nullptr && under != viewport;
             under = under->parentWidget()) {
            if (takesTextInput(under)) {
                prepare->ignore();
                return true;
            }
        }
        return false;
    }
};

}  // namespace

void enableMouseDragScrolling(QWidget* page)
{
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>()) {
        if (takesTextInput(area)) {
            continue;
        }
        QWidget* viewport = area->viewport();
        viewport->installEventFilter(new TextInputsKeepTheMouse(viewport));
        QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    }
}

}  // namespace ferrolin
