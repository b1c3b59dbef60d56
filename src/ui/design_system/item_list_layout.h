#pragma once

#include <QLayout>
#include <QList>

namespace ferrolin {

// What the kit's own layouts share: the item list, and a height that follows the width. Each
// layout only says how it places the items.
class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

protected:
    [[nodiscard]] const QList<QLayoutItem*>& items() const { return items_; }
    // Places the items in `rect` when `apply` is set; returns the height they take at its width.
    virtual int arrange(const QRect& rect, bool apply) const = 0;

private:
    QList<QLayoutItem*> items_;
};

}  // namespace ferrolin
