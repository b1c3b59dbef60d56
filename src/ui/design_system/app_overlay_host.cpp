/*
 * Shows modal overlays above a window's page: a centred confirm dialog and a detail sheet that
 * slides in from the side or the bottom, each inside a dimming barrier. An AppOverlayHost, made on
 * first use as a direct child of the window, stacks the barriers, fits them to the window minus a
 * bottom reserve, and keeps the window's toasts above them. showAppConfirmDialog and
 * showAppDetailSheet build a barrier and its panel, and wire dismissal, resizing and destruction
 * to a Completer. They then hand the barrier to the host and return the completer's task. Answers
 * queued through AppOverlayAnswers settle these calls at once without showing anything, and each
 * such call records its title.
 */
#include "ui/design_system/app_overlay_host.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>
#include <deque>

#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/flow_layout.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The texts the application gave for the sheets' close button; none in tests that give none.
const Localization*& sheetTexts()
{
    // Set only by AppDetailSheet::useTexts; while it is null a sheet's close button gets an empty
    // tooltip and accessible name.
    static const Localization* texts = nullptr;
    return texts;
}

// The backdrop is black in both themes: it dims the page under a dialog. The dark theme's page
// is dark already, so its backdrop is denser to tell the two apart.
constexpr qreal kBarrierOpacity = 0.32;
// Applied only by AppModalBarrier when the theme is dark; the light theme uses kBarrierOpacity.
constexpr qreal kDarkBarrierOpacity = 0.56;
// With the 16 px margin on each side, a 400 px wide barrier gives a 368 px wide dialog; barriers
// of 472 px and wider give the full 440.
constexpr int kDialogMaxWidth = 440;
constexpr int kDialogMargin = 16;
constexpr int kSheetMaxWidth = 520;
constexpr int kSheetMaxHeight = 720;

// The strip under the window's toast while a dialog is open: dimmed like the barrier above it,
// and as closed to the page's clicks.
class ModalFootStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The strip fills its whole rect and does not read the theme's brightness.
        painter.fillRect(rect(), withAlpha(AppTheme::instance().appColors().foreground, kBarrierOpacity));
    }
    // The accepted press goes no further, so nothing under the strip reacts to it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

void paintPanel(QWidget& panel)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px border on pixel centres, so the antialiased stroke is
    // not cut off at the widget's edge.
    const QRectF box = QRectF(panel.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surfaceElevated);
    painter.drawRoundedRect(box, kRadiusDialog, kRadiusDialog);
}

// Wants the whole height of its content, so that the sheet can size itself to the body before
// it caps the height; it scrolls what the cap cuts off.
class SheetScrollArea : public QScrollArea {
public:
    [[nodiscard]] QSize sizeHint() const override
    {
        return widget() != nullptr ? widget()->sizeHint() : QScrollArea::sizeHint();
    }
};

// These are process-wide FIFO queues: confirms are taken by showAppConfirmDialog, sheets by
// showAppDetailSheet. asked lists, in order, the titles of the calls answered from them.
struct QueuedAnswers {
    std::deque<bool> confirms;
    std::deque<std::optional<QVariant>> sheets;
    QStringList asked;
};

QueuedAnswers& queuedAnswers()
{
    static QueuedAnswers answers;
    return answers;
}

template <typename T>
std::optional<T> takeAnswer(std::deque<T>& queue, const QString& title)
{
    // With an empty queue the caller shows the real overlay; only a taken answer is recorded in
    // asked.
    if (queue.empty()) {
        return std::nullopt;
    }
    T answer = std::move(queue.front());
    queue.pop_front();
    queuedAnswers().asked << title;
    return answer;
}

template <typename T>
Completer<T> answered(T value)
{
    // The value is completed before anyone awaits it, so the returned task is ready at once.
    Completer<T> result;
    result.complete(std::move(value));
    return result;
}

}  // namespace

AppOverlayHost::AppOverlayHost(QWidget* window)
    : QObject(window)
    , window_(window)
{
    setObjectName(QStringLiteral("appOverlayHost"));
    // The filter follows the window's resizes to refit overlays, and its new children to lift
    // toasts.
    window_->installEventFilter(this);
}

