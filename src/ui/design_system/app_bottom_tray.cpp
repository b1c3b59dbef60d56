#include "ui/design_system/app_bottom_tray.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_overlay_host.h"

namespace ferrolin {
namespace {

// What the tray added to the bottom margin of a scrolling view's content.
constexpr const char* kPaddingProperty = "operationCardsPadding";
constexpr const char* kDeclarationName = "appTrayDeclaration";

void requestPlacementIn(const QWidget* anyWidgetInWindow)
{
    if (anyWidgetInWindow == nullptr) {
        return;
    }
    if (AppBottomTray* tray = AppBottomTray::find(anyWidgetInWindow->window())) {
        tray->requestPlacement();
    }
}

class TrayDeclaration;

// Every declaration there is, in the order they were made: the tray looks its page's up on each
// placement, which a scroll asks for at every step, and a walk of the window's tree of objects
// would cost what the window holds.
std::vector<TrayDeclaration*>& everyDeclaration()
{
    static std::vector<TrayDeclaration*> declarations;
    return declarations;
}

// What a page or a bar declared, kept on it as a child; it tells the tray when what it names
// shows, hides, moves or changes size.
class TrayDeclaration : public QObject {
public:
    TrayDeclaration(QWidget& page, AppTrayPlace place, bool windowFoot)
        : QObject(&page)
        , page_(&page)
        , view_(place.scrollView)
        , foot_(place.foot)
        , windowFoot_(windowFoot)
    {
        everyDeclaration().push_back(this);
        setObjectName(QLatin1String(kDeclarationName));
        for (QWidget* widget : {page_.data(), foot_.data()}) {
            if (widget != nullptr) {
                widget->installEventFilter(this);
            }
        }
        if (view_) {
            view_->viewport()->installEventFilter(this);
            watchContent();
            // The user scrolled: the tray may let go of padding the view no longer shows.
            connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { requestPlacementIn(page_); });
        }
    }

    ~TrayDeclaration() override { std::erase(everyDeclaration(), this); }
    TrayDeclaration(const TrayDeclaration&) = delete;
    TrayDeclaration& operator=(const TrayDeclaration&) = delete;

