#pragma once

#include <QModelIndex>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace ferrolin {

// One thing on a page the user presses, types into or picks from, where it shows now. The one
// definition of a control: the window's tray leaves them free, and the tests check the tray
// against the same list.
struct AppControlArea {
    // The control, or the item view that holds the cell.
    const QWidget* widget = nullptr;
    // Where it shows, in the coordinates of the window asked about, clipped by every widget
    // around it (a control scrolled out of its view shows nowhere).
    QRect rect;
    // A cell's row in its view; -1 for a widget.
    int row = -1;
};

// Whether the widget is a control: a button, a line edit, a select, a spin box or date field, a
// slider, a tab bar, a text box the user may edit, or a widget declared with declareControl. A
// text that only shows, a scroll bar or an item view as a whole is none.
[[nodiscard]] bool isControl(const QWidget& widget);

// Declares a widget of another kind a control (a custom-painted one the user presses), or, with
// `control` false, no longer one (a surface that stops taking taps).
void declareControl(QWidget& widget, bool control = true);

// The part of an item view's row the user clicks to change a value (a price table's price
// cell), in the view's viewport coordinates; empty where the row has none. `row` is the row's
// rectangle across the viewport.
using AppCellArea = std::function<QRect(const QModelIndex& index, const QRect& row)>;

// Declares a part of a page the user reads that the tray must leave readable as it leaves
// controls free (a figure, a warning, a summary chip, a labelled field): it counts as a control
// where it shows, for the tray, its tests and the end-to-end shots alike.
void declareReadable(QWidget& widget);

// Declares the clickable cells of an item view: each counts as a control where it shows. A view
// declares once; a second declaration replaces the first.
void declareClickableCells(QAbstractItemView& view, AppCellArea cell);

// The controls of `root` (itself included) that show now, in `window`'s coordinates, leaving out
// those inside any widget of `except`; `root` lies inside `window`.
[[nodiscard]] std::vector<AppControlArea> shownControls(const QWidget& root, const QWidget& window,
                                                        const std::vector<const QWidget*>& except = {});

// A name for a report: a button's text, else its object name and class; a cell adds its row.
[[nodiscard]] QString controlName(const AppControlArea& control);

}  // namespace ferrolin
