/*
 * A field that shows the chosen price's label and, on a click or a key, opens a popup with a
 * search box above a filtered list of the options. SearchablePriceSelect owns the filter model and
 * the popup window. SearchablePricePanel, inside the popup, drives the model from the search text,
 * switches between the list and an empty message, and emits chosen for a click, an activation or
 * Return. The select answers chosen by hiding the popup, storing the value, clearing the search
 * and emitting changed. The field paints itself: its frame, a chevron and the elided text.
 */
#include "ui/widgets/searchable_price_select.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "models/text_limits.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kFieldHeight = 36;
constexpr int kFieldPadding = 10;
constexpr int kChevronSize = 16;
constexpr int kEmptyMargin = 24;
constexpr int kPanelPadding = 6;
// The list grows with its matches up to kVisibleRows rows of kRowHeight each and scrolls beyond
// that; see showMatches().
constexpr int kVisibleRows = 8;
constexpr int kRowHeight = 32;
constexpr int kDefaultMinWidth = 160;

// The popup's window: the panel inside paints the surface, the corners stay see-through.
class PopoverFrame : public QFrame {
public:
    // Qt::Popup makes the frame a top-level window that Qt closes on a click outside it. The
    // translucent background lets the panel's rounded corners show what lies behind.
    explicit PopoverFrame(QWidget* parent)
        : QFrame(parent, Qt::Popup)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }
};

}  // namespace

SearchablePricePanel::SearchablePricePanel(SearchablePriceFilterModel* model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , search_(new QLineEdit(this))
    , list_(new QListView(this))
    , empty_(new QLabel(this))
{
    search_->setObjectName(QStringLiteral("priceSelectSearch"));
    // The popup has no line for a hint: a text too long is cut between whole characters.
    limitTextLength(*search_, kMaxSearchLength, {});
    search_->setClearButtonEnabled(true);
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    list_->setObjectName(QStringLiteral("priceSelectList"));
    list_->setProperty("popover", true);
    list_->setModel(model_);
    // Uniform item sizes let the view measure one row instead of every row of a long price list.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    // Rows are read-only: a click or a key selects or activates a row and never opens an editor.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setTextElideMode(Qt::ElideRight);
    empty_->setObjectName(QStringLiteral("priceSelectEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setProperty("muted", true);
    // The empty text can name the range of prices the list holds: it wraps within the popup.
    empty_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    layout->setSpacing(kPanelPadding);
    layout->addWidget(search_);
    layout->addWidget(list_, 1);
    // The gap goes in a box around the label: a styled label's own margins belong to the sheet.
    emptyBox_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyBox_);
    emptyLayout->setContentsMargins(0, kEmptyMargin, 0, kEmptyMargin);
    emptyLayout->addWidget(empty_);
    layout->addWidget(emptyBox_);

    // The model filters before showMatches() counts its rows, so the visibility and height follow
    // the new matches.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setSearchText(text);
        showMatches();
    });
    // Return takes the first match, the top row the user sees; with no match it does nothing.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (model_->rowCount() > 0) {
            emit chosen(model_->shownOption(0).value);
        }
    });
    // Both a click and an activation report the row's ValueRole, so the proxy maps the shown row
    // to its option.
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit chosen(index.data(SearchablePriceFilterModel::ValueRole)); });
    connect(list_, &QListView::activated, this,
            [this](const QModelIndex& index) { emit chosen(index.data(SearchablePriceFilterModel::ValueRole)); });
    // setOptions() resets the model without any typing, so the list and the empty text are shown
    // or hidden again then as well.
    connect(model_, &QAbstractItemModel::modelReset, this, &SearchablePricePanel::showMatches);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    showMatches();
}

void SearchablePricePanel::setTexts(const QString& searchPlaceholder, const QString& emptyText)
{
    search_->setPlaceholderText(searchPlaceholder);
    search_->setAccessibleName(searchPlaceholder);
    empty_->setText(emptyText);
}

void SearchablePricePanel::showMatches()
{
    const int rows = model_->rowCount();
    list_->setVisible(rows > 0);
    emptyBox_->setVisible(rows == 0);
    // Example: 3 matches give 3 × 32 = 96 px, 20 give 8 × 32 = 256 px and scroll, and 0 clamps to
    // one row while the list is hidden.
    list_->setFixedHeight(std::clamp(rows, 1, kVisibleRows) * kRowHeight);
}

void SearchablePricePanel::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surfaceElevated);
    // The same half-pixel inset keeps the one-pixel border inside the panel and sharp.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadiusControl, kRadiusControl);
}

