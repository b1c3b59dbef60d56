/*
 * Builds the widgets the pricing editor shows around a write to the App Store: a drawn spinner, a
 * card for the scheduled upcoming changes, a dialog that picks the territories whose scheduled
 * prices to revert, and a blocking overlay that follows a write's progress. The revert dialog
 * lives inside a modal barrier raised by showRevertTerritoriesDialog, a coroutine that resumes
 * with the chosen iso3 codes, or with nullopt when the user keeps the changes or dismisses the
 * barrier. The overlay is driven by repeated setState calls. Each call turns the progress state
 * and rows into an UpdatingOverlayView and redraws the label and bar. It rebuilds the row list
 * only when that view changed, then queues a scroll to the active row and positions the card.
 */
#include "ui/pricing_editor/editor_store_write_widgets.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/editor_write_display.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/us_pacific_calendar.h"
#include "services/support/completer.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// From the old price to the new one in the reading direction: "→" left to right, "←" right to
// left (the arrow is not mirrored by the text layout).
QString changeArrow()
{
    return QGuiApplication::isRightToLeft() ? QStringLiteral(" \u2190 ") : QStringLiteral(" \u2192 ");
}

constexpr int kDialogWidth = 520;
constexpr int kDialogListHeight = 360;
constexpr int kOverlayCardWidth = 520;
constexpr double kOverlayCardHeightShare = 0.76;
constexpr int kSpinnerSize = 28;
constexpr int kMarkSize = 18;
constexpr int kScrollMs = 220;
constexpr int kOverlayListHeight = 280;
constexpr int kOverlayTintAlpha = 209;  // 82 % of 255

// A point that is missing shows as an em dash, so a row with no old or new price still reads "— →
// 9.99".
QString priceText(const std::optional<ApplePricePoint>& point, const std::string& currencyCode)
{
    return point ? QString::fromStdString(shownMoney(point->customerPrice, currencyCode)) : QStringLiteral("—");
}

// The names are stored as the mark's "phase" property, and rowPhases reads them back. Any value
// not listed, like waiting, falls through the switch and is named "waiting".
QString phaseName(UpdatingRowPhase phase)
{
    switch (phase) {
    case UpdatingRowPhase::done:
        return QStringLiteral("done");
    case UpdatingRowPhase::active:
        return QStringLiteral("active");
    case UpdatingRowPhase::failed:
        return QStringLiteral("failed");
    case UpdatingRowPhase::unknown:
        return QStringLiteral("unknown");
    case UpdatingRowPhase::waiting:
        break;
    }
    return QStringLiteral("waiting");
}

// Builds one overlay row from left to right: the phase mark, the territory name, then "old → new"
// in numeric type. An active row gets a live spinner. A waiting row keeps the muted running icon.
QWidget* updatingRow(const TerritoryPricing& row, const std::string& territory, UpdatingRowPhase phase)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    auto* widget = new QWidget;
    QHBoxLayout* line = appRow(widget, 10);
    line->setContentsMargins(4, 8, 4, 8);
    QWidget* mark = nullptr;
    if (phase == UpdatingRowPhase::active) {
        mark = new EditorSpinner(kMarkSize);
    } else {
        auto* icon = new QLabel;
        icon->setFixedSize(kMarkSize, kMarkSize);
        // Each outcome has a shape of its own, not only a colour.
        AppIconRole role = AppIconRole::running;
        QColor color = tokens.mutedForeground;
        if (phase == UpdatingRowPhase::done) {
            role = AppIconRole::check;
            color = tokens.success;
        } else if (phase == UpdatingRowPhase::failed) {
            role = AppIconRole::error;
            color = tokens.destructive;
        } else if (phase == UpdatingRowPhase::unknown) {
            role = AppIconRole::warning;
            color = tokens.warning;
        }
        icon->setPixmap(AppIcon::icon(role, color).pixmap(kMarkSize, kMarkSize));
        mark = icon;
    }
    mark->setProperty("phase", phaseName(phase));
    mark->setObjectName(QStringLiteral("updatingRowMark"));
    line->addWidget(mark);
    // Only the name is passed and the code is left empty, so the cell shows the name it is given.
    line->addWidget(territoryNameCell(TerritoryLabel{.name = territory, .code = {}}, QStringLiteral("updatingRow")), 1);
    QLabel* prices = styledLabel(priceText(row.oldPricePoint, row.currencyCode) + changeArrow()
                                     + priceText(row.newPricePoint, row.currencyCode),
                                 AppTextRole{&AppTypography::numeric});
    prices->setObjectName(QStringLiteral("updatingRowPrices"));
    line->addWidget(prices);
    return widget;
}

}  // namespace

