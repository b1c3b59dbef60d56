#include "ui/design_system/background_operations_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>
#include <array>

#include "logic/change_history/write_outcome.h"
#include "logic/operations/operation_card_plan.h"
#include "services/progress_service.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

constexpr int kBarHeight = 6;
constexpr int kCardGap = 12;
// Between the lines of cards in their smaller forms.
constexpr int kLineGap = 8;
constexpr int kFoldedNameMinWidth = 140;

const char* stackName(AppTrayForm form)
{
    switch (form) {
    case AppTrayForm::full:
        return "backgroundOperationsStack";
    case AppTrayForm::lines:
        return "backgroundOperationsLines";
    case AppTrayForm::row:
        return "backgroundOperationsRow";
    }
    return "";
}

// The cards in the tray in their three forms, one of them shown; as tall as its cards at a
// width, and scrolling when the tray gives it less than that.
class OperationCardColumn : public AppTrayColumn {
public:
    OperationCardColumn(std::array<QWidget*, 3> stacks, int items, QWidget* parent)
        : AppTrayColumn(parent)
        , stacks_(stacks)
        , items_(items)
    {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("backgroundOperationsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* all = new QWidget;
        all->setAutoFillBackground(false);
        auto* column = appColumn(all);
        for (QWidget* stack : stacks_) {
            stack->setAutoFillBackground(false);
            column->addWidget(stack);
        }
        scroll->setWidget(all);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
        setForm(AppTrayForm::full);
    }

    [[nodiscard]] int heightIn(int width, AppTrayForm form) const override
    {
        QWidget* stack = stackOf(form);
        stack->ensurePolished();
        const QLayout* layout = stack->layout();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }

    // At least what the lines' badges, names and buttons take.
    [[nodiscard]] int minimumWidthIn(AppTrayForm form) const override
    {
        QWidget* stack = stackOf(form);
        stack->ensurePolished();
        const int least = stack->layout()->minimumSize().width();
        switch (form) {
        case AppTrayForm::full:
            return std::max(AppBottomTray::kMinCardWidth, least);
        case AppTrayForm::lines:
            return std::max(AppBottomTray::kMinLineWidth, least);
        case AppTrayForm::row:
            return std::max(items_ * AppBottomTray::kMinLineWidth + (items_ - 1) * kLineGap, least);
        }
        return least;
    }

    void setForm(AppTrayForm form) override
    {
        form_ = form;
        for (const AppTrayForm each : {AppTrayForm::full, AppTrayForm::lines, AppTrayForm::row}) {
            stackOf(each)->setVisible(each == form);
        }
    }

    [[nodiscard]] AppTrayForm form() const override { return form_; }

private:
    [[nodiscard]] QWidget* stackOf(AppTrayForm form) const { return stacks_[static_cast<std::size_t>(form)]; }

    std::array<QWidget*, 3> stacks_;
    int items_;
    AppTrayForm form_ = AppTrayForm::full;
};

// The name and message of a folded card: on one line where both fit, else each wrapped on lines
// of its own, so that the card grows rather than cut either. It lays its two labels out itself:
// the tray measures it at widths other than its own, in either arrangement.
class FoldedText : public QWidget {
public:
    FoldedText(QLabel* name, QLabel* detail)
        : name_(name)
        , detail_(detail)
    {
        for (QLabel* label : {name_, detail_}) {
            if (label != nullptr) {
                label->setParent(this);
                label->setWordWrap(true);
            }
        }
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (oneLine(width)) {
            return std::max(name_->heightForWidth(lineWidth(name_)),
                            detail_ != nullptr ? detail_->heightForWidth(width - lineWidth(name_) - kGap) : 0);
        }
        return name_->heightForWidth(width) + (detail_ != nullptr ? kLineGap / 2 + detail_->heightForWidth(width) : 0);
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const int width = oneLineWidth();
        return {width, heightForWidth(width)};
    }

    // Its height follows the width it gets (heightForWidth); a minimum height would hold it at
    // that of its narrowest width.
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {std::min(oneLineWidth(), kFoldedNameMinWidth), heightForWidth(oneLineWidth())};
    }

protected:
    // A label that takes its style sheet's font asks its parent to lay it out again: without a
    // layout to pass that on, the measures the card's layout keeps would stay those of before.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width());
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    void arrange(int width)
    {
        const auto place = [this](QLabel* label, const QRect& box) {
            label->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
        };
        if (oneLine(width)) {
            const int height = this->height();
            const int nameWidth = lineWidth(name_);
            place(name_, QRect(0, 0, nameWidth, height));
            if (detail_ != nullptr) {
                place(detail_, QRect(nameWidth + kGap, 0, width - nameWidth - kGap, height));
            }
            return;
        }
        const int nameHeight = name_->heightForWidth(width);
        place(name_, QRect(0, 0, width, nameHeight));
        if (detail_ != nullptr) {
            place(detail_, QRect(0, nameHeight + kLineGap / 2, width, detail_->heightForWidth(width)));
        }
    }

