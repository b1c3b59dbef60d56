/*
 * Holds the bulk pricing rows and paints each one either as a four-column table row or as a narrow
 * card. The model keeps the rows, the texts typed per row key and the store US prices, and it
 * serves text per column; only the new US base column is editable. The delegate uses one
 * left-to-right geometry for painting, for the heading spans and for placing its line edit, then
 * mirrors it for right-to-left layouts. A keystroke in an input flows from textEdited to
 * commitData, then to setModelData and setData, and finally to the owner's callback. setLayout
 * must be called whenever the narrow state or the density changes, because the row height and the
 * input size come from it.
 */
#include "ui/bulk_pricing/sections/product_table_model.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "logic/number_entry.h"
#include "ui/design_system/app_box_painter.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The wide table's columns: the margins and gaps around them, the fixed widths of the current
// price and the input, and the share of the rest the product and the app take (4 : 2).
constexpr int kTableMargin = 12;
constexpr int kTableGap = 12;
constexpr int kCurrentColumn = 110;
constexpr int kNewColumn = 150;
// "USD" before the input, this far from it.
constexpr int kPrefixGap = 6;
// A card: its margins in the row, its padding, and the gaps between its parts.
constexpr QMargins kCardMargins{8, 4, 8, 4};
constexpr QMargins kCardPadding{12, 10, 12, 10};
constexpr int kCardLineGap = 6;
constexpr int kCardChipGap = 8;
constexpr int kCardPriceGap = 12;
constexpr int kCardLabelGap = 4;

// Resolved again on each call rather than cached, so a theme change takes effect at the next paint
// or measurement.
struct RowStyles {
    AppTextStyle name;
    AppTextStyle muted;
    AppTextStyle body;
    AppTextStyle numeric;
};

RowStyles rowStyles()
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    return {.name = AppTextRole{&AppTypography::bodyStrong}.resolve(tokens),
            .muted = AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}.resolve(tokens),
            .body = AppTextRole{&AppTypography::body}.resolve(tokens),
            .numeric = AppTextRole{&AppTypography::numeric}.resolve(tokens)};
}

// The integer font height, which is what the text lines are stacked by.
int lineHeight(const AppTextStyle& style)
{
    return QFontMetrics(style.font).height();
}

// The width a label gives one line: its text layout rounds the advance up.
int textWidth(const AppTextStyle& style, const QString& text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(style.font).horizontalAdvance(text)));
}

// One line in `box`, vertically centred, ending in an ellipsis when it does not fit.
void drawLine(QPainter& painter, const QRect& box, const AppTextStyle& style, const QString& text)
{
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(style.font).elidedText(text, Qt::ElideRight, std::max(0, box.width())));
}

// The wide row's four columns, left to right, across the row's full height.
struct WideColumns {
    QRect product;
    QRect app;
    QRect current;
    QRect price;
};

// Worked example with a row 800 wide and the default column widths: inner is 776 and rest is 776 -
// 110 - 150 - 36 = 480, so the product column gets 320 and the app column 160. The columns then
// start at 12, 344, 516 and 638, and the price column ends at 787, leaving the right margin of 12.
// When the row is too narrow, rest is clamped to 0 and the two flexible columns collapse.
WideColumns wideColumns(const QRect& row, int currentColumn, int priceColumn)
{
    const int inner = row.width() - 2 * kTableMargin;
    const int rest = std::max(0, inner - currentColumn - priceColumn - 3 * kTableGap);
    const int productWidth = rest * 4 / 6;
    const int appWidth = rest - productWidth;
    const int left = row.left() + kTableMargin;
    const QRect product(left, row.top(), productWidth, row.height());
    // QRect::right() is left + width - 1, so the + 1 puts the gap right after the previous
    // column's last pixel.
    const QRect app(product.right() + 1 + kTableGap, row.top(), appWidth, row.height());
    const QRect current(app.right() + 1 + kTableGap, row.top(), currentColumn, row.height());
    const QRect price(current.right() + 1 + kTableGap, row.top(), priceColumn, row.height());
    return {product, app, current, price};
}

