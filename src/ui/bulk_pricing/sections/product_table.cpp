/*
 * Shows the bulk product rows as a list in which every row keeps an open price input, a heading
 * line over the columns when wide, and the products section around it with counts, search and an
 * empty-state line. ProductTable owns a model, the delegate that paints and places rows from it,
 * and the list view. present() hands the model store prices each time but resets the rows and
 * reopens the inputs only on the first call or when rows or density change; otherwise only typed
 * prices are updated. arrange() switches between the narrow and wide layout, telling the delegate,
 * showing or hiding the headings and fixing the list's height. InlinePricingPanel moves its search
 * beside or under the heading by width.
 */
#include "ui/bulk_pricing/sections/product_table.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QResizeEvent>
#include <cmath>

#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "models/text_limits.h"
#include "ui/bulk_pricing/sections/product_table_model.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_typography.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The muted caption style shared by the column headings and the product counts.
AppTextRole mutedCaption()
{
    return AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)};
}

// The wide table's header: each heading placed over its column as the rows' delegate lays the
// columns out, the last one over the input rather than its currency prefix.
class ProductTableHeader : public QWidget {
public:
    // The headings become this widget's children without a layout: place() sets each one's
    // geometry by hand.
    ProductTableHeader(const ProductRowDelegate& delegate, const std::vector<QLabel*>& headings)
        : delegate_(delegate)
        , headings_(headings)
    {
        for (QLabel* heading : headings_) {
            heading->setParent(this);
        }
    }

    // Width 0 lets the container decide the width; the height fits the tallest heading plus
    // padding above and below, so 16 px headings give 32.
    [[nodiscard]] QSize sizeHint() const override
    {
        int height = 0;
        for (const QLabel* heading : headings_) {
            height = std::max(height, heading->sizeHint().height());
        }
        return {0, height + 2 * kHeaderPadding};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    // Spans come from the delegate for the current width, so the headings line up with the painted
    // columns; a heading without a span is left where it was, and a negative span becomes 0.
    void place()
    {
        const auto spans = delegate_.headingSpans(width());
        for (std::size_t index = 0; index < headings_.size() && index < spans.size(); ++index) {
            const auto [left, span] = spans[index];
            headings_[index]->setGeometry(left, kHeaderPadding, std::max(0, span), height() - 2 * kHeaderPadding);
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }
    // Placed on show as well as on resize, since the width can be set while the header is hidden.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        place();
    }

private:
    static constexpr int kHeaderPadding = 8;

    const ProductRowDelegate& delegate_;
    std::vector<QLabel*> headings_;
};

}  // namespace

ProductTable::ProductTable(const Localization& localization, PriceChanged onPriceChanged, QWidget* parent)
    : QWidget(parent)
    , model_(new ProductTableModel(localization, std::move(onPriceChanged), this))
    , delegate_(new ProductRowDelegate(*model_, localization, this))
    , list_(new QListView)
{
    setObjectName(QStringLiteral("bulk-product-table"));
    std::vector<QLabel*> headings;
    // Four headings in this order; place() matches them to the delegate's spans by index.
    for (const ProductTableModel::Column column : {ProductTableModel::product, ProductTableModel::app,
                                                   ProductTableModel::currentUs, ProductTableModel::newUsBase}) {
        headings.push_back(styledLabel(model_->headerData(column, Qt::Horizontal).toString(), mutedCaption()));
    }
    header_ = new ProductTableHeader(*delegate_, headings);
    header_->setObjectName(QStringLiteral("bulk-product-table-header"));
    list_->setObjectName(QStringLiteral("bulk-product-list"));
    list_->setModel(model_);
    // The editable column is the one the list shows: each row's input is that cell's editor.
    list_->setModelColumn(ProductTableModel::newUsBase);
    list_->setItemDelegate(delegate_);
    list_->setFrameShape(QFrame::NoFrame);
    // Rows fit the width, so the list never scrolls sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // No trigger opens an editor: editing goes through the persistent inputs opened in rebuild().
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The page's colour behind the rows, as a scrolling area has.
    list_->viewport()->setBackgroundRole(QPalette::Window);
    auto* box = new QWidget;
    auto* boxColumn = appColumn(box);
    boxColumn->addWidget(header_);
    boxColumn->addWidget(list_);
    auto* column = appColumn(this);
    column->addWidget(new AppSurface(box, {.variant = AppSurfaceVariant::flat, .padding = QMargins(1, 1, 1, 1)}));
}

