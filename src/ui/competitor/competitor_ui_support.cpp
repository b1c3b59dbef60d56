/*
 * Empties a layout in place so a competitor page can fill the same column again on its next
 * render.
 */
#include "ui/competitor/competitor_ui_support.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ferrolin {

void clearCompetitorColumn(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace ferrolin
