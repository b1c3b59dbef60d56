#include "ui/design_system/background_operations_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "services/progress_service.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kBarHeight = 6;
constexpr int kCardGap = 12;
constexpr const char* kKeepClearProperty = "keepClearOfOperationCards";

// Watches a marked bar: its showing, hiding and resizing move the cards.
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
            requestOperationCardsPlacement(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString fromStd(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

QString detailText(const ProgressState& state, const Localization& localization)
{
    if (state.isCompleted) {
        const QString message = fromStd(state.completionMessage);
        if (!message.trimmed().isEmpty()) {
            return message;
        }
        return localization.tr(state.success ? LocalizationKeys::featureUxCompetitorCompleted
                                             : LocalizationKeys::featureUxCompetitorFailed);
    }
    if (state.totalSteps) {
        return QString::fromStdString(state.progressLabel());
    }
    // Without a step count: the step's text, else the operation's, skipping blank ones.
    for (const QString& text : {fromStd(state.currentStepDescription), fromStd(state.description)}) {
        if (!text.trimmed().isEmpty()) {
            return text;
        }
    }
    return {};
}

double fractionOf(const ProgressState& state)
{
    const int total = state.totalSteps.value_or(0);
    if (total <= 0) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(state.currentStep) / total, 0.0, 1.0);
}

}  // namespace

AppProgressBar::AppProgressBar(double fraction, QWidget* parent)
    : QWidget(parent)
    , fraction_(std::clamp(fraction, 0.0, 1.0))
{
    setObjectName(QStringLiteral("operationProgress"));
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppProgressBar::paintEvent(QPaintEvent*)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(colors.surfaceSubtle);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (fraction_ > 0) {
        painter.setBrush(colors.info);
        const qreal filled = width() * fraction_;
        const qreal left = layoutDirection() == Qt::RightToLeft ? width() - filled : 0;
        painter.drawRoundedRect(QRectF(left, 0, filled, height()), radius, radius);
    }
}

OperationCard::OperationCard(const ProgressState& state, const Localization& localization, ProgressService& progress,
                             QWidget* parent)
    : QWidget(parent)
    , id_(state.id)
{
    setObjectName(QStringLiteral("operationCard"));
    auto* content = new QWidget;
    auto* column = appColumn(content);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    if (!state.isCompleted) {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::commonBackground), AppIconRole::running,
                                    AppStatusTone::info);
    } else if (state.success) {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::featureUxCompetitorCompleted), AppIconRole::check,
                                    AppStatusTone::success);
    } else {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::featureUxCompetitorFailed), AppIconRole::error,
                                    AppStatusTone::destructive);
    }
    badge_->setObjectName(QStringLiteral("operationBadge"));
    row->addWidget(badge_);
    row->addSpacing(12);
    // The whole name, wrapped: a cut name ("Reverting App Store chang…") leaves the user guessing.
    auto* name = styledLabel(QString::fromStdString(state.name), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("operationName"));
    name->setWordWrap(true);
    row->addWidget(name, 1);
    if (!state.isCompleted && state.isCancellable) {
        row->addSpacing(8);
        cancel_ = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::cancel),
                                    [&progress, id = state.id] { progress.cancelOperation(id); });
        cancel_->setObjectName(QStringLiteral("operationCancel"));
        row->addWidget(cancel_);
    }
    if (state.isCompleted) {
        row->addSpacing(8);
        close_ = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::commonClose),
                                   [&progress, id = state.id] { progress.removeOperation(id); });
        close_->setObjectName(QStringLiteral("operationClose"));
        row->addWidget(close_);
    }
    column->addLayout(row);

    const QString text = detailText(state, localization);
    if (!text.trimmed().isEmpty()) {
        column->addSpacing(8);
        detail_ = styledLabel(text, AppTextRole{&AppTypography::caption});
        detail_->setObjectName(QStringLiteral("operationDetail"));
        detail_->setWordWrap(true);
        column->addWidget(detail_);
    }
    if (!state.isCompleted && state.totalSteps) {
        column->addSpacing(12);
        bar_ = new AppProgressBar(fractionOf(state));
        column->addWidget(bar_);
    }

    auto* surface = new AppSurface(
        content,
        AppSurfaceOptions{.variant = AppSurfaceVariant::raised, .semanticLabel = QString::fromStdString(state.name)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
}

void OperationCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announceLiveRegion(this);
}

void keepClearOfOperationCards(QWidget* bar)
{
    bar->setProperty(kKeepClearProperty, true);
    bar->installEventFilter(new KeepClearWatcher(bar));
}

