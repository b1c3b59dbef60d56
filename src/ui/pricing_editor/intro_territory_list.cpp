/*
 * Draws and handles the introductory-offer territory list and its price cells.
 * `introOfferCellDisplay` turns a cell into display texts, and `paintIntroOfferCell` draws that
 * display; both the standalone cell widget and the list's row delegate use the pair, so the two
 * look alike. `IntroTerritoryList::present` shows a spinner, the failure text, or the header and
 * rows, depending on the view's state. It feeds the rows into the model and sizes the list to fit
 * them. A left-button release on the viewport is mapped to a row and an x position, and
 * `cellTapped` carries the row's iso3 code only when that row's cell is tappable and the x lies in
 * the cell band, which sits 8 pixels from the row's end and is `kCellWidth` wide; the delegate,
 * `onCell` and `cellRect` all assume that band.
 */
#include "ui/pricing_editor/intro_territory_list.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "logic/flag_emoji.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_emoji_painter.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_list_model.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The add mark (a plus) or the edit mark (a pencil) after an offer cell's text.
void paintCellMark(QPainter& painter, const QRectF& box, bool add, const QColor& color)
{
    // The painter state is saved and restored so that the antialiasing, pen and brush set here do
    // not leak into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Insetting by 2 pixels keeps the round caps of the 1.6-pixel pen inside the box.
    const QRectF inner = box.adjusted(2, 2, -2, -2);
    if (add) {
        painter.drawLine(QPointF(inner.center().x(), inner.top()), QPointF(inner.center().x(), inner.bottom()));
        painter.drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
    } else {
        // A slanted band from the bottom-left tip to the top-right corner, closed back on itself;
        // its corners sit a quarter of the box's width or height in from the edges.
        QPainterPath pencil;
        pencil.moveTo(inner.left(), inner.bottom());
        pencil.lineTo(inner.left() + inner.width() * 0.25, inner.bottom());
        pencil.lineTo(inner.right(), inner.top() + inner.height() * 0.25);
        pencil.lineTo(inner.right() - inner.width() * 0.25, inner.top());
        pencil.lineTo(inner.left(), inner.bottom() - inner.height() * 0.25);
        pencil.closeSubpath();
        painter.drawPath(pencil);
    }
    painter.restore();
}

}  // namespace

IntroOfferCellDisplay introOfferCellDisplay(const IntroOfferPriceCell& cell, const Localization& localization)
{
    IntroOfferCellDisplay display{.newOffer = cell.newOffer, .changed = cell.changed, .tappable = cell.tappable};
    const IntroOfferCellTexts texts = introOfferCellTexts(cell);
    // A placeholder leaves the price and caption empty, and `paintIntroOfferCell` treats an empty
    // price as its placeholder case.
    if (texts.placeholderKey) {
        display.placeholder = localization.trKey(qt(*texts.placeholderKey));
        return display;
    }
    // The new price wins over the current one; with neither, the cell shows the currency's zero,
    // for example 0.00 in the cell's currency.
    const std::optional<double> shown = cell.newPrice ? cell.newPrice : cell.currentPrice;
    display.price = formatCurrency(cell.currencyCode, shown.value_or(0.0));
    if (texts.captionKey) {
        Localization::NamedArgs args;
        // The caption's "price" argument is filled only when the caption texts carry a price;
        // otherwise the key is translated without it.
        if (texts.captionPrice) {
            args.insert(QStringLiteral("price"), formatCurrency(cell.currencyCode, *texts.captionPrice));
        }
        display.caption = localization.trKey(qt(*texts.captionKey), args);
    }
    return display;
}

