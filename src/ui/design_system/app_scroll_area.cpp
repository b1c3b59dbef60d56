#include "ui/design_system/app_scroll_area.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <algorithm>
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

// Whether a widget set aside for the move would show by Qt's own rules: not hidden itself, and
// its parent shown.
bool showsAgain(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    return !widget.isHidden() && parent != nullptr && parent->isVisible();
}

// The room held at the content's end, on the content (the tray pads the same margin by its own).
constexpr const char* kRoomProperty = "appScrollAreaRoom";

// Between the points along the view's top edge where the first widget is looked for.
constexpr int kProbeStep = 8;

}  // namespace

AppScrollArea::AppScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    // Hover moves tell the view where the pointer rests, over whichever widget of the content.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->installEventFilter(this);
    const QScrollBar* bar = verticalScrollBar();
    // Connected after the base class's own connection: the content has moved when it runs.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A range that shrank below the value pulls it down to the end: that is no one's scroll,
        // and what the user reads stays chosen, to be made up for once the range grows again.
        const bool clamped = shrunk_ && value == bar->maximum();
        shrunk_ = false;
        if (!keeping_ && !clamped && !sizing_) {
            markReadingPosition();
            trimRoom();
        }
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // Heard before the bar bounds its value again: a value above the new end is about to be
        // clamped, unless room is held for it.
        shrunk_ = bar->value() > maximum;
        keepReadingPosition();
        trimRoom();
    });
}

bool AppScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::HoverMove:
            markReadingPosition();
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            markReadingPosition();
            // Hover is on only to hear of the pointer: the view has nothing to paint for it.
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::Move
               && std::ranges::any_of(marks_, [watched](const Mark& mark) { return mark.widget == watched; })) {
        keepReadingPosition();
    }
    return QScrollArea::eventFilter(watched, event);
}

int AppScrollArea::topInView(const QWidget& widget) const
{
    return widget.mapTo(this->widget(), QPoint(0, 0)).y() - verticalScrollBar()->value();
}

QWidget* AppScrollArea::readWidget() const
{
    QWidget* content = widget();
    const QRect shown = viewport()->rect();
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (window()->underMouse() && shown.contains(pointer)) {
        if (QWidget* under = content->childAt(content->mapFrom(viewport(), pointer))) {
            return under;
        }
    }
    if (verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        return nullptr;
    }
    for (int y = 0; y < shown.height(); y += kProbeStep) {
        for (const int x : {shown.width() / 2, shown.width() / 4, shown.width() * 3 / 4}) {
            if (QWidget* first = content->childAt(content->mapFrom(viewport(), QPoint(x, y)))) {
                return first;
            }
        }
    }
    return nullptr;
}

void AppScrollArea::markReadingPosition()
{
    QWidget* content = widget();
    QWidget* read = content != nullptr && content->isVisible() ? readWidget() : nullptr;
    std::vector<Mark> marks;
    for (QWidget* part = read; part != nullptr && part != content; part = part->parentWidget()) {
        marks.push_back(Mark{.widget = part, .top = topInView(*part)});
    }
    const auto watches = [](const std::vector<Mark>& list, const QWidget* widget) {
        return std::ranges::any_of(list, [widget](const Mark& mark) { return mark.widget == widget; });
    };
    for (const Mark& mark : marks_) {
        if (mark.widget != nullptr && !watches(marks, mark.widget)) {
            mark.widget->removeEventFilter(this);
        }
    }
    for (const Mark& mark : marks) {
        if (!watches(marks_, mark.widget)) {
            mark.widget->installEventFilter(this);
        }
    }
    marks_ = std::move(marks);
}

// The first mark that still shows in the content holds the place; the view scrolls by as much as
// it moved. A value past the range's end gets room at the content's end first, so that neither a
// shorter content nor the range's clamp moves what the user reads.
void AppScrollArea::keepReadingPosition()
{
    QWidget* content = widget();
    if (keeping_ || content == nullptr) {
        return;
    }
    for (const Mark& mark : marks_) {
        if (mark.widget == nullptr || !mark.widget->isVisible() || !content->isAncestorOf(mark.widget)) {
            continue;
        }
        QScrollBar* bar = verticalScrollBar();
        const int kept = bar->value() + topInView(*mark.widget) - mark.top;
        holdRoomFor(kept);
        if (kept != bar->value()) {
            keeping_ = true;
            bar->setValue(kept);
            keeping_ = false;
        }
        return;
    }
}

int AppScrollArea::room() const
{
    // Kept on the content: a content set later starts without any.
    return widget() != nullptr ? widget()->property(kRoomProperty).toInt() : 0;
}

void AppScrollArea::holdRoomFor(int value)
{
    if (const int missing = value - verticalScrollBar()->maximum(); missing > 0 && !sizing_) {
        setRoom(room() + missing);
    }
}

void AppScrollArea::trimRoom()
{
    const QScrollBar* bar = verticalScrollBar();
    if (const int below = bar->maximum() - bar->value(); room() > 0 && below > 0 && !sizing_) {
        setRoom(std::max(0, room() - below));
    }
}

void AppScrollArea::setRoom(int wanted)
{
    QWidget* content = widget();
    // Only a laid-out content grows with its margin.
    const int old = room();
    if (content == nullptr || content->layout() == nullptr || wanted == old) {
        return;
    }
    sizing_ = true;
    QMargins margins = content->contentsMargins();
    margins.setBottom(std::max(0, margins.bottom() - old + wanted));
    content->setProperty(kRoomProperty, wanted);
    content->setContentsMargins(margins);
    // The view takes its new range now, before the value is bounded by the old one.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &request);
    sizing_ = false;
}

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
    std::vector<QRect> places;
    for (QWidget* over : floating) {
        places.push_back(rectInWindow(*over));
        covered += places.back().intersected(area);
        over->setAttribute(Qt::WA_WState_Visible, false);
    }
    QScrollArea::scrollContentsBy(dx, dy);
    for (std::size_t index = 0; index < floating.size(); ++index) {
        QWidget* over = floating[index];
        // The move may have hidden or deleted one (the content hears of its move inside it):
        // turning the flag on again would leave it hidden and painted at once, deaf to hide().
        // Gone while set aside, it left its pixels where Qt would have painted what lies under it.
        if (over == nullptr || !showsAgain(*over)) {
            window()->update(places[index]);
            continue;
        }
        over->setAttribute(Qt::WA_WState_Visible, true);
        over->update();
    }
    // Qt takes a moved widget for one nothing lies over and paints it alone: the content paints
    // where the floating widgets are and where the move took their pixels, and each of them
    // paints again over it, with what lies under it.
    const QRegion stale = covered.translated(-(area.topLeft() + content->pos()));
    content->update(stale + stale.translated(content->pos() - before));
}

}  // namespace ferrolin
