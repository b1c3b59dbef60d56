#include "ui/design_system/app_bottom_tray.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"

namespace ferrolin {
namespace {

// What the tray added to the bottom margin of a scrolling view's content.
constexpr const char* kPaddingProperty = "operationCardsPadding";
// How often the tray may climb above a control that does not scroll before it gives up.
constexpr int kMaxClimbs = 4;

// The widgets marked with keepClearOfOperationCards, in every window.
std::vector<QPointer<QWidget>>& markedWidgets()
{
    static std::vector<QPointer<QWidget>> marked;
    std::erase_if(marked, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
    return marked;
}

void requestPlacement(QWidget* anyWidgetInWindow)
{
    if (AppBottomTray* tray = AppBottomTray::find(anyWidgetInWindow->window())) {
        tray->requestPlacement();
    }
}

// Watches a marked widget: its showing, hiding, moving and resizing move the tray.
class KeepClearWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::Move:
            requestPlacement(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

bool insideDialog(const QWidget* widget)
{
    for (const QWidget* parent = widget; parent != nullptr && !parent->isWindow(); parent = parent->parentWidget()) {
        if (qobject_cast<const AppModalBarrier*>(parent) != nullptr) {
            return true;
        }
    }
    return false;
}

// Something the user presses or types into; a text box that only shows a text is none.
bool isControl(const QWidget* widget)
{
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr
        || qobject_cast<const QComboBox*>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The scrolling view whose content holds the widget, if any.
QAbstractScrollArea* scrollingParent(const QWidget* widget)
{
    for (const QWidget* child = widget; child != nullptr && !child->isWindow(); child = child->parentWidget()) {
        auto* view = qobject_cast<QAbstractScrollArea*>(child->parentWidget());
        if (view != nullptr && view->viewport() == child) {
            return view;
        }
    }
    return nullptr;
}

QRect rectIn(const QWidget* window, const QWidget* widget)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

int heightAt(QWidget& widget, int width)
{
    // The style sheet's fonts and paddings come with polishing; measure after it.
    widget.ensurePolished();
    return widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
}

}  // namespace

AppBottomTray::AppBottomTray(QWidget* window)
    : QObject(window)
    , window_(window)
    , host_(AppOverlayHost::of(window))
{
    setObjectName(QStringLiteral("appBottomTray"));
    window_->installEventFilter(this);
    // A dialog that opens or closes moves the toast between the page and the window's foot.
    connect(host_, &AppOverlayHost::overlaysChanged, this, &AppBottomTray::place);
    connect(&AppPageFootSignal::instance(), &AppPageFootSignal::changed, this, [this](QWidget* page) {
        if (page->window() == window_) {
            requestPlacement();
        }
    });
}

AppBottomTray* AppBottomTray::of(QWidget* window)
{
    if (AppBottomTray* tray = find(window)) {
        return tray;
    }
    return new AppBottomTray(window);
}

AppBottomTray* AppBottomTray::find(const QWidget* window)
{
    return window->findChild<AppBottomTray*>(QString(), Qt::FindDirectChildrenOnly);
}

void AppBottomTray::setCards(QWidget* column)
{
    cards_ = column;
    place();
}

void AppBottomTray::setToast(QWidget* toast)
{
    toast_ = toast;
    place();
    emit toastChanged();
}

void AppBottomTray::requestPlacement()
{
    if (placementQueued_) {
        return;
    }
    placementQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        placementQueued_ = false;
        place();
    });
}

int AppBottomTray::paddingOf(const QScrollArea* view) const
{
    return view != nullptr && view->widget() != nullptr ? view->widget()->property(kPaddingProperty).toInt() : 0;
}

bool AppBottomTray::belongsToPage(const QWidget* widget) const
{
    if (widget->window() != window_ || insideDialog(widget)) {
        return false;
    }
    for (const QWidget* part : {cards_.data(), toast_.data()}) {
        if (part != nullptr && (part == widget || part->isAncestorOf(widget))) {
            return false;
        }
    }
    return true;
}

// The page the user sees: the largest shown page scaffold outside any dialog.
AppPageScaffold* AppBottomTray::shownPage() const
{
    AppPageScaffold* shown = nullptr;
    int shownArea = 0;
    for (AppPageScaffold* page : window_->findChildren<AppPageScaffold*>()) {
        if (!page->isVisible() || !belongsToPage(page)) {
            continue;
        }
        const int area = page->width() * page->height();
        if (area > shownArea) {
            shown = page;
            shownArea = area;
        }
    }
    return shown;
}

// The page's rectangle in the window, or the window's where no page scaffold shows (onboarding).
QRect AppBottomTray::pageArea(const AppPageScaffold* page) const
{
    return page != nullptr ? rectIn(window_, page) & window_->rect() : window_->rect();
}

// The outermost views of the page that scroll, largest first. A view whose content fits it (a
// page's own view around a body that scrolls its list itself) hands over to the views inside it
// that take most of it; without any, it is the page's view still.
std::vector<QScrollArea*> AppBottomTray::scrollingViews(const QRect& area) const
{
    const auto scrolls = [this](const QAbstractScrollArea* view) {
        const auto* padded = qobject_cast<const QScrollArea*>(view);
        return view->verticalScrollBar()->maximum() > (padded != nullptr ? paddingOf(padded) : 0);
    };
    const auto underScrollingView = [&scrolls](const QWidget* widget) {
        for (const QAbstractScrollArea* view = scrollingParent(widget); view != nullptr; view = scrollingParent(view)) {
            if (scrolls(view)) {
                return true;
            }
        }
        return false;
    };
    std::vector<QScrollArea*> candidates;
    const QWidget* root = page_ != nullptr ? static_cast<const QWidget*>(page_.data()) : window_;
    for (QScrollArea* view : root->findChildren<QScrollArea*>()) {
        if (view->isVisible() && view->widget() != nullptr && !underScrollingView(view) && belongsToPage(view)
            && rectIn(window_, view->viewport()).intersects(area)) {
            candidates.push_back(view);
        }
    }
    std::vector<QScrollArea*> views;
    for (QScrollArea* view : candidates) {
        // Only to a view that takes most of it: a short list on a page that fits is no page body.
        const bool handsOver = !scrolls(view) && std::ranges::any_of(candidates, [view](const QScrollArea* inner) {
            return inner != view && view->widget()->isAncestorOf(inner)
                && inner->viewport()->height() * 2 >= view->viewport()->height();
        });
        if (!handsOver) {
            views.push_back(view);
        }
    }
    const auto size = [](const QScrollArea* view) { return view->viewport()->width() * view->viewport()->height(); };
    std::ranges::sort(views, [&size](const QScrollArea* a, const QScrollArea* b) { return size(a) > size(b); });
    return views;
}

// Where the page's foot begins, in the window's coordinates: the top of the highest of the page's
// sticky bar and the marked bars, and the end of the page's main scrolling view when what lies
// under it (a fixed page's own bar) is the page's too.
int AppBottomTray::footOf(const AppPageScaffold* page, const QRect& area) const
{
    int foot = area.bottom() + 1;
    for (const QWidget* bar : markedWidgets()) {
        if (bar->isVisible() && scrollingParent(bar) == nullptr && belongsToPage(bar)) {
            foot = std::min(foot, bar->mapTo(window_, QPoint(0, 0)).y());
        }
    }
    if (const QWidget* bar = page != nullptr ? page->stickyActionBar() : nullptr; bar != nullptr && bar->isVisible()) {
        foot = std::min(foot, bar->mapTo(window_, QPoint(0, 0)).y());
    }
    if (const std::vector<QScrollArea*> views = scrollingViews(area); !views.empty()) {
        const QRect main = rectIn(window_, views.front()->viewport());
        // A view in the page's upper half is no foot: what lies under it is the page's body.
        if (main.bottom() > area.center().y()) {
            foot = std::min(foot, main.bottom() + 1);
        }
    }
    return std::max(area.top(), foot);
}

// The controls of the page that do not scroll: the tray never stands over one of them.
std::vector<QRect> AppBottomTray::fixedControls(const AppPageScaffold* page, const QRect& area) const
{
    std::vector<QRect> controls;
    const QWidget* root = page != nullptr ? static_cast<const QWidget*>(page) : window_;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!isControl(widget) || !widget->isVisible() || scrollingParent(widget) != nullptr
            || !belongsToPage(widget)) {
            continue;
        }
        if (const QRect rect = rectIn(window_, widget) & area; !rect.isEmpty()) {
            controls.push_back(rect);
        }
    }
    return controls;
}