void paintIntroOfferCell(QPainter& painter, const QRect& area, const IntroOfferCellDisplay& display)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only a tappable cell gets the rounded input border and surface fill; a read-only cell is
    // bare text.
    if (display.tappable) {
        painter.setPen(QPen(tokens.input, 1));
        painter.setBrush(tokens.surface);
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const QColor markColour = display.tappable ? tokens.mutedForeground : tokens.foregroundSubtle;
    constexpr int kMark = 14;
    // The parts are placed left to right and mirrored as a whole in a right-to-left layout: the
    // mark sits at the cell's end and the texts keep relative alignments, which the painter
    // mirrors with them (so they still lean towards the mark).
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(direction, area, logical); };
    // Example for an area 100 pixels wide at x 0: inner spans 10 to 89, the 14-pixel mark box
    // starts at 75, and the text box ends 20 pixels earlier, spanning 10 to 69. `visual` then
    // mirrors each box within the area.
    const QRect inner = area.adjusted(10, 0, -10, 0);
    const QRect markBox = visual(QRect(inner.right() - kMark, area.center().y() - kMark / 2, kMark, kMark));
    // The mirrored x is taken from `markBox`, while y is recomputed in floating point for the
    // mark's own painting.
    const QRectF mark(markBox.left(), area.center().y() - kMark / 2.0, kMark, kMark);
    const QRect text = visual(inner.adjusted(0, 0, -(kMark + 6), 0));
    // Placeholder case: a demibold muted text, elided to the text box, with the add mark.
    if (display.price.isEmpty()) {
        QFont font = AppTypography::caption(tokens).font;
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(tokens.mutedForeground);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(display.placeholder, Qt::ElideRight, text.width()));
        paintCellMark(painter, mark, true, markColour);
        painter.restore();
        return;
    }
    // A new offer's primary colour takes precedence over a changed offer's success colour.
    const QColor priceColour = display.newOffer ? tokens.primary : display.changed ? tokens.success : tokens.foreground;
    QFont priceFont = AppTypography::numeric(tokens).font;
    priceFont.setWeight(QFont::Bold);
    QFont captionFont = AppTypography::caption(tokens).font;
    captionFont.setPointSizeF(10);
    const int priceHeight = QFontMetrics(priceFont).height();
    const int captionHeight = QFontMetrics(captionFont).height();
    // The price line and the caption line are stacked and centred together on the area's middle.
    const int top = area.center().y() - (priceHeight + captionHeight) / 2;
    painter.setFont(priceFont);
    painter.setPen(priceColour);
    painter.drawText(QRect(text.left(), top, text.width(), priceHeight), Qt::AlignRight | Qt::AlignVCenter,
                     display.price);
    // The mark is centred on the price line: a plus for a new offer, a pencil otherwise.
    paintCellMark(painter, QRectF(mark.left(), top + (priceHeight - kMark) / 2.0, kMark, kMark), display.newOffer,
                  markColour);
    painter.setFont(captionFont);
    painter.setPen(tokens.mutedForeground);
    // The caption spans the whole inner width, running under the mark's column as well.
    painter.drawText(visual(QRect(inner.left(), top + priceHeight, inner.width(), captionHeight)),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetrics(captionFont).elidedText(display.caption, Qt::ElideRight, inner.width()));
    painter.restore();
}

