/*
 * Exposes price options as a Qt list model that shows only the options matching a search. It keeps
 * the full option list in options_ and, in shown_, the indices of the options that currently
 * match. setOptions and setSearchText each rebuild shown_ inside a model reset, so views re-read
 * every row. data and shownOption map a view row through shown_ to an option in options_.
 */
#include "ui/pricing_editor/searchable_price_filter_model.h"

namespace ferrolin {

QString normalizeSearch(const QString& text)
{
    QString normalized;
    normalized.reserve(text.size());
    for (const QChar character : text.toLower()) {
        if (character.isSpace()) {
            continue;
        }
        // Spaces are skipped and each comma becomes a dot. For example, " 1, 99" becomes "1.99",
        // so it finds an option whose search text is "1.99".
        normalized.append(character == u',' ? QChar(u'.') : character);
    }
    return normalized;
}

SearchablePriceFilterModel::SearchablePriceFilterModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

void SearchablePriceFilterModel::setOptions(std::vector<SearchablePriceOption> options)
{
    beginResetModel();
    options_ = std::move(options);
    refilter();
    endResetModel();
}

void SearchablePriceFilterModel::setSearchText(const QString& text)
{
    // An unchanged text skips both the model reset and the rebuild of the shown rows.
    if (text == searchText_) {
        return;
    }
    beginResetModel();
    searchText_ = text;
    refilter();
    endResetModel();
}

const SearchablePriceOption& SearchablePriceFilterModel::shownOption(int row) const
{
    // Both at() calls throw std::out_of_range for a row outside the shown list. A negative row
    // converts to a huge size_t, so it throws too.
    return options_.at(shown_.at(static_cast<size_t>(row)));
}

int SearchablePriceFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant SearchablePriceFilterModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const SearchablePriceOption& option = shownOption(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return option.label;
    case ValueRole:
        return option.value;
    default:
        return {};
    }
}

void SearchablePriceFilterModel::refilter()
{
    shown_.clear();
    const QString needle = normalizeSearch(searchText_);
    for (size_t index = 0; index < options_.size(); ++index) {
        // Each option's search text is normalised again on every pass and is not cached. An empty
        // needle, for example a search of spaces only, keeps every option in its own order.
        if (needle.isEmpty() || normalizeSearch(options_[index].searchText).contains(needle)) {
            shown_.push_back(index);
        }
    }
}

}  // namespace ferrolin
