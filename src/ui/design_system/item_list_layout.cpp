/*
 * Owns the layout items and turns Qt's height-for-width and geometry calls into one arrange call
 * that each subclass supplies.
 */
#include "ui/design_system/item_list_layout.h"

namespace ferrolin {

ItemListLayout::~ItemListLayout()
{
    // The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void ItemListLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int ItemListLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int ItemListLayout::heightForWidth(int width) const
{
    // Measures only: zero height and apply off, so no item moves.
    return arrange(QRect(0, 0, width, 0), false);
}

void ItemListLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // The base call records the rectangle first, and only then are the items placed inside it.
    arrange(rect, true);
}

}  // namespace ferrolin