AppOverlayHost* AppOverlayHost::of(QWidget* context)
{
    if (context == nullptr) {
        return nullptr;
    }
    QWidget* window = context->window();
    // Only direct children are searched. The first call for a window creates the host, owned by
    // the window, and later calls return that same one.
    if (auto* host = window->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return host;
    }
    return new AppOverlayHost(window);
}

QWidget* AppOverlayHost::topOverlayOver(const QWidget* context)
{
    if (context == nullptr) {
        return nullptr;
    }
    // Unlike of(), this never creates a host, so asking about a window with nothing ever shown
    // gives null.
    const auto* host = context->window()->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly);
    if (host == nullptr) {
        return nullptr;
    }
    const std::vector<QWidget*> shown = host->overlays();
    // add() raises each new overlay, so the last one in the list is the topmost.
    return shown.empty() ? nullptr : shown.back();
}

void AppOverlayHost::add(QWidget* overlay)
{
    // Reparented to the window, the overlay becomes a child widget over the page and is deleted
    // with the window.
    overlay->setParent(window_);
    overlays_.emplace_back(overlay);
    // A widget announces its end before its guards are cleared: it leaves the list at once, so
    // that whoever follows overlaysChanged() no longer counts it as open.
    connect(overlay, &QObject::destroyed, this, [this](QObject* gone) {
        // The raw pointer is compared because the QPointer may not read null yet while destroyed
        // is being emitted.
        std::erase_if(overlays_, [gone](const QPointer<QWidget>& shown) { return shown.data() == gone; });
        // Refitting here also hides the foot strip when the last overlay has left.
        place();
        emit overlaysChanged();
    });
    place();
    overlay->show();
    overlay->raise();
    // The page under it keeps no key: left there, Esc would go back a page behind the overlay.
    const QWidget* focus = QApplication::focusWidget();
    // Focus moves only into an overlay that accepts focus, and only when it does not already hold
    // it.
    if (overlay->focusPolicy() != Qt::NoFocus && (focus == nullptr || !overlay->isAncestorOf(focus))) {
        overlay->setFocus(Qt::OtherFocusReason);
    }
    emit overlaysChanged();
    // Toasts go up last, because raise() above put the overlay on top of them.
    raiseToasts();
}

std::vector<QWidget*> AppOverlayHost::overlays() const
{
    std::vector<QWidget*> shown;
    // Pointers to destroyed overlays are skipped here, not removed, since this method is const.
    for (const QPointer<QWidget>& overlay : overlays_) {
        if (overlay) {
            shown.push_back(overlay);
        }
    }
    return shown;
}

void AppOverlayHost::restack()
{
    for (QWidget* overlay : overlays()) {
        overlay->raise();
    }
    raiseToasts();
}

void AppOverlayHost::setBottomReserve(int reserve)
{
    // A negative reserve becomes 0 and one above the window height becomes that height. For
    // example, 80 in a 600 px high window fits overlays to 520 px and puts the strip at y 520, 80
    // px high.
    reserve = std::clamp(reserve, 0, window_->height());
    if (reserve == reserve_) {
        return;
    }
    reserve_ = reserve;
    place();
    raiseToasts();
}

void AppOverlayHost::place()
{
    // Drops pointers to overlays that are already gone, so the loop below only touches live
    // widgets.
    std::erase_if(overlays_, [](const QPointer<QWidget>& overlay) { return overlay.isNull(); });
    const QRect area = window_->rect().adjusted(0, 0, 0, -reserve_);
    for (const QPointer<QWidget>& overlay : overlays_) {
        overlay->setGeometry(area);
    }
    // The strip shows only when a reserve exists and something is open. It is created the first
    // time it is needed and is only hidden and shown after that.
    const bool footShown = reserve_ > 0 && !overlays_.empty();
    if (footShown && !foot_) {
        foot_ = new ModalFootStrip(window_);
        foot_->setObjectName(QStringLiteral("appModalFoot"));
    }
    if (foot_) {
        // QRect::bottom() is top + height - 1, so bottom() + 1 starts the strip right below the
        // overlays.
        foot_->setGeometry(0, area.bottom() + 1, window_->width(), reserve_);
        foot_->setVisible(footShown);
    }
}

