#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "models/app_preferences.h"

class QLabel;
class QLineEdit;
class QListView;

namespace ferrolin {

class Localization;
class ProductRowDelegate;
class ProductTableModel;

// One row per product with its current US price and an input for the new US base price: a table
// with a header from 720 px, cards below. Every row has the same height, which follows the
// table density; the list scrolls inside at most 620 px. The rows are a ProductTableModel in a
// list view whose delegate paints them and keeps every row's input open.
class ProductTable : public QWidget {
    Q_OBJECT
public:
    using PriceChanged = std::function<void(const std::string& rowKey, const std::string& text)>;

    ProductTable(const Localization& localization, PriceChanged onPriceChanged, QWidget* parent = nullptr);
    ~ProductTable() override;

    // The inputs are made again only when the rows or the density change; otherwise only the
    // typed texts that differ are written into their inputs, and the current prices that differ
    // (`storeUsPrices`, see ProductTableModel::setStoreUsPrices) drawn again.
    void present(const std::vector<BulkProductRow>& rows, const std::map<std::string, std::string>& typedPrices,
                 const std::map<std::string, double>& storeUsPrices, std::optional<TableDensity> density);

    [[nodiscard]] bool isNarrow() const { return narrow_; }
    [[nodiscard]] QWidget* header() const { return header_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] ProductTableModel& model() const { return *model_; }
    [[nodiscard]] QLineEdit* priceInput(const std::string& rowKey) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void arrange();

    ProductTableModel* model_;
    ProductRowDelegate* delegate_;
    QWidget* header_;
    QListView* list_;
    std::optional<TableDensity> density_;
    bool narrow_ = false;
    bool built_ = false;
};

// The products section: title, counts, search and the table (or the text that nothing matches).
// The search field sits beside the heading from 620 px, under it below.
class InlinePricingPanel : public QWidget {
    Q_OBJECT
public:
    InlinePricingPanel(const Localization& localization, std::function<void(const std::string&)> onSearchChanged,
                       ProductTable::PriceChanged onPriceChanged, QWidget* parent = nullptr);

    void present(const std::vector<BulkProductRow>& visibleRows, std::size_t totalCount, std::size_t pricedCount,
                 const std::string& searchText, const std::map<std::string, std::string>& typedPrices,
                 const std::map<std::string, double>& storeUsPrices, std::optional<TableDensity> density);

    [[nodiscard]] ProductTable* table() const { return table_; }
    [[nodiscard]] QLineEdit* search() const { return search_; }
    [[nodiscard]] QLabel* counts() const { return counts_; }
    [[nodiscard]] QLabel* emptyText() const { return empty_; }
    [[nodiscard]] bool isSearchBesideHeading() const { return searchBeside_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    const Localization& localization_;
    QWidget* top_;
    QWidget* heading_;
    QLabel* counts_;
    QLineEdit* search_;
    ProductTable* table_;
    QLabel* empty_;
    bool searchBeside_ = false;
    bool arranged_ = false;
};

}  // namespace ferrolin
