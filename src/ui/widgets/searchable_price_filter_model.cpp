/*
 * Puts the options in a two-column list model, with the label for display and the normalised
 * search text for matching, and filters it by fixed-string match on the second column.
 * setSearchText() normalises the query in the same way, so both sides compare in one form. A proxy
 * row maps back to its option through mapToSource, and ValueRole gives that option's value.
 */
#include "ui/widgets/searchable_price_filter_model.h"

#include <optional>
#include <utility>

#include "ui/design_system/async_list_model.h"

namespace ferrolin {
namespace {

// The column the search reads: the option's normalised search text.
constexpr int kSearchColumn = 1;

}  // namespace

QString normalizeSearch(const QString& text)
{
    QString normalized;
    normalized.reserve(text.size());
    for (const QChar character : text.toLower()) {
        if (character.isSpace()) {
            continue;
        }
        // Example: "€ 2,49" becomes "€2.49".
        normalized.append(character == u',' ? QChar(u'.') : character);
    }
    return normalized;
}

SearchablePriceFilterModel::SearchablePriceFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
    , options_(new AsyncListModel<SearchablePriceOption>(
          {{.titleKey = std::nullopt, .text = [](const SearchablePriceOption& option) { return option.label; }},
           {.titleKey = std::nullopt,
            .text = [](const SearchablePriceOption& option) { return normalizeSearch(option.searchText); }}},
          nullptr, this))
{
    // Starts in the data state with an empty list, so options() has a list to return before
    // setOptions() is first called.
    options_->setState(AsyncValue<std::vector<SearchablePriceOption>>::data({}));
    setSourceModel(options_);
    setFilterKeyColumn(kSearchColumn);
}

void SearchablePriceFilterModel::setOptions(std::vector<SearchablePriceOption> options)
{
    options_->setState(AsyncValue<std::vector<SearchablePriceOption>>::data(std::move(options)));
}

const std::vector<SearchablePriceOption>& SearchablePriceFilterModel::options() const
{
    return *options_->state().dataOrNull();
}

void SearchablePriceFilterModel::setSearchText(const QString& text)
{
    // An unchanged text skips filtering again.
    if (text == searchText_) {
        return;
    }
    searchText_ = text;
    setFilterFixedString(normalizeSearch(text));
}

const SearchablePriceOption& SearchablePriceFilterModel::shownOption(int row) const
{
    // The row must be one the proxy currently shows; the mapping is not checked here.
    return options_->item(mapToSource(index(row, 0)).row());
}

QVariant SearchablePriceFilterModel::data(const QModelIndex& index, int role) const
{
    if (role == ValueRole) {
        // An invalid index gives an empty QVariant; every other role is answered by the proxy.
        return checkIndex(index, CheckIndexOption::IndexIsValid) ? shownOption(index.row()).value : QVariant();
    }
    return QSortFilterProxyModel::data(index, role);
}

}  // namespace ferrolin
