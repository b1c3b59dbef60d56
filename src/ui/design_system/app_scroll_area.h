#pragma once

#include <QScrollArea>

namespace ferrolin {

// The scroll view of a page. Qt moves the pixels already painted when a view scrolls, and paints
// only the strip that comes into sight, unless another widget of the window lies over the view:
// then it paints the whole view on every step. The window's tray floats its toast and its cards
// over the page, so a scroll with a toast in sight would paint the whole view each step. This
// view moves what it painted all the same and paints again only the strip and where the floating
// widgets were and now are.
class AppScrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    void scrollContentsBy(int dx, int dy) override;
};

}  // namespace ferrolin