void requestOperationCardsPlacement(QWidget* anyWidgetInWindow)
{
    QWidget* window = anyWidgetInWindow->window();
    auto* overlay = window->findChild<BackgroundOperationsOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    if (overlay == nullptr || overlay->placementQueued_) {
        return;
    }
    overlay->placementQueued_ = true;
    QTimer::singleShot(0, overlay, [overlay] {
        overlay->placementQueued_ = false;
        overlay->place();
    });
}

BackgroundOperationsOverlay::BackgroundOperationsOverlay(QWidget* window, ProgressService& progress,
                                                         const Localization& localization)
    : QObject(window)
    , window_(window)
    , progress_(progress)
    , localization_(localization)
{
    setObjectName(QStringLiteral("backgroundOperationsOverlay"));
    window_->installEventFilter(this);
    connect(&progress_, &ProgressService::changed, this, &BackgroundOperationsOverlay::rebuild);
    rebuild();
}

QList<OperationCard*> BackgroundOperationsOverlay::cards() const
{
    return column_ ? column_->findChildren<OperationCard*>(QString(), Qt::FindDirectChildrenOnly)
                   : QList<OperationCard*>();
}

QLabel* BackgroundOperationsOverlay::moreLabel() const
{
    return more_;
}

void BackgroundOperationsOverlay::rebuild()
{
    std::vector<ProgressState> shown;
    int hidden = 0;
    // An operation running in the foreground is shown by its screen, over the page and in place
    // of it; the cards would lie over that screen's progress, so none show until it is done or
    // sent to the background.
    const std::vector<ProgressState> operations = progress_.operations();
    const bool covered = std::ranges::any_of(
        operations, [](const ProgressState& state) { return !state.isCompleted && state.isForeground; });
    for (const ProgressState& state : operations) {
        if (covered) {
            break;
        }
        if (static_cast<int>(shown.size()) < kMaxCards) {
            shown.push_back(state);
        } else {
            ++hidden;
        }
    }
    // A card's own close button may be what led here: its column goes once the click is done.
    if (column_) {
        column_->hide();
        column_->deleteLater();
        column_ = nullptr;
        more_ = nullptr;
    }
    if (shown.empty()) {
        applyInset(0);
        return;
    }
    column_ = new QWidget(window_);
    column_->setObjectName(QStringLiteral("backgroundOperations"));
    auto* layout = appColumn(column_, kCardGap);
    for (const ProgressState& state : shown) {
        layout->addWidget(new OperationCard(state, localization_, progress_, column_));
    }
    if (hidden > 0) {
        more_ = styledLabel(localization_.tr(LocalizationKeys::commonMoreOperations,
                                             {{QStringLiteral("count"), QString::number(hidden)}}),
                            AppTextRole{&AppTypography::caption});
        more_->setObjectName(QStringLiteral("operationsMore"));
        more_->setWordWrap(true);
        layout->addWidget(new AppSurface(
            more_, AppSurfaceOptions{.variant = AppSurfaceVariant::raised, .padding = QMargins(16, 8, 16, 8)}));
    }
    place();
    column_->show();
    column_->raise();
    // Above the page, below any dialog or sheet.
    if (auto* overlays = window_->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        overlays->restack();
    }
}

int BackgroundOperationsOverlay::freeBottom() const
{
    int bottom = window_->height();
    for (const QWidget* bar : window_->findChildren<QWidget*>()) {
        if (bar->property(kKeepClearProperty).toBool() && bar->isVisible() && bar->window() == window_) {
            bottom = std::min(bottom, bar->mapTo(window_, QPoint(0, 0)).y());
        }
    }
    return std::max(0, bottom);
}

void BackgroundOperationsOverlay::place()
{
    if (!column_) {
        applyInset(0);
        return;
    }
    // The style sheet's fonts and paddings come with polishing; measure after it.
    column_->ensurePolished();
    const int width = std::min(kCardWidth, std::max(0, window_->width() - 2 * kEdgeMargin));
    const QLayout* layout = column_->layout();
    const int wanted
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int bottom = freeBottom() - kEdgeMargin;
    const int height = std::min(wanted, std::max(0, bottom));
    const bool rightToLeft = window_->layoutDirection() == Qt::RightToLeft;
    const int left = rightToLeft ? kEdgeMargin : window_->width() - kEdgeMargin - width;
    column_->setGeometry(left, bottom - height, width, height);
    applyInset(height + kEdgeMargin);
}

void BackgroundOperationsOverlay::applyInset(int inset)
{
    inset_ = inset;
    for (AppPageScaffold* page : window_->findChildren<AppPageScaffold*>()) {
        page->setBottomInset(inset);
    }
}

bool BackgroundOperationsOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
        // The bars at the foot take their new height only once the layouts have run.
        requestOperationCardsPlacement(window_);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ferrolin