// The card's parts: the surface, the area inside its padding, and its two price columns.
struct CardParts {
    QRect surface;
    QRect content;
    QRect current;
    QRect next;
};

// For content 301 wide, priceWidth is 289, the current column gets (289 + 2) / 3 = 97, which is
// the rounded-up third, and the next column gets 192.
CardParts cardParts(const QRect& row)
{
    const QRect surface = row.marginsRemoved(kCardMargins);
    const QRect content = surface.marginsRemoved(kCardPadding);
    const int priceWidth = std::max(0, content.width() - kCardPriceGap);
    // A row layout gives the first of two stretches the rounded-up share.
    const int currentWidth = (priceWidth + 2) / 3;
    const QRect current(content.left(), content.top(), currentWidth, content.height());
    const QRect next(current.right() + 1 + kCardPriceGap, content.top(), priceWidth - currentWidth, content.height());
    return {surface, content, current, next};
}

}  // namespace

// ---- Model -----------------------------------------------------------------------------------------------

ProductTableModel::ProductTableModel(const Localization& localization, PriceChanged onPriceChanged, QObject* parent)
    : QAbstractTableModel(parent)
    , localization_(localization)
    , onPriceChanged_(std::move(onPriceChanged))
{
    // Header labels come from tr(), so a locale change re-announces every column's heading for the
    // views to fetch again.
    connect(&localization_, &Localization::localeChanged, this,
            [this] { emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1); });
}

// A full reset, so views drop their indexes and editors. typed_ is kept, so a row that returns
// with the same key shows its text again.
void ProductTableModel::setRows(std::vector<BulkProductRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// A missing key and an empty text count as the same, so neither kind of change emits. Only keys of
// rows currently shown are compared; other keys are stored without a signal. The new map is stored
// before emitting so that handlers read the new texts.
void ProductTableModel::setTypedPrices(std::map<std::string, std::string> typed)
{
    std::vector<int> changed;
    for (int index = 0; index < rowCount(); ++index) {
        const std::string& key = rows_[static_cast<std::size_t>(index)].key;
        const auto before = typed_.find(key);
        const auto after = typed.find(key);
        const std::string old = before == typed_.end() ? std::string() : before->second;
        const std::string now = after == typed.end() ? std::string() : after->second;
        if (old != now) {
            changed.push_back(index);
        }
    }
    typed_ = std::move(typed);
    for (const int index : changed) {
        const QModelIndex cell = this->index(index, newUsBase);
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    }
}

// Compares the price each row derives from the old map and from the new one, so map changes that
// leave a row's shown price unchanged do not repaint it.
void ProductTableModel::setStoreUsPrices(std::map<std::string, double> prices)
{
    std::vector<int> changed;
    for (int index = 0; index < rowCount(); ++index) {
        const PricingEntity& entity = rows_[static_cast<std::size_t>(index)].entity;
        if (currentUsPrice(entity, storeUsPrices_) != currentUsPrice(entity, prices)) {
            changed.push_back(index);
        }
    }
    storeUsPrices_ = std::move(prices);
    for (const int index : changed) {
        const QModelIndex cell = this->index(index, currentUs);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

QString ProductTableModel::currentPrice(const BulkProductRow& row) const
{
    return qt(currentUsPriceText(currentUsPrice(row.entity, storeUsPrices_)));
}

// An untyped row yields an empty string, which leaves the editor showing its placeholder.
QString ProductTableModel::typedPrice(int index) const
{
    const auto typed = typed_.find(row(index).key);
    return typed == typed_.end() ? QString() : qt(typed->second);
}

// A linear scan that returns the first row with this key, or -1 when none has it.
int ProductTableModel::rowOf(const std::string& rowKey) const
{
    const auto found
        = std::find_if(rows_.begin(), rows_.end(), [&rowKey](const BulkProductRow& row) { return row.key == rowKey; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// A flat table: a valid parent has no children.
int ProductTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProductTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

// The display, edit and accessible roles share one text per column. The identifiers column has
// data here but no heading in headerData.
QVariant ProductTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    const BulkProductRow& shown = row(index.row());
    switch (static_cast<Column>(index.column())) {
    case product:
        return shownName(shown.entity.name);
    case identifiers:
        return qt(productIdentifierLine(shown.entity, localization_.messageTranslator()));
    case app:
        return qt(shown.entry.metadata.displayName);
    case currentUs:
        return currentPrice(shown);
    case newUsBase:
        return typedPrice(index.row());
    }
    return {};
}

QVariant ProductTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case product:
        return localization_.tr(LocalizationKeys::bulkPricingHeadersProduct);
    case app:
        return localization_.tr(LocalizationKeys::apps);
    case currentUs:
        return localization_.tr(LocalizationKeys::bulkPricingHeadersCurrentUs);
    case newUsBase:
        return localization_.tr(LocalizationKeys::bulkPricingHeadersNewUsBase);
    default:
        return {};
    }
}

// No cell is selectable, and only the new US base column accepts an editor.
Qt::ItemFlags ProductTableModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags readable = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return index.column() == newUsBase ? readable | Qt::ItemIsEditable : readable;
}

// A text equal to the stored one returns true without a signal or callback, and an empty text for
// an absent key is not stored. Clearing a stored text keeps the key with an empty value.
bool ProductTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || index.column() != newUsBase
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return false;
    }
    const std::string text = value.toString().toStdString();
    const std::string key = row(index.row()).key;
    const auto typed = typed_.find(key);
    if ((typed == typed_.end() && text.empty()) || (typed != typed_.end() && typed->second == text)) {
        return true;
    }
    typed_[key] = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Last: the owner may present again from inside the call.
    if (onPriceChanged_) {
        onPriceChanged_(key, text);
    }
    return true;
}

