/*
 * Widgets and paint helpers for the pricing editor's territory list and its dialogs.
 * PricingEditorSteps shows the editor's steps as a row of badges, or as a count and the current
 * step's name when narrow. It rebuilds whenever the step, the locale or the side of the width
 * threshold changes. TerritoryRowDelegate paints each territory row from a view it reads through a
 * callback, and partAt, clickableRect and toolTipAt repeat that row geometry for hit tests, click
 * areas and tooltips. GooglePriceDialog checks a typed price and either emits it or shows the
 * problem. PricePointPicker lists a ladder of price points, and its search hides rows and resizes
 * the list.
 */
#include "ui/pricing_editor/pricing_editor_widgets.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "logic/flag_emoji.h"
#include "logic/number_entry.h"
#include "logic/pricing_editor/google_price_cell.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/territory_names.h"
#include "ui/design_system/app_emoji_painter.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The side, in pixels, of the square that holds the edit mark or the calendar icon beside a
// changed price.
constexpr int kEditMarkSize = 12;
// The space on either side of the edit mark, between the old and the new price.
constexpr int kEditMarkGap = 8;

// A pencil drawn with the pen of `color` inside `box`: the mark of a price that was edited.
void paintEditMark(QPainter& painter, const QRectF& box, const QColor& color)
{
    // The painter state is saved and restored, so this pen, brush and hint do not leak into the
    // row painting that follows.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // Offsets along both axes are fractions of the box's width, so the pencil is sized by the
    // width alone. Its height is never read.
    const qreal w = box.width();
    const QPointF tip(box.left() + w * 0.08, box.bottom() - w * 0.08);
    QPainterPath pencil;
    pencil.moveTo(tip);
    pencil.lineTo(box.left() + w * 0.22, box.bottom() - w * 0.42);
    pencil.lineTo(box.right() - w * 0.30, box.top() + w * 0.10);
    pencil.lineTo(box.right() - w * 0.10, box.top() + w * 0.30);
    pencil.lineTo(box.left() + w * 0.42, box.bottom() - w * 0.22);
    pencil.closeSubpath();
    painter.drawPath(pencil);
    // Draws a line across the body between the outline's second and fifth points.
    painter.drawLine(QPointF(box.left() + w * 0.22, box.bottom() - w * 0.42),
                     QPointF(box.left() + w * 0.42, box.bottom() - w * 0.22));
    painter.restore();
}

// Step labels in step order. rebuild indexes this table with step_, so the step must lie within
// its four entries.
constexpr LocalizationKeys kStepLabels[]
    = {LocalizationKeys::featureUxStepsProduct, LocalizationKeys::featureUxStepsStrategy,
       LocalizationKeys::featureUxStepsReview, LocalizationKeys::featureUxStepsConfirm};

}  // namespace

PricingEditorSteps::PricingEditorSteps(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , row_(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("pricingEditorSteps"));
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    // The labels come from the localization, so a locale change rebuilds the row in the new
    // language.
    connect(&localization_, &Localization::localeChanged, this, [this] { rebuild(); });
    rebuild();
}

void PricingEditorSteps::setStep(int stepIndex)
{
    // Setting the same index again skips the rebuild.
    if (stepIndex == step_) {
        return;
    }
    step_ = stepIndex;
    rebuild();
}

void PricingEditorSteps::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the new width crosses kBadgeWidth, not on every resize. For example,
    // growing from below the threshold to at or above it switches to the badges.
    if ((event->size().width() >= kBadgeWidth) != badges_) {
        rebuild();
    }
}

