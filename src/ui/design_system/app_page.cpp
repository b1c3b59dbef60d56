/*
 * Builds the standard page frame: padding that follows the window class, a column capped in width
 * and centred, a header with a back button and actions, and a bar pinned to the page's foot.
 * AppPageScaffold puts these together: the header and the body each go into an AppPageConstraints
 * and then an AppPagePadding, one above the other in a column. That column sits either inside a
 * scroll area over an opaque PageScrollContent or straight in the page, with the sticky bar below
 * it. The header and the bar rebuild their layouts on a resize only when the arrangement they pick
 * changes; between rebuilds their widgets stay children of the widget itself.
 */
#include "ui/design_system/app_page.h"

#include <QBoxLayout>
#include <QEvent>
#include <QIconEngine>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <algorithm>

#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/flow_layout.h"
#include "ui/design_system/navigator.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// kHeaderGap separates header from body; the two bottom gaps replace the body's bottom padding in
// a scrolling page, and kCompactActionsGap also counts in the compact test of whether the actions
// fit beside the title.
constexpr int kHeaderGap = 24;
constexpr int kBottomGap = 24;
constexpr int kBottomGapWithBar = 48;
constexpr int kCompactActionsGap = 8;

// One child at the top centre, limited in width; full height when asked.
class ConstrainedLayout : public QLayout {
public:
    // No margins, so the width cap and the centring apply to the whole rect the parent gives.
    ConstrainedLayout(QWidget* parent, int maxWidth, bool fullHeight)
        : QLayout(parent)
        , maxWidth_(maxWidth)
        , fullHeight_(fullHeight)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    // The layout owns its single item and deletes it with itself.
    ~ConstrainedLayout() override { delete item_; }

    // Holds one item only: a second add deletes the first, so only the last widget added is laid
    // out.
    void addItem(QLayoutItem* item) override
    {
        delete item_;
        item_ = item;
    }
    [[nodiscard]] int count() const override { return item_ != nullptr ? 1 : 0; }
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    // Hands the item and its ownership back and leaves the layout empty.
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(item_, nullptr) : nullptr; }
    [[nodiscard]] Qt::Orientations expandingDirections() const override
    {
        // Asking for vertical room too lets a full-height child take all the height the parent
        // has.
        return fullHeight_ ? Qt::Horizontal | Qt::Vertical : Qt::Horizontal;
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return item_ != nullptr && item_->hasHeightForWidth(); }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // The child is measured at the capped width, e.g. with maxWidth_ 640 a 1000 px request
        // asks the child for its height at 640.
        return item_ != nullptr ? item_->heightForWidth(std::min(width, maxWidth_)) : 0;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return item_ != nullptr ? item_->sizeHint().boundedTo(QSize(maxWidth_, QWIDGETSIZE_MAX)) : QSize();
    }
    [[nodiscard]] QSize minimumSize() const override
    {
        return item_ != nullptr ? item_->minimumSize().boundedTo(QSize(maxWidth_, QWIDGETSIZE_MAX)) : QSize();
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (item_ == nullptr) {
            return;
        }
        // The width is the smallest of the rect, the cap and the child's own maximum.
        const int width = std::min({rect.width(), maxWidth_, item_->maximumSize().width()});
        int height = rect.height();
        if (!fullHeight_) {
            // Without fullHeight the child gets its natural height for that width, raised to its
            // minimum only as far as the rect's height, and never cut below its natural height.
            height = item_->hasHeightForWidth() ? item_->heightForWidth(width) : item_->sizeHint().height();
            height = std::min(std::max(height, item_->minimumSize().height()), std::max(rect.height(), height));
        }
        // Centred across and pinned to the top: a 1000 px rect with a 640 px child starts the
        // child 180 px in.
        item_->setGeometry(QRect(rect.left() + (rect.width() - width) / 2, rect.top(), width, height));
    }

private:
    QLayoutItem* item_ = nullptr;
    int maxWidth_;
    bool fullHeight_;
};

