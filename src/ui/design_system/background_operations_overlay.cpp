#include "ui/design_system/background_operations_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>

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
constexpr int kFoldedNameMinWidth = 140;

// The column in the tray: as tall as its cards at a width, and scrolling when the tray gives it
// less than that.
class OperationCardColumn : public QWidget {
public:
    OperationCardColumn(QWidget* stack, QWidget* parent)
        : QWidget(parent)
        , stack_(stack)
    {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("backgroundOperationsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        stack->setAutoFillBackground(false);
        scroll->setWidget(stack);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(scroll);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        stack_->ensurePolished();
        const QLayout* layout = stack_->layout();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    }

private:
    QWidget* stack_;
};

QString fromStd(const std::optional<std::string>& text)
{
    return text ? QString::fromStdString(*text) : QString();
}

QString operationDetailText(const ProgressState& state, const Localization& localization)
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

enum class CardStatus { running, succeeded, partlyDone, failed };

CardStatus statusOf(const ProgressState& state)
{
    if (!state.isCompleted) {
        return CardStatus::running;
    }
    if (state.success) {
        return CardStatus::succeeded;
    }
    return state.partlyDone ? CardStatus::partlyDone : CardStatus::failed;
}

// The id an operation's family is named after: the part before its first "::".
std::string_view familyOf(const std::string& id)
{
    return std::string_view(id).substr(0, id.find("::"));
}

bool blank(const std::optional<std::string>& text)
{
    return !text || QString::fromStdString(*text).trimmed().isEmpty();
}

// Operations that one card shows, newest first.
using OperationGroup = std::vector<ProgressState>;

// A group of finished successes only: its card is the one folded line of work done.
bool allSucceeded(const OperationGroup& group)
{
    return std::ranges::all_of(group,
                               [](const ProgressState& member) { return statusOf(member) == CardStatus::succeeded; });
}

// Operations that read as one share a card: the operations of one id family (a task and its
// sub-operations), whatever their state; running operations of one name (the runs of one kind,
// such as two bulk updates at once); finished ones of one name and outcome, failures only with
// the same message, so that no reason is hidden. Every success there is then shares one folded
// card: it only says that work is done (the page and its toast tell what came of it), and a
// stack of such lines would stand over the page's controls. An operation that is a step of
// another listed one shows in that one's card only.
std::vector<OperationGroup> groupOperations(const std::vector<ProgressState>& operations,
                                            const Localization& localization)
{
    const auto listed = [&operations](const std::string& id) {
        return std::ranges::any_of(operations, [&id](const ProgressState& owner) { return owner.id == id; });
    };
    const auto alike = [&localization](const ProgressState& a, const ProgressState& b) {
        if (familyOf(a.id) == familyOf(b.id)) {
            return true;
        }
        if (a.name != b.name || statusOf(a) != statusOf(b)) {
            return false;
        }
        return statusOf(a) == CardStatus::running || statusOf(a) == CardStatus::succeeded
            || operationDetailText(a, localization) == operationDetailText(b, localization);
    };
    std::vector<OperationGroup> groups;
    for (const ProgressState& state : operations) {
        if (state.partOf && listed(*state.partOf)) {
            continue;
        }
        auto same = std::ranges::find_if(groups, [&](const OperationGroup& group) {
            return std::ranges::any_of(group, [&](const ProgressState& member) { return alike(state, member); });
        });
        if (same == groups.end()) {
            groups.push_back({state});
        } else {
            same->push_back(state);
        }
    }
    const auto first = std::ranges::find_if(groups, allSucceeded);
    if (first == groups.end()) {
        return groups;
    }
    for (auto other = std::next(first); other != groups.end();) {
        if (allSucceeded(*other)) {
            first->insert(first->end(), other->begin(), other->end());
            other = groups.erase(other);
        } else {
            ++other;
        }
    }
    const auto newer = [&operations](const ProgressState& a, const ProgressState& b) {
        const auto at = [&operations](const ProgressState& state) {
            return std::ranges::find(operations, state.id, &ProgressState::id) - operations.begin();
        };
        return at(a) < at(b);
    };
    std::ranges::sort(*first, newer);
    return groups;
}

// What the card of a group shows: the family's own operation (else the newest) under its name;
// while any runs, one progress over all of them (steps done of the steps there are, a finished
// operation counting all of its steps) with the newest running step's text; once all are done,
// the worst outcome there is (failed, then partly done) with its message, else the newest message there is.
ProgressState cardState(const OperationGroup& group)
{
    if (group.size() == 1) {
        return group.front();
    }
    // Operations of several families (finished successes) are named after the newest.
    const bool oneFamily = std::ranges::all_of(
        group, [&group](const ProgressState& member) { return familyOf(member.id) == familyOf(group.front().id); });
    const auto root = std::ranges::find_if(
        group, [](const ProgressState& member) { return familyOf(member.id).size() == member.id.size(); });
    ProgressState shown = oneFamily && root != group.end() ? *root : group.front();
    const auto running = std::ranges::find_if(group, [](const ProgressState& member) { return !member.isCompleted; });
    if (running != group.end()) {
        shown.isCompleted = false;
        shown.success = true;
        shown.partlyDone = false;
        shown.completionMessage = std::nullopt;
        shown.endTime = std::nullopt;
        shown.currentStepDescription = running->currentStepDescription;
        shown.totalSteps = running->totalSteps;
        shown.currentStep = running->currentStep;
        int done = 0;
        int total = 0;
        for (const ProgressState& member : group) {
            if (const int steps = member.totalSteps.value_or(0); steps > 0) {
                total += steps;
                done += member.isCompleted ? steps : std::clamp(member.currentStep, 0, steps);
            }
        }
        if (total > 0) {
            shown.totalSteps = total;
            shown.currentStep = done;
        }
        shown.isCancellable = std::ranges::any_of(
            group, [](const ProgressState& member) { return !member.isCompleted && member.isCancellable; });
        return shown;
    }
    // A failure is told before a part done, and a part done before a success: the card names
    // the worst of what happened, with its own message.
    for (const CardStatus worst : {CardStatus::failed, CardStatus::partlyDone}) {
        const auto found
            = std::ranges::find_if(group, [worst](const ProgressState& member) { return statusOf(member) == worst; });
        if (found != group.end()) {
            shown.success = false;
            shown.partlyDone = found->partlyDone;
            shown.completionMessage = found->completionMessage;
            return shown;
        }
    }
    if (blank(shown.completionMessage)) {
        const auto message
            = std::ranges::find_if(group, [](const ProgressState& member) { return !blank(member.completionMessage); });
        if (message != group.end()) {
            shown.completionMessage = message->completionMessage;
        }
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
                             QWidget* parent)
    : QWidget(parent)
    , ids_{state.id}
    , folded_(state.isCompleted && state.success)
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
    } else if (state.partlyDone) {
        badge_ = new AppStatusBadge(localization.tr(LocalizationKeys::commonPartlyDone), AppIconRole::warning,
                                    AppStatusTone::warning);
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
        // Done and about to leave: one line, the whole texts in the tooltip. The message is left
        // out when it only repeats the badge.
        // The name first: the message gives way before it does.
        badge_->setMinimumWidth(badge_->sizeHint().width());
        auto* name = new AppElidedLabel(nameText, AppTextRole{&AppTypography::bodyStrong});
        name->setObjectName(QStringLiteral("operationName"));
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        name->setMinimumWidth(std::min(name->sizeHint().width(), kFoldedNameMinWidth));
        row->addWidget(name);
        QString tooltip = nameText;
        if (!text.trimmed().isEmpty() && text != badge_->label()) {
            row->addSpacing(8);
            foldedDetail_ = new AppElidedLabel(text, AppTextRole{&AppTypography::caption});
            foldedDetail_->setObjectName(QStringLiteral("operationDetail"));
            row->addWidget(foldedDetail_, 1);
        } else {
            row->addStretch(1);
            tooltip += QLatin1Char('\n') + text;
        }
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
    if (!state.isCompleted && state.totalSteps) {
        column->addSpacing(12);
        bar_ = new AppProgressBar(fractionOf(state));
        column->addWidget(bar_);
    }

    AppSurfaceOptions surface{.variant = AppSurfaceVariant::raised, .semanticLabel = nameText};
    if (folded_) {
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
    rebuild();
}

QList<OperationCard*> BackgroundOperationsOverlay::cards() const
{
    return column_ ? column_->findChildren<OperationCard*>() : QList<OperationCard*>();
}

QLabel* BackgroundOperationsOverlay::moreLabel() const
{
    return more_;
}

void BackgroundOperationsOverlay::rebuild()
{
    // An operation running in the foreground is shown by its screen, over the page and in place
    // of it; the cards would lie over that screen's progress, so none show until it is done or
    // sent to the background.
    const std::vector<ProgressState> operations = progress_.operations();
    const bool covered = std::ranges::any_of(
        operations, [](const ProgressState& state) { return !state.isCompleted && state.isForeground; });
    std::vector<OperationGroup> groups
        = covered ? std::vector<OperationGroup>() : groupOperations(operations, localization_);
    // Finished work is told in one line: while a toast tells of a success, the card of the
    // successes stands back, and it shows for the rest of its time once the toast has gone.
    if (const auto* toast = qobject_cast<const AppToast*>(tray_->toast());
        toast != nullptr && toast->kind() == ToastKind::success) {
        std::erase_if(groups, allSucceeded);
    }
    // A card's own close button may be what led here: its column goes once the click is done.
    if (column_) {
        column_->hide();
        column_->deleteLater();
        column_ = nullptr;
        more_ = nullptr;
    }
    if (groups.empty()) {
        tray_->setCards(nullptr);
        return;
    }
    auto* stack = new QWidget;
    stack->setObjectName(QStringLiteral("backgroundOperationsStack"));
    auto* layout = appColumn(stack, kCardGap);
    const std::size_t shown = std::min(groups.size(), static_cast<std::size_t>(kMaxCards));
    for (std::size_t index = 0; index < shown; ++index) {
        const OperationGroup& group = groups[index];
        const ProgressState state = cardState(group);
        auto* card = new OperationCard(state, localization_, progress_, stack);
        QStringList names;
        for (const ProgressState& member : group) {
            if (member.id != state.id) {
                card->addOperation(member.id);
            }
            if (const QString name = QString::fromStdString(member.name); !names.contains(name)) {
                names.push_back(name);
            }
        }
        // A folded card of several kinds of work names each of them where the user points at it.
        if (card->isFolded() && names.size() > 1) {
            card->setToolTip(names.join(QLatin1Char('\n')));
        }
        layout->addWidget(card);
    }
    if (const std::size_t hidden = groups.size() - shown; hidden > 0) {
        more_ = styledLabel(localization_.tr(LocalizationKeys::commonMoreOperations,
                                             {{QStringLiteral("count"), QString::number(hidden)}}),
                            AppTextRole{&AppTypography::caption});
        more_->setObjectName(QStringLiteral("operationsMore"));
        more_->setWordWrap(true);
        layout->addWidget(new AppSurface(
            more_, AppSurfaceOptions{.variant = AppSurfaceVariant::raised, .padding = QMargins(16, 8, 16, 8)}));
    }
    column_ = new OperationCardColumn(stack, window_);
    column_->setObjectName(QStringLiteral("backgroundOperations"));
    column_->show();
    // The tray places it above the page and below any dialog or sheet.
    tray_->setCards(column_);
}

void BackgroundOperationsOverlay::place()
{
    tray_->place();
}

}  // namespace ferrolin