// Empty or blank input is never marked. The style is polished again only when the error state
// actually flips, which keeps typing from restyling the input on each key.
void markInvalidPrice(QLineEdit& input, StorePlatform platform)
{
    const QString text = input.text().trimmed();
    const bool invalid = !text.isEmpty() && !parseBulkPrice(text.toStdString(), platform);
    if (input.property("error").toBool() == invalid) {
        return;
    }
    input.setProperty("error", invalid);
    // The style sheet draws the error border from the property; it reads it again on a polish.
    input.style()->unpolish(&input);
    input.style()->polish(&input);
    input.update();
}

// ---- Delegate --------------------------------------------------------------------------------------------

ProductRowDelegate::ProductRowDelegate(const ProductTableModel& model, const Localization& localization,
                                       QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , localization_(localization)
{
    // Starts in the wide layout with no density, which also takes the first input measurement.
    setLayout(false, std::nullopt);
}

// inputHint_ gives the input its height and the price column its minimum width, so it has to be
// current before any row is measured or painted.
void ProductRowDelegate::setLayout(bool narrow, std::optional<TableDensity> density)
{
    narrow_ = narrow;
    density_ = density;
    // Measured again with every layout, as the kit's sizes follow the theme.
    QLineEdit sample;
    sample.ensurePolished();
    inputHint_ = sample.sizeHint();
}

// Every row gets the same height, whatever its content, taken from the layout and the density and
// rounded to whole pixels.
int ProductRowDelegate::rowHeight() const
{
    return static_cast<int>(std::lround(productRowExtent(narrow_, density_)));
}

// Width 0: the list view gives the row its own full width.
QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, rowHeight()};
}

// The space the USD label takes before the input, gap included; the input starts right after it.
int ProductRowDelegate::prefixWidth() const
{
    return textWidth(rowStyles().muted, localization_.tr(LocalizationKeys::commonCurrencyUsd)) + kPrefixGap;
}

