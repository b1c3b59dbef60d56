/*
 * Builds a bare, empty widget under the given parent as the root view.
 */
#include "app/root_view.h"

#include <QWidget>

namespace ferrolin {

QWidget* createRootView(QWidget* parent)
{
    return new QWidget(parent);
}

}  // namespace ferrolin
