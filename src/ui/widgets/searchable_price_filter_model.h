#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>
#include <vector>

namespace ferrolin {

template <typename T>
class AsyncListModel;

// One choice of a price select: the value it stands for, the text shown, and the text a search
// matches against.
struct SearchablePriceOption {
    QVariant value;
    QString label;
    QString searchText;

    bool operator==(const SearchablePriceOption&) const = default;
};

// Lower case, "," read as ".", and no white space at all: so "1,99" finds "1.99" and
// "US $ 9" finds "us$9".
[[nodiscard]] QString normalizeSearch(const QString& text);

// The options that the current search shows, in their own order: all of them while the
// normalised search is empty, else those whose normalised search text contains it. A proxy over
// the options: the label is the shown column, the normalised search text a second one that the
// filter reads.
class SearchablePriceFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 2;

    explicit SearchablePriceFilterModel(QObject* parent = nullptr);

    void setOptions(std::vector<SearchablePriceOption> options);
    [[nodiscard]] const std::vector<SearchablePriceOption>& options() const;
    void setSearchText(const QString& text);
    [[nodiscard]] QString searchText() const { return searchText_; }

    [[nodiscard]] const SearchablePriceOption& shownOption(int row) const;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    AsyncListModel<SearchablePriceOption>* options_;
    QString searchText_;
};

}  // namespace ferrolin
