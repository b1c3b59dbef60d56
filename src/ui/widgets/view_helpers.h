#pragma once

#include <QLabel>
#include <QLayout>
#include <QString>
#include <QWidget>
#include <string>

#include "ui/design_system/app_kit_widgets.h"

// Small pieces the pages share.

namespace ferrolin::apps_view {

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Deletes the layout's widgets so that it can be filled again.
inline void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// A label that never reads store text as markup.
inline QLabel* plainLabel(const QString& text, AppTextRole role)
{
    QLabel* label = styledLabel(text, role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace ferrolin::apps_view
