#pragma once

#include <QPointer>
#include <QScrollArea>
#include <vector>

namespace ferrolin {

// The scroll view of a page.
//
// It keeps what the user reads where it is: content that comes, goes or changes size above it
// moves the scroll value by as much, so that it stays at the same place in the view. What the
// user reads is the widget under the pointer where the pointer rests on the view, else, once the
// view is scrolled, the first one at its top edge; at the top of the content, what comes in above
// shows. Only the user's (or a page's) scroll chooses again, so a change the range cannot take
// yet is made up for once it can.
//
// Content that gets shorter under a view scrolled to its end would pull the view up. The view
// then holds room at the content's end (its bottom margin) for as long as what the user reads
// needs it; the room goes again as far as that moves nothing in sight: as content comes in below,
// and as the user scrolls back up.
//
// Qt moves the pixels already painted when a view scrolls, and paints only the strip that comes
// into sight, unless another widget of the window lies over the view: then it paints the whole
// view on every step. The window's tray floats its toast and its cards over the page, so a scroll
// with a toast in sight would paint the whole view each step. This view moves what it painted all
// the same and paints again only the strip and where the floating widgets were and now are.
//
// It does so by clearing each floating widget's visible flag for the length of the move and
// setting it again after. Invariant: the flag is set again only on a widget that still exists and
// would show by Qt's own rules (not hidden, its parent shown); one hidden or deleted during the
// move, as the content's Move event may do, stays hidden or gone, what lay under it is painted
// again, and a later hide() or show() acts on it as on any widget.
class AppScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit AppScrollArea(QWidget* parent = nullptr);

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A widget of the content and its top in the view's coordinates when it was chosen.
    struct Mark {
        QPointer<QWidget> widget;
        int top = 0;
    };

    void markReadingPosition();
    void keepReadingPosition();
    // The room held at the content's end: more where the value the view keeps lies past the
    // range's end, less where the range reaches past the view's bottom edge.
    [[nodiscard]] int room() const;
    void holdRoomFor(int value);
    void trimRoom();
    void setRoom(int wanted);
    [[nodiscard]] QWidget* readWidget() const;
    [[nodiscard]] int topInView(const QWidget& widget) const;

    // What the user reads and each of its parents inside the content, innermost first: when it
    // goes, the nearest parent that stays holds the place.
    std::vector<Mark> marks_;
    bool keeping_ = false;
    // Whether the range just ended below the value: the value change that follows at once is the
    // range's clamp, not a scroll.
    bool shrunk_ = false;
    // Whether the room at the content's end is being changed.
    bool sizing_ = false;
};

}  // namespace ferrolin