// Toasts are the notification service's own; they stay readable above any dialog.
void AppOverlayHost::raiseToasts()
{
    // The strip goes up before the toasts, so the toasts end above it.
    if (foot_ && foot_->isVisible()) {
        foot_->raise();
    }
    for (AppToast* toast : window_->findChildren<AppToast*>(QString(), Qt::FindDirectChildrenOnly)) {
        toast->raise();
    }
}

void AppOverlayAnswers::answerNextConfirm(bool confirmed)
{
    queuedAnswers().confirms.push_back(confirmed);
}

void AppOverlayAnswers::answerNextSheet(std::optional<QVariant> result)
{
    queuedAnswers().sheets.push_back(std::move(result));
}

QStringList AppOverlayAnswers::asked()
{
    return queuedAnswers().asked;
}

void AppOverlayAnswers::reset()
{
    queuedAnswers() = {};
}

bool AppOverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Resize) {
            // A resize refits every overlay and the strip to the new window size, minus the
            // reserve.
            place();
        } else if (event->type() == QEvent::ChildAdded && !overlays_.empty()) {
            // A toast that arrives while a dialog is open goes above it once it is shown.
            QMetaObject::invokeMethod(this, &AppOverlayHost::raiseToasts, Qt::QueuedConnection);
        }
    }
    // The filter never consumes an event; the window still handles each one itself.
    return QObject::eventFilter(watched, event);
}

AppModalBarrier::AppModalBarrier(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appModalBarrier"));
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    // The focus is taken here, before the host moves it into the barrier, so returnFocus() can
    // give it back.
    previousFocus_ = QApplication::focusWidget();
}

AppModalBarrier::~AppModalBarrier()
{
    // finish() may already have returned the focus; the check in returnFocus() makes this second
    // call do nothing once focus sits outside the barrier.
    returnFocus();
}

void AppModalBarrier::returnFocus()
{
    QWidget* focus = QApplication::focusWidget();
    // Focus goes back only while it is still with the barrier or nowhere. If it moved elsewhere
    // meanwhile, it stays there. The earlier widget must lie outside the barrier and be visible
    // and enabled.
    const bool focusHere = focus == nullptr || focus == this || isAncestorOf(focus);
    if (focusHere && previousFocus_ && previousFocus_ != this && !isAncestorOf(previousFocus_)
        && previousFocus_->isVisible() && previousFocus_->isEnabled()) {
        previousFocus_->setFocus(Qt::OtherFocusReason);
    }
}

void AppModalBarrier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = AppTheme::instance().brightness() == AppBrightness::dark;
    painter.fillRect(rect(), withAlpha(QColor(Qt::black), dark ? kDarkBarrierOpacity : kBarrierOpacity));
}

void AppModalBarrier::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Dialogs and sheets listen to this signal to place themselves again.
    emit resized();
}

// Tab and Backtab go round the dialog's own controls: the page under the barrier is out of reach.
bool AppModalBarrier::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    // findChildren is recursive, so the chain holds every descendant that takes Tab focus and is
    // visible within the barrier and enabled.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(this) && widget->isEnabled()) {
            chain << widget;
        }
    }
    if (chain.isEmpty()) {
        // With nothing to tab to, the barrier keeps the focus itself, so Tab still cannot reach
        // the page.
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    // With 3 controls, Tab from index 2 gives (2 + 1) % 3 = 0, and Backtab from 0 gives (0 + 2) %
    // 3 = 2. A focus outside the chain goes to the first control, or to the last on Backtab.
    const qsizetype target = current < 0 ? (next ? 0 : count - 1) : (current + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void AppModalBarrier::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted in every case, so it never reaches the page under the barrier.
    event->accept();
    // A press on the panel's own empty space reaches here too; only one beside it dismisses.
    if (!dismissedByClick_ || (panel_ && panel_->geometry().contains(event->position().toPoint()))) {
        return;
    }
    // This is reached only when click dismissal is on and the press falls outside the panel.
    emit dismissed();
}

void AppModalBarrier::keyPressEvent(QKeyEvent* event)
{
    // Esc dismisses whether or not clicks do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit dismissed();
        return;
    }
    QWidget::keyPressEvent(event);
}