ProductTable::~ProductTable() = default;

// Null when the key names no row, or when that row has no open editor or its editor is not a
// QLineEdit.
QLineEdit* ProductTable::priceInput(const std::string& rowKey) const
{
    const int row = model_->rowOf(rowKey);
    if (row < 0) {
        return nullptr;
    }
    return qobject_cast<QLineEdit*>(list_->indexWidget(model_->index(row, ProductTableModel::newUsBase)));
}

void ProductTable::present(const std::vector<BulkProductRow>& rows,
                           const std::map<std::string, std::string>& typedPrices,
                           const std::map<std::string, double>& storeUsPrices, std::optional<TableDensity> density)
{
    // Store prices reach the model on every presentation, even when the rows stay.
    model_->setStoreUsPrices(storeUsPrices);
    // Rows and density are compared with what the model holds, so presenting equal rows again
    // keeps every open input and its focus; typed prices go in before the rows so the model holds
    // them when the new rows come in.
    if (!built_ || rows != model_->rows() || density != density_) {
        density_ = density;
        model_->setTypedPrices(typedPrices);
        model_->setRows(rows);
        rebuild();
        return;
    }
    // Same rows and density: only the typed prices change, and no editor is reopened.
    model_->setTypedPrices(typedPrices);
}

void ProductTable::resizeEvent(QResizeEvent* event)
{
    // Only a crossing of the narrow threshold rearranges, and only after the first build; before
    // it rebuild() calls arrange() itself.
    if (isNarrowProductTable(event->size().width()) != narrow_ && built_) {
        arrange();
    }
    QWidget::resizeEvent(event);
}

void ProductTable::rebuild()
{
    // Set first, so resizes from here on may rearrange.
    built_ = true;
    // Every row's input stays open, so that all prices can be typed without a click first.
    // Tab goes through them in row order and then on to what follows the table: inputs opened
    // anew after a reset would otherwise come last in the window's focus chain.
    QWidget* previous = list_;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, ProductTableModel::newUsBase);
        list_->openPersistentEditor(index);
        if (QWidget* input = list_->indexWidget(index)) {
            QWidget::setTabOrder(previous, input);
            previous = input;
        }
    }
    arrange();
}

void ProductTable::arrange()
{
    // The narrow flag is taken from the current width and goes to the delegate together with
    // density_, which may be none.
    narrow_ = isNarrowProductTable(width());
    delegate_->setLayout(narrow_, density_);
    header_->setVisible(!narrow_);
    static_cast<ProductTableHeader*>(header_)->place();
    const auto rows = static_cast<std::size_t>(model_->rowCount());
    // The height comes from productListHeight for the row count, layout and density, rounded to
    // whole pixels.
    list_->setFixedHeight(static_cast<int>(std::lround(productListHeight(rows, narrow_, density_))));
    // The rows' height and the inputs' places follow the layout.
    list_->doItemsLayout();
}

// ---- Products section ----------------------------------------------------------------------------------