// The current price's column is as wide as its heading, which is longer in some languages.
int ProductRowDelegate::currentColumnWidth() const
{
    const QString heading = model_.headerData(ProductTableModel::currentUs, Qt::Horizontal).toString();
    return std::max(kCurrentColumn, textWidth(rowStyles().muted, heading));
}

// Never narrower than 150, and wider when the USD prefix plus the style's input width need more.
int ProductRowDelegate::priceColumnWidth() const
{
    return std::max(kNewColumn, prefixWidth() + inputHint_.width());
}

// Follows the owning view's direction when the parent is a widget, otherwise the application's.
Qt::LayoutDirection ProductRowDelegate::direction() const
{
    const auto* view = qobject_cast<const QWidget*>(parent());
    return view != nullptr ? view->layoutDirection() : QGuiApplication::layoutDirection();
}

// In a card the input stands on the bottom of the next-price column, while in the wide row it is
// centred vertically in the price column. For example, if prefixWidth were 36 and the price column
// ran from 638 and was 150 wide, the input would span 674 to 787.
QRect ProductRowDelegate::inputRectLeftToRight(const QRect& row) const
{
    const int prefix = prefixWidth();
    if (narrow_) {
        const QRect next = cardParts(row).next;
        return {next.left() + prefix, next.bottom() + 1 - inputHint_.height(), std::max(0, next.width() - prefix),
                inputHint_.height()};
    }
    const QRect price = wideColumns(row, currentColumnWidth(), priceColumnWidth()).price;
    return {price.left() + prefix, price.top() + (price.height() - inputHint_.height()) / 2,
            std::max(0, price.width() - prefix), inputHint_.height()};
}

QRect ProductRowDelegate::inputRect(const QRect& row) const
{
    // The geometry is worked out left to right and mirrored as a whole for a right-to-left
    // language, so that the columns read from the right edge in the same order.
    return QStyle::visualRect(direction(), row, inputRectLeftToRight(row));
}

// The fourth span is the input's, not the whole price column's, so that heading lines up with the
// input rather than with the USD prefix. It uses the same column math as painting, so the header
// and the rows stay aligned at any width.
std::array<std::pair<int, int>, 4> ProductRowDelegate::headingSpans(int width) const
{
    const QRect row(0, 0, width, rowHeight());
    const WideColumns columns = wideColumns(row, currentColumnWidth(), priceColumnWidth());
    const auto span = [&](const QRect& box) {
        const QRect shown = QStyle::visualRect(direction(), row, box);
        return std::pair{shown.left(), shown.width()};
    };
    return {span(columns.product), span(columns.app), span(columns.current), span(inputRectLeftToRight(row))};
}

// Guards against an index left over after the rows were replaced. Saving and restoring keeps the
// view's painter state unchanged for the next item.
void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= model_.rowCount()) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (narrow_) {
        paintCard(*painter, option.rect, model_.row(index.row()), option.direction);
    } else {
        paintWide(*painter, option.rect, model_.row(index.row()), option.direction);
    }
    painter->restore();
}