IntroOfferPriceCellWidget::IntroOfferPriceCellWidget(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
{
    setObjectName(QStringLiteral("introOfferPriceCell"));
    // The fixed size policy makes the widget take exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IntroOfferPriceCellWidget::present(const IntroOfferPriceCell& cell)
{
    display_ = introOfferCellDisplay(cell, localization_);
    // A read-only cell takes no focus, so it never receives the key presses that would activate
    // it.
    setCursor(display_.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(display_.tappable ? Qt::StrongFocus : Qt::NoFocus);
    // Screen readers hear either the placeholder or the price followed by its caption.
    setAccessibleName(display_.price.isEmpty() ? display_.placeholder
                                               : display_.price + QStringLiteral(", ") + display_.caption);
    update();
}

QSize IntroOfferPriceCellWidget::sizeHint() const
{
    // The same width as the list's offer cell, and 20 pixels shorter than a row, matching the
    // delegate's 8-pixel insets plus some spare.
    return {IntroTerritoryList::kCellWidth, IntroTerritoryList::kRowHeight - 20};
}

void IntroOfferPriceCellWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintIntroOfferCell(painter, rect(), display_);
}

void IntroOfferPriceCellWidget::keyPressEvent(QKeyEvent* event)
{
    // Return, keypad Enter and Space all activate the cell, as a button would.
    const bool activates
        = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (display_.tappable && activates) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void IntroOfferPriceCellWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap counts only when the release lands inside the widget, so dragging off the cell cancels
    // it; the base handler still runs in every case.
    if (display_.tappable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
    QWidget::mouseReleaseEvent(event);
}

namespace {

// Paints the intro rows: the flag where shown, the name and the codes with the offer's status,
// and the offer cell at the end. Rows are painted only as they scroll into view.
class IntroTerritoryRowDelegate : public QStyledItemDelegate {
public:
    IntroTerritoryRowDelegate(const IntroTerritoryList& list, const Localization& localization, QObject* parent)
        : QStyledItemDelegate(parent)
        , list_(list)
        , localization_(localization)
    { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows come from the list's own view, not from the model's data, so the delegate and click
        // handling always agree on the same rows; an index past them paints nothing.
        const std::vector<IntroTerritoryRow>& rows = list_.rows();
        if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows.size()) {
            return;
        }
        const IntroTerritoryRow& row = rows[static_cast<std::size_t>(index.row())];
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        painter->save();
        const QRect rect = option.rect;
        // The parts are laid out left to right and mirrored as a whole in a right-to-left layout,
        // as the list's header is; texts keep relative alignments, which the painter mirrors too.
        const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, rect, logical); };
        if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(rect, tokens.surfaceSubtle);
        }
        painter->setPen(tokens.border);
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

        // The text starts 12 pixels in, or 12 pixels after a 32-pixel flag column.
        int textLeft = rect.left() + 12;
        if (row.showFlag) {
            QFont flagFont = painter->font();
            flagFont.setPixelSize(22);
            painter->setFont(flagFont);
            painter->setPen(tokens.foreground);
            const QRect flagRect(textLeft, rect.top(), 32, rect.height());
            paintEmoji(*painter, visual(flagRect), qt(flagEmoji(row.iso2)));
            textLeft = flagRect.right() + 12;
        }
        // The offer cell sits 8 pixels from the row's end and 8 pixels from its top and bottom;
        // `onCell` and `cellRect` assume the same horizontal band.
        const QRect cell(rect.right() - 8 - IntroTerritoryList::kCellWidth, rect.top() + 8,
                         IntroTerritoryList::kCellWidth, rect.height() - 16);
        // The width is clamped at zero so that a row narrower than the cell elides the texts away
        // instead of passing a negative width.
        const int textWidth = std::max(0, cell.left() - textLeft - 8);
        const AppTextStyle nameStyle = AppTypography::bodyStrong(tokens);
        const AppTextStyle captionStyle = AppTypography::caption(tokens);
        painter->setFont(nameStyle.font);
        painter->setPen(nameStyle.color);
        painter->drawText(visual(QRect(textLeft, rect.top() + 10, textWidth, 22)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameStyle.font).elidedText(qt(row.name), Qt::ElideRight, textWidth));
        painter->setFont(captionStyle.font);
        painter->setPen(captionStyle.color);
        const QString subtitle = qt(introTerritoryRowSubtitle(row, localization_.messageTranslator()));
        painter->drawText(visual(QRect(textLeft, rect.top() + 32, textWidth, 18)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(captionStyle.font).elidedText(subtitle, Qt::ElideRight, textWidth));
        painter->restore();
        // The painter is restored and saved again with the row's direction set, so that
        // `paintIntroOfferCell`'s own mirroring inside the cell follows the list's direction.
        painter->save();
        painter->setLayoutDirection(option.direction);
        paintIntroOfferCell(*painter, visual(cell), introOfferCellDisplay(row.cell, localization_));
        painter->restore();
    }

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Every row has the fixed list row height, which `present` relies on when it sizes the
        // list.
        return {IntroTerritoryList::kCellWidth * 2, IntroTerritoryList::kRowHeight};
    }

private:
    const IntroTerritoryList& list_;
    const Localization& localization_;
};

}  // namespace

