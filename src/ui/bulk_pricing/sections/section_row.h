#pragma once

#include <QHBoxLayout>

namespace ferrolin {

// A row without margins, `spacing` apart, installed on `owner`: the row counterpart of appColumn
// for the workspace's sections.
[[nodiscard]] inline QHBoxLayout* sectionRow(QWidget* owner, int spacing)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace ferrolin