AppConfirmDialog::AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                                   const QString& cancelLabel, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appConfirmDialog"));
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::sectionTitle});
    titleLabel->setObjectName(QStringLiteral("confirmTitle"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    QLabel* messageLabel
        = styledLabel(message, AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
    messageLabel->setObjectName(QStringLiteral("confirmMessage"));
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    column->addSpacing(16);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons);
    flow->setRowAlignment(Qt::AlignRight);
    // Both buttons get an action from appButton, so both start enabled; each emits chosen with its
    // own answer.
    cancel_ = appButton(cancelLabel, AppButtonVariant::outline, [this] { emit chosen(false); });
    cancel_->setObjectName(QStringLiteral("confirmCancel"));
    confirm_ = appButton(confirmLabel, AppButtonVariant::destructive, [this] { emit chosen(true); });
    confirm_->setObjectName(QStringLiteral("confirmConfirm"));
    flow->addWidget(cancel_);
    flow->addWidget(confirm_);
    column->addWidget(buttons);
}

void AppConfirmDialog::paintEvent(QPaintEvent*)
{
    paintPanel(*this);
}

QCoro::Task<bool> showAppConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                       const QString& confirmLabel, const QString& cancelLabel)
{
    // A queued answer settles the call at once and shows nothing.
    if (const std::optional<bool> answer = takeAnswer(queuedAnswers().confirms, title)) {
        return answered(*answer).result();
    }
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        // A null context has no window to show in, which counts as a refusal.
        return answered(false).result();
    }
    // The barrier's accessible name is the cancel label.
    auto* barrier = new AppModalBarrier(cancelLabel);
    auto* dialog = new AppConfirmDialog(title, message, confirmLabel, cancelLabel, barrier);
    barrier->setPanel(dialog);
    const Completer<bool> result;
    // One path serves both buttons and dismissal: it settles the result, hides the barrier at once
    // and deletes it on a later pass of the event loop.
    auto close = [result, barrier](bool confirmed) {
        result.complete(confirmed);
        barrier->hide();
        barrier->deleteLater();
    };
    // These connections use the barrier or the dialog as context, so they are cut when the barrier
    // goes.
    QObject::connect(dialog, &AppConfirmDialog::chosen, barrier, close);
    QObject::connect(barrier, &AppModalBarrier::dismissed, barrier, [close] { close(false); });
    // The window closing takes the dialog with it: that is no confirmation.
    QObject::connect(barrier, &QObject::destroyed, [result] { result.complete(false); });
    QObject::connect(barrier, &AppModalBarrier::resized, dialog, [barrier, dialog] {
        // Example: in a 400 × 300 barrier the width is min(440, 400 - 32) = 368 and the dialog
        // sits 16 px from each side, centred vertically. A barrier under 32 px wide gives width 0.
        const int width = std::min(kDialogMaxWidth, std::max(0, barrier->width() - 2 * kDialogMargin));
        const int height = std::min(dialog->heightForWidth(width), barrier->height());
        dialog->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    });
    // Showing the barrier at the size the host fits it to gives it a resize, which places the
    // dialog through the connection above.
    host->add(barrier);
    return result.result();
}

void AppDetailSheet::useTexts(const Localization* texts)
{
    // The pointer is process-wide; only sheets built after the call use it.
    sheetTexts() = texts;
}