void PricingEditorSteps::rebuild()
{
    // Remembered so resizeEvent can tell when a resize crosses the threshold.
    badges_ = width() >= kBadgeWidth;
    // The row is emptied and refilled on every rebuild rather than updated in place.
    clearLayout(row_);
    const QString current = localization_.tr(kStepLabels[step_]);
    // The accessible name carries the position: with step_ 1 it is filled with current "2", the
    // step count and the second label.
    setAccessibleName(localization_.tr(LocalizationKeys::featureUxStepsCurrent,
                                       {{QStringLiteral("current"), QString::number(step_ + 1)},
                                        {QStringLiteral("total"), QString::number(kPricingEditorStepCount)},
                                        {QStringLiteral("label"), current}}));
    if (badges_) {
        for (int index = 0; index < kPricingEditorStepCount; ++index) {
            // Steps before the current one are done and get a check. The current step is info and
            // later ones are neutral. With step_ 2, badges 1 and 2 show success, badge 3 shows
            // info and the rest are neutral.
            const bool done = index < step_;
            const AppStatusTone tone
                = done ? AppStatusTone::success : (index == step_ ? AppStatusTone::info : AppStatusTone::neutral);
            const QString label
                = QString::number(index + 1) + QStringLiteral(". ") + localization_.tr(kStepLabels[index]);
            auto* badge = new AppStatusBadge(label, done ? AppIconRole::check : toneIcon(tone), tone);
            row_->addWidget(badge, 1);
        }
        return;
    }
    // The narrow form is one badge holding position and total, such as "2/" followed by the step
    // count when step_ is 1, plus the current step's name.
    const QString count = QString::number(step_ + 1) + QStringLiteral("/") + QString::number(kPricingEditorStepCount);
    row_->addWidget(new AppStatusBadge(count, AppIconRole::info, AppStatusTone::info));
    row_->addWidget(styledLabel(current, AppTextRole{&AppTypography::bodyStrong}), 1);
}

// Builds a card holding the product's name and a chip with its id. It is returned without a
// parent, for the caller to place.
QWidget* productInfoCard(const PricingEntity& entity)
{
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 8);
    column->addWidget(new AppElidedLabel(shownName(entity.name), AppTextRole{&AppTypography::cardTitle}));
    // The id the store knows the product by, not the program's own key.
    QLabel* chip = styledLabel(qt(productIdFromEntity(entity)), AppTextRole{&AppTypography::code});
    chip->setObjectName(QStringLiteral("productIdChip"));
    // The id can be selected with the mouse so it can be copied.
    chip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chip->setStyleSheet(
        QStringLiteral("#productIdChip { padding: 2px 8px; border-radius: 6px; border: 1px solid palette(mid); }"));
    // A Maximum horizontal policy keeps the chip as wide as its text instead of stretching it
    // across the column.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(chip, 0, Qt::AlignLeft);
    auto* card = new AppSurface(content, AppSurfaceOptions{.semanticLabel = shownName(entity.name)});
    card->setObjectName(QStringLiteral("productInfoCard"));
    return card;
}

// The view is read through the callback each time it is needed, so rows follow the controller's
// current state.
TerritoryRowDelegate::TerritoryRowDelegate(std::function<const PricingEditorView&()> view,
                                           const Localization& localization, QObject* parent)
    : QStyledItemDelegate(parent)
    , view_(std::move(view))
    , localization_(localization)
{ }

QSize TerritoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row has the same height; the width is only a nominal hint.
    return {320, kRowHeight};
}

TerritoryRowPart TerritoryRowDelegate::partAt(int x, int width, const StandardTerritoryRow& row,
                                              Qt::LayoutDirection direction)
{
    // x is first turned into a logical, left-to-right position. For example, with width 400 in a
    // right-to-left layout, x 10 becomes 389. Then the info column at the far end is tested, and
    // the price cell just before it.
    if (direction == Qt::RightToLeft) {
        x = width - 1 - x;
    }
    if (row.explanationAvailable && x >= width - kInfoWidth) {
        return TerritoryRowPart::explanation;
    }
    // The price cell ends where the info column starts, or at the row's end when there is none.
    const int priceRight = row.explanationAvailable ? width - kInfoWidth : width;
    if (x >= priceRight - kPriceWidth && x < priceRight) {
        return TerritoryRowPart::priceCell;
    }
    return TerritoryRowPart::none;
}

QRect TerritoryRowDelegate::clickableRect(const QRect& row, const StandardTerritoryRow& data,
                                          Qt::LayoutDirection direction)
{
    // The clickable area runs from the price cell's start to the row's end, so it includes the
    // info icon. left is clamped at 0 for rows narrower than the cell, and the rectangle is
    // mirrored for right-to-left layouts.
    const int priceRight = data.explanationAvailable ? row.width() - kInfoWidth : row.width();
    const int left = std::max(0, priceRight - kPriceWidth);
    return QStyle::visualRect(direction, row, QRect(row.left() + left, row.top(), row.width() - left, row.height()));
}

void TerritoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows are read from the view at paint time. An index outside them paints nothing.
    const PricingEditorView& view = view_();
    const std::vector<StandardTerritoryRow>& rows = view.territoryList.rows;
    if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows.size()) {
        return;
    }
    const StandardTerritoryRow& row = rows[static_cast<std::size_t>(index.row())];
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    // The parts are laid out left to right and mirrored as a whole in a right-to-left layout, as
    // the list's header is; texts keep relative alignments, which the painter mirrors too.
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, rect, logical); };
    // A hovered row gets a subtle fill, and each row gets a separator line along its bottom.
    if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(rect, tokens.surfaceSubtle);
    }
    painter->setPen(tokens.border);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    // Flag, name and the second line.
    QFont flagFont = painter->font();
    flagFont.setPixelSize(22);
    painter->setFont(flagFont);
    painter->setPen(tokens.foreground);
    // The flag sits in a 32-pixel column 12 pixels in from the row's start.
    const QRect flagRect(rect.left() + 12, rect.top(), 32, rect.height());
    paintEmoji(*painter, visual(flagRect), qt(flagEmoji(row.iso2)));

    // The price cell's far edge lies before the info column, or 8 pixels in from the row's edge
    // when there is none.
    const int priceRight = row.explanationAvailable ? rect.right() - kInfoWidth : rect.right() - 8;
    const int textLeft = rect.left() + kNameLeft;
    // The name column takes what is left between kNameLeft and the price cell, less an 8-pixel
    // gap, clamped at zero.
    const int textWidth = std::max(0, priceRight - kPriceWidth - textLeft - 8);
    const AppTextStyle nameStyle = AppTypography::bodyStrong(tokens);
    const AppTextStyle captionStyle = AppTypography::caption(tokens);
    painter->setFont(nameStyle.font);
    painter->setPen(nameStyle.color);
    const QFontMetrics nameMetrics(nameStyle.font);
    // Falls back to the two-letter code when the row has no name.
    const QString name = row.name.empty() ? qt(row.iso2) : qt(row.name);
    painter->drawText(visual(QRect(textLeft, rect.top() + 10, textWidth, 22)), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(name, Qt::ElideRight, textWidth));
    painter->setFont(captionStyle.font);
    painter->setPen(captionStyle.color);
    painter->drawText(visual(QRect(textLeft, rect.top() + 32, textWidth, 18)), Qt::AlignLeft | Qt::AlignVCenter,
                      qt(territoryRowSubtitle(row)));

    // The price cell.
    double current = row.storePrice.amount;
    double next = current;
    bool changed = false;
    bool scheduled = false;  // the new price is the one the store has scheduled: nothing to write
    bool tappable = true;
    // An Apple row carries its cell in the row. Other rows look up a Google cell by the
    // three-letter code. With neither, next equals current and the store price is drawn unchanged.
    if (row.appleCell) {
        next = row.appleCell->newPrice;
        changed = row.appleCell->changed;
        // A scheduled price counts only when it differs from the store price by more than 1e-6.
        // One equal to the current price is drawn as unchanged.
        scheduled = row.appleCell->scheduled && std::abs(next - current) > 1e-6;
        tappable = row.appleCell->tappable;
    } else if (const auto cell = view.territoryList.googleCells.find(row.iso3);
               cell != view.territoryList.googleCells.end()) {
        next = cell->second.newPrice;
        changed = cell->second.changed;
    }
    const QRect priceRect = visual(QRect(priceRight - kPriceWidth, rect.top() + 10, kPriceWidth, rect.height() - 20));
    // Only a tappable cell gets an input-style box, with a half-pixel inset so its 1-pixel border
    // lands on whole pixels. Other cells show muted text.
    if (tappable) {
        painter->setPen(QPen(tokens.input, 1));
        painter->setBrush(tokens.surface);
        painter->drawRoundedRect(QRectF(priceRect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const AppTextStyle numeric = AppTypography::numeric(tokens);
    painter->setFont(numeric.font);
    const QRect textRect = priceRect.adjusted(10, 0, -10, 0);
    const QString currentText = formatCurrency(row.currencyCode, current);
    // Prices sit at the cell's end (its right edge, or its left one right to left). A changed one
    // reads in the layout's direction: the old price, the edit mark, then the new price. The
    // alignments are absolute because each piece is placed by hand; a relative one would be
    // mirrored again and lay the old price over the new one.
    const auto toEnd
        = static_cast<int>(Qt::AlignAbsolute | Qt::AlignVCenter | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    if (changed || scheduled) {
        const QString nextText = formatCurrency(row.currencyCode, next);
        const int nextWidth = QFontMetrics(numeric.font).horizontalAdvance(nextText);
        const QColor tone = scheduled ? tokens.info : changedPriceColor(current, next);
        painter->setPen(tone);
        painter->drawText(textRect, toEnd, nextText);
        // The mark sits kEditMarkGap past the new price, toward the cell's start. Left to right
        // with textRect.right() 300 and a new price 50 wide, it starts at 300 - 50 - 8 - 12 = 230
        // and spans 230 to 242.
        const int markStart = rightToLeft ? textRect.left() + nextWidth + kEditMarkGap
                                          : textRect.right() - nextWidth - kEditMarkGap - kEditMarkSize;
        const QRectF mark(markStart, textRect.center().y() - kEditMarkSize / 2.0, kEditMarkSize, kEditMarkSize);
        if (scheduled) {
            // The calendar: the store already holds this price from a later day.
            AppIcon::paint(*painter, mark, AppIconRole::changes, tone);
        } else {
            // The edit mark: this price is the user's or the computation's, not the store's yet.
            paintEditMark(*painter, mark, tone);
        }
        QFont struck = numeric.font;
        struck.setStrikeOut(true);
        painter->setFont(struck);
        painter->setPen(tokens.mutedForeground);
        // The struck old price gets what is left after the new price, both gaps and the mark. A
        // new price 50 wide takes 50 + 16 + 12 = 78 pixels from the end.
        const int taken = nextWidth + 2 * kEditMarkGap + kEditMarkSize;
        painter->drawText(rightToLeft ? textRect.adjusted(taken, 0, 0, 0) : textRect.adjusted(0, 0, -taken, 0), toEnd,
                          currentText);
    } else {
        painter->setPen(tappable ? tokens.foreground : tokens.mutedForeground);
        painter->drawText(textRect, toEnd, currentText);
    }
    if (row.explanationAvailable) {
        const QRect info = visual(QRect(rect.right() - kInfoWidth + 10, rect.center().y() - 10, 20, 20));
        AppIcon::paint(*painter, info, AppIconRole::info, tokens.mutedForeground);
    }
    painter->restore();
}

// A rise shows the success colour and a drop the destructive one. A price marked changed with an
// equal amount shows the primary colour.
QColor TerritoryRowDelegate::changedPriceColor(double current, double next)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    if (next > current) {
        return tokens.success;
    }
    return next < current ? tokens.destructive : tokens.primary;
}

QString TerritoryRowDelegate::toolTipAt(int x, int width, const StandardTerritoryRow& row,
                                        Qt::LayoutDirection direction) const
{
    // The explanation column gets a fixed title. Everywhere else a tooltip only completes a
    // cut-short name.
    if (partAt(x, width, row, direction) == TerritoryRowPart::explanation) {
        return localization_.tr(LocalizationKeys::featureUxExplanationTitle);
    }
    // A name cut short at a narrow width is read whole from its tooltip.
    const int logicalX = direction == Qt::RightToLeft ? width - 1 - x : x;
    // Repeats paint's name width from the row width alone. paint's price edge is rect.right()
    // minus kInfoWidth, or minus 8, and rect.right() equals width - 1, hence the -1 and -9.
    const int textWidth
        = std::max(0, (row.explanationAvailable ? width - 1 - kInfoWidth : width - 9) - kPriceWidth - kNameLeft - 8);
    const QString name = row.name.empty() ? qt(row.iso2) : qt(row.name);
    const QFontMetrics metrics(AppTypography::bodyStrong(AppTheme::instance().appColors()).font);
    // A tip appears only over the name column, and only when the full name is wider than that
    // column, that is, when paint elided it.
    if (logicalX >= kNameLeft && logicalX < kNameLeft + textWidth && metrics.horizontalAdvance(name) > textWidth) {
        return name;
    }
    return QString();
}

bool TerritoryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const std::vector<StandardTerritoryRow>& rows = view_().territoryList.rows;
    // The x passed on is relative to the row's left edge, the form partAt and toolTipAt expect.
    if (event != nullptr && event->type() == QEvent::ToolTip && index.isValid()
        && static_cast<std::size_t>(index.row()) < rows.size()) {
        const QString tip = toolTipAt(event->pos().x() - option.rect.left(), option.rect.width(),
                                      rows[static_cast<std::size_t>(index.row())], option.direction);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
        // With no tip for this point, any tooltip already shown is hidden and the event is marked
        // ignored.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Other events, and tooltips outside the rows, go to the base delegate.
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Parented to the view, so it is destroyed along with it.
RowActivationKeys::RowActivationKeys(QAbstractItemView* view)
    : QObject(view)
    , view_(view)
{
    view->installEventFilter(this);
}

bool RowActivationKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool activates
            = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        const QModelIndex current = view_->currentIndex();
        // Return, Enter or Space with no modifier on a valid current row emits that row and
        // consumes the key. Any other key, including Shift+Space, reaches the view.
        if (activates && key->modifiers() == Qt::NoModifier && current.isValid()) {
            emit activated(current.row());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The currency, the whole-units flag and the suggestion are kept to read and check later input.
GooglePriceDialog::GooglePriceDialog(const GooglePriceDialogRequest& request, const Localization& localization,
                                     QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , currencyCode_(request.currencyCode)
    , wholeUnits_(request.wholeUnits)
    , suggestion_(request.suggestion)
    , field_(new QLineEdit(qt(request.startText)))
    , hint_(styledLabel(qt(request.currencyCode), AppTextRole{&AppTypography::bodyStrong}))
    , problem_(styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::destructive)}))
    , reading_(
          styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}))
{
    setObjectName(QStringLiteral("googlePriceDialog"));
    setAccessibleName(localization.tr(LocalizationKeys::editPrice));
    const AppTextRole muted{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)};
    QVBoxLayout* column = appColumn(this, 12);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(
        styledLabel(localization.tr(LocalizationKeys::editPrice), AppTextRole{&AppTypography::sectionTitle}));

    current_ = styledLabel(
        localization.tr(LocalizationKeys::currentPrice,
                        {{QStringLiteral("price"), formatCurrency(request.currencyCode, request.currentPrice)}}),
        muted);
    current_->setObjectName(QStringLiteral("googlePriceCurrent"));
    current_->setWordWrap(true);
    column->addWidget(current_);

    // The suggestion row is built only when the request has a suggestion. Otherwise suggested_ and
    // useSuggested_ are not set here.
    if (request.suggestion) {
        auto* suggestionRow = new QWidget;
        QHBoxLayout* line = appRow(suggestionRow, 8);
        suggested_ = styledLabel(
            localization.tr(LocalizationKeys::suggestedPpp,
                            {{QStringLiteral("price"), formatCurrency(request.currencyCode, *request.suggestion)}}),
            muted);
        suggested_->setObjectName(QStringLiteral("googlePriceSuggested"));
        suggested_->setWordWrap(true);
        line->addWidget(suggested_, 1);
        // The suggestion in the field's own way; applied as it is, it is the whole suggestion.
        const std::string suggestionText = googlePriceSuggestionText(*request.suggestion, request.wholeUnits);
        // The text is captured by value. A click replaces the field's text and returns the focus
        // to the field.
        useSuggested_ = appButton(localization.tr(LocalizationKeys::useSuggested), AppButtonVariant::outline,
                                  [this, suggestionText] {
                                      field_->setText(qt(suggestionText));
                                      field_->setFocus(Qt::OtherFocusReason);
                                  });
        useSuggested_->setObjectName(QStringLiteral("googlePriceUseSuggested"));
        line->addWidget(useSuggested_, 0, Qt::AlignVCenter);
        column->addWidget(suggestionRow);
    }

    QLabel* label = styledLabel(localization.tr(LocalizationKeys::newPrice), AppTextRole{&AppTypography::label});
    label->setObjectName(QStringLiteral("googlePriceNewLabel"));
    // The label names the field as its buddy, so the label's mnemonic moves the focus to the
    // field.
    label->setBuddy(field_);
    column->addWidget(label);
    auto* entry = new QWidget;
    QHBoxLayout* entryRow = appRow(entry, 8);
    hint_->setObjectName(QStringLiteral("googlePriceCurrency"));
    entryRow->addWidget(hint_, 0, Qt::AlignVCenter);
    field_->setObjectName(QStringLiteral("googlePriceField"));
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setAccessibleName(localization.tr(LocalizationKeys::newPrice));
    entryRow->addWidget(field_, 1);
    column->addWidget(entry);
    problem_->setObjectName(QStringLiteral("googlePriceProblem"));
    problem_->setWordWrap(true);
    problem_->hide();
    column->addWidget(problem_);
    reading_->setObjectName(QStringLiteral("googlePriceReading"));
    reading_->setWordWrap(true);
    reading_->hide();
    column->addWidget(reading_);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    QPushButton* cancel = appButton(localization.tr(LocalizationKeys::cancel), AppButtonVariant::outline,
                                    [this] { emit chosen(std::nullopt); });
    cancel->setObjectName(QStringLiteral("googlePriceCancel"));
    QPushButton* ok
        = appButton(localization.tr(LocalizationKeys::apply), AppButtonVariant::primary, [this] { apply(); });
    ok->setObjectName(QStringLiteral("googlePriceApply"));
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addWidget(buttons);
    connect(field_, &QLineEdit::returnPressed, this, &GooglePriceDialog::apply);
    connect(field_, &QLineEdit::textChanged, this, &GooglePriceDialog::showReading);
    // Called once so the reading line matches the start text before any edit.
    showReading();
}

