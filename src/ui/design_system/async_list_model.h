#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "state/async_state_controller.h"
#include "state/async_value.h"
#include "state/watch.h"
#include "utils/localization.h"

namespace ferrolin {

// One column of an AsyncListModel: the key of its header title (none for a column that only a
// proxy reads), the text of a row's cell, the value sorting compares (the text when absent) and
// the alignment of cell and header.
template <typename T>
struct ListColumn {
    std::optional<LocalizationKeys> titleKey;
    std::function<QString(const T&)> text;
    std::function<QVariant(const T&)> sortValue{};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The rows of an AsyncValue<std::vector<T>> as a table: the data, or the rows kept while it
// reloads; none while it loads with nothing to show or has failed (AsyncView shows those
// states). Search and sort go through a QSortFilterProxyModel over it: sortRole() gives the
// columns' sort values, and the display texts are what a fixed-string filter matches.
//
//     AsyncListModel<Product> model({{.titleKey = LocalizationKeys::name, .text = productName},
//                                    {.titleKey = LocalizationKeys::price, .text = priceText,
//                                     .sortValue = priceValue, .alignment = Qt::AlignRight}},
//                                   &localization);
//     model.bind(productsController);
//     QSortFilterProxyModel proxy;
//     proxy.setSourceModel(&model);
//     proxy.setSortRole(AsyncListModel<Product>::SortRole);
template <typename T>
class AsyncListModel : public QAbstractTableModel {
public:
    static constexpr int SortRole = Qt::UserRole + 1;

    // The header titles come from `localization` (none without it), which must outlive the
    // model; they and the cells are announced again when its locale changes.
    explicit AsyncListModel(std::vector<ListColumn<T>> columns, const Localization* localization = nullptr,
                            QObject* parent = nullptr)
        : QAbstractTableModel(parent)
        , columns_(std::move(columns))
        , localization_(localization)
    {
        if (localization_ != nullptr) {
            connect(localization_, &Localization::localeChanged, this, [this] { retranslate(); });
        }
    }

    void setState(AsyncValue<std::vector<T>> state)
    {
        beginResetModel();
        state_ = std::move(state);
        endResetModel();
    }
    [[nodiscard]] const AsyncValue<std::vector<T>>& state() const { return state_; }

    // Follows the controller's state now and on every change.
    void bind(const AsyncStateController<std::vector<T>>& controller)
    {
        watch(controller, this, [this, &controller] { setState(controller.state()); });
        setState(controller.state());
    }

    // The item of a row of this model (map a proxy's row first).
    [[nodiscard]] const T& item(int row) const { return rows().at(static_cast<std::size_t>(row)); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(rows().size());
    }
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
            return {};
        }
        const ListColumn<T>& column = columns_[static_cast<std::size_t>(index.column())];
        const T& row = item(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return column.text(row);
        case Qt::TextAlignmentRole:
            return column.alignment.toInt();
        case SortRole:
            return column.sortValue ? column.sortValue(row) : QVariant(column.text(row));
        default:
            return {};
        }
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
            return {};
        }
        const ListColumn<T>& column = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::TextAlignmentRole) {
            return column.alignment.toInt();
        }
        if (role == Qt::DisplayRole && column.titleKey && localization_ != nullptr) {
            return localization_->tr(*column.titleKey);
        }
        return {};
    }

private:
    [[nodiscard]] const std::vector<T>& rows() const
    {
        static const std::vector<T> none;
        const std::vector<T>* shown = state_.valueOrNull();
        return shown != nullptr ? *shown : none;
    }

    void retranslate()
    {
        if (columns_.empty()) {
            return;
        }
        const int lastColumn = columnCount() - 1;
        emit headerDataChanged(Qt::Horizontal, 0, lastColumn);
        if (rowCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, lastColumn));
        }
    }

    std::vector<ListColumn<T>> columns_;
    const Localization* localization_;
    AsyncValue<std::vector<T>> state_;
};

}  // namespace ferrolin