AppDetailSheet::AppDetailSheet(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
    , bodyHolder_(new QWidget)
    , actionsHolder_(new QWidget)
    , slide_(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("appDetailSheet"));
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::sectionTitle});
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    // A product's name in Latin letters still starts where the page's lines start.
    alignToLayoutStart(*titleLabel);
    titleLabel->setWordWrap(true);
    titleRow->addWidget(titleLabel, 1);
    // Without texts the close button's tooltip and accessible name stay empty.
    const QString closeLabel = sheetTexts() != nullptr ? sheetTexts()->tr(LocalizationKeys::commonClose) : QString();
    // The close button gives no result, just as Esc or a click beside the sheet does.
    closeButton_ = new AppIconButton(AppIconRole::close, closeLabel, [this] { dismiss(); });
    closeButton_->setObjectName(QStringLiteral("sheetClose"));
    titleRow->addWidget(closeButton_, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    if (!description.isEmpty()) {
        column->addSpacing(4);
        QLabel* descriptionLabel = styledLabel(description, AppTextRole{&AppTypography::caption});
        descriptionLabel->setObjectName(QStringLiteral("sheetDescription"));
        alignToLayoutStart(*descriptionLabel);
        descriptionLabel->setWordWrap(true);
        column->addWidget(descriptionLabel);
    }
    column->addSpacing(16);
    auto* scroll = new SheetScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    new QVBoxLayout(bodyHolder_);
    bodyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(bodyHolder_);
    // setWidget() turns the fill on; the body sits on the sheet's own colour.
    bodyHolder_->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    actionsHolder_->setObjectName(QStringLiteral("sheetActions"));
    auto* flow = new FlowLayout(actionsHolder_);
    flow->setRowAlignment(Qt::AlignRight);
    // The actions row stays hidden until setActions gets at least one widget.
    actionsHolder_->hide();
    column->addSpacing(16);
    column->addWidget(actionsHolder_);
}

void AppDetailSheet::setBody(QWidget* body)
{
    if (body != nullptr) {
        // bodyHolder_ holds the QVBoxLayout made in the constructor.
        auto* column = static_cast<QVBoxLayout*>(bodyHolder_->layout());
        column->addWidget(body);
        column->addStretch(1);  // a short body stays at the top
    }
}

void AppDetailSheet::setActions(const std::vector<QWidget*>& actions)
{
    for (QWidget* action : actions) {
        // Adding to the flow layout reparents each action into the row.
        actionsHolder_->layout()->addWidget(action);
    }
    actionsHolder_->setVisible(!actions.empty());
}

AppSheetEdge AppDetailSheet::edge() const
{
    const QWidget* host = parentWidget();
    const int width = host != nullptr ? host->width() : this->width();
    // The barrier's width decides the edge: a compact window class gives a bottom sheet, any other
    // a side sheet.
    return windowClassFor(width) == AppWindowClass::compact ? AppSheetEdge::bottom : AppSheetEdge::right;
}

QRect AppDetailSheet::restingGeometry() const
{
    const QWidget* host = parentWidget();
    const QSize area = host != nullptr ? host->size() : size();
    if (edge() == AppSheetEdge::right) {
        // Example: in a 1000 × 700 area left to right the sheet is 520 wide at x 480, at full
        // height. Right to left it sits at x 0.
        const int width = std::min(kSheetMaxWidth, area.width());
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        return {rightToLeft ? 0 : area.width() - width, 0, width, area.height()};
    }
    // SheetScrollArea asks for its whole body, so wanted covers the full content. Example: in a
    // 400 × 900 area, a wanted 1000 is capped to 720 and sits at y 180, and the body scrolls the
    // rest.
    const int wanted = std::max(layout()->totalHeightForWidth(area.width()), sizeHint().height());
    const int height = std::min({kSheetMaxHeight, area.height(), wanted});
    return {0, area.height() - height, area.width(), height};
}

QRect AppDetailSheet::hiddenGeometry() const
{
    const QRect resting = restingGeometry();
    const QWidget* host = parentWidget();
    const QSize area = host != nullptr ? host->size() : size();
    if (edge() == AppSheetEdge::bottom) {
        // The sheet moves down until its top meets the area's bottom edge, just out of view.
        return resting.translated(0, area.height() - resting.top());
    }
    // Left to right, the left edge moves to the area's width. Right to left, the resting sheet at
    // x 0 moves left by its own width.
    return layoutDirection() == Qt::RightToLeft ? resting.translated(-resting.width(), 0)
                                                : resting.translated(area.width() - resting.left(), 0);
}

void AppDetailSheet::settle()
{
    // While closing, a resize must not snap the sheet back to rest in the middle of its slide out.
    if (closing_) {
        return;
    }
    // A running slide in would otherwise keep moving the sheet after this geometry is set.
    slide_->stop();
    setGeometry(restingGeometry());
}