void GooglePriceDialog::showReading()
{
    // A sentence describing what is typed, or none, in which case the line is hidden.
    const std::optional<UserText> reading
        = numberEntryReading(field_->text().toStdString(), currencyCode_, wholeUnits_);
    const QString text = reading ? localization_.trText(*reading) : QString();
    // Nothing changes when both text and visibility already match, which spares a re-layout on
    // most keystrokes.
    if (text == reading_->text() && reading_->isVisible() == reading.has_value()) {
        return;
    }
    reading_->setText(text);
    reading_->setVisible(reading.has_value());
    fitHeight();
}

void GooglePriceDialog::fitHeight()
{
    // A sentence adds a line: the panel grows about its centre so the buttons stay in it.
    layout()->activate();
    // The wanted height is capped at the parent's height. The panel only grows, never shrinks, and
    // moves up by half the growth, clamped at 0. For example, height 300 wanting 340 at y 100
    // moves to y 80.
    const int wanted
        = parentWidget() != nullptr ? std::min(sizeHint().height(), parentWidget()->height()) : sizeHint().height();
    if (wanted > height()) {
        setGeometry(x(), std::max(0, y() - (wanted - height()) / 2), width(), wanted);
    }
}

void GooglePriceDialog::apply()
{
    // Checked against the currency's highest and lowest bounds; the suggestion and the whole-units
    // flag are passed along to the value parser.
    const std::string typed = field_->text().trimmed().toStdString();
    const NumberEntryBound bound = googlePriceBound(currencyCode_);
    const std::optional<double> price
        = googlePriceDialogValue(typed, suggestion_, wholeUnits_, bound.highest, bound.lowest);
    // On failure the problem sentence, if there is one, is shown and the field gets a
    // destructive-coloured border and the focus. Nothing is emitted, so the dialog stays open.
    if (!price) {
        const std::optional<UserText> problem
            = numberEntryProblem(typed, NumberEntryRule::aboveZero, wholeUnits_, bound);
        problem_->setText(problem ? localization_.trText(*problem) : QString());
        problem_->setVisible(problem.has_value());
        fitHeight();
        field_->setProperty("invalid", true);
        const QColor error = AppTheme::instance().appColors().destructive;
        field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(error.name()));
        field_->setFocus(Qt::OtherFocusReason);
        return;
    }
    emit chosen(price);
}

