#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "models/app_preferences.h"

class QLineEdit;

namespace ferrolin {

class Localization;

// The workspace's products as a table: name, identifiers, app and current US price to read, and
// the new US base price the user types, the one cell that can be edited. Typing into it reports
// the row's key and the text; the typed texts come back through setTypedPrices.
class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { product = 0, identifiers, app, currentUs, newUsBase };
    static constexpr int kColumnCount = 5;
    using PriceChanged = std::function<void(const std::string& rowKey, const std::string& text)>;

    explicit ProductTableModel(const Localization& localization, PriceChanged onPriceChanged = {},
                               QObject* parent = nullptr);

    // Starts over with new rows; the typed texts are those of setTypedPrices.
    void setRows(std::vector<BulkProductRow> rows);
    // Announces only the prices whose text changed.
    void setTypedPrices(std::map<std::string, std::string> typed);
    // The US prices read from the store (see BulkPricingScreenController::storeUsPrices); announces
    // only the current prices that changed.
    void setStoreUsPrices(std::map<std::string, double> prices);
    // The row's current US price as the table shows it, "-" when unknown.
    [[nodiscard]] QString currentPrice(const BulkProductRow& row) const;

    [[nodiscard]] const std::vector<BulkProductRow>& rows() const { return rows_; }
    [[nodiscard]] const BulkProductRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] QString typedPrice(int index) const;
    [[nodiscard]] int rowOf(const std::string& rowKey) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    const Localization& localization_;
    PriceChanged onPriceChanged_;
    std::vector<BulkProductRow> rows_;
    std::map<std::string, std::string> typed_;
    std::map<std::string, double> storeUsPrices_;
};

// Paints a product as a row of the wide table (product and identifiers, app, current price, the
// input) or, narrow, as a card, each as tall as the density makes it; the input is a line edit
// that the list keeps open on every row, so every price can be typed at once.
// Draws a typed price that is not a valid price (a blank one is valid: no change) as an error.
void markInvalidPrice(QLineEdit& input, StorePlatform platform);

class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProductRowDelegate(const ProductTableModel& model, const Localization& localization, QObject* parent = nullptr);

    void setLayout(bool narrow, std::optional<TableDensity> density);
    [[nodiscard]] bool isNarrow() const { return narrow_; }
    [[nodiscard]] int rowHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    [[nodiscard]] QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where a row's input stands inside the row's rectangle.
    [[nodiscard]] QRect inputRect(const QRect& row) const;
    // The wide table's heading spans (left edge and width) in a row as wide as `width`: product,
    // app, current price, and the input (not its currency prefix), so that headings sit over values.
    [[nodiscard]] std::array<std::pair<int, int>, 4> headingSpans(int width) const;

private:
    [[nodiscard]] int prefixWidth() const;
    [[nodiscard]] int currentColumnWidth() const;
    [[nodiscard]] int priceColumnWidth() const;
    // The direction of the table that shows the rows.
    [[nodiscard]] Qt::LayoutDirection direction() const;
    [[nodiscard]] QRect inputRectLeftToRight(const QRect& row) const;
    // Marks a price input whose text is not a price above 0 and at most the store's highest US
    // price, and says why in its tooltip; a text that reads otherwise with the other decimal mark
    // says there how it was read.
    void showPriceProblem(QLineEdit& input, StorePlatform platform) const;
    void paintWide(QPainter& painter, const QRect& rect, const BulkProductRow& row,
                   Qt::LayoutDirection direction) const;
    void paintCard(QPainter& painter, const QRect& rect, const BulkProductRow& row,
                   Qt::LayoutDirection direction) const;

    const ProductTableModel& model_;
    const Localization& localization_;
    bool narrow_ = false;
    std::optional<TableDensity> density_;
    // The size the kit gives a line edit, measured on a sample.
    QSize inputHint_;
};

}  // namespace ferrolin