SearchablePriceSelect::SearchablePriceSelect(QWidget* parent)
    : QWidget(parent)
    , model_(new SearchablePriceFilterModel(this))
    , popup_(new PopoverFrame(this))
    , panel_(new SearchablePricePanel(model_, popup_))
{
    setObjectName(QStringLiteral("searchablePriceSelect"));
    declareControl(*this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kFieldHeight);
    setMinimumWidth(kDefaultMinWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The popup's layout holds the panel edge to edge, so adjustSize() on the popup follows the
    // panel's size hint.
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(panel_);
    connect(panel_, &SearchablePricePanel::chosen, this, &SearchablePriceSelect::choose);
    // The list and the empty text differ in height: the open popup follows what the search shows
    // (the panel has switched between them by now: its own connection came first).
    connect(panel_->searchField(), &QLineEdit::textChanged, this, [this] {
        if (isPopupOpen()) {
            fitPopup();
        }
    });
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

void SearchablePriceSelect::setOptions(std::vector<SearchablePriceOption> options)
{
    model_->setOptions(std::move(options));
    update();
}

void SearchablePriceSelect::setValue(const QVariant& value)
{
    value_ = value;
    // Clearing the search emits textChanged when there was text, which resets the filter, so the
    // next opening shows every option.
    panel_->searchField()->clear();
    // The field paints its text rather than holding a label, so the description gives screen
    // readers what is shown.
    setAccessibleDescription(displayText());
    update();
}

void SearchablePriceSelect::setTexts(const QString& placeholder, const QString& emptyText,
                                     const QString& searchPlaceholder)
{
    placeholder_ = placeholder;
    setAccessibleName(placeholder);
    panel_->setTexts(searchPlaceholder, emptyText);
    update();
}

void SearchablePriceSelect::setWidthLimits(std::optional<int> minWidth, std::optional<int> maxWidth)
{
    // An empty minimum restores the 160 px default, and an empty maximum leaves the width
    // unbounded.
    setMinimumWidth(minWidth.value_or(kDefaultMinWidth));
    setMaximumWidth(maxWidth.value_or(QWIDGETSIZE_MAX));
}

QString SearchablePriceSelect::displayText() const
{
    // No value shows the placeholder. A value that no option holds is still shown, as its string
    // form, for example when setValue() comes before setOptions().
    if (!value_.isValid()) {
        return placeholder_;
    }
    for (const SearchablePriceOption& option : model_->options()) {
        if (option.value == value_) {
            return option.label;
        }
    }
    return value_.toString();
}

void SearchablePriceSelect::choose(const QVariant& value)
{
    // An invalid value, which ValueRole gives for an invalid index, is ignored and the popup stays
    // open.
    if (!value.isValid()) {
        return;
    }
    // The popup is hidden before setValue() clears the search, so that text change finds the popup
    // closed and does not refit it.
    popup_->hide();
    setValue(value);
    emit changed(value);
}

void SearchablePriceSelect::openPopup()
{
    // A disabled field never opens, which also sends typed keys on to the base handler in
    // keyPressEvent.
    if (!isEnabled()) {
        return;
    }
    // The popup takes the field's width and gets its height from fitPopup(). It is a top-level
    // window, so it is placed in global coordinates, 4 px below the field.
    popup_->setFixedWidth(width());
    fitPopup();
    popup_->move(mapToGlobal(QPoint(0, height() + 4)));
    popup_->show();
    // The focus moves to the search box, so the next keys filter at once.
    panel_->searchField()->setFocus(Qt::PopupFocusReason);
}

void SearchablePriceSelect::fitPopup()
{
    // A wrapped empty text is as tall as its lines at the popup's width: the layout alone would
    // give it one line and cut the rest.
    QLabel* empty = panel_->emptyLabel();
    // Example: a 300 px popup leaves 300 − 2 × 6 = 288 px for the empty text, and its minimum
    // height becomes what its wrapped lines need at that width.
    empty->setMinimumHeight(empty->heightForWidth(popup_->width() - 2 * kPanelPadding));
    popup_->adjustSize();
}

bool SearchablePriceSelect::isPopupOpen() const
{
    return popup_->isVisible();
}

QSize SearchablePriceSelect::sizeHint() const
{
    // Prefers 240 px unless the minimum is wider; the height is always the field's.
    return {std::max(minimumWidth(), 240), kFieldHeight};
}

QSize SearchablePriceSelect::minimumSizeHint() const
{
    return {minimumWidth(), kFieldHeight};
}

void SearchablePriceSelect::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    // The ring stays while the popup is open, because the focus has moved to the popup's search
    // box.
    const bool focused = hasFocus() || isPopupOpen();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = focused ? 2.0 : 1.0;
    // The inset is half the border, so a 2 px ring moves in by 1 px and its stroke stays inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(focused ? colors.ring : colors.input, border));
    painter.setBrush(isEnabled() ? colors.surface : colors.surfaceSubtle);
    painter.drawRoundedRect(frame, kRadiusControl, kRadiusControl);

    const QRect chevron(width() - kFieldPadding - kChevronSize, (height() - kChevronSize) / 2, kChevronSize,
                        kChevronSize);
    AppIcon::paint(painter, chevron, AppIconRole::chevronDown, colors.mutedForeground);

    const AppTextStyle style = AppTheme::instance().appBody();
    // Disabled wins over the other cases; without a value the placeholder is drawn muted.
    const QColor textColor = !isEnabled() ? colors.foregroundSubtle
        : value_.isValid()                ? style.color
                                          : colors.mutedForeground;
    // Example: a 200 px field gives a text area from x = 10 that is 200 − 10 − 36 = 154 px wide,
    // which leaves room for the chevron and its padding.
    const QRect textRect = rect().adjusted(kFieldPadding, 0, -(2 * kFieldPadding + kChevronSize), 0);
    painter.setFont(style.font);
    painter.setPen(textColor);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(displayText(), Qt::ElideRight, textRect.width()));
}

void SearchablePriceSelect::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A left press opens the popup and is consumed; other buttons get the default handling.
        openPopup();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SearchablePriceSelect::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        openPopup();
        return;
    default:
        break;
    }
    // Typing on the closed field starts a search with what was typed: the keys are not lost, so a
    // Return after them picks from the matches, never from the whole list.
    const QString typed = event->text();
    // Shift is allowed, so capitals and symbols reach the search. Control, Alt and Meta
    // combinations pass on as shortcuts.
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (plain && !typed.isEmpty() && typed.at(0).isPrint()) {
        openPopup();
        // openPopup() does nothing when the field is disabled, so this check keeps the keys out of
        // a hidden search box and passes them to the base handler.
        if (isPopupOpen()) {
            // The insert fires textChanged, so the list is filtered and the popup refitted as the
            // first key arrives.
            panel_->searchField()->insert(typed);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ferrolin
