#pragma once

#include <QListView>
#include <string>
#include <vector>

namespace ferrolin {

// Market names in as many columns as the width holds, a few rows high with the rest scrolled
// to: a watch may track every storefront, which as running text would fill the page. Each name
// stays inside its column: one longer than the column ends in an ellipsis, its tooltip the whole
// name.
class CountryNameList : public QListView {
    Q_OBJECT
public:
    explicit CountryNameList(const std::vector<std::string>& names, QWidget* parent = nullptr);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] static int columnsIn(int width);
    [[nodiscard]] int rowHeight() const;
};

}  // namespace ferrolin