    [[nodiscard]] QWidget* page() const { return page_; }
    [[nodiscard]] AppTrayPlace place() const { return {.scrollView = view_, .foot = foot_}; }
    [[nodiscard]] bool isWindowFoot() const { return windowFoot_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A page that puts new content into its view: the tray watches that content.
            if (view_ && watched == view_->viewport()) {
                watchContent();
                requestPlacementIn(page_);
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
        // The pointer may have left the page: the cards need keep their place no longer.
        case QEvent::Leave:
            requestPlacementIn(page_);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchContent()
    {
        if (QWidget* content = view_->widget(); content != nullptr && content != content_) {
            content_ = content;
            content->installEventFilter(this);
        }
    }

    QPointer<QWidget> page_;
    QPointer<QScrollArea> view_;
    QPointer<QWidget> content_;
    QPointer<QWidget> foot_;
    bool windowFoot_;
};

// The declarations of `root` itself (or of it and every widget in it), in the order they were
// made.
std::vector<TrayDeclaration*> declarationsIn(const QWidget& root,
                                             Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    std::vector<TrayDeclaration*> found;
    for (TrayDeclaration* declaration : everyDeclaration()) {
        const auto* page = static_cast<const QWidget*>(declaration->parent());
        if (page == &root || (options.testFlag(Qt::FindChildrenRecursively) && root.isAncestorOf(page))) {
            found.push_back(declaration);
        }
    }
    return found;
}

TrayDeclaration* declarationOf(const QWidget& widget)
{
    const std::vector<TrayDeclaration*> own = declarationsIn(widget, Qt::FindDirectChildrenOnly);
    return own.empty() ? nullptr : own.front();
}

void declare(QWidget& widget, AppTrayPlace place, bool windowFoot)
{
    delete declarationOf(widget);
    new TrayDeclaration(widget, place, windowFoot);
    requestPlacementIn(&widget);
}

bool insideDialog(const QWidget* widget)
{
    for (const QWidget* parent = widget; parent != nullptr && !parent->isWindow(); parent = parent->parentWidget()) {
        if (qobject_cast<const AppModalBarrier*>(parent) != nullptr) {
            return true;
        }
    }
    return false;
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

// Where a box of `size` may stand at the right side of `area` (else its left side) with its
// bottom at most at `bottom`: the lowest place kGap clear of every obstacle; none where none is.
std::optional<QRect> lowestClearPlace(const QRect& area, int bottom, QSize size, bool rightSide,
                                      const std::vector<QRect>& obstacles)
{
    const int gap = AppBottomTray::kGap;
    const int left = rightSide ? area.right() + 1 - AppBottomTray::kEdgeMargin - size.width()
                               : area.left() + AppBottomTray::kEdgeMargin;
    const int top = area.top() + AppBottomTray::kEdgeMargin;
    if (size.width() <= 0 || size.height() <= 0 || left < area.left()) {
        return std::nullopt;
    }
    std::vector<int> bottoms{bottom};
    for (const QRect& obstacle : obstacles) {
        bottoms.push_back(obstacle.top() - gap - 1);
    }
    std::ranges::sort(bottoms, std::greater<>());
    for (const int candidate : bottoms) {
        if (candidate > bottom) {
            continue;
        }
        if (candidate - size.height() + 1 < top) {
            break;
        }
        const QRect box(QPoint(left, candidate - size.height() + 1), size);
        const QRect reach = box.adjusted(-gap, -gap, gap, gap);
        if (std::ranges::none_of(obstacles, [&reach](const QRect& obstacle) { return obstacle.intersects(reach); })) {
            return box;
        }
    }
    return std::nullopt;
}

// Where a box of `size` may stand on a bar (the page's foot) beside its controls, as near the
// bar's `rightSide` as they leave room for; none where the bar is too low or too full.
std::optional<QRect> placeOnBar(const QRect& bar, QSize size, bool rightSide, const std::vector<QRect>& obstacles)
{
    const int gap = AppBottomTray::kGap;
    const int lowest = bar.left() + AppBottomTray::kEdgeMargin;
    const int highest = bar.right() + 1 - AppBottomTray::kEdgeMargin - size.width();
    if (bar.isEmpty() || size.isEmpty() || bar.height() < size.height() || highest < lowest) {
        return std::nullopt;
    }
    const int top = bar.top() + (bar.height() - size.height()) / 2;
    std::vector<int> lefts{rightSide ? highest : lowest};
    for (const QRect& obstacle : obstacles) {
        lefts.push_back(obstacle.left() - gap - size.width());
        lefts.push_back(obstacle.right() + 1 + gap);
    }
    if (rightSide) {
        std::ranges::sort(lefts, std::greater<>());
    } else {
        std::ranges::sort(lefts);
    }
    for (const int left : lefts) {
        if (left < lowest || left > highest) {
            continue;
        }
        const QRect box(QPoint(left, top), size);
        const QRect reach = box.adjusted(-gap, 0, gap, 0);
        if (std::ranges::none_of(obstacles, [&reach](const QRect& obstacle) { return obstacle.intersects(reach); })) {
            return box;
        }
    }
    return std::nullopt;
}

}  // namespace

void declareTrayPlace(QWidget& page, AppTrayPlace place)
{
    declare(page, place, false);
}

void declareWindowFoot(QWidget& bar)
{
    declare(bar, {}, true);
}

AppBottomTray::AppBottomTray(QWidget* window)
    : QObject(window)
    , window_(window)
    , host_(AppOverlayHost::of(window))
{
    setObjectName(QStringLiteral("appBottomTray"));
    window_->installEventFilter(this);
    // A dialog that opens or closes moves the toast between the page and the window's foot.
    connect(host_, &AppOverlayHost::overlaysChanged, this, &AppBottomTray::place);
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

void AppBottomTray::setCards(AppTrayColumn* column)
{
    cards_ = column;
    watch(column);
    place();
}

void AppBottomTray::setToast(QWidget* toast)
{
    toast_ = toast;
    watch(toast);
    place();
    emit toastChanged();
}

void AppBottomTray::watch(QObject* object)
{
    std::erase_if(watched_, [](const QPointer<QObject>& each) { return each.isNull(); });
    if (object != nullptr
        && std::ranges::none_of(watched_, [object](const QPointer<QObject>& each) { return each == object; })) {
        object->installEventFilter(this);
        watched_.emplace_back(object);
    }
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

// The page the user sees: the innermost declared page that shows outside any dialog, the
// largest where several unrelated ones show (a page sliding in over another).
std::optional<AppBottomTray::Page> AppBottomTray::shownPage() const
{
    std::vector<const TrayDeclaration*> shown;
    for (const TrayDeclaration* declaration : declarationsIn(*window_)) {
        const QWidget* page = declaration->page();
        if (page != nullptr && !declaration->isWindowFoot() && page->isVisible() && !insideDialog(page)) {
            shown.push_back(declaration);
        }
    }
    const TrayDeclaration* best = nullptr;
    for (const TrayDeclaration* candidate : shown) {
        const QWidget* page = candidate->page();
        const bool holdsAnother = std::ranges::any_of(shown, [page](const TrayDeclaration* other) {
            return other->page() != page && page->isAncestorOf(other->page());
        });
        if (holdsAnother) {
            continue;
        }
        const auto area = [](const QWidget* widget) { return widget->width() * widget->height(); };
        if (best == nullptr || area(page) > area(best->page())) {
            best = candidate;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return Page{.widget = best->page(), .place = best->place()};
}

// The page's rectangle in the window, or the window's without a declared page.
QRect AppBottomTray::areaOf(const std::optional<Page>& page) const
{
    return page ? rectIn(window_, page->widget) & window_->rect() : window_->rect();
}

// Where the page's foot begins, in the window's coordinates: the top of its declared foot or of
// a bar at the window's foot, whichever is higher, else the page's bottom edge.
int AppBottomTray::footOf(const std::optional<Page>& page, const QRect& area) const
{
    int foot = area.bottom() + 1;
    for (const TrayDeclaration* declaration : declarationsIn(*window_)) {
        const QWidget* bar = declaration->page();
        if (declaration->isWindowFoot() && bar != nullptr && bar->isVisible()) {
            foot = std::min(foot, rectIn(window_, bar).top());
        }
    }
    if (page && page->place.foot != nullptr && page->place.foot->isVisible()) {
        foot = std::min(foot, rectIn(window_, page->place.foot).top());
    }
    return std::clamp(foot, area.top(), area.bottom() + 1);
}

bool AppBottomTray::pointerOver(const QRect& area) const
{
    if (!window_->isVisible() || !window_->underMouse()) {
        return false;
    }
    return area.contains(window_->mapFromGlobal(QCursor::pos()));
}

bool AppBottomTray::dialogOpen() const
{
    if (!host_) {
        return false;
    }
    const std::vector<QWidget*> overlays = host_->overlays();
    return std::ranges::any_of(overlays, [](const QWidget* overlay) { return !overlay->isHidden(); });
}

std::vector<AppControlArea> AppBottomTray::pageControls() const
{
    return controlsOf(shownPage());
}

std::vector<AppControlArea> AppBottomTray::controlsOf(const std::optional<Page>& page) const
{
    const QWidget* root = page ? page->widget : window_;
    return shownControls(*root, *window_, {cards_.data(), toast_.data()});
}

void AppBottomTray::place()
{
    // An empty tray that pads no view has nothing to measure: a scroll step asks for a placement,
    // and the page's controls are many.
    if (!cards_ && !toast_ && !padded_) {
        band_ = QRect();
        if (host_) {
            host_->setBottomReserve(0);
        }
        raise();
        return;
    }
    const std::optional<Page> page = shownPage();
    Ground ground{.area = areaOf(page)};
    ground.foot = footOf(page, ground.area);
    if (page && page->place.foot != nullptr && page->place.foot->isVisible()) {
        ground.footBar = rectIn(window_, page->place.foot) & ground.area;
    }
    if (page_ != (page ? page->widget : nullptr)) {
        cardsPlace_ = Spot{};
    }
    page_ = page ? page->widget : nullptr;
    const bool dialog = dialogOpen();
    QWidget* toast = toast_;
    const int width = std::max(0, std::min(kCardWidth, ground.area.width() - 2 * kEdgeMargin));
    const int toastHeight = toast != nullptr ? heightAt(*toast, width) : 0;

    // The view's end takes room for the whole tray at the foot: there every control can rise
    // above it.
    int stack = 0;
    if (cards_) {
        stack += std::min(cards_->heightIn(width, AppTrayForm::full), coverOf(ground)) + kGap;
    }
    if (toast != nullptr && !dialog) {
        stack += toastHeight + kGap;
    }
    int wanted = 0;
    if (stack > 0 && page && page->place.scrollView != nullptr) {
        const QRect shown = rectIn(window_, page->place.scrollView->viewport());
        wanted = std::max(0, shown.bottom() + 1 - (ground.foot - kEdgeMargin - stack));
    }
    padView(page, wanted);

    for (const AppControlArea& control : controlsOf(page)) {
        ground.controls.push_back(control.rect);
    }
    // The toast takes its place first; the cards stand on it as on the foot, or keep clear of it.
    QRect toastPlace;
    Ground cardsGround = ground;
    if (toast != nullptr && !dialog) {
        toastPlace = placeToast(ground, QSize(width, toastHeight));
        toast->setGeometry(toastPlace);
        cardsGround.foot = std::max(ground.area.top(), toastPlace.top() - kGap + kEdgeMargin);
        cardsGround.controls.push_back(toastPlace);
    }
    const std::optional<QRect> cards = placeCards(cardsGround);
    if (toast != nullptr && dialog) {
        const QRect window = window_->rect();
        const int windowWidth = std::max(0, std::min(kCardWidth, window.width() - 2 * kEdgeMargin));
        const int left = window_->layoutDirection() == Qt::RightToLeft ? window.left() + kEdgeMargin
                                                                       : window.right() + 1 - kEdgeMargin - windowWidth;
        const int height = heightAt(*toast, windowWidth);
        toast->setGeometry(left, window.bottom() + 1 - kGap - height, windowWidth, height);
    }
    if (host_) {
        host_->setBottomReserve(dialog && toast != nullptr ? window_->height() - toast->geometry().top() + kGap : 0);
    }
    band_ = toastPlace.united(cards.value_or(QRect()));
    raise();
}

int AppBottomTray::coverOf(const Ground& ground)
{
    return std::max(std::max(0, ground.foot - kEdgeMargin - ground.area.top()) * kMaxCoverPercent / 100,
                    kMinCardsHeight);
}

// Where a box goes: standing on the foot at the end side where that is clear of the obstacles;
// else on the foot's bar beside its controls; else at the lowest clear place at the end side,
// or at the start side where that is much nearer the foot (the first shape that stands lowest);
// none where nothing is clear.
std::optional<AppBottomTray::Spot> AppBottomTray::findSpot(const Ground& ground, const std::vector<Spot>& shapes,
                                                           const std::vector<Spot>& barShapes,
                                                           const std::vector<QRect>& obstacles) const
{
    const int bottom = ground.foot - kEdgeMargin - 1;
    const bool rightToLeft = window_->layoutDirection() == Qt::RightToLeft;
    const auto lowest = [&](bool endSide) {
        std::optional<Spot> best;
        for (const Spot& shape : shapes) {
            const std::optional<QRect> box
                = lowestClearPlace(ground.area, bottom, shape.box.size(), endSide != rightToLeft, obstacles);
            if (box && (!best || box->bottom() > best->box.bottom())) {
                best = Spot{.box = *box, .form = shape.form};
            }
        }
        return best;
    };
    const std::optional<Spot> end = lowest(true);
    if (end && end->box.bottom() == bottom) {
        return end;
    }
    for (const Spot& shape : barShapes) {
        if (const std::optional<QRect> box = placeOnBar(ground.footBar, shape.box.size(), !rightToLeft, obstacles)) {
            return Spot{.box = *box, .form = shape.form};
        }
    }
    // The end side unless the start side offers a place much nearer the foot.
    const std::optional<Spot> start = lowest(false);
    if (end && (!start || start->box.bottom() - end->box.bottom() <= ground.area.height() / 4)) {
        return end;
    }
    return start;
}

// The cards where they cover no control (see findSpot): in full, else a line each, as wide as
// the page allows and narrowed where that finds a place, or side by side on the foot's bar; else
// hidden until a place shows. While the pointer rests on the page they keep the place they had
// as long as it still covers none and the page keeps its size and foot (a window made larger
// would leave them standing in its middle).
std::optional<QRect> AppBottomTray::placeCards(const Ground& ground)
{
    AppTrayColumn* cards = cards_;
    if (cards == nullptr) {
        cardsPlace_ = Spot{};
        return std::nullopt;
    }
    const int cover = coverOf(ground);
    const int widest = std::max(0, std::min(kCardWidth, ground.area.width() - 2 * kEdgeMargin));
    const auto shape = [cards, cover](int width, AppTrayForm form) {
        return Spot{.box = QRect(0, 0, width, std::min(cards->heightIn(width, form), cover)), .form = form};
    };
    // The page's area above its foot: a place kept is a place on the page as it was.
    const QRect above(ground.area.topLeft(), QPoint(ground.area.right(), ground.foot - 1));
    const auto settle = [this, cards, above](const Spot& spot) {
        cards->setForm(spot.form);
        cards->setGeometry(spot.box);
        cards->show();
        cardsPlace_ = spot;
        cardsGround_ = above;
        return std::optional(spot.box);
    };

    if (pointerOver(ground.area) && !cardsPlace_.box.isEmpty() && cardsGround_ == above) {
        const QRect was = cardsPlace_.box;
        const Spot now = shape(was.width(), cardsPlace_.form);
        const QRect kept(QPoint(was.left(), was.bottom() - now.box.height() + 1), now.box.size());
        const QRect reach = kept.adjusted(-kGap, -kGap, kGap, kGap);
        if (ground.area.contains(kept) && std::ranges::none_of(ground.controls, [&reach](const QRect& control) {
                return control.intersects(reach);
            })) {
            return settle(Spot{.box = kept, .form = now.form});
        }
    }
    // In full, then a line each, from as wide as the page allows to the narrowest that reads; on
    // the foot's bar, a line each side by side or one above another.
    std::vector<Spot> shapes;
    for (const AppTrayForm form : {AppTrayForm::full, AppTrayForm::lines}) {
        const int narrowest = cards->minimumWidthIn(form);
        for (const int width : {widest, kCardWidth - 40, kMinCardWidth, 240, kMinLineWidth, narrowest}) {
            if (width <= widest && width >= narrowest && std::ranges::none_of(shapes, [&](const Spot& each) {
                    return each.form == form && each.box.width() == width;
                })) {
                shapes.push_back(shape(width, form));
            }
        }
    }
    std::vector<Spot> lines;
    const int rowWidest = ground.footBar.width() - 2 * kEdgeMargin;
    for (const int width : {rowWidest, rowWidest * 3 / 4, rowWidest / 2, cards->minimumWidthIn(AppTrayForm::row)}) {
        if (width >= cards->minimumWidthIn(AppTrayForm::row) && width <= rowWidest) {
            lines.push_back(shape(std::min(width, 3 * kCardWidth), AppTrayForm::row));
        }
    }
    std::ranges::copy_if(shapes, std::back_inserter(lines),
                         [](const Spot& each) { return each.form == AppTrayForm::lines; });
    if (const std::optional<Spot> spot = findSpot(ground, shapes, lines, ground.controls)) {
        return settle(*spot);
    }
    // No place in sight covers no control: the cards wait, hidden, until one shows.
    cards->hide();
    cardsPlace_ = Spot{};
    return std::nullopt;
}

// The toast has one place in each direction, so that the user finds every toast where the last one
// was: at the end corner of the page's foot (bottom right, bottom left right to left). The cards
// keep clear of it. It is part of the tray's room at the view's end, so the user can scroll
// whatever it passes over out from under it.
QRect AppBottomTray::placeToast(const Ground& ground, QSize size) const
{
    const int left = window_->layoutDirection() == Qt::RightToLeft
        ? ground.area.left() + kEdgeMargin
        : ground.area.right() + 1 - kEdgeMargin - size.width();
    return {QPoint(left, ground.foot - kEdgeMargin - size.height()), size};
}

// The page's view gains room for the tray at its end at once; room it no longer needs goes only
// as far as that moves nothing in sight, wherever the pointer is: what lies below the view's
// bottom edge, all of it at the content's top; the rest as the user scrolls up. A view of
// another page, or of none, loses it all.
void AppBottomTray::padView(const std::optional<Page>& page, int wanted)
{
    QScrollArea* view = page ? page->place.scrollView : nullptr;
    if (padded_ && padded_ != view) {
        releasePadding();
    }
    if (view == nullptr || view->widget() == nullptr) {
        return;
    }
    QWidget* content = view->widget();
    const int old = content->property(kPaddingProperty).toInt();
    int padding = wanted;
    if (const QScrollBar* scroll = view->verticalScrollBar(); wanted < old && scroll->value() > scroll->minimum()) {
        padding = std::max(wanted, old - (scroll->maximum() - scroll->value()));
    }
    padded_ = padding > 0 ? view : nullptr;
    if (padding == old) {
        return;
    }
    QMargins margins = content->contentsMargins();
    margins.setBottom(std::max(0, margins.bottom() - old) + padding);
    content->setContentsMargins(margins);
    content->setProperty(kPaddingProperty, padding);
    // The view takes its new range now, before anything is measured against it.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(view, &request);
}

void AppBottomTray::releasePadding()
{
    QScrollArea* view = padded_;
    padded_ = nullptr;
    if (view == nullptr || view->widget() == nullptr) {
        return;
    }
    QWidget* content = view->widget();
    QMargins margins = content->contentsMargins();
    margins.setBottom(std::max(0, margins.bottom() - content->property(kPaddingProperty).toInt()));
    content->setContentsMargins(margins);
    content->setProperty(kPaddingProperty, 0);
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
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == window_) {
            place();
            // The bars at the foot take their new height only once the layouts have run.
            requestPlacement();
        }
        break;
    case QEvent::Leave:
        // The pointer may have left the page: the cards need keep their place no longer.
        requestPlacement();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ferrolin
