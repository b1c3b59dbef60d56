#include "ui/design_system/app_bottom_tray.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"

namespace ferrolin {
namespace {

constexpr const char* kKeepClearOfTrayProperty = "keepClearOfOperationCards";

// Watches a marked bar: its showing, hiding and resizing move the tray.
class KeepClearOfTrayWatcher : public QObject {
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
            requestOperationCardsPlacement(static_cast<QWidget*>(watched));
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
{
    setObjectName(QStringLiteral("appBottomTray"));
    window_->installEventFilter(this);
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

// The page the user sees: the largest shown page scaffold outside any dialog.
AppPageScaffold* AppBottomTray::shownPage() const
{
    AppPageScaffold* shown = nullptr;
    int shownArea = 0;
    for (AppPageScaffold* page : window_->findChildren<AppPageScaffold*>()) {
        if (!page->isVisible() || page->window() != window_ || insideDialog(page)) {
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

int AppBottomTray::freeBottom() const
{
    int bottom = window_->height();
    for (const QWidget* bar : window_->findChildren<QWidget*>()) {
        if (bar->property(kKeepClearOfTrayProperty).toBool() && bar->isVisible() && bar->window() == window_) {
            bottom = std::min(bottom, bar->mapTo(window_, QPoint(0, 0)).y());
        }
    }
    return std::max(0, bottom);
}

bool AppBottomTray::dialogOpen() const
{
    const AppOverlayHost* host = window_->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (host == nullptr) {
        return false;
    }
    const std::vector<QWidget*> overlays = host->overlays();
    return std::ranges::any_of(overlays, [](const QWidget* overlay) { return !overlay->isHidden(); });
}

void AppBottomTray::place()
{
    QWidget* toast = toast_;
    QWidget* cards = cards_;
    if (toast == nullptr && cards == nullptr) {
        band_ = QRect();
        applyInset(0);
        applyDialogReserve(0);
        return;
    }
    const AppPageScaffold* page = shownPage();
    const QRect pageRect = page != nullptr ? QRect(page->mapTo(window_, QPoint(0, 0)), page->size()) : window_->rect();
    const int bottom = freeBottom();
    const int available = std::max(0, bottom - pageRect.top());
    // The page's content gets the room it needs first (its layout's minimum, without the tray's
    // room and its bar), and never less than a usable height.
    int needed = 0;
    if (page != nullptr) {
        const QWidget* bar = page->stickyActionBar();
        needed = page->minimumSizeHint().height() - page->bottomInset()
            - (bar != nullptr && bar->isVisible() ? bar->height() : 0);
    }
    const int maxBand = std::max(0, available - std::max(needed, std::min(kUsablePageHeight, available / 2)));
    const bool rightToLeft = window_->layoutDirection() == Qt::RightToLeft;
    const bool dialog = dialogOpen();

    const int cardsWidth = cards != nullptr ? std::min(kCardWidth, std::max(0, pageRect.width() - 2 * kEdgeMargin)) : 0;
    // On a wide page the toast stands beside the cards rather than under them, so the tray takes
    // the height of the taller of the two, not of both.
    const int besideWidth = pageRect.width() - kToastSideMargin - kEdgeMargin - cardsWidth - kGap;
    const bool beside = toast != nullptr && cards != nullptr && !dialog && besideWidth >= kToastMinWidthBeside;

    int bandTop = bottom;
    int cardsBottom = bottom - kEdgeMargin;
    QRect toastRect;
    if (toast != nullptr) {
        // Over a dialog the toast keeps to the window's foot, in the strip the dialog leaves
        // free; on the page it stands on the bar, across the page's width or beside the cards.
        const QRect span = dialog ? window_->rect() : pageRect;
        const int foot = dialog ? window_->height() : bottom;
        const int width = beside ? besideWidth : std::max(0, span.width() - 2 * kToastSideMargin);
        const int height = heightAt(*toast, width);
        const int left
            = beside && rightToLeft ? span.right() + 1 - kToastSideMargin - width : span.left() + kToastSideMargin;
        toastRect = QRect(left, foot - kToastBottomMargin - height, width, height);
        toast->setGeometry(toastRect);
        if (!dialog) {
            bandTop = toastRect.top();
        }
        if (!dialog && !beside) {
            cardsBottom = toastRect.top() - kGap;
        }
    }
    applyDialogReserve(toast != nullptr && dialog ? window_->height() - toastRect.top() + kToastBottomMargin : 0);

    QRect cardsRect;
    if (cards != nullptr) {
        const int wanted = heightAt(*cards, cardsWidth);
        const int room = maxBand - (bottom - cardsBottom);
        const int height = std::max(0, std::min(wanted, std::max(room, kMinCardsHeight)));
        const int left = rightToLeft ? pageRect.left() + kEdgeMargin : pageRect.right() + 1 - kEdgeMargin - cardsWidth;
        cardsRect = QRect(left, cardsBottom - height, cardsWidth, height);
        cards->setGeometry(cardsRect);
        bandTop = std::min(bandTop, cardsRect.top());
    }
    band_ = toastRect.united(cardsRect);
    applyInset(bottom - bandTop);
    raise();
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
    if (auto* host = window_->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        host->restack();
    }
}

void AppBottomTray::applyInset(int inset)
{
    inset_ = std::max(0, inset);
    for (AppPageScaffold* page : window_->findChildren<AppPageScaffold*>()) {
        if (!insideDialog(page)) {
            page->setBottomInset(inset_);
        }
    }
}

void AppBottomTray::applyDialogReserve(int reserve)
{
    if (auto* host = window_->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        host->setBottomReserve(reserve);
    }
}

bool AppBottomTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
        // The bars at the foot take their new height only once the layouts have run.
        requestPlacement();
    }
    return QObject::eventFilter(watched, event);
}

void keepClearOfOperationCards(QWidget* bar)
{
    bar->setProperty(kKeepClearOfTrayProperty, true);
    bar->installEventFilter(new KeepClearOfTrayWatcher(bar));
}

void requestOperationCardsPlacement(QWidget* anyWidgetInWindow)
{
    if (AppBottomTray* tray = AppBottomTray::find(anyWidgetInWindow->window())) {
        tray->requestPlacement();
    }
}

}  // namespace ferrolin
