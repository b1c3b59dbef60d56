#include "ui/design_system/app_scroll_area.h"

#include <QPointer>
#include <QRegion>
#include <optional>
#include <vector>

namespace ferrolin {
namespace {

QRect rectInWindow(const QWidget& widget)
{
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

// The widgets that stand above `widget` and over `area` (in the window's coordinates): its later
// siblings, and those of each of its parents up to the window, as Qt looks for them before it
// moves pixels. None when one of them paints outside its own rectangle or has a surface of its
// own, which the view cannot set aside.
std::optional<std::vector<QPointer<QWidget>>> floatingOver(QWidget& widget, const QRect& area)
{
    std::vector<QPointer<QWidget>> found;
    for (QWidget* below = &widget; !below->isWindow() && below->parentWidget() != nullptr;
         below = below->parentWidget()) {
        bool above = false;
        for (QObject* child : below->parentWidget()->children()) {
            if (child == below) {
                above = true;
                continue;
            }
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!above || sibling == nullptr || !sibling->isVisible() || sibling->isWindow()
                || !rectInWindow(*sibling).intersects(area)) {
                continue;
            }
            if (sibling->graphicsEffect() != nullptr || sibling->testAttribute(Qt::WA_NativeWindow)) {
                return std::nullopt;
            }
            found.emplace_back(sibling);
        }
    }
    return found;
}

}  // namespace

void AppScrollArea::scrollContentsBy(int dx, int dy)
{
    QWidget* content = widget();
    if (content == nullptr || !isVisible()) {
        QScrollArea::scrollContentsBy(dx, dy);
        return;
    }
    const QRect area = rectInWindow(*viewport());
    // Held weakly: what the move makes happen may close one of them.
    const std::optional<std::vector<QPointer<QWidget>>> found = floatingOver(*content, area);
    if (!found || found->empty()) {
        QScrollArea::scrollContentsBy(dx, dy);
        return;
    }
    const std::vector<QPointer<QWidget>>& floating = *found;
    // For the length of the move, the floating widgets are not shown as far as Qt's check for
    // widgets over the view goes: it moves the view's pixels, theirs among them. Only the flag
    // changes, so nothing hides, shows or is painted for it; what the move took of them along is
    // painted again below, with them on top.
    const QPoint before = content->pos();
    QRegion covered;
    for (QWidget* over : floating) {
        covered += rectInWindow(*over).intersected(area);
        over->setAttribute(Qt::WA_WState_Visible, false);
    }
    QScrollArea::scrollContentsBy(dx, dy);
    for (QWidget* over : floating) {
        if (over != nullptr) {
            over->setAttribute(Qt::WA_WState_Visible, true);
            over->update();
        }
    }
    // Qt takes a moved widget for one nothing lies over and paints it alone: the content paints
    // where the floating widgets are and where the move took their pixels, and each of them
    // paints again over it, with what lies under it.
    const QRegion stale = covered.translated(-(area.topLeft() + content->pos()));
    content->update(stale + stale.translated(content->pos() - before));
}

}  // namespace ferrolin