// The page's area narrowed at its end edge to leave free the scroll bar of a view the column
// would stand on: the bar is how the user scrolls the view's end out from under the tray.
QRect AppBottomTray::clearOfScrollBars(const QRect& area) const
{
    QRect span = area;
    const bool rightToLeft = window_->layoutDirection() == Qt::RightToLeft;
    for (const QScrollArea* view : scrollingViews(area)) {
        const QScrollBar* bar = view->verticalScrollBar();
        if (!bar->isVisible()) {
            continue;
        }
        const int width = std::max(0, std::min(kCardWidth, span.width() - 2 * kEdgeMargin));
        const int left = columnLeft(span, width);
        const QRect rect = rectIn(window_, bar);
        if (rect.left() <= left + width - 1 && rect.right() >= left) {
            if (rightToLeft) {
                span.setLeft(rect.right() + 1);
            } else {
                span.setRight(rect.left() - 1);
            }
        }
    }
    return span;
}

int AppBottomTray::columnLeft(const QRect& area, int width) const
{
    return window_->layoutDirection() == Qt::RightToLeft ? area.left() + kEdgeMargin
                                                         : area.right() + 1 - kEdgeMargin - width;
}

// The toast on the foot and the cards above it, within the share of the page the tray may cover
// and below `ceiling`.
AppBottomTray::Stack AppBottomTray::stackOn(const QRect& area, int foot, int ceiling, int toastHeight,
                                            int cardsHeight) const
{
    const int width = std::max(0, std::min(kCardWidth, area.width() - 2 * kEdgeMargin));
    const int left = columnLeft(area, width);
    const int bottom = foot - kEdgeMargin;
    const int cover = std::max(0, bottom - area.top()) * kMaxCoverPercent / 100;
    Stack stack;
    int cardsBottom = bottom;
    if (toastHeight > 0) {
        stack.toast = QRect(left, bottom - toastHeight, width, toastHeight);
        cardsBottom = stack.toast.top() - kGap;
    }
    if (cardsHeight > 0) {
        const int room = std::min(std::max(cover - (bottom - cardsBottom), kMinCardsHeight), cardsBottom - ceiling);
        const int height = std::max(0, std::min(cardsHeight, room));
        stack.cards = QRect(left, cardsBottom - height, width, height);
    }
    return stack;
}

