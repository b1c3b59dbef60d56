/*
 * Wraps the shown items into rows by their size hints and places each row on its own line. arrange
 * runs in two passes over the same groups: it first splits the items into rows by the width
 * available, then walks the rows top to bottom, aligning and centring each one. The same routine
 * serves both measuring, through heightForWidth with apply off, and placing, through setGeometry.
 * Each setter invalidates the layout so that Qt asks for the geometry again.
 */
#include "ui/design_system/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace ferrolin {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : ItemListLayout(parent)
    , horizontalSpacing_(horizontalSpacing)
    , verticalSpacing_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::setRowAlignment(Qt::Alignment alignment)
{
    // The vertical bits are dropped because every item is centred within its row's height anyway.
    rowAlignment_ = alignment & Qt::AlignHorizontal_Mask;
    invalidate();
}

void FlowLayout::setExpandingRowsBelow(int width)
{
    expandingRowsBelow_ = width;
    invalidate();
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Claims no extra space in either direction, so the height follows the width alone.
    return {};
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row: the width the items would like.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : items()) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // Spacing goes only between shown items: three items 40 wide with spacing 8 give 40 + 48 +
        // 48 = 136.
        width += hint.width() + (shown++ > 0 ? horizontalSpacing_ : 0);
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // The widest single item: anything narrower would cut it.
    QSize size;
    for (const QLayoutItem* item : items()) {
        if (!item->isEmpty()) {
            // The widest and the tallest minimum are taken separately and may come from different
            // items.
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int available = std::max(0, area.width());
    // With the default threshold of 0 this is never true, because available is never negative.
    const bool expandingRows = available < expandingRowsBelow_;
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<std::vector<Placed>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : items()) {
        if (item->isEmpty()) {
            continue;
        }
        // The hint is clamped to the item's minimum and maximum, then capped at the width
        // available, so an item too wide for the area is narrowed rather than overflowing.
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        size.setWidth(std::min(size.width(), available));
        // At full width the item fills its row, so it starts a new row unless the row is still
        // empty, and the next item wraps after it.
        if (expandingRows && (item->expandingDirections() & Qt::Horizontal)) {
            size.setWidth(available);
        }
        const int needed = rows.back().empty() ? size.width() : rowWidth + horizontalSpacing_ + size.width();
        // The first item of a row always stays there, even when it alone is too wide. With 100
        // available and spacing 8, items of 60 and 40 need 108, so the 40 wraps.
        if (!rows.back().empty() && needed > available) {
            rows.emplace_back();
            rowWidth = size.width();
        } else {
            rowWidth = needed;
        }
        rows.back().push_back({item, size});
    }

    const bool rightToLeft = parentWidget() != nullptr && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int y = area.top();
    bool first = true;
    for (const auto& row : rows) {
        // Only the initial row can be empty, when no item is shown; the height is then the margins
        // alone.
        if (row.empty()) {
            continue;
        }
        if (!first) {
            y += verticalSpacing_;
        }
        first = false;
        int width = 0;
        int height = 0;
        for (const Placed& placed : row) {
            width += placed.size.width();
            height = std::max(height, placed.size.height());
        }
        width += horizontalSpacing_ * static_cast<int>(row.size() - 1);
        if (apply) {
            const int free = std::max(0, available - width);
            int offset = 0;
            if (rowAlignment_ & Qt::AlignHCenter) {
                // With 100 available and a row 60 wide, centring shifts the row by 20.
                offset = free / 2;
            } else if (rowAlignment_ & (Qt::AlignRight | Qt::AlignTrailing)) {
                offset = free;
            }
            int x = offset;
            for (const Placed& placed : row) {
                const int top = y + (height - placed.size.height()) / 2;
                // In right-to-left order, x counts from the right edge, so the first item lands
                // rightmost.
                const int left = rightToLeft ? area.right() + 1 - x - placed.size.width() : area.left() + x;
                placed.item->setGeometry(QRect(QPoint(left, top), placed.size));
                x += placed.size.width() + horizontalSpacing_;
            }
        }
        y += height;
    }
    const QMargins margins = contentsMargins();
    return y - area.top() + margins.top() + margins.bottom();
}

}  // namespace ferrolin
