#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <vector>

namespace ferrolin {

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
// normalised search is empty, else those whose normalised search text contains it.
class SearchablePriceFilterModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit SearchablePriceFilterModel(QObject* parent = nullptr);

    void setOptions(std::vector<SearchablePriceOption> options);
    [[nodiscard]] const std::vector<SearchablePriceOption>& options() const { return options_; }
    void setSearchText(const QString& text);
    [[nodiscard]] QString searchText() const { return searchText_; }

    [[nodiscard]] const SearchablePriceOption& shownOption(int row) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    std::vector<SearchablePriceOption> options_;
    std::vector<size_t> shown_;
    QString searchText_;
};

}  // namespace ferrolin
