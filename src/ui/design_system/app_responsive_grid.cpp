/*
 * Lays out tiles in a grid and two panes either side by side or stacked, choosing by the width
 * each is given. AppResponsiveGrid's arrange uses responsiveGridColumns both to place tiles and,
 * with apply false, only to measure the height they need. AppSplitView rebuilds its box layout
 * only when the split decision from splitsAt changes on a resize, and its heightForWidth assumes
 * the same 24 px and 16 px spacings that arrange sets.
 */
#include "ui/design_system/app_responsive_grid.h"

#include <QBoxLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "ui/design_system/app_layout.h"

namespace ferrolin {

int responsiveGridColumns(int width, const AppGridOptions& options)
{
    const int maxColumns = std::max(1, options.maxColumns);
    // Clamped to maxColumns, so a maximum below the minimum wins.
    const int minColumns = std::clamp(options.minColumns, 1, maxColumns);
    // One gap is added to the width because n tiles need only n - 1 gaps. With a 16 px gap and 168
    // px tiles, width 700 gives (700 + 16) / 184 = 3 columns.
    const int fitting = (std::max(0, width) + kGridSpacing) / (std::max(1, options.minTileWidth) + kGridSpacing);
    return std::clamp(fitting, minColumns, maxColumns);
}

AppResponsiveGrid::AppResponsiveGrid(AppGridOptions options, QWidget* parent)
    : ItemListLayout(parent)
    , options_(options)
{
    setContentsMargins(0, 0, 0, 0);
}

int AppResponsiveGrid::columnsFor(int width) const
{
    return responsiveGridColumns(width, options_);
}

int AppResponsiveGrid::tileHeight(int tileWidth) const
{
    if (options_.mainAxisExtent) {
        return *options_.mainAxisExtent;
    }
    // A ratio of zero or below falls back to square tiles. For example, 200 px tiles at 1.55 are
    // lround(129.03) = 129 px tall.
    const double ratio = options_.childAspectRatio > 0 ? options_.childAspectRatio : 1.0;
    return static_cast<int>(std::lround(tileWidth / ratio));
}

QSize AppResponsiveGrid::sizeHint() const
{
    // The hint is the narrowest width that still holds minColumns tiles.
    const int columns = std::max(1, options_.minColumns);
    const int width = columns * options_.minTileWidth + (columns - 1) * kGridSpacing;
    return {width, heightForWidth(width)};
}

QSize AppResponsiveGrid::minimumSize() const
{
    // A zero minimum lets the parent shrink the grid below its hint; the columns then drop to
    // minColumns and the tiles narrow.
    return {0, 0};
}

int AppResponsiveGrid::arrange(const QRect& rect, bool apply) const
{
    const int available = std::max(0, rect.width());
    const int columns = columnsFor(available);
    const int tileWidth = std::max(0, (available - (columns - 1) * kGridSpacing) / columns);
    const int height = tileHeight(tileWidth);
    const bool rightToLeft = parentWidget() != nullptr && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int index = 0;
    for (QLayoutItem* item : items()) {
        // Hidden items take no cell, so the tiles after them close the gap.
        if (item->isEmpty()) {
            continue;
        }
        const int row = index / columns;
        const int column = index % columns;
        if (apply) {
            const int offset = column * (tileWidth + kGridSpacing);
            // In right-to-left, columns are mirrored from the right edge; rect.right() + 1 is the
            // exclusive edge.
            const int left = rightToLeft ? rect.right() + 1 - offset - tileWidth : rect.left() + offset;
            item->setGeometry(QRect(left, rect.top() + row * (height + kGridSpacing), tileWidth, height));
        }
        ++index;
    }
    // Rounds up, so a partly filled last row still counts. With 7 tiles in 3 columns, that is 3
    // rows.
    const int rows = (index + columns - 1) / columns;
    return rows == 0 ? 0 : rows * height + (rows - 1) * kGridSpacing;
}

AppSplitView::AppSplitView(QWidget* primary, QWidget* secondary, AppSplitOptions options, QWidget* parent)
    : QWidget(parent)
    , primary_(primary)
    , secondary_(secondary)
    , options_(options)
{
    setObjectName(QStringLiteral("appSplitView"));
    primary_->setParent(this);
    secondary_->setParent(this);
    // A stacked layout is built first; arranged_ lets this first call through even though
    // sideBySide_ already holds false.
    arrange(false);
}

bool AppSplitView::splitsAt(int width, const AppSplitOptions& options)
{
    switch (windowClassFor(width)) {
    case AppWindowClass::expanded:
    case AppWindowClass::wide:
        return true;
    case AppWindowClass::medium:
        return options.splitOnMedium && width >= options.mediumSplitMinWidth;
    case AppWindowClass::compact:
        break;
    }
    return false;
}

bool AppSplitView::hasHeightForWidth() const
{
    return true;
}

int AppSplitView::heightForWidth(int width) const
{
    auto paneHeight = [](const QWidget* pane, int paneWidth) {
        const int forWidth = pane->hasHeightForWidth() ? pane->heightForWidth(paneWidth) : -1;
        return std::max(forWidth, pane->sizeHint().height());
    };
    if (splitsAt(width, options_)) {
        const int flexes = std::max(1, options_.primaryFlex + options_.secondaryFlex);
        // The 24 subtracted here is the side-by-side spacing set in arrange; the 16 below is the
        // stacked spacing.
        const int primaryWidth = (width - 24) * options_.primaryFlex / flexes;
        return std::max(paneHeight(primary_, primaryWidth), paneHeight(secondary_, width - 24 - primaryWidth));
    }
    return paneHeight(primary_, width) + 16 + paneHeight(secondary_, width);
}

void AppSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(splitsAt(event->size().width(), options_));
}

void AppSplitView::arrange(bool sideBySide)
{
    if (arranged_ && sideBySide == sideBySide_) {
        return;
    }
    arranged_ = true;
    sideBySide_ = sideBySide;
    // The panes stay children of this widget, so deleting the old layout only frees the layout,
    // and the new one re-adds them.
    delete layout();
    QBoxLayout* box = sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(sideBySide ? 24 : 16);
    const Qt::Alignment alignment = sideBySide ? Qt::AlignTop : Qt::Alignment();
    box->addWidget(primary_, sideBySide ? options_.primaryFlex : 0, alignment);
    box->addWidget(secondary_, sideBySide ? options_.secondaryFlex : 0, alignment);
    if (!sideBySide) {
        // The stretch keeps the stacked panes at the top instead of spreading them over any extra
        // height.
        box->addStretch(1);
    }
    updateGeometry();
}

}  // namespace ferrolin
