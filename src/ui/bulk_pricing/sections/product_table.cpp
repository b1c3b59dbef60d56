#include "ui/bulk_pricing/sections/product_table.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <cmath>

#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "ui/bulk_pricing/sections/section_row.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kCurrentColumn = 110;
constexpr int kNewColumn = 150;

AppTextRole mutedCaption()
{
    return AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)};
}

// The product, app, current price and input columns of the wide table.
QGridLayout* columns(QWidget* owner)
{
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(12, 0, 12, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(0, 4);
    grid->setColumnStretch(1, 2);
    grid->setColumnMinimumWidth(2, kCurrentColumn);
    grid->setColumnMinimumWidth(3, kNewColumn);
    return grid;
}

QWidget* priceWithPrefix(const Localization& localization, QLineEdit* input)
{
    auto* holder = new QWidget;
    auto* row = sectionRow(holder, 6);
    row->addWidget(styledLabel(localization.tr(LocalizationKeys::commonCurrencyUsd), mutedCaption()));
    row->addWidget(input, 1);
    return holder;
}

}  // namespace

ProductTable::ProductTable(const Localization& localization, PriceChanged onPriceChanged, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , onPriceChanged_(std::move(onPriceChanged))
    , header_(new QWidget)
    , list_(new QScrollArea)
{
    setObjectName(QStringLiteral("bulk-product-table"));
    header_->setObjectName(QStringLiteral("bulk-product-table-header"));
    QGridLayout* headerGrid = columns(header_);
    headerGrid->setContentsMargins(12, 8, 12, 8);
    const LocalizationKeys headings[]
        = {LocalizationKeys::bulkPricingHeadersProduct, LocalizationKeys::apps,
           LocalizationKeys::bulkPricingHeadersCurrentUs, LocalizationKeys::bulkPricingHeadersNewUsBase};
    for (int column = 0; column < 4; ++column) {
        headerGrid->addWidget(styledLabel(localization_.tr(headings[column]), mutedCaption()), 0, column);
    }
    list_->setObjectName(QStringLiteral("bulk-product-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget;
    auto* boxColumn = appColumn(box);
    boxColumn->addWidget(header_);
    boxColumn->addWidget(list_);
    auto* column = appColumn(this);
    column->addWidget(new AppSurface(box, {.variant = AppSurfaceVariant::flat, .padding = QMargins(1, 1, 1, 1)}));
}

QLineEdit* ProductTable::priceInput(const std::string& rowKey) const
{
    const auto found = inputs_.find(rowKey);
    return found == inputs_.end() ? nullptr : found->second;
}

void ProductTable::present(const std::vector<BulkProductRow>& rows,
                           const std::map<std::string, std::string>& typedPrices, std::optional<TableDensity> density)
{
    typed_ = typedPrices;
    if (!built_ || rows != rows_ || density != density_) {
        rows_ = rows;
        density_ = density;
        rebuild();
        return;
    }
    for (const auto& [key, input] : inputs_) {
        const auto typed = typedPrices.find(key);
        const QString wanted = typed == typedPrices.end() ? QString() : QString::fromStdString(typed->second);
        if (input->text() != wanted) {
            input->setText(wanted);
        }
    }
}

void ProductTable::resizeEvent(QResizeEvent* event)
{
    if (isNarrowProductTable(event->size().width()) != narrow_ && built_) {
        rebuild();
    }
    QWidget::resizeEvent(event);
}

void ProductTable::rebuild()
{
    built_ = true;
    narrow_ = isNarrowProductTable(width());
    header_->setVisible(!narrow_);
    inputs_.clear();
    auto* rowsHost = new QWidget;
    rowsHost->setObjectName(QStringLiteral("bulk-product-rows"));
    auto* column = appColumn(rowsHost);
    const int extent = static_cast<int>(std::lround(productRowExtent(narrow_, density_)));
    for (const BulkProductRow& row : rows_) {
        QLineEdit* input = priceField(row);
        QWidget* shown = narrow_ ? cardRow(row, input) : wideRow(row, input);
        shown->setObjectName(QStringLiteral("bulk-product-row:") + QString::fromStdString(row.key));
        shown->setFixedHeight(extent);
        column->addWidget(shown);
    }
    column->addStretch(1);
    list_->setWidget(rowsHost);
    list_->setFixedHeight(static_cast<int>(std::lround(productListHeight(rows_.size(), narrow_, density_))));
}

QLineEdit* ProductTable::priceField(const BulkProductRow& row)
{
    auto* input = new QLineEdit;
    input->setObjectName(QStringLiteral("bulk-price-input"));
    input->setPlaceholderText(localization_.tr(LocalizationKeys::empty));
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input->setAccessibleName(QString::fromStdString(row.entity.name));
    const auto typed = typed_.find(row.key);
    if (typed != typed_.end()) {
        input->setText(QString::fromStdString(typed->second));
    }
    QObject::connect(input, &QLineEdit::textEdited, this, [this, key = row.key](const QString& text) {
        if (onPriceChanged_) {
            onPriceChanged_(key, text.toStdString());
        }
    });
    inputs_[row.key] = input;
    return input;
}

QWidget* ProductTable::wideRow(const BulkProductRow& row, QLineEdit* input)
{
    auto* shown = new QWidget;
    shown->setProperty("topBorder", true);
    QGridLayout* grid = columns(shown);
    auto* product = new QWidget;
    auto* productColumn = appColumn(product, 2);
    productColumn->addWidget(
        new AppElidedLabel(QString::fromStdString(row.entity.name), AppTextRole{&AppTypography::bodyStrong}));
    productColumn->addWidget(
        new AppElidedLabel(QString::fromStdString(productIdentifierLine(row.entity)), mutedCaption()));
    grid->addWidget(product, 0, 0, Qt::AlignVCenter);
    grid->addWidget(
        new AppElidedLabel(QString::fromStdString(row.entry.metadata.displayName), AppTextRole{&AppTypography::body}),
        0, 1, Qt::AlignVCenter);
    grid->addWidget(styledLabel(QString::fromStdString(currentUsPriceText(cachedUsPrice(row.entity))),
                                AppTextRole{&AppTypography::numeric}),
                    0, 2, Qt::AlignVCenter);
    grid->addWidget(priceWithPrefix(localization_, input), 0, 3, Qt::AlignVCenter);
    return shown;
}

QWidget* ProductTable::cardRow(const BulkProductRow& row, QLineEdit* input)
{
    auto* content = new QWidget;
    auto* column = appColumn(content, 6);
    auto* titleRow = new QWidget;
    auto* titleLayout = sectionRow(titleRow, 8);
    titleLayout->addWidget(
        new AppElidedLabel(QString::fromStdString(row.entity.name), AppTextRole{&AppTypography::bodyStrong}), 1);
    QLabel* chip = styledLabel(QString::fromStdString(row.entry.metadata.displayName), mutedCaption());
    chip->setObjectName(QStringLiteral("bulk-app-chip"));
    chip->setTextFormat(Qt::PlainText);
    titleLayout->addWidget(chip);
    column->addWidget(titleRow);
    column->addWidget(new AppElidedLabel(QString::fromStdString(productIdentifierLine(row.entity)), mutedCaption()));
    column->addStretch(1);
    auto* prices = new QWidget;
    auto* pricesRow = sectionRow(prices, 12);
    auto* current = new QWidget;
    auto* currentColumn = appColumn(current, 4);
    currentColumn->addWidget(
        styledLabel(localization_.tr(LocalizationKeys::bulkPricingHeadersCurrentUs), mutedCaption()));
    currentColumn->addWidget(styledLabel(QString::fromStdString(currentUsPriceText(cachedUsPrice(row.entity))),
                                         AppTextRole{&AppTypography::numeric}));
    pricesRow->addWidget(current, 1, Qt::AlignBottom);
    auto* next = new QWidget;
    auto* nextColumn = appColumn(next, 4);
    nextColumn->addWidget(styledLabel(localization_.tr(LocalizationKeys::bulkPricingHeadersNewUsBase), mutedCaption()));
    nextColumn->addWidget(priceWithPrefix(localization_, input));
    pricesRow->addWidget(next, 2, Qt::AlignBottom);
    column->addWidget(prices);
    auto* card = new QWidget;
    auto* cardColumn = appColumn(card);
    cardColumn->setContentsMargins(8, 4, 8, 4);
    cardColumn->addWidget(
        new AppSurface(content, {.variant = AppSurfaceVariant::flat, .padding = QMargins(12, 10, 12, 10)}));
    return card;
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
    search_->setPlaceholderText(localization_.tr(LocalizationKeys::bulkPricingPlaceholdersSearchProducts));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    QObject::connect(
        search_, &QLineEdit::textEdited, this,
        [onSearchChanged = std::move(onSearchChanged)](const QString& text) { onSearchChanged(text.toStdString()); });
    (void)new QBoxLayout(QBoxLayout::TopToBottom, top_);
    top_->layout()->setContentsMargins(0, 0, 0, 0);
    empty_->setObjectName(QStringLiteral("bulk-no-products"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(96);

    auto* content = new QWidget;
    auto* column = appColumn(content, 16);
    column->addWidget(top_);
    column->addWidget(table_);
    column->addWidget(empty_);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::flat}));
    arrange(width());
}

void InlinePricingPanel::present(const std::vector<BulkProductRow>& visibleRows, std::size_t totalCount,
                                 std::size_t pricedCount, const std::string& searchText,
                                 const std::map<std::string, std::string>& typedPrices,
                                 std::optional<TableDensity> density)
{
    counts_->setText(localization_.tr(LocalizationKeys::bulkPricingMessagesProductCounts,
                                      {{QStringLiteral("total"), QString::number(totalCount)},
                                       {QStringLiteral("priced"), QString::number(pricedCount)}}));
    const QString search = QString::fromStdString(searchText);
    if (search_->text() != search) {
        search_->setText(search);
    }
    table_->setVisible(!visibleRows.empty());
    empty_->setVisible(visibleRows.empty());
    table_->present(visibleRows, typedPrices, density);
}

void InlinePricingPanel::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void InlinePricingPanel::arrange(int width)
{
    const bool beside = width >= kBulkSearchBesideHeadingFrom;
    if (arranged_ && beside == searchBeside_) {
        return;
    }
    arranged_ = true;
    searchBeside_ = beside;
    auto* layout = static_cast<QBoxLayout*>(top_->layout());
    layout->removeWidget(heading_);
    layout->removeWidget(search_);
    layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    layout->setSpacing(12);
    layout->addWidget(heading_, 1);
    layout->addWidget(search_, 0, beside ? Qt::AlignVCenter : Qt::Alignment());
    search_->setMaximumWidth(beside ? kBulkSearchMaxWidth : QWIDGETSIZE_MAX);
}

}  // namespace ferrolin