void GooglePriceDialog::paintEvent(QPaintEvent*)
{
    paintEditorDialogPanel(*this);
}

// The panel is painted as a rounded rectangle with a 12-pixel radius, inset half a pixel so its
// 1-pixel border lands on whole pixels.
void paintEditorDialogPanel(QWidget& panel)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tokens.border, 1));
    painter.setBrush(tokens.surfaceElevated);
    painter.drawRoundedRect(QRectF(panel.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QPixmap iconPixmap(AppIconRole role, const QColor& color)
{
    // Drawn at 40 by 40 pixels with a device pixel ratio of 2, so the 20 by 20 logical icon stays
    // sharp on high-density screens.
    QPixmap pixmap(QSize(20, 20) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcon::paint(painter, QRectF(0, 0, 20, 20), role, color);
    return pixmap;
}

// Object names are formed as the prefix followed by "Territory" and "Code". The code label is
// added only when the code is not empty.
QWidget* territoryNameCell(const TerritoryLabel& label, const QString& objectPrefix)
{
    auto* cell = new QWidget;
    QVBoxLayout* column = appColumn(cell, 0);
    QLabel* name = styledLabel(qt(label.name), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(objectPrefix + QStringLiteral("Territory"));
    name->setWordWrap(true);
    // A name or code in Latin letters still starts where a right-to-left page's lines start.
    alignToLayoutStart(*name);
    column->addWidget(name);
    if (!label.code.empty()) {
        QLabel* code = styledLabel(qt(label.code),
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
        code->setObjectName(objectPrefix + QStringLiteral("Code"));
        alignToLayoutStart(*code);
        column->addWidget(code);
    }
    return cell;
}

PricePointPicker::PricePointPicker(const QString& currencyCode, const std::vector<ApplePricePoint>& ladder,
                                   const std::optional<std::string>& preselected, const QString& searchLabel,
                                   QWidget* parent)
    : QWidget(parent)
    , search_(new QLineEdit)
    , points_(new QListWidget)
{
    setObjectName(QStringLiteral("pricePointPicker"));
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QVBoxLayout* column = appColumn(this, 8);
    // A ladder holds hundreds of points: the search finds one without scrolling through them.
    search_->setObjectName(QStringLiteral("pricePointSearch"));
    search_->setPlaceholderText(searchLabel);
    search_->setAccessibleName(searchLabel);
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);
    points_->setObjectName(QStringLiteral("pricePointList"));
    points_->setFrameShape(QFrame::NoFrame);
    points_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                          "QListWidget::item { padding: 10px 4px; border-bottom: 1px solid %1; }")
                               .arg(tokens.border.name()));
    // The preselected point gets a check. Every other point gets a transparent one, so all texts
    // start at the same place.
    const QIcon check(iconPixmap(AppIconRole::check, tokens.primary));
    const QIcon none(iconPixmap(AppIconRole::check, Qt::transparent));
    for (const ApplePricePoint& point : ladder) {
        auto* item = new QListWidgetItem(formatCurrency(currencyCode.toStdString(), point.customerPrice), points_);
        // The point's id rides in UserRole and is what a click emits, not the shown price text.
        item->setData(Qt::UserRole, qt(point.id));
        item->setIcon(preselected == point.id ? check : none);
    }
    // The sheet scrolls its body, not the list.
    points_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    points_->setAutoScroll(false);
    // The first row's height, and at least 1, so an empty ladder still yields a positive row
    // height.
    rowHeight_ = std::max(points_->sizeHintForRow(0), 1);
    column->addWidget(points_);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& query) { filter(query); });
    connect(points_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit chosen(item->data(Qt::UserRole).toString()); });
    // Runs once with an empty query to set the list's starting height.
    filter(QString());
}

QStringList PricePointPicker::shownPoints() const
{
    QStringList shown;
    // Texts of the rows the last filter left visible, in ladder order.
    for (int row = 0; row < points_->count(); ++row) {
        if (!points_->item(row)->isHidden()) {
            shown << points_->item(row)->text();
        }
    }
    return shown;
}

void PricePointPicker::filter(const QString& query)
{
    constexpr int kListSlack = 8;
    const std::string wanted = query.toStdString();
    int shown = 0;
    for (int row = 0; row < points_->count(); ++row) {
        QListWidgetItem* item = points_->item(row);
        const bool matches = pricePointMatchesSearch(item->text().toStdString(), wanted);
        item->setHidden(!matches);
        shown += matches ? 1 : 0;
    }
    // The scroll bar is off, so the list's height must fit exactly the visible rows plus a little
    // slack. For example, 5 matches at 36 pixels give 5 × 36 + 8 = 188.
    points_->setFixedHeight(shown * rowHeight_ + kListSlack);
}

}  // namespace ferrolin