IntroTerritoryList::IntroTerritoryList(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , spinner_(new AppIconView(AppIconRole::running, 28, tokenColor(&AppColorTokens::primary)))
    , failure_(styledLabel({}, AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::destructive)}))
    , header_(new QWidget)
    , list_(new QListView)
    , model_(std::make_unique<AsyncListModel<IntroTerritoryRow>>(
          std::vector<ListColumn<IntroTerritoryRow>>{
              {.titleKey = LocalizationKeys::country,
               .text = [](const IntroTerritoryRow& row) { return qt(row.name); }}},
          &localization))
{
    setObjectName(QStringLiteral("introTerritoryList"));
    auto* column = appColumn(this, 8);
    spinner_->setObjectName(QStringLiteral("introListSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    failure_->setObjectName(QStringLiteral("introListFailure"));
    failure_->setWordWrap(true);
    column->addWidget(failure_);

    auto* headerRow = appRow(header_);
    headerRow->setContentsMargins(12, 0, 12, 0);
    const AppTextRole caption{&AppTypography::label, tokenColor(&AppColorTokens::mutedForeground)};
    headerRow->addWidget(styledLabel(localization_.tr(LocalizationKeys::country), caption), 1);
    headerRow->addWidget(styledLabel(localization_.tr(LocalizationKeys::pricingEditorTitlesIntroOffer), caption));
    column->addWidget(header_);

    list_->setObjectName(QStringLiteral("introTerritories"));
    list_->setModel(model_.get());
    // The delegate is parented to the list view, so it is destroyed with it; it holds a reference
    // back to this widget.
    list_->setItemDelegate(new IntroTerritoryRowDelegate(*this, localization_, list_));
    setUpInPageList(*list_);
    // The filter on the viewport is how releases reach `activate`.
    list_->viewport()->installEventFilter(this);
    // Only rows whose cell is tappable report a clickable area, which is the cell band; any other
    // row reports an empty rect. The index is checked against the rows before it is used.
    declareClickableCells(*list_, [this](const QModelIndex& index, const QRect& row) {
        const bool tappable = static_cast<std::size_t>(index.row()) < view_.rows.size()
            && view_.rows[static_cast<std::size_t>(index.row())].cell.tappable;
        return tappable ? cellRect(row, list_->layoutDirection()) : QRect();
    });
    column->addWidget(list_);
    // The widgets start in whatever state a default view gives, before any real view arrives.
    present({});
}

IntroTerritoryList::~IntroTerritoryList() = default;

void IntroTerritoryList::present(const IntroTerritoryListView& view)
{
    view_ = view;
    spinner_->setVisible(view.state == IntroOffersState::loading);
    failure_->setVisible(view.state == IntroOffersState::failed);
    // The failure text is set only in the failed state and cleared otherwise, so an old error
    // never lingers hidden.
    failure_->setText(view.state == IntroOffersState::failed ? localization_.trText(introLoadFailedText(view.errorCode))
                                                             : QString());
    const bool hasData = view.state == IntroOffersState::data;
    header_->setVisible(hasData);
    list_->setVisible(hasData);
    // Outside the data state the model is given an empty row list rather than the view's rows.
    model_->setState(
        AsyncValue<std::vector<IntroTerritoryRow>>::data(hasData ? view.rows : std::vector<IntroTerritoryRow>{}));
    // The list is as tall as all its rows, for example 5 rows take 5 × `kRowHeight`, so the list
    // itself never scrolls; outside the data state it collapses to zero.
    list_->setFixedHeight(hasData ? static_cast<int>(view.rows.size()) * kRowHeight : 0);
    list_->viewport()->update();
}

bool IntroTerritoryList::eventFilter(QObject* watched, QEvent* event)
{
    // Only left-button releases on a valid row are acted on. The filter never consumes the event,
    // so the list still handles it normally.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = list_->indexAt(at);
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            activate(index.row(), at.x());
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool IntroTerritoryList::onCell(int x, int width, Qt::LayoutDirection direction)
{
    // In a right-to-left layout x is mirrored first, so one check serves both directions. Example:
    // with width 400 the band runs from 392 − `kCellWidth` to 392 inclusive, and a right-to-left x
    // of 5 maps to 394, outside the band.
    if (direction == Qt::RightToLeft) {
        x = width - 1 - x;
    }
    return x >= width - 8 - kCellWidth && x <= width - 8;
}

QRect IntroTerritoryList::cellRect(const QRect& row, Qt::LayoutDirection direction)
{
    // The width is one pixel more than `kCellWidth` so that the rect includes the inclusive end
    // that `onCell` accepts.
    return QStyle::visualRect(direction, row,
                              QRect(row.right() - 8 - kCellWidth, row.top(), kCellWidth + 1, row.height()));
}

void IntroTerritoryList::activate(int index, int x)
{
    // Stale or negative row numbers are ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= view_.rows.size()) {
        return;
    }
    const IntroTerritoryRow& row = view_.rows[static_cast<std::size_t>(index)];
    // Clicks on the name part of a row, and clicks on read-only cells, emit nothing.
    if (row.cell.tappable && onCell(x, list_->viewport()->width(), list_->layoutDirection())) {
        emit cellTapped(qt(row.iso3));
    }
}

}  // namespace ferrolin