// Turns the arc 30 degrees every 50 ms, so a full turn takes 12 ticks, or 600 ms. The timer is a
// child of the spinner and goes with it.
EditorSpinner::EditorSpinner(int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    auto* timer = new QTimer(this);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
    timer->start();
}

void EditorSpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the width but never under 2 px: 28 px gives about 3.1, and 18 px
    // gives 2.
    const qreal pen = std::max(2.0, width() / 9.0);
    painter.setPen(QPen(AppTheme::instance().appColors().primary, pen, Qt::SolidLine, Qt::RoundCap));
    // The arc's box is inset by one stroke width so the round caps are not clipped at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Qt takes arc angles in sixteenths of a degree, counterclockwise. The negated start angle
    // turns the 270 degree arc clockwise as angle_ grows, leaving a 90 degree gap.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}

// The card starts in its scheduled-changes state, with revert shown and retry hidden. setState and
// setReadFailed swap between the two states, and the description stays empty until one of them is
// called.
UpcomingChangesCard::UpcomingChangesCard(const Localization& localization, std::function<void()> onRevert,
                                         std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , icon_(new QLabel)
    , description_(
          styledLabel(QString(), AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)}))
    , revert_(
          appButton(localization.tr(LocalizationKeys::commonRevert), AppButtonVariant::outline, std::move(onRevert)))
    , retry_(appButton(localization.tr(LocalizationKeys::commonRetry), AppButtonVariant::outline, std::move(onRetry)))
{
    setObjectName(QStringLiteral("upcomingChangesCard"));
    // With the styled background off, the card's own style sheet paints no fill.
    setAttribute(Qt::WA_StyledBackground, false);
    QHBoxLayout* row = appRow(this, 12);
    row->setContentsMargins(16, 14, 16, 14);
    icon_->setFixedSize(36, 36);
    icon_->setAlignment(Qt::AlignCenter);
    showIcon(false);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* texts = new QWidget;
    QVBoxLayout* column = appColumn(texts, 2);
    column->addWidget(
        styledLabel(localization.tr(LocalizationKeys::upcomingChanges), AppTextRole{&AppTypography::cardTitle}));
    description_->setObjectName(QStringLiteral("upcomingChangesDescription"));
    description_->setWordWrap(true);
    column->addWidget(description_);
    row->addWidget(texts, 1);
    revert_->setObjectName(QStringLiteral("upcomingChangesRevert"));
    row->addWidget(revert_, 0, Qt::AlignVCenter);
    retry_->setObjectName(QStringLiteral("upcomingChangesRetry"));
    retry_->hide();
    row->addWidget(retry_, 0, Qt::AlignVCenter);
}

void UpcomingChangesCard::showIcon(bool failed)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    const QColor color = failed ? tokens.warning : tokens.info;
    icon_->setPixmap(AppIcon::icon(failed ? AppIconRole::warning : AppIconRole::info, color).pixmap(20, 20));
    // A radius of 18 on the 36 px label makes the tinted background a circle behind the 20 px
    // icon.
    icon_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 18px; }")
                             .arg((failed ? tokens.warningSurface : tokens.infoSurface).name()));
}

// Also leaves the read-failed state, since it restores the info icon, hides retry and shows revert
// again. The count is appended only from one territory up: with 3 the text becomes the dated
// description, " • ", then the localized count for 3. While busy, revert stays visible but
// disabled.
void UpcomingChangesCard::setState(const DateTime& earliest, int territories, bool busy)
{
    QString text = localization_.tr(LocalizationKeys::upcomingChangesDescription,
                                    {{QStringLiteral("date"), qt(formatShortDate(earliest, formatLocale()))}});
    if (territories >= 1) {
        text += QStringLiteral(" • ")
            + localization_.tr(LocalizationKeys::featureUxPricingTerritoriesCount,
                               {{QStringLiteral("count"), QString::number(territories)}});
    }
    description_->setText(text);
    showIcon(false);
    retry_->hide();
    revert_->show();
    revert_->setEnabled(!busy);
}