    static constexpr int kGap = 8;

    // The width of a label's text on one line; none fits one line where it breaks its own.
    [[nodiscard]] static int lineWidth(QLabel* label)
    {
        label->ensurePolished();
        return label->fontMetrics().horizontalAdvance(label->text()) + label->contentsMargins().left()
            + label->contentsMargins().right() + 2 * label->margin() + 1;
    }

    [[nodiscard]] bool oneLine(int width) const
    {
        const auto breaks = [](const QLabel* label) { return label != nullptr && label->text().contains(u'\n'); };
        return !breaks(name_) && !breaks(detail_) && oneLineWidth() <= width;
    }

    [[nodiscard]] int oneLineWidth() const
    {
        return lineWidth(name_) + (detail_ != nullptr ? kGap + lineWidth(detail_) : 0);
    }

    QLabel* name_;
    QLabel* detail_;
};

QString fromStd(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

QString operationDetailText(const ProgressState& state, const Localization& localization)
{
    if (state.isCompleted) {
        if (!state.completionWords.empty()) {
            // Read in the language on screen, not the one the operation ended in.
            return QString::fromStdString(
                writeOutcomeTextOfParts(state.completionWords, localization.messageTranslator()));
        }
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

OperationEntry entryOf(const ProgressState& state)
{
    OperationStatus status = OperationStatus::running;
    if (state.isCompleted) {
        status = state.success                             ? OperationStatus::succeeded
            : state.outcome == ProgressOutcome::partlyDone ? OperationStatus::partlyDone
            : state.outcome == ProgressOutcome::unknown    ? OperationStatus::unknown
                                                           : OperationStatus::failed;
    }
    return {.id = state.id,
            .partOf = state.partOf,
            .status = status,
            .totalSteps = state.totalSteps,
            .currentStep = state.currentStep,
            .cancellable = state.isCancellable,
            .message = state.completionMessage.value_or(std::string())};
}

std::optional<ProgressOutcome> outcomeOf(OperationStatus status)
{
    switch (status) {
    case OperationStatus::running:
        break;
    case OperationStatus::succeeded:
        return ProgressOutcome::succeeded;
    case OperationStatus::partlyDone:
        return ProgressOutcome::partlyDone;
    case OperationStatus::unknown:
        return ProgressOutcome::unknown;
    case OperationStatus::failed:
        return ProgressOutcome::failed;
    }
    return std::nullopt;
}

// What the card of a plan shows: the operation it is named after, with the plan's state, one
// progress over its members and the texts of the members the plan names.
ProgressState cardState(const OperationCardPlan& plan, const std::vector<ProgressState>& operations)
{
    ProgressState shown = operations[plan.members.front()];
    shown.isCompleted = plan.status != OperationStatus::running;
    shown.success = plan.status == OperationStatus::running || plan.status == OperationStatus::succeeded;
    shown.outcome = outcomeOf(plan.status);
    shown.isCancellable = plan.cancellable;
    shown.completionMessage
        = plan.messageFrom ? operations[*plan.messageFrom].completionMessage : std::optional<std::string>();
    shown.completionWords = plan.messageFrom ? operations[*plan.messageFrom].completionWords : std::vector<UserText>{};
    if (plan.stepFrom) {
        shown.currentStepDescription = operations[*plan.stepFrom].currentStepDescription;
        shown.endTime = std::nullopt;
    }
    if (plan.totalSteps) {
        shown.totalSteps = plan.totalSteps;
        shown.currentStep = plan.currentStep;
    }
    return shown;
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
                             bool compact, QWidget* parent)
    : QWidget(parent)
    , ids_{state.id}
    , folded_(compact || (state.isCompleted && state.success))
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
    } else if (state.outcome == ProgressOutcome::partlyDone) {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::commonPartlyDone), AppIconRole::warning,
                                    AppStatusTone::warning);
    } else if (state.outcome == ProgressOutcome::unknown) {
        // The badge the one table of write outcomes gives a write nothing of which is known.
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::featureUxAuditOutcomeUnknown),
                                    AppIconRole::warning, AppStatusTone::warning);
    } else {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::featureUxCompetitorFailed), AppIconRole::error,
                                    AppStatusTone::destructive);
    }
    badge_->setObjectName(QStringLiteral("operationBadge"));
    row->addWidget(badge_);
    row->addSpacing(12);
    const QString nameText = QString::fromStdString(state.name);
    const QString text = operationDetailText(state, localization);
    if (folded_) {
        // Done and about to leave, or where the page leaves room for a line: one line, the whole
        // texts in the tooltip. The message is left out when it only repeats the badge.
        // The name first: the message gives way before it does.
        badge_->setMinimumWidth(badge_->sizeHint().width());
        auto* name = styledLabel(nameText, AppTextRole{&AppTypography::bodyStrong});
        name->setObjectName(QStringLiteral("operationName"));
        QString tooltip = nameText;
        if (!text.trimmed().isEmpty() && text != badge_->label()) {
            foldedDetail_ = styledLabel(text, AppTextRole{&AppTypography::caption});
            foldedDetail_->setObjectName(QStringLiteral("operationDetail"));
        } else {
            tooltip += QLatin1Char('\n') + text;
        }
        row->addWidget(new FoldedText(name, foldedDetail_), 1);
        setToolTip(tooltip);
    } else {
        // The whole name, wrapped: a cut name ("Reverting App Store chang…") leaves the user guessing.
        auto* name = styledLabel(nameText, AppTextRole{&AppTypography::bodyStrong});
        name->setObjectName(QStringLiteral("operationName"));
        name->setWordWrap(true);
        row->addWidget(name, 1);
    }
    if (!state.isCompleted && state.isCancellable) {
        row->addSpacing(8);
        // Stops every operation the card stands for; those that cannot be stopped ignore it.
        cancel_ = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::cancel), [this, &progress] {
            const std::vector<std::string> ids = ids_;
            for (const std::string& id : ids) {
                progress.cancelOperation(id);
            }
        });
        cancel_->setObjectName(QStringLiteral("operationCancel"));
        row->addWidget(cancel_);
    }
    if (state.isCompleted) {
        row->addSpacing(8);
        // Closes every operation the card stands for.
        close_
            = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::commonClose), [this, &progress] {
                  const std::vector<std::string> ids = ids_;
                  for (const std::string& id : ids) {
                      progress.removeOperation(id);
                  }
              });
        close_->setObjectName(QStringLiteral("operationClose"));
        row->addWidget(close_);
    }
    column->addLayout(row);

    if (!folded_ && !text.trimmed().isEmpty()) {
        column->addSpacing(8);
        detail_ = styledLabel(text, AppTextRole{&AppTypography::caption});
        detail_->setObjectName(QStringLiteral("operationDetail"));
        detail_->setWordWrap(true);
        column->addWidget(detail_);
    }
    if (!folded_ && !state.isCompleted && state.totalSteps) {
        column->addSpacing(12);
        bar_ = new AppProgressBar(fractionOf(state));
        column->addWidget(bar_);
    }

    AppSurfaceOptions surface{.variant = AppSurfaceVariant::raised, .semanticLabel = nameText};
    if (compact) {
        // Lines that fit two to a page's bar.
        surface.padding = QMargins(12, 6, 12, 6);
    } else if (folded_) {
        surface.padding = QMargins(16, 8, 16, 8);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppSurface(content, surface));
}

