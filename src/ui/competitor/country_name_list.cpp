#include "ui/competitor/country_name_list.h"

#include <QStringListModel>
#include <QStyledItemDelegate>
#include <algorithm>

namespace ferrolin {

namespace {

// The tracked markets' list shows this many rows at most and scrolls for the rest.
constexpr int kCountryRowsShown = 8;
// Room for most names in full; the few longer ones end in an ellipsis.
constexpr int kCountryColumnMin = 160;
constexpr int kCountryWrapSlack = 4;

// The names, each with itself as its tooltip: an elided one can still be read whole.
class NameModel : public QStringListModel {
public:
    using QStringListModel::QStringListModel;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        return QStringListModel::data(index, role == Qt::ToolTipRole ? Qt::DisplayRole : role);
    }
};

// An item no wider than the view's grid cell. A wrapping list view lays each item out at its own
// width whatever the grid, so a long name would be painted across the next column; held to the
// cell, the view elides it instead.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QListView* view)
        : QStyledItemDelegate(view)
        , view_(view)
    { }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        if (view_->gridSize().isValid()) {
            hint.setWidth(std::min(hint.width(), view_->gridSize().width()));
        }
        return hint;
    }

private:
    QListView* view_;
};

}  // namespace

CountryNameList::CountryNameList(const std::vector<std::string>& names, QWidget* parent)
    : QListView(parent)
{
    QStringList shown;
    for (const std::string& name : names) {
        shown << QString::fromStdString(name);
    }
    setModel(new NameModel(shown, this));
    setItemDelegate(new CellDelegate(this));
    setObjectName(QStringLiteral("tracked-countries"));
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideRight);
    // The card's surface shows through, in either theme.
    setStyleSheet(QStringLiteral("QListView#tracked-countries { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    setGridSize(QSize(kCountryColumnMin, rowHeight()));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CountryNameList::heightForWidth(int width) const
{
    const int count = model()->rowCount();
    const int columns = columnsIn(width);
    const int rows = std::clamp((count + columns - 1) / columns, 1, kCountryRowsShown);
    return rows * rowHeight() + 2 * frameWidth();
}

QSize CountryNameList::sizeHint() const
{
    const int width = 3 * kCountryColumnMin;
    return {width, heightForWidth(width)};
}

QSize CountryNameList::minimumSizeHint() const
{
    return {kCountryColumnMin, rowHeight()};
}

void CountryNameList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The columns share the width evenly, so the list has no ragged empty strip at its end.
    const int width = viewport()->width();
    // A few pixels spare: the view wraps a row that would end exactly at its edge.
    const QSize cell(std::max((width - kCountryWrapSlack) / columnsIn(width), 1), rowHeight());
    if (cell != gridSize()) {
        setGridSize(cell);
        // Now, not after the view's own delay: the rows' height was already given by width.
        doItemsLayout();
    }
}

int CountryNameList::columnsIn(int width)
{
    return std::max(1, width / kCountryColumnMin);
}

int CountryNameList::rowHeight() const
{
    return fontMetrics().height() + 8;
}

}  // namespace ferrolin