// The name and the identifier line form one block, 2 px apart, centred in the row. The input
// itself is the open editor widget and is not painted here; only its USD label is.
void ProductRowDelegate::paintWide(QPainter& painter, const QRect& rect, const BulkProductRow& row,
                                   Qt::LayoutDirection direction) const
{
    // Laid out left to right, drawn mirrored in a right-to-left language.
    const auto visual = [&](const QRect& box) { return QStyle::visualRect(direction, rect, box); };
    const RowStyles styles = rowStyles();
    const QString usd = localization_.tr(LocalizationKeys::commonCurrencyUsd);
    const WideColumns columns = wideColumns(rect, currentColumnWidth(), priceColumnWidth());

    const int nameHeight = lineHeight(styles.name);
    const int blockHeight = nameHeight + 2 + lineHeight(styles.muted);
    const int blockTop = columns.product.top() + (columns.product.height() - blockHeight) / 2;
    drawLine(painter, visual(QRect(columns.product.left(), blockTop, columns.product.width(), nameHeight)), styles.name,
             shownName(row.entity.name));
    drawLine(painter,
             visual(QRect(columns.product.left(), blockTop + nameHeight + 2, columns.product.width(),
                          lineHeight(styles.muted))),
             styles.muted, qt(productIdentifierLine(row.entity, localization_.messageTranslator())));
    drawLine(painter, visual(columns.app), styles.body, qt(row.entry.metadata.displayName));
    painter.setFont(styles.numeric.font);
    painter.setPen(styles.numeric.color);
    // Drawn without elision, because the column is at least as wide as its heading.
    painter.drawText(visual(columns.current), Qt::AlignLeft | Qt::AlignVCenter, model_.currentPrice(row));
    const QRect input = inputRectLeftToRight(rect);
    // The label shares the input's vertical band and ends kPrefixGap before the input.
    drawLine(painter, visual(QRect(columns.price.left(), input.top(), prefixWidth() - kPrefixGap, input.height())),
             styles.muted, usd);
}

// Draws a bordered surface, a title line that ends with the app name, the identifier line, and at
// the bottom the current price and the input slot, each under its own label.
void ProductRowDelegate::paintCard(QPainter& painter, const QRect& rect, const BulkProductRow& row,
                                   Qt::LayoutDirection direction) const
{
    const auto visual = [&](const QRect& box) { return QStyle::visualRect(direction, rect, box); };
    const RowStyles styles = rowStyles();
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    const CardParts parts = cardParts(rect);
    paintAppBox(painter, parts.surface, kRadiusSurface, tokens.surface, tokens.border, 1);

    // The name, with the app's name at the end of its line.
    const QRect& content = parts.content;
    const QString appName = qt(row.entry.metadata.displayName);
    const int titleHeight = std::max(lineHeight(styles.name), lineHeight(styles.muted));
    // The app name keeps its full width when it fits, so the product name takes what is left minus
    // the gap, down to zero.
    const int chipWidth = std::min(textWidth(styles.muted, appName), content.width());
    const QRect chip(content.right() + 1 - chipWidth, content.top(), chipWidth, titleHeight);
    drawLine(painter, visual(chip), styles.muted, appName);
    drawLine(painter,
             visual(QRect(content.left(), content.top(), std::max(0, chip.left() - kCardChipGap - content.left()),
                          titleHeight)),
             styles.name, shownName(row.entity.name));
    drawLine(painter,
             visual(QRect(content.left(), content.top() + titleHeight + kCardLineGap, content.width(),
                          lineHeight(styles.muted))),
             styles.muted, qt(productIdentifierLine(row.entity, localization_.messageTranslator())));

    // The current price and the input, both standing on the card's bottom.
    const int labelHeight = lineHeight(styles.muted);
    const int numericHeight = lineHeight(styles.numeric);
    const QRect current = parts.current;
    // Places the value's bottom on the content's bottom, with its label kCardLabelGap above it.
    const int currentTop = content.bottom() + 1 - numericHeight - kCardLabelGap - labelHeight;
    drawLine(painter, visual(QRect(current.left(), currentTop, current.width(), labelHeight)), styles.muted,
             localization_.tr(LocalizationKeys::bulkPricingHeadersCurrentUs));
    drawLine(painter,
             visual(QRect(current.left(), currentTop + labelHeight + kCardLabelGap, current.width(), numericHeight)),
             styles.numeric, model_.currentPrice(row));
    const QRect input = inputRectLeftToRight(rect);
    const QRect next = parts.next;
    // The input's bottom matches the content's bottom through inputRectLeftToRight, so this label
    // sits just above the input, level with the current price's label.
    drawLine(painter, visual(QRect(next.left(), input.top() - kCardLabelGap - labelHeight, next.width(), labelHeight)),
             styles.muted, localization_.tr(LocalizationKeys::bulkPricingHeadersNewUsBase));
    drawLine(painter, visual(QRect(next.left(), input.top(), prefixWidth() - kPrefixGap, input.height())), styles.muted,
             localization_.tr(LocalizationKeys::commonCurrencyUsd));
}

