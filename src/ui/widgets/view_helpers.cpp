/*
 * Shared page helpers: outside names go through isolatedValue, layouts are emptied recursively
 * with their widgets deleted at once or later, and labels are forced to plain text.
 */
#include "ui/widgets/view_helpers.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

#include "foundation/bidi_text.h"
#include "ui/design_system/app_kit_widgets.h"

namespace ferrolin {

QString shownName(std::string_view name)
{
    return QString::fromStdString(isolatedValue(name));
}

void clearLayout(QLayout* layout, LayoutClearing clearing)
{
    // takeAt(0) is called until it yields null, so items come off from the front; a nested layout
    // is emptied by recursion before its item is deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            if (clearing == LayoutClearing::later) {
                widget->hide();
                widget->deleteLater();
            } else {
                delete widget;
            }
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner, clearing);
        }
        delete item;
    }
}

QLabel* plainLabel(const QString& text, AppTextRole role)
{
    QLabel* label = styledLabel(text, role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace ferrolin