bool AppBottomTray::dialogOpen() const
{
    if (!host_) {
        return false;
    }
    const std::vector<QWidget*> overlays = host_->overlays();
    return std::ranges::any_of(overlays, [](const QWidget* overlay) { return !overlay->isHidden(); });
}

void AppBottomTray::place()
{
    QWidget* toast = toast_;
    QWidget* cards = cards_;
    const QRect previous = band_;
    const AppPageScaffold* previousPage = page_;
    if (toast == nullptr && cards == nullptr) {
        band_ = QRect();
        page_ = nullptr;
        padViews(QRect());
        if (host_) {
            host_->setBottomReserve(0);
        }
        return;
    }
    page_ = shownPage();
    const AppPageScaffold* page = page_;
    const QRect area = clearOfScrollBars(pageArea(page));
    const int width = std::max(0, std::min(kCardWidth, area.width() - 2 * kEdgeMargin));
    const bool dialog = dialogOpen();
    const int toastHeight = toast != nullptr ? heightAt(*toast, width) : 0;
    const int cardsHeight = cards != nullptr ? heightAt(*cards, width) : 0;
    // Over a dialog the toast keeps to the window's foot, in the strip the dialog leaves free;
    // the cards stay on the page, under the dialog's layer.
    const int pageToastHeight = dialog ? 0 : toastHeight;

    // A control that does not scroll is never under the tray: one where the toast (or, without
    // one, the lowest card) would stand lifts the tray above it; one higher up only keeps the
    // cards below it, and they scroll in what room is left.
    int foot = footOf(page, area);
    int ceiling = area.top();
    Stack stack = stackOn(area, foot, ceiling, pageToastHeight, cardsHeight);
    const std::vector<QRect> controls = fixedControls(page, area);
    for (int climb = 0; climb < kMaxClimbs; ++climb) {
        const QRect lowest = !stack.toast.isEmpty()
            ? stack.toast
            : stack.cards.adjusted(0, std::max(0, stack.cards.height() - kMinCardsHeight), 0, 0);
        const QRect reach = stack.toast.united(stack.cards).adjusted(0, 0, 0, kEdgeMargin);
        int underFoot = foot;
        int above = ceiling;
        for (const QRect& control : controls) {
            if (!control.intersects(reach)) {
                continue;
            }
            if (control.intersects(lowest.adjusted(0, 0, 0, kEdgeMargin))) {
                underFoot = std::min(underFoot, control.top());
            } else {
                above = std::max(above, control.bottom() + 1 + kEdgeMargin);
            }
        }
        // A page with no room left above its controls keeps the tray where it was.
        if (underFoot < foot && underFoot - area.top() >= pageToastHeight + kMinCardsHeight + 2 * kEdgeMargin) {
            foot = underFoot;
        } else if (above > ceiling) {
            ceiling = above;
        } else {
            break;
        }
        stack = stackOn(area, foot, ceiling, pageToastHeight, cardsHeight);
    }

    if (cards != nullptr) {
        cards->setGeometry(stack.cards);
    }
    QRect dialogToast;
    if (toast != nullptr) {
        if (dialog) {
            const QRect window = window_->rect();
            const int windowWidth = std::max(0, std::min(kCardWidth, window.width() - 2 * kEdgeMargin));
            dialogToast = QRect(columnLeft(window, windowWidth), window.bottom() + 1 - kGap - toastHeight, windowWidth,
                                toastHeight);
            toast->setGeometry(dialogToast);
        } else {
            toast->setGeometry(stack.toast);
        }
    }
    if (host_) {
        host_->setBottomReserve(dialog && toast != nullptr ? window_->height() - dialogToast.top() + kGap : 0);
    }
    band_ = stack.toast.united(stack.cards);
    padViews(area);
    // The controls in view stay clear of a tray that has just come, grown or moved to this page.
    const bool contentChanged = std::exchange(contentChanged_, false);
    if (!band_.isEmpty()
        && (previous.isEmpty() || band_.top() < previous.top() || page_ != previousPage || contentChanged)) {
        for (QScrollArea* view : scrollingViews(area)) {
            scrollControlsClear(*view);
        }
    }
    raise();
}