void AppDetailSheet::slideIn()
{
    const QRect resting = restingGeometry();
    // Reduced motion puts the sheet straight at rest, with no animation.
    if (AccessibilitySettings::reduceMotion()) {
        setGeometry(resting);
        return;
    }
    setGeometry(hiddenGeometry());
    slide_->stop();
    slide_->setDuration(kOpenMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    // The slide starts from the hidden position set just above.
    slide_->setStartValue(pos());
    slide_->setEndValue(resting.topLeft());
    slide_->start();
}

void AppDetailSheet::close(const QVariant& result)
{
    finish(result);
}

void AppDetailSheet::dismiss()
{
    finish(std::nullopt);
}

void AppDetailSheet::finish(std::optional<QVariant> result)
{
    // Only the first close or dismiss counts; later ones, such as the close button after Esc, do
    // nothing.
    if (closing_) {
        return;
    }
    closing_ = true;
    // The caller has its answer at once; the slide out is only for the eye.
    result_.complete(std::move(result));
    QWidget* barrier = parentWidget();
    // The page has the keys again at once, not only when the slide out has ended.
    if (auto* modal = qobject_cast<AppModalBarrier*>(barrier)) {
        modal->returnFocus();
    }
    // A guarded pointer is used because the barrier may already be gone when the slide ends, for
    // instance with its window.
    auto removeBarrier = [barrier = QPointer<QWidget>(barrier)] {
        if (barrier) {
            barrier->deleteLater();
        }
    };
    // A hidden sheet has nothing to show sliding out, so its barrier goes at once.
    if (AccessibilitySettings::reduceMotion() || !isVisible()) {
        removeBarrier();
        return;
    }
    slide_->stop();
    slide_->setDuration(kCloseMs);
    slide_->setEasingCurve(QEasingCurve::InCubic);
    slide_->setStartValue(pos());
    slide_->setEndValue(hiddenGeometry().topLeft());
    // Deleting the barrier takes the sheet with it, as the barrier's child.
    connect(slide_, &QPropertyAnimation::finished, this, removeBarrier);
    slide_->start();
}

AppDetailSheet* AppDetailSheet::containing(QWidget* widget)
{
    // The walk starts at the widget itself and returns the nearest enclosing sheet.
    for (QWidget* ancestor = widget; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* sheet = qobject_cast<AppDetailSheet*>(ancestor)) {
            return sheet;
        }
    }
    return nullptr;
}

void AppDetailSheet::paintEvent(QPaintEvent*)
{
    paintPanel(*this);
}

QCoro::Task<std::optional<QVariant>> showAppDetailSheet(QWidget* context, const QString& title,
                                                        const QString& description, const AppSheetBodyBuilder& builder,
                                                        const std::vector<QWidget*>& actions)
{
    // A queued answer, even an empty optional, settles the call without building a sheet.
    if (auto answer = takeAnswer(queuedAnswers().sheets, title)) {
        return answered(std::move(*answer)).result();
    }
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        return answered(std::optional<QVariant>()).result();
    }
    auto* barrier = new AppModalBarrier(title);
    auto* sheet = new AppDetailSheet(title, description, barrier);
    barrier->setPanel(sheet);
    if (builder) {
        // The builder gets the sheet, so the body it returns can keep it and later call close()
        // with a result.
        sheet->setBody(builder(*sheet));
    }
    sheet->setActions(actions);
    // The task comes from the sheet's own completer, which close() and dismiss() settle through
    // finish().
    const Completer<std::optional<QVariant>> result = sheet->result();
    // Esc or a click beside the sheet goes through dismiss(), so the sheet slides out rather than
    // vanishing.
    QObject::connect(barrier, &AppModalBarrier::dismissed, sheet, &AppDetailSheet::dismiss);
    QObject::connect(barrier, &QObject::destroyed, [result] { result.complete(std::nullopt); });
    // Every barrier resize puts the sheet back at rest for the new size and edge, unless it is
    // closing.
    QObject::connect(barrier, &AppModalBarrier::resized, sheet, &AppDetailSheet::settle);
    host->add(barrier);
    // The slide starts only after add(), once the barrier has the size that restingGeometry()
    // reads.
    sheet->slideIn();
    return result.result();
}

}  // namespace ferrolin