// What a scrolling page scrolls: it paints the page's background itself and is opaque, so a scroll
// moves the pixels already painted and paints only the strip that comes into sight. Were the page
// behind it to show through, every step would paint the whole view again.
class PageScrollContent : public QWidget {
public:
    PageScrollContent()
    {
        setObjectName(QStringLiteral("pageScrollContent"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The background colour comes from the theme, so a theme change must repaint it.
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Only the exposed rect is filled, which is what keeps a scroll step cheap.
        painter.fillRect(event->rect(), AppTheme::instance().appColors().background);
    }
};

// An icon drawn as its mirror image: the back arrow points to the start edge, which is the
// right one in a right-to-left layout.
class MirroredIconEngine : public QIconEngine {
public:
    explicit MirroredIconEngine(QIcon source)
        : source_(std::move(source))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->save();
        // Translating by left+right+1 and then flipping x maps x to left+right+1-x, so the mirror
        // lands back on the same rect rather than to the left of it.
        painter->translate(rect.left() + rect.right() + 1, 0);
        painter->scale(-1, 1);
        source_.paint(painter, rect, Qt::AlignCenter, mode, state);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Cleared first: the engine's own pixmap would start from whatever memory it got.
        QPixmap pixmap(size * scale);
        // The pixmap has size*scale device pixels but is painted in logical units, so the icon is
        // sharp on high-density screens.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // A copy keeps the same source icon and stays mirrored.
    [[nodiscard]] QIconEngine* clone() const override { return new MirroredIconEngine(source_); }

private:
    QIcon source_;
};

QIcon backIcon(Qt::LayoutDirection direction)
{
    QIcon icon = AppIcon::icon(AppIconRole::back);
    // Only right-to-left gets the mirrored engine; a left-to-right layout uses the icon as it is.
    return direction == Qt::RightToLeft ? QIcon(new MirroredIconEngine(std::move(icon))) : icon;
}

// Header and sticky bar change their layout only between compact and the other classes.
bool compactnessChanged(std::optional<AppWindowClass>& current, AppWindowClass next)
{
    // The first call always counts as a change so the first layout gets built; medium to expanded
    // is no change, compact to medium is.
    const bool changed = !current || (*current == AppWindowClass::compact) != (next == AppWindowClass::compact);
    current = next;
    return changed;
}

// Yields null when there is nothing to show; otherwise a right-aligned flow row, with the actions
// first and the trailing widget last. The row has no parent, so the caller must adopt it.
QWidget* wrapActions(const std::vector<QWidget*>& actions, QWidget* trailing)
{
    if (actions.empty() && trailing == nullptr) {
        return nullptr;
    }
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("pageHeaderActions"));
    auto* flow = new FlowLayout(row);
    flow->setRowAlignment(Qt::AlignRight);
    for (QWidget* action : actions) {
        flow->addWidget(action);
    }
    if (trailing != nullptr) {
        flow->addWidget(trailing);
    }
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return row;
}

}  // namespace