// Scrolls the view the least that leaves none of its controls under the tray: its content slides
// up, by at most half the view (or what the tray covers of it), until the tray stands beside or
// between its controls or on the view's end. A view whose controls leave no such place that near
// stays where it is, and the focused field is never slid out of sight at the top.
void AppBottomTray::scrollControlsClear(QScrollArea& view) const
{
    QWidget* content = view.widget();
    const QRect shown = rectIn(window_, view.viewport());
    if (content == nullptr || !shown.intersects(band_)) {
        return;
    }
    // Where a widget lies in the window, clipped by the views nested in this one.
    const auto placed = [this, content](const QWidget* widget) {
        QRect rect = rectIn(window_, widget);
        for (const QWidget* parent = widget->parentWidget(); parent != nullptr && parent != content;
             parent = parent->parentWidget()) {
            rect &= rectIn(window_, parent);
        }
        return rect;
    };
    std::vector<const QWidget*> candidates(markedWidgets().begin(), markedWidgets().end());
    for (const QWidget* widget : content->findChildren<QWidget*>()) {
        if (isControl(widget)) {
            candidates.push_back(widget);
        }
    }
    std::vector<QRect> controls;
    for (const QWidget* widget : candidates) {
        if (widget != nullptr && widget->isVisible() && content->isAncestorOf(widget)) {
            if (const QRect rect = placed(widget); !rect.isEmpty()) {
                controls.push_back(rect);
            }
        }
    }
    QScrollBar* scroll = view.verticalScrollBar();
    // A nudge, not a jump down the page: most of what the user saw stays in sight.
    int limit = std::min(scroll->maximum() - scroll->value(), std::max(paddingOf(&view), shown.height() / 2));
    if (const QWidget* focused = QApplication::focusWidget();
        focused != nullptr && focused->isVisible() && content->isAncestorOf(focused)) {
        if (const QRect rect = placed(focused); rect.intersects(shown)) {
            limit = std::min(limit, std::max(0, rect.top() - shown.top()));
        }
    }
    const QRect zone = band_.adjusted(0, -kGap, 0, 0) & shown;
    const auto clearAt = [&controls, &zone](int slide) {
        return std::ranges::none_of(
            controls, [&](const QRect& control) { return control.translated(0, -slide).intersects(zone); });
    };
    if (clearAt(0)) {
        return;
    }
    std::vector<int> slides;
    for (const QRect& control : controls) {
        if (const int slide = control.bottom() + 1 - zone.top(); slide > 0 && slide <= limit) {
            slides.push_back(slide);
        }
    }
    if (const int end = scroll->maximum() - scroll->value(); end > 0 && end <= limit) {
        slides.push_back(end);
    }
    std::ranges::sort(slides);
    for (const int slide : slides) {
        if (clearAt(slide)) {
            scroll->setValue(scroll->value() + slide);
            return;
        }
    }
}