// The platform is captured when the editor is created, so the price bound checked while typing is
// that row's. commitData makes the view call setModelData, which reaches setData and the owner's
// callback. The const_cast is there because createEditor is const while commitData is a non-const
// signal.
QWidget* ProductRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* input = new QLineEdit(parent);
    input->setObjectName(QStringLiteral("bulk-price-input"));
    // A price in the locale's number form, as the minimum price field shows; this is a field to
    // type in, not a choice to select.
    input->setPlaceholderText(QString::fromStdString(formatNumber(0.0, 2)));
    input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    input->setAccessibleName(shownName(model_.row(index.row()).entity.name));
    // Every keystroke reaches the model, as the workspace counts the priced products as they are
    // typed.
    const StorePlatform platform = model_.row(index.row()).entity.platform;
    connect(input, &QLineEdit::textEdited, this, [this, input, platform] {
        markInvalidPrice(*input, platform);
        showPriceProblem(*input, platform);
        emit const_cast<ProductRowDelegate*>(this)->commitData(input);
    });
    return input;
}

// Blank input shows neither a problem nor a reading. Otherwise the sentence is the entry problem
// if there is one, or else the reading of the value in USD. The tooltip acts as the last shown
// state, so an unchanged sentence skips the style sheet update.
void ProductRowDelegate::showPriceProblem(QLineEdit& input, StorePlatform platform) const
{
    // A cell has no room below it: the sentence is the input's tooltip and accessible
    // description, and a red border marks the cell.
    const std::string typed = input.text().toStdString();
    const std::optional<UserText> problem = trim(typed).empty()
        ? std::nullopt
        : numberEntryProblem(typed, NumberEntryRule::aboveZero, false, bulkPriceBound(platform));
    const std::optional<UserText> said = problem ? problem : numberEntryReading(typed, "USD");
    const QString sentence = said ? localization_.trText(*said) : QString();
    if (input.toolTip() == sentence) {
        return;
    }
    input.setToolTip(sentence);
    input.setAccessibleDescription(sentence);
    input.setProperty("invalid", problem.has_value());
    input.setStyleSheet(problem ? QStringLiteral("QLineEdit { border: 1px solid %1; }")
                                      .arg(AppTheme::instance().appColors().destructive.name())
                                : QString());
}

// Writes only a text that differs, because setText would move the caret and reset undo when the
// model echoes back what was just typed. The marks are refreshed either way, so an input filled
// from the model shows its problem at once.
void ProductRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* input = qobject_cast<QLineEdit*>(editor);
    if (input == nullptr) {
        return;
    }
    const QString wanted = index.data(Qt::EditRole).toString();
    if (input->text() != wanted) {
        input->setText(wanted);
    }
    const StorePlatform platform = model_.row(index.row()).entity.platform;
    markInvalidPrice(*input, platform);
    showPriceProblem(*input, platform);
}

// Editors that are not line edits are ignored and the model is left unchanged.
void ProductRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* input = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, input->text(), Qt::EditRole);
    }
}

// Returning false lets these keys reach the line edit untouched instead of letting the base filter
// commit, close or move the editor. All other events still go through the base filter.
bool ProductRowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The inputs stay open: Enter and Escape are the line edit's own, not a close of the editor,
    // and Tab moves the focus as between any inputs, out of the table after the last one.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab
            || key == Qt::Key_Backtab) {
            return false;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void ProductRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const
{
    // option.rect is the whole row, so this places the input in the same slot that painting and
    // the heading spans use.
    editor->setGeometry(inputRect(option.rect));
}

}  // namespace ferrolin