QString OperationCard::detailText() const
{
    if (detail_ != nullptr) {
        return detail_->text();
    }
    return foldedDetail_ != nullptr ? foldedDetail_->text() : QString();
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
    , tray_(AppBottomTray::of(window))
{
    setObjectName(QStringLiteral("backgroundOperationsOverlay"));
    connect(&progress_, &ProgressService::changed, this, &BackgroundOperationsOverlay::rebuild);
    connect(tray_, &AppBottomTray::toastChanged, this, &BackgroundOperationsOverlay::rebuild);
    // A card's badge and words are read in the language on screen: a switch tells them anew.
    connect(&localization_, &Localization::localeChanged, this, &BackgroundOperationsOverlay::rebuild);
    rebuild();
}

QWidget* BackgroundOperationsOverlay::shownStack() const
{
    if (!column_) {
        return nullptr;
    }
    return column_->findChild<QWidget*>(QLatin1String(stackName(column_->form())));
}

QList<OperationCard*> BackgroundOperationsOverlay::cards() const
{
    const QWidget* stack = shownStack();
    return stack != nullptr ? stack->findChildren<OperationCard*>() : QList<OperationCard*>();
}

QLabel* BackgroundOperationsOverlay::moreLabel() const
{
    const QWidget* stack = shownStack();
    return stack != nullptr ? stack->findChild<QLabel*>(QStringLiteral("operationsMore")) : nullptr;
}

void BackgroundOperationsOverlay::rebuild()
{
    // An operation running in the foreground is shown by its screen, over the page and in place
    // of it; the cards would lie over that screen's progress, so none show until it is done or
    // sent to the background.
    const std::vector<ProgressState> operations = progress_.operations();
    const bool covered = std::ranges::any_of(
        operations, [](const ProgressState& state) { return !state.isCompleted && state.isForeground; });
    std::vector<OperationCardPlan> plans;
    if (!covered) {
        std::vector<OperationEntry> entries;
        entries.reserve(operations.size());
        std::ranges::transform(operations, std::back_inserter(entries), entryOf);
        plans = planOperationCards(entries);
    }
    // Finished work is told in one line: while a toast tells of a success, the line of the
    // successes stands back, and it shows for the rest of its time once the toast has gone.
    if (const auto* toast = qobject_cast<const AppToast*>(tray_->toast());
        toast != nullptr && toast->kind() == ToastKind::success) {
        std::erase_if(plans, [](const OperationCardPlan& plan) { return plan.folded; });
    }
    // A card's own close button may be what led here: its column goes once the click is done.
    if (column_) {
        column_->hide();
        column_->deleteLater();
        column_ = nullptr;
    }
    if (plans.empty()) {
        tray_->setCards(nullptr);
        return;
    }
    // The line of successes stands on top: it goes first, and the column shrinks from its top
    // edge, so the cards under it stay where they are.
    std::ranges::stable_partition(plans, [](const OperationCardPlan& plan) { return plan.folded; });
    const std::size_t shown = std::min(plans.size(), static_cast<std::size_t>(kMaxCards));
    column_ = new OperationCardColumn({buildStack(plans, operations, AppTrayForm::full),
                                       buildStack(plans, operations, AppTrayForm::lines),
                                       buildStack(plans, operations, AppTrayForm::row)},
                                      static_cast<int>(shown + (plans.size() > shown ? 1 : 0)), window_);
    column_->setObjectName(QStringLiteral("backgroundOperations"));
    column_->show();
    // The tray places it above the page and below any dialog or sheet.
    tray_->setCards(column_);
}

// The cards of the first plans in one form, and a "+N more" line for the others.
QWidget* BackgroundOperationsOverlay::buildStack(const std::vector<OperationCardPlan>& plans,
                                                 const std::vector<ProgressState>& operations, AppTrayForm form) const
{
    auto* stack = new QWidget;
    stack->setObjectName(QLatin1String(stackName(form)));
    QBoxLayout* layout = nullptr;
    if (form == AppTrayForm::row) {
        layout = new QHBoxLayout(stack);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kLineGap);
    } else {
        layout = appColumn(stack, form == AppTrayForm::full ? kCardGap : kLineGap);
    }
    const bool compact = form != AppTrayForm::full;
    const std::size_t shown = std::min(plans.size(), static_cast<std::size_t>(kMaxCards));
    for (std::size_t index = 0; index < shown; ++index) {
        const OperationCardPlan& plan = plans[index];
        auto* card = new OperationCard(cardState(plan, operations), localization_, progress_, compact, stack);
        QStringList names;
        for (const std::size_t member : plan.members) {
            const ProgressState& state = operations[member];
            if (member != plan.members.front()) {
                card->addOperation(state.id);
            }
            if (const QString name = QString::fromStdString(state.name); !names.contains(name)) {
                names.push_back(name);
            }
        }
        // The line of successes of several kinds of work names each of them where the user points.
        if (plan.folded && names.size() > 1) {
            card->setToolTip(names.join(QLatin1Char('\n')));
        }
        layout->addWidget(card, form == AppTrayForm::row ? 1 : 0);
    }
    if (const std::size_t hidden = plans.size() - shown; hidden > 0) {
        auto* more = styledLabel(localization_.tr(LocalizationKeys::commonMoreOperations,
                                                  {{QStringLiteral("count"), QString::number(hidden)}}),
                                 AppTextRole{&AppTypography::caption});
        more->setObjectName(QStringLiteral("operationsMore"));
        more->setWordWrap(true);
        layout->addWidget(new AppSurface(
            more, AppSurfaceOptions{.variant = AppSurfaceVariant::raised, .padding = QMargins(16, 8, 16, 8)}));
    }
    return stack;
}

void BackgroundOperationsOverlay::place()
{
    tray_->place();
}

}  // namespace ferrolin
