#pragma once

#include "ui/design_system/item_list_layout.h"

namespace ferrolin {

// Lays its items out in rows that wrap when the next item no longer fits, like words in a line
// of text. Each row is aligned on its own (start, centre or end, mirrored for right-to-left)
// and its items are centred vertically. Its height follows its width (heightForWidth), so the
// header actions, the filter bar, the sticky bar and the empty state can wrap inside any pane.
class FlowLayout : public ItemListLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);

    // Only the horizontal part of the alignment is read: Qt::AlignLeft (start), AlignHCenter or
    // AlignRight (end). Start by default.
    void setRowAlignment(Qt::Alignment alignment);
    // While the layout is narrower than `width`, every item that expands horizontally (a text
    // field, say) takes a whole row of its own. 0, the default, never does.
    void setExpandingRowsBelow(int width);

    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const override;

    int horizontalSpacing_;
    int verticalSpacing_;
    Qt::Alignment rowAlignment_ = Qt::AlignLeft;
    int expandingRowsBelow_ = 0;
};

}  // namespace ferrolin
