#pragma once

#include <QWidget>
#include <optional>

#include "ui/design_system/app_window_class.h"
#include "ui/design_system/item_list_layout.h"

class QBoxLayout;

namespace ferrolin {

struct AppGridOptions {
    int minColumns = 2;
    int maxColumns = 4;
    double childAspectRatio = 1.55;       // tile width / height
    std::optional<int> mainAxisExtent{};  // a fixed tile height instead of the ratio
    int minTileWidth = 168;
};

// How many columns fit in `width`: as many tiles of the minimum width as fit with the gaps,
// kept between the minimum and the maximum. A maximum below the minimum wins.
[[nodiscard]] int responsiveGridColumns(int width, const AppGridOptions& options);

// Tiles in equal columns, 16 px apart both ways, as tall as their content needs for the width
// it is given; it never scrolls (it lives in scrolling pages). Qt has no user text scale, so the
// ratio is taken as it is.
class AppResponsiveGrid : public ItemListLayout {
public:
    explicit AppResponsiveGrid(AppGridOptions options, QWidget* parent = nullptr);

    [[nodiscard]] const AppGridOptions& options() const { return options_; }
    [[nodiscard]] int columnsFor(int width) const;
    [[nodiscard]] int tileHeight(int tileWidth) const;

    [[nodiscard]] Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const override;

    AppGridOptions options_;
};

struct AppSplitOptions {
    int primaryFlex = 2;
    int secondaryFlex = 1;
    bool splitOnMedium = true;
    int mediumSplitMinWidth = 840;
};

// Two panes: side by side (top-aligned, 24 px apart, by their flex ratio) when the width it is
// given is expanded or wide, or medium and wide enough when that is allowed; otherwise stacked,
// primary first, 16 px apart.
class AppSplitView : public QWidget {
    Q_OBJECT
public:
    AppSplitView(QWidget* primary, QWidget* secondary, AppSplitOptions options = {}, QWidget* parent = nullptr);

    [[nodiscard]] static bool splitsAt(int width, const AppSplitOptions& options);
    [[nodiscard]] bool isSideBySide() const { return sideBySide_; }

    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool sideBySide);

    QWidget* primary_;
    QWidget* secondary_;
    AppSplitOptions options_;
    bool sideBySide_ = false;
    bool arranged_ = false;
};

}  // namespace ferrolin