AppPagePadding::AppPagePadding(QWidget* child, bool top, bool bottom, QWidget* parent)
    : QWidget(parent)
    , child_(child)
    , top_(top)
    , bottom_(bottom)
{
    setObjectName(QStringLiteral("appPagePadding"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(child);
    // Margins are set at once from the current width and again on every resize.
    applyMargins(width());
}

void AppPagePadding::setBottomOverride(std::optional<int> bottom)
{
    // A set value replaces the bottom padding; nullopt goes back to the default chosen by the
    // bottom flag.
    bottomOverride_ = bottom;
    applyMargins(width());
}

void AppPagePadding::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyMargins(event->size().width());
}

void AppPagePadding::applyMargins(int width)
{
    // The side padding always follows the window class of this widget's width; top and bottom use
    // it only when their flags are set, unless the bottom is overridden.
    const int padding = pagePadding(windowClassFor(width));
    const int bottom = bottomOverride_.value_or(bottom_ ? padding : 0);
    const QMargins margins(padding, top_ ? padding : 0, padding, bottom);
    if (layout()->contentsMargins() != margins) {
        layout()->setContentsMargins(margins);
    }
}

AppPageConstraints::AppPageConstraints(QWidget* child, bool narrow, bool fullHeight, QWidget* parent)
    : QWidget(parent)
    , child_(child)
    , narrow_(narrow)
{
    setObjectName(QStringLiteral("appPageConstraints"));
    // The cap is fixed here from narrow_; the layout owns the child's item.
    auto* layout = new ConstrainedLayout(this, maxWidth(), fullHeight);
    layout->addWidget(child);
}

int AppPageConstraints::maxWidth() const
{
    return narrow_ ? kNarrowPageMaxWidth : kPageMaxWidth;
}

AppPageHeader::AppPageHeader(AppPageHeaderOptions options, const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , back_(new AppIconButton(
          AppIconRole::back,
          options_.backTooltip.isEmpty() ? localization.tr(LocalizationKeys::commonBack) : options_.backTooltip,
          [this] { goBack(); }, this))
    , backHolder_(new QWidget(this))
    , titleBlock_(new QWidget(this))
{
    setObjectName(QStringLiteral("appPageHeader"));
    back_->setObjectName(QStringLiteral("pageHeaderBack"));
    // Set apart from the constructor's role icon so that a right-to-left header gets the mirrored
    // arrow.
    back_->setIcon(backIcon(layoutDirection()));
    // The button and its 8 px gap come and go together.
    auto* backRow = new QHBoxLayout(backHolder_);
    backRow->setContentsMargins(0, 0, 8, 0);
    backRow->addWidget(back_);
    // An optional badge stands above the title with a 4 px gap.
    auto* block = appColumn(titleBlock_);
    if (options_.badge != nullptr) {
        block->addWidget(options_.badge, 0, Qt::AlignLeft);
        block->addSpacing(4);
    }
    title_ = styledLabel(options_.title, AppTextRole{&AppTypography::pageTitle});
    title_->setObjectName(QStringLiteral("pageHeaderTitle"));
    title_->setWordWrap(true);
    alignToLayoutStart(*title_);
    block->addWidget(title_);
    if (!options_.description.isEmpty()) {
        description_ = styledLabel(options_.description, AppTextRole{&AppTypography::caption}, this);
        description_->setObjectName(QStringLiteral("pageHeaderDescription"));
        description_->setWordWrap(true);
        alignToLayoutStart(*description_);
        description_->setMaximumWidth(kNarrowPageMaxWidth);
        // The cap stays with the text: a capped item would cap the whole title column, and the
        // row would hand the rest of its width to the back button.
        descriptionHolder_ = new QWidget(this);
        auto* capped = new QHBoxLayout(descriptionHolder_);
        capped->setContentsMargins(0, 0, 0, 0);
        capped->addWidget(description_, 1);
        capped->addStretch(0);
    }
    // Parented to the header so the row survives each layout rebuild in arrange().
    actions_ = wrapActions(options_.actions, options_.trailing);
    if (actions_ != nullptr) {
        actions_->setParent(this);
    }
    // updateBackButton() rearranges only once a layout exists, so the explicit arrange() below
    // builds the first one.
    updateBackButton();
    arrange(width());
}

void AppPageHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

bool AppPageHeader::event(QEvent* event)
{
    // The route is known once the header sits in a page of a navigator.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        updateBackButton();
    }
    // A flipped layout direction needs the icon built again, mirrored or not.
    if (event->type() == QEvent::LayoutDirectionChange) {
        back_->setIcon(backIcon(layoutDirection()));
    }
    return QWidget::event(event);
}

void AppPageHeader::setTitle(const QString& title)
{
    options_.title = title;
    if (title_ != nullptr) {
        title_->setText(title);
    }
    // The title's length decides whether compact actions fit on its line, so the place is worked
    // out again.
    arrange(width());
}

void AppPageHeader::setDescription(const QString& description)
{
    // Does nothing for a header built without a description; no label is created later.
    if (description_ != nullptr) {
        description_->setText(description);
    }
}

bool AppPageHeader::isBackButtonShown() const
{
    // isHidden() rather than isVisible(), so the answer holds before the header is shown.
    return !backHolder_->isHidden();
}

void AppPageHeader::updateBackButton()
{
    // An explicit onBack always shows the button; otherwise, when showBackButton is set, it shows
    // only while the navigator can close this page.
    bool shown = static_cast<bool>(options_.onBack);
    if (!shown && options_.showBackButton) {
        const Navigator* navigator = Navigator::of(this);
        shown = navigator != nullptr && navigator->canClose(this);
    }
    // Acts only when the visibility has to change.
    if (shown == backHolder_->isHidden()) {
        backHolder_->setVisible(shown);
        // The button's width counts in whether the actions fit on the title's line.
        if (layout() != nullptr) {
            arrange(width());
        }
    }
}

void AppPageHeader::goBack()
{
    if (options_.onBack) {
        // The callback runs from a local copy, so it stays intact even if calling it replaces
        // options_ or deletes the header.
        const std::function<void()> onBack = options_.onBack;
        onBack();
        return;
    }
    // Closeability is checked again at click time, since the navigator may have changed since the
    // button was shown.
    if (Navigator* navigator = Navigator::of(this); navigator != nullptr && navigator->canClose(this)) {
        navigator->goBackByUser();
    }
}

AppPageHeader::ActionsPlace AppPageHeader::actionsPlaceFor(int width) const
{
    if (actions_ == nullptr) {
        return ActionsPlace::none;
    }
    if (windowClassFor(width) != AppWindowClass::compact) {
        return ActionsPlace::besideTitle;
    }
    if (options_.compactInlineActions) {
        return ActionsPlace::onTitleLine;
    }
    // Actions that fit beside the title's one line stay there; a line of their own under a short
    // title would leave an empty band across the header.
    const int back = backHolder_->isHidden() ? 0 : backHolder_->sizeHint().width();
    // The title's width as one unwrapped line; e.g. back 40 + title 201 + gap 8 + actions 120 =
    // 369 exceeds a 360 px width, so the actions go below.
    const int title = title_->fontMetrics().horizontalAdvance(title_->text()) + 1;
    return back + title + kCompactActionsGap + actions_->sizeHint().width() <= width ? ActionsPlace::onTitleLine
                                                                                     : ActionsPlace::belowTitle;
}

void AppPageHeader::arrange(int width)
{
    windowClass_ = windowClassFor(width);
    const ActionsPlace place = actionsPlaceFor(width);
    // The layout is rebuilt only when the place changes; a resize that keeps the place keeps the
    // layout.
    if (layout() != nullptr && place == actionsPlace_) {
        return;
    }
    actionsPlace_ = place;
    // Deleting the layout deletes its items and nested layouts but not the widgets, which stay
    // children of the header and are put back below.
    delete layout();
    auto* column = appColumn(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(backHolder_, 0, Qt::AlignTop);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(0);
    titleColumn->addWidget(titleBlock_);
    // With actions on the title line the description goes under the whole row, spanning beneath
    // the actions too.
    const bool descriptionUnderRow = place == ActionsPlace::onTitleLine;
    if (description_ != nullptr && !descriptionUnderRow) {
        titleColumn->addSpacing(4);
        titleColumn->addWidget(descriptionHolder_);
    }
    row->addLayout(titleColumn, 1);
    column->addLayout(row);
    // wrapActions() always gives the row a FlowLayout, which the cast relies on.
    auto* flow = actions_ != nullptr ? static_cast<FlowLayout*>(actions_->layout()) : nullptr;
    switch (place) {
    case ActionsPlace::none:
        break;
    case ActionsPlace::onTitleLine:
    case ActionsPlace::besideTitle:
        // The actions take the width they ask for at the row's end, so they never drift into the
        // middle of the header.
        flow->setRowAlignment(Qt::AlignRight);
        actions_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // A wider 24 px gap beside the title in larger windows, the tighter compact gap on a
        // compact title line.
        row->addSpacing(place == ActionsPlace::besideTitle ? 24 : kCompactActionsGap);
        row->addWidget(actions_, 0, Qt::AlignTop);
        break;
    case ActionsPlace::belowTitle:
        // Wrapped under the title they start where the title starts, like a further line of it.
        flow->setRowAlignment(Qt::AlignLeft);
        actions_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        column->addSpacing(12);
        column->addWidget(actions_);
        break;
    }
    if (description_ != nullptr && descriptionUnderRow) {
        column->addSpacing(4);
        column->addWidget(descriptionHolder_);
    }
}

AppStickyActionBar::AppStickyActionBar(AppStickyActionBarOptions options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("appStickyActionBar"));
    // Repainted on its own: scrolling the page above does not repaint the bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (QWidget* widget : options_.secondaryActions) {
        // Reparenting keeps the widgets alive when arrange() deletes the layout.
        widget->setParent(this);
    }
    if (options_.primaryAction != nullptr) {
        options_.primaryAction->setParent(this);
    }
    if (options_.summary != nullptr) {
        options_.summary->setParent(this);
    }
    arrange(windowClassFor(width()));
}

void AppStickyActionBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(windowClassFor(event->size().width()));
}

void AppStickyActionBar::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.fillRect(rect(), colors.surfaceElevated);
    // A 1 px border line along the top parts the bar from the scrolling page above.
    painter.fillRect(QRect(0, 0, width(), 1), colors.border);
}

void AppStickyActionBar::arrange(AppWindowClass windowClass)
{
    // Rebuilt only when the window moves into or out of compact.
    if (!compactnessChanged(windowClass_, windowClass)) {
        return;
    }
    const bool compact = windowClass == AppWindowClass::compact;
    delete layout();
    std::vector<QWidget*> buttons = options_.secondaryActions;
    if (options_.primaryAction != nullptr) {
        // The primary action always comes last, after the secondary ones.
        buttons.push_back(options_.primaryAction);
    }
    if (compact) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        column->setSpacing(8);
        if (options_.summary != nullptr) {
            column->addWidget(options_.summary, 0, Qt::AlignLeft);
        }
        for (QWidget* button : buttons) {
            // With no alignment a button stretches to the column's width; otherwise it keeps its
            // own width at the right.
            column->addWidget(button, 0, options_.fullWidthOnCompact ? Qt::Alignment() : Qt::AlignRight);
        }
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    if (options_.summary != nullptr) {
        row->addWidget(options_.summary, 1);
        row->addSpacing(16);
    }
    // Wide windows put the buttons in a right-aligned flow that wraps, with 8 px between buttons
    // and between rows.
    auto* flow = new FlowLayout(nullptr, 8, 8);
    flow->setRowAlignment(Qt::AlignRight);
    for (QWidget* button : buttons) {
        flow->addWidget(button);
    }
    // Without a summary the flow takes the stretch, so the buttons still sit at the right end.
    row->addLayout(flow, options_.summary != nullptr ? 0 : 1);
}