InlinePricingPanel::InlinePricingPanel(const Localization& localization,
                                       std::function<void(const std::string&)> onSearchChanged,
                                       ProductTable::PriceChanged onPriceChanged, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , top_(new QWidget)
    , heading_(new QWidget)
    , counts_(styledLabel({}, mutedCaption()))
    , search_(new QLineEdit)
    , table_(new ProductTable(localization, std::move(onPriceChanged)))
    , empty_(styledLabel(localization.tr(LocalizationKeys::bulkPricingMessagesNoProductsMatchScope),
                         AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)}))
{
    setObjectName(QStringLiteral("bulk-inline-pricing"));
    auto* headingColumn = appColumn(heading_, 4);
    headingColumn->addWidget(styledLabel(localization_.tr(LocalizationKeys::bulkPricingLabelsProducts),
                                         AppTextRole{&AppTypography::cardTitle}));
    counts_->setObjectName(QStringLiteral("bulk-product-counts"));
    counts_->setWordWrap(true);
    headingColumn->addWidget(counts_);
    search_->setObjectName(QStringLiteral("bulk-product-search"));
    // The search text is held to kMaxSearchLength, with the shortened notice from
    // commonTextShortened.
    limitTextLength(*search_, kMaxSearchLength, localization_.tr(LocalizationKeys::commonTextShortened));
    search_->setPlaceholderText(localization_.tr(LocalizationKeys::bulkPricingPlaceholdersSearchProducts));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    // textEdited does not fire for setText in present(), so a presented search is not sent back;
    // onSearchChanged is called without a check, so it must hold a target.
    QObject::connect(
        search_, &QLineEdit::textEdited, this,
        [onSearchChanged = std::move(onSearchChanged)](const QString& text) { onSearchChanged(text.toStdString()); });
    (void)new QBoxLayout(QBoxLayout::TopToBottom, top_);
    top_->layout()->setContentsMargins(0, 0, 0, 0);
    empty_->setObjectName(QStringLiteral("bulk-no-products"));
    empty_->setAlignment(Qt::AlignCenter);
    // The empty line keeps a height of at least 96 px so the section does not collapse when
    // nothing matches.
    empty_->setMinimumHeight(96);

    auto* content = new QWidget;
    auto* column = appColumn(content, 16);
    column->addWidget(top_);
    column->addWidget(table_);
    column->addWidget(empty_);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::flat}));
    // arranged_ starts false, so this first call always places the heading and search.
    arrange(width());
}

void InlinePricingPanel::present(const std::vector<BulkProductRow>& visibleRows, std::size_t totalCount,
                                 std::size_t pricedCount, const std::string& searchText,
                                 const std::map<std::string, std::string>& typedPrices,
                                 const std::map<std::string, double>& storeUsPrices,
                                 std::optional<TableDensity> density)
{
    counts_->setText(localization_.tr(LocalizationKeys::bulkPricingMessagesProductCounts,
                                      {{QStringLiteral("total"), QString::number(totalCount)},
                                       {QStringLiteral("priced"), QString::number(pricedCount)}}));
    const QString search = QString::fromStdString(searchText);
    // Set only when it differs, so a search echoed back while typing keeps its cursor.
    if (search_->text() != search) {
        search_->setText(search);
    }
    // The table and the empty line show one at a time; the table is presented even when empty, so
    // its model follows the rows.
    table_->setVisible(!visibleRows.empty());
    empty_->setVisible(visibleRows.empty());
    table_->present(visibleRows, typedPrices, storeUsPrices, density);
}

void InlinePricingPanel::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void InlinePricingPanel::arrange(int width)
{
    const bool beside = width >= kBulkSearchBesideHeadingFrom;
    // An unchanged side leaves the layout alone on ordinary resizes.
    if (arranged_ && beside == searchBeside_) {
        return;
    }
    arranged_ = true;
    searchBeside_ = beside;
    auto* layout = static_cast<QBoxLayout*>(top_->layout());
    // Both widgets are taken out and added again after the direction changes; the heading takes
    // the stretch.
    layout->removeWidget(heading_);
    layout->removeWidget(search_);
    layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout->setSpacing(12);
    layout->addWidget(heading_, 1);
    layout->addWidget(search_, 0, beside ? Qt::AlignVCenter : Qt::Alignment());
    // Beside the heading the search is held to kBulkSearchMaxWidth; stacked it has no limit and
    // spans the width.
    search_->setMaximumWidth(beside ? kBulkSearchMaxWidth : QWIDGETSIZE_MAX);
}

}  // namespace ferrolin