// The store's message replaces the description, and retry takes revert's place. Retry's enabled
// state is not changed here.
void UpcomingChangesCard::setReadFailed(const QString& message)
{
    description_->setText(message);
    showIcon(true);
    revert_->hide();
    retry_->show();
}

// The stable sort orders changes by effective date and keeps the given order for equal dates. Each
// territory's prices are then listed earliest first. Codes are collected once per change, so a
// territory with several changes appears several times. The rows shown, their order and their
// labels come from revertDialogTerritories. The selection starts as every listed territory, and
// every box starts checked to match.
RevertTerritoriesDialog::RevertTerritoriesDialog(std::vector<AppleUpcomingPriceChange> changes,
                                                 const std::map<std::string, std::string>& territoryNames,
                                                 const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
{
    setObjectName(QStringLiteral("revertTerritoriesDialog"));
    // A territory's row lists all its scheduled prices, earliest first.
    changes_ = std::move(changes);
    std::ranges::stable_sort(changes_, [](const AppleUpcomingPriceChange& a, const AppleUpcomingPriceChange& b) {
        return a.effectiveDate < b.effectiveDate;
    });
    std::vector<std::string> codes;
    for (const AppleUpcomingPriceChange& change : changes_) {
        codes.push_back(change.territoryCode);
    }
    const std::string locale = formatLocale();
    const std::vector<RevertDialogTerritory> listed = revertDialogTerritories(codes, territoryNames, locale);
    for (const RevertDialogTerritory& territory : listed) {
        territories_.insert(territory.iso3);
    }
    selection_ = territories_;
    std::vector<std::optional<std::string>> planTypes;
    for (const AppleUpcomingPriceChange& change : changes_) {
        planTypes.push_back(change.planType);
    }
    // Plan labels are shown only when revertDialogNamesPlans asks for them for this set of plan
    // types, and then only on changes that carry a plan type.
    const bool namesPlans = revertDialogNamesPlans(planTypes);

    QVBoxLayout* column = appColumn(this, 12);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(styledLabel(localization.tr(LocalizationKeys::pricingRevertAppStoreChangesTitle),
                                  AppTextRole{&AppTypography::sectionTitle}));
    QLabel* hint = styledLabel(localization.tr(LocalizationKeys::pricingSelectTerritoriesForRevert),
                               AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
    hint->setWordWrap(true);
    column->addWidget(hint);
    toggle_ = appButton(QString(), AppButtonVariant::ghost, [this] { toggleAll(); });
    toggle_->setObjectName(QStringLiteral("revertToggleAll"));
    column->addWidget(toggle_, 0, Qt::AlignLeft);

    auto* list = new QScrollArea;
    list->setObjectName(QStringLiteral("revertTerritoryList"));
    list->setFrameShape(QFrame::NoFrame);
    list->setWidgetResizable(true);
    list->setFixedHeight(kDialogListHeight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("revertTerritoryRows"));
    rows->setStyleSheet(QStringLiteral("#revertTerritoryRows { background: transparent; }"));
    QVBoxLayout* rowColumn = appColumn(rows, 4);
    // One row per territory: a territory can hold several scheduled prices, and a revert takes
    // them all.
    for (const RevertDialogTerritory& territory : listed) {
        const std::string& key = territory.iso3;
        auto* line = new QWidget;
        QHBoxLayout* lineRow = appRow(line, 10);
        lineRow->setContentsMargins(0, 4, 0, 4);
        auto* box = new AppCheckBox;
        box->setProperty("territory", qt(key));
        box->setAccessibleName(qt(territory.label.name));
        box->setChecked(true);
        boxes_.push_back(box);
        lineRow->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QWidget;
        QVBoxLayout* textColumn = appColumn(texts, 0);
        textColumn->addWidget(territoryNameCell(territory.label, QStringLiteral("revert")));
        for (const AppleUpcomingPriceChange& change : changes_) {
            // The change's code is upper-cased and trimmed before it is compared, so a code like "
            // gbr" still lands in the GBR row.
            if (upperTrimmed(change.territoryCode) != key) {
                continue;
            }
            if (namesPlans && change.planType) {
                // Each plan is a timeline of its own: its prices are said to be of it.
                QLabel* plan
                    = styledLabel(qt(introTargetPlanLabel(*change.planType, localization.messageTranslator())),
                                  AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::foreground)});
                plan->setObjectName(QStringLiteral("revertPlan"));
                plan->setWordWrap(true);
                textColumn->addWidget(plan);
            }
            // The text reads "current → new • date" when the current price is known, else "new •
            // date". The date is the US Pacific calendar day of the effective date.
            QString prices = qt(shownMoney(change.newPrice, change.currencyCode));
            if (change.currentPrice) {
                prices = qt(shownMoney(*change.currentPrice, change.currencyCode)) + changeArrow() + prices;
            }
            prices += QStringLiteral(" \u2022 ") + qt(formatShortDate(usPacificDay(change.effectiveDate), locale));
            textColumn->addWidget(styledLabel(
                prices, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
            if (!change.coveredTerritories.empty()) {
                // What the revert does beyond this territory, said before it runs.
                QLabel* covers = styledLabel(
                    localization.tr(LocalizationKeys::featureUxPricingRevertCovers,
                                    {{QStringLiteral("count"),
                                      qt(formatCount(static_cast<long long>(change.coveredTerritories.size())))}}),
                    AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
                covers->setObjectName(QStringLiteral("revertCovers"));
                covers->setWordWrap(true);
                textColumn->addWidget(covers);
            }
        }
        lineRow->addWidget(texts, 1);
        rowColumn->addWidget(line);
        // Each box keeps the selection in step with its own territory key, then refresh updates
        // the toggle text and whether revert is enabled.
        connect(box, &AppCheckBox::toggled, this, [this, key](bool checked) {
            if (checked) {
                selection_.insert(key);
            } else {
                selection_.erase(key);
            }
            refresh();
        });
    }
    rowColumn->addStretch(1);
    list->setWidget(rows);
    column->addWidget(list);

    auto* buttons = new QWidget;
    QHBoxLayout* buttonRow = appRow(buttons, 8);
    buttonRow->addStretch(1);
    // Keep answers nullopt. Revert answers the selection as it stands when clicked, so it can be
    // empty only if it was clicked while disabled.
    keep_ = appButton(localization.tr(LocalizationKeys::commonKeep), AppButtonVariant::outline,
                      [this] { emit chosen(std::nullopt); });
    keep_->setObjectName(QStringLiteral("revertKeep"));
    revert_ = appButton(localization.tr(LocalizationKeys::pricingRevertSelected), AppButtonVariant::destructive,
                        [this] { emit chosen(selection_); });
    revert_->setObjectName(QStringLiteral("revertSelected"));
    buttonRow->addWidget(keep_);
    buttonRow->addWidget(revert_);
    column->addWidget(buttons);
    // Runs once at the end so the toggle has its text before the dialog is first shown.
    refresh();
}

// Whether this clears or selects everything is decided by revertToggleClears from the two sizes.
// Checking the boxes may also fire their toggled handlers. The selection is then set outright, so
// it ends exactly empty or exactly all territories.
void RevertTerritoriesDialog::toggleAll()
{
    const bool clear = revertToggleClears(selection_.size(), territories_.size());
    for (AppCheckBox* box : boxes_) {
        box->setChecked(!clear);
    }
    selection_ = clear ? std::set<std::string>{} : territories_;
    refresh();
}

// The "clears" property mirrors the toggle's current meaning, and revert is enabled only while at
// least one territory is selected.
void RevertTerritoriesDialog::refresh()
{
    const bool clear = revertToggleClears(selection_.size(), territories_.size());
    // One text per state, never two words joined: the order of "clear" and "all" is the language's.
    toggle_->setText(localization_.tr(clear ? LocalizationKeys::featureUxPricingClearAll
                                            : LocalizationKeys::featureUxPricingSelectAll));
    toggle_->setProperty("clears", clear);
    revert_->setEnabled(!selection_.empty());
}

void RevertTerritoriesDialog::paintEvent(QPaintEvent*)
{
    paintEditorDialogPanel(*this);
}

// With no overlay host for the context, or with no changes, this returns nullopt at once and shows
// nothing. Otherwise the dialog is a child of the barrier and is deleted with it.
QCoro::Task<std::optional<std::set<std::string>>>
showRevertTerritoriesDialog(QWidget* context, std::vector<AppleUpcomingPriceChange> changes,
                            std::map<std::string, std::string> territoryNames, const Localization& localization)
{
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr || changes.empty()) {
        co_return std::nullopt;
    }
    auto* barrier = new AppModalBarrier(localization.tr(LocalizationKeys::commonKeep));
    auto* dialog = new RevertTerritoriesDialog(std::move(changes), territoryNames, localization, barrier);
    barrier->setPanel(dialog);
    const Completer<std::optional<std::set<std::string>>> result;
    // Every way out goes through close: it completes the result, then hides the barrier and
    // deletes it later, outside the signal that called it.
    auto close = [result, barrier](std::optional<std::set<std::string>> chosen) {
        result.complete(std::move(chosen));
        barrier->hide();
        barrier->deleteLater();
    };
    QObject::connect(dialog, &RevertTerritoriesDialog::chosen, barrier, close);
    // A dismissed barrier counts as keeping the changes.
    QObject::connect(barrier, &AppModalBarrier::dismissed, barrier, [close] { close(std::nullopt); });
    // If the barrier is destroyed before any choice is made, the wait still ends, with nullopt.
    QObject::connect(barrier, &QObject::destroyed, [result] { result.complete(std::nullopt); });
    // Keeps the panel centred with a 16 px margin on each side: a 400 px wide barrier gives a 368
    // px panel at x 16. On wide barriers the panel stays 520 px. Its height is its size hint,
    // clipped to the barrier's height less 32.
    QObject::connect(barrier, &AppModalBarrier::resized, dialog, [barrier, dialog] {
        const int width = std::min(kDialogWidth, std::max(0, barrier->width() - 32));
        const int height = std::min(dialog->sizeHint().height(), std::max(0, barrier->height() - 32));
        dialog->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    });
    // The barrier is added only after every connection is in place, and the coroutine then waits
    // for the first answer.
    host->add(barrier);
    co_return co_await result.result();
}

// The caption and the row list start hidden and appear in setState once a write lists rows. The
// bar holder is filled in by showProgress.
BlockingUpdatingOverlay::BlockingUpdatingOverlay(const Localization& localization,
                                                 std::map<std::string, std::string> territoryNames,
                                                 std::function<void()> onRunInBackground, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , territoryNames_(std::move(territoryNames))
    , card_(new QWidget(this))
    , label_(styledLabel(QString(), AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)}))
    , barHolder_(new QWidget)
    , caption_(
          styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}))
    , list_(new QScrollArea)
    , background_(appButton(localization.tr(LocalizationKeys::commonRunInBackground), AppButtonVariant::ghost,
                            std::move(onRunInBackground)))
{
    setObjectName(QStringLiteral("blockingUpdatingOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    card_->setObjectName(QStringLiteral("blockingUpdatingCard"));
    card_->setAttribute(Qt::WA_StyledBackground, true);
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    card_->setStyleSheet(
        QStringLiteral("#blockingUpdatingCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(tokens.surfaceElevated.name(), tokens.border.name()));
    QVBoxLayout* column = appColumn(card_, 12);
    column->setContentsMargins(24, 24, 24, 20);
    column->addWidget(new EditorSpinner(kSpinnerSize), 0, Qt::AlignHCenter);
    QLabel* title
        = styledLabel(localization.tr(LocalizationKeys::updatingPrices), AppTextRole{&AppTypography::sectionTitle});
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    label_->setObjectName(QStringLiteral("blockingUpdatingLabel"));
    label_->setAlignment(Qt::AlignHCenter);
    label_->setWordWrap(true);
    column->addWidget(label_);
    auto* barLayout = new QHBoxLayout(barHolder_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(barHolder_, 0, Qt::AlignHCenter);
    column->addWidget(caption_);
    list_->setObjectName(QStringLiteral("blockingUpdatingRows"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(list_, 1);
    background_->setObjectName(QStringLiteral("blockingUpdatingRunInBackground"));
    column->addWidget(background_, 0, Qt::AlignHCenter);
    caption_->hide();
    list_->hide();
    // The overlay covers its parent whatever size it takes.
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

bool BlockingUpdatingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes of the parent are acted on. Every event is still passed on, so the parent
    // handles it as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// With the store's answers, updatingRowPhases maps each row from them. Without answers, each row
// index is compared with the current step by updatingRowPhase. The label and bar are redrawn on
// every call, but the row widgets only when the view differs from the last one shown.
void BlockingUpdatingOverlay::setState(const ProgressState& state, const std::vector<TerritoryPricing>& rows,
                                       const std::map<std::string, UpdatingRowPhase>* answered)
{
    // With the store's answers a row is done only once the store took it; without them the
    // rows follow the step.
    std::vector<UpdatingRowPhase> phases;
    if (answered != nullptr) {
        phases = updatingRowPhases(rows, *answered);
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            phases.push_back(updatingRowPhase(static_cast<int>(i), state.currentStep));
        }
    }
    const UpdatingOverlayView view = updatingOverlayView(rows, phases, territoryNames_, formatLocale());
    showProgress(state, view);

    const bool changed = view != view_;
    caption_->setVisible(!rows.empty());
    list_->setVisible(!rows.empty());
    if (changed) {
        caption_->setText(localization_.tr(LocalizationKeys::featureUxPricingAuditPriceChanges,
                                           {{QStringLiteral("count"), QString::number(rows.size())}}));
        auto* holder = new QWidget;
        QVBoxLayout* column = appColumn(holder, 0);
        rows_.clear();
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        for (const UpdatingOverlayRow& shown : view.rows) {
            // A divider goes between rows, never above the first one.
            if (!rows_.empty()) {
                auto* divider = new QFrame;
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1;").arg(tokens.border.name()));
                column->addWidget(divider);
            }
            QWidget* row = updatingRow(rows[shown.row], shown.name, shown.phase);
            rows_.push_back(row);
            column->addWidget(row);
        }
        column->addStretch(1);
        holder->setObjectName(QStringLiteral("blockingUpdatingRowsHolder"));
        holder->setStyleSheet(QStringLiteral("#blockingUpdatingRowsHolder { background: transparent; }"));
        // The new rows take the place of the old ones where the list was scrolled to, not at its top.
        const int scrolled = list_->verticalScrollBar()->value();
        // QScrollArea deletes the widget it held before, so the old rows go with it. rows_ was
        // already cleared to point only at the new rows.
        list_->setWidget(holder);
        list_->viewport()->setAutoFillBackground(false);
        // The list is as tall as its rows, up to 280 px. Longer lists scroll.
        list_->setFixedHeight(std::min(holder->sizeHint().height(), kOverlayListHeight));
        list_->verticalScrollBar()->setValue(scrolled);
        rowsHolder_ = holder;
        view_ = view;
        // The scroll waits a turn of the event loop so the new holder has been laid out and the
        // scroll bar's maximum is current. The QPointer skips the call if the overlay was deleted
        // in the meantime.
        QTimer::singleShot(0, this, [self = QPointer<BlockingUpdatingOverlay>(this)] {
            if (self) {
                self->scrollToStep();
            }
        });
    }
    place();
}

// With rows, the label reads answered over total, for example "3 / 10 • " followed by the active
// territory. Without rows, it falls back to the step fraction and the state's own label. An empty
// label becomes the please-wait text.
void BlockingUpdatingOverlay::showProgress(const ProgressState& state, const UpdatingOverlayView& view)
{
    // A write's rows count what the store answered, never what was sent; without rows (a write
    // that lists none) the step count is all there is.
    std::optional<double> fraction;
    QString progress;
    if (view.total > 0) {
        fraction = view.fraction();
        progress = qt(formatCount(view.answered)) + QStringLiteral(" / ") + qt(formatCount(view.total));
        // Before the store's first answer the write says what it does (reading the current
        // prices), not which territory it would write next.
        if (view.answered == 0 && state.currentStepDescription && !state.currentStepDescription->empty()) {
            progress += QStringLiteral(" \u2022 ") + qt(*state.currentStepDescription);
        } else if (view.activeName) {
            progress += QStringLiteral(" \u2022 ")
                + localization_.tr(LocalizationKeys::featureUxPricingTerritoryProgress,
                                   {{QStringLiteral("territory"), qt(*view.activeName)}});
        }
    } else {
        fraction = overlayProgressFraction(state.totalSteps, state.currentStep);
        progress = qt(state.progressLabel());
    }
    label_->setText(progress.isEmpty() ? localization_.tr(LocalizationKeys::pleaseWaitDoNotLeave) : progress);
    // The bar is rebuilt on every call rather than updated. Deleting it also takes it out of the
    // holder's layout.
    delete bar_;
    bar_ = nullptr;
    if (fraction) {
        bar_ = new AppProgressBar(*fraction);
        bar_->setObjectName(QStringLiteral("blockingUpdatingBar"));
        bar_->setFixedSize(280, 6);
        barHolder_->layout()->addWidget(bar_);
        // In the frame the old bar goes: the card never shrinks for a frame meanwhile.
        bar_->show();
    }
    // With no fraction there is no bar, and the holder is hidden so it takes no space.
    barHolder_->setVisible(fraction.has_value());
}

// Reads the phase of each shown row from its mark's property. A row without a mark yields an empty
// string.
std::vector<QString> BlockingUpdatingOverlay::rowPhases() const
{
    std::vector<QString> phases;
    for (QWidget* row : rows_) {
        const auto* mark = row->findChild<QWidget*>(QStringLiteral("updatingRowMark"));
        phases.push_back(mark != nullptr ? mark->property("phase").toString() : QString());
    }
    return phases;
}

void BlockingUpdatingOverlay::scrollToStep()
{
    QScrollBar* bar = list_->verticalScrollBar();
    // The list follows the row the write is at; once none is, it rests at the end.
    if (!view_) {
        return;
    }
    const int rowCount = static_cast<int>(view_->rows.size());
    // The scroll aims to show rows up to the active one: with the row at position 4 active,
    // through is 5. With none active it covers every row, so the list rests at the end.
    const int through = view_->activePosition ? static_cast<int>(*view_->activePosition) + 1 : rowCount;
    const std::optional<double> target
        = overlayScrollTarget(bar->maximum(), list_->viewport()->height(), rowCount, through);
    // overlayScrollTarget may give no target, and a hidden list is not scrolled.
    if (!target || !list_->isVisible()) {
        return;
    }
    // A scroll still running is stopped so two animations never pull the bar at once.
    if (scroll_) {
        scroll_->stop();
    }
    scroll_ = new QPropertyAnimation(bar, "value", this);
    scroll_->setDuration(kScrollMs);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    scroll_->setEndValue(static_cast<int>(std::lround(*target)));
    scroll_->start(QAbstractAnimation::DeleteWhenStopped);
}

void BlockingUpdatingOverlay::place()
{
    // Example: on a 1000 by 800 overlay whose card hint is 500 px tall, the card is 520 wide, at
    // most 608 tall (76 %), so 500, and sits at x 240, top 150. The top is kept within the overlay
    // even when the card is taller than the space.
    const int width = std::min(kOverlayCardWidth, std::max(0, this->width() - 32));
    const int maxHeight = static_cast<int>(this->height() * kOverlayCardHeightShare);
    card_->setFixedWidth(width);
    const int height = std::min(card_->sizeHint().height(), maxHeight);
    // Once the write shows its rows the card keeps its top: a line that wraps or a bar that comes
    // grows it downwards, and the rows the user follows stay where they were. It is centred again
    // when the page changes size.
    const int top = std::clamp(top_.value_or((this->height() - height) / 2), 0, std::max(0, this->height() - height));
    card_->setGeometry((this->width() - width) / 2, top, width, height);
    if (!top_ && view_ && !view_->rows.empty()) {
        top_ = top;
    }
}

void BlockingUpdatingOverlay::paintEvent(QPaintEvent*)
{
    QColor tint = AppTheme::instance().appColors().background;
    tint.setAlpha(kOverlayTintAlpha);
    QPainter painter(this);
    painter.fillRect(rect(), tint);
}

// A new size drops the remembered top, so place centres the card again for the new height.
void BlockingUpdatingOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    top_.reset();
    place();
}

void BlockingUpdatingOverlay::mousePressEvent(QMouseEvent* event)
{
    // The barrier cannot be dismissed: the click stays here.
    event->accept();
}

}  // namespace ferrolin