AppPageScaffold::AppPageScaffold(AppPageScaffoldOptions options, QWidget* parent)
    : QWidget(parent)
    , options_(options)
{
    setObjectName(QStringLiteral("appPageScaffold"));
    auto* root = appColumn(this);
    const bool hasHeader = options_.header != nullptr;

    // A scrolling page builds its column on the scroll content; a fixed one builds it loose and
    // adds it to the root below.
    QWidget* content = options_.scrollable ? static_cast<QWidget*>(new PageScrollContent) : this;
    auto* column = options_.scrollable ? new QVBoxLayout(content) : new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (hasHeader) {
        // The header keeps to the body's column, narrow or wide, so that title and content share
        // one start edge at every width (a wide window centres the column).
        QWidget* header = new AppPageConstraints(options_.header, options_.narrow, false);
        column->addWidget(new AppPagePadding(header, true, false));
        column->addSpacing(kHeaderGap);
    }
    // The body fills the height only in a fixed page; in a scrolling one it keeps its natural
    // height. Its padding has a top only when no header is there to give one.
    auto* body = new AppPagePadding(new AppPageConstraints(options_.body, options_.narrow, !options_.scrollable),
                                    !hasHeader, true);
    body->setObjectName(QStringLiteral("pageBody"));
    if (options_.scrollable) {
        // The scrolling page ends with its own gap, wider above a sticky bar.
        body->setBottomOverride(options_.stickyActionBar != nullptr ? kBottomGapWithBar : kBottomGap);
        column->addWidget(body);
        // The stretch keeps a short body at the top of the viewport instead of spread over it.
        column->addStretch(1);
        scrollArea_ = new AppScrollArea(this);
        scrollArea_->setObjectName(QStringLiteral("pageScrollArea"));
        scrollArea_->setFrameShape(QFrame::NoFrame);
        scrollArea_->setWidgetResizable(true);
        // With no horizontal scrolling, the resizable content always takes the viewport's width,
        // so the width cap and padding follow the window.
        scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The viewport paints nothing; PageScrollContent fills what shows.
        scrollArea_->viewport()->setAutoFillBackground(false);
        scrollArea_->setWidget(content);
        // The content fills itself; setWidget() turned on a fill from the palette.
        content->setAutoFillBackground(false);
        root->addWidget(scrollArea_, 1);
    } else {
        column->addWidget(body, 1);
        root->addLayout(column, 1);
    }
    if (options_.stickyActionBar != nullptr) {
        // The bar is added to the root and not to the scroll content, so it stays at the foot
        // while the page scrolls.
        root->addWidget(options_.stickyActionBar);
    }
    // The tray stands on the bar and pads the page's view; a page with a view or a foot of its own
    // declares those instead.
    declareTrayPlace(*this, {.scrollView = scrollArea_, .foot = options_.stickyActionBar});
}

void AppPageScaffold::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole page, which shows in a fixed page and around the scroll area.
    painter.fillRect(rect(), AppTheme::instance().appColors().background);
}

}  // namespace ferrolin