// Every scrolling view the tray stands over gains padding at its end as tall as what the tray
// covers of it; views it no longer covers lose theirs.
void AppBottomTray::padViews(const QRect& area)
{
    std::vector<std::pair<QScrollArea*, int>> wanted;
    if (!band_.isEmpty()) {
        for (QScrollArea* view : scrollingViews(area)) {
            const QRect shown = rectIn(window_, view->viewport());
            if (view->widgetResizable() && view->widget()->layout() != nullptr && shown.intersects(band_)) {
                wanted.emplace_back(view, shown.bottom() + 1 - band_.top() + kGap);
            }
        }
    }
    std::vector<QPointer<QScrollArea>> padded;
    const auto apply = [this, &padded](QScrollArea* view, int padding) {
        QWidget* content = view->widget();
        const int old = content->property(kPaddingProperty).toInt();
        // Content that grows or shrinks under the tray (a list that loads, a form that resets)
        // may bring controls under it.
        if (padding > 0) {
            padded.emplace_back(view);
            content->installEventFilter(this);
        } else {
            content->removeEventFilter(this);
        }
        if (old == padding) {
            return;
        }
        QScrollBar* scroll = view->verticalScrollBar();
        const bool atEnd = scroll->maximum() > 0 && scroll->value() >= scroll->maximum();
        QMargins margins = content->contentsMargins();
        margins.setBottom(std::max(0, margins.bottom() - old) + padding);
        content->setContentsMargins(margins);
        content->setProperty(kPaddingProperty, padding);
        // The view takes its new range now rather than on the next turn, so that a view the user
        // had scrolled to its end can stay there.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(view, &request);
        if (atEnd) {
            scroll->setValue(scroll->maximum());
        }
    };
    for (const QPointer<QScrollArea>& view : padded_) {
        const bool stillWanted
            = std::ranges::any_of(wanted, [&view](const auto& entry) { return entry.first == view.data(); });
        if (view && !stillWanted && view->widget() != nullptr) {
            apply(view, 0);
        }
    }
    for (const auto& [view, padding] : wanted) {
        apply(view, padding);
    }
    padded_ = std::move(padded);
}

// Above whatever page came later, below the dialogs; the toast above them all.
void AppBottomTray::raise()
{
    if (cards_) {
        cards_->raise();
    }
    if (toast_) {
        toast_->raise();
    }
    if (host_) {
        host_->restack();
    }
}

bool AppBottomTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ && event->type() == QEvent::Resize) {
        contentChanged_ = true;
        requestPlacement();
    }
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
        // The bars at the foot take their new height only once the layouts have run.
        requestPlacement();
    }
    return QObject::eventFilter(watched, event);
}

void keepClearOfOperationCards(QWidget* widget)
{
    markedWidgets().emplace_back(widget);
    widget->installEventFilter(new KeepClearWatcher(widget));
}

}  // namespace ferrolin
