#include "ui/design_system/background_operations_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "services/progress_service.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kBarHeight = 6;
constexpr int kCardGap = 12;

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
    auto* name = new AppElidedLabel(QString::fromStdString(state.name), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("operationName"));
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

void BackgroundOperationsOverlay::rebuild()
{
    std::vector<ProgressState> shown;
    for (const ProgressState& state : progress_.operations()) {
        if (state.isCompleted || !state.isForeground) {
            shown.push_back(state);
        }
        if (static_cast<int>(shown.size()) == kMaxCards) {
            break;
        }
    }
    // A card's own close button may be what led here: its column goes once the click is done.
    if (column_) {
        column_->hide();
        column_->deleteLater();
        column_ = nullptr;
    }
    if (shown.empty()) {
        return;
    }
    column_ = new QWidget(window_);
    column_->setObjectName(QStringLiteral("backgroundOperations"));
    auto* layout = appColumn(column_, kCardGap);
    for (const ProgressState& state : shown) {
        layout->addWidget(new OperationCard(state, localization_, progress_, column_));
    }
    place();
    column_->show();
    column_->raise();
    // Above the page, below any dialog or sheet.
    if (auto* overlays = window_->findChild<AppOverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        overlays->restack();
    }
}

void BackgroundOperationsOverlay::place()
{
    if (!column_) {
        return;
    }
    // The style sheet's fonts and paddings come with polishing; measure after it.
    column_->ensurePolished();
    const int width = std::min(kCardWidth, std::max(0, window_->width() - 2 * kEdgeMargin));
    const QLayout* layout = column_->layout();
    const int wanted
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    const int height = std::min(wanted, window_->height());
    const bool rightToLeft = window_->layoutDirection() == Qt::RightToLeft;
    const int left = rightToLeft ? kEdgeMargin : window_->width() - kEdgeMargin - width;
    column_->setGeometry(left, window_->height() - kEdgeMargin - height, width, height);
}

bool BackgroundOperationsOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ferrolin
