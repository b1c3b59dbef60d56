/*
 * Builds the body of the sheet that details one push of a product's prices: a header with the
 * push's status icon, title and CSV download, a subtitle, an optional outcome banner and left-out
 * note, rollback controls when the details offer a rollback, and one AuditChangeRow per change.
 * AuditEntryDetailsModel holds all state. The widgets only forward clicks (toggle, toggle all,
 * download, rollback) to it, and render() reads the model again after each change the watch
 * reports. Rows are built once in the constructor. order_ maps each row to its index in
 * details.changes(), so render() depends on that list keeping its length. show() wraps the body in
 * an app detail sheet and closes the model once the sheet is gone.
 */
#include "ui/pricing_editor/audit_entry_details_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "foundation/bidi_text.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/pricing_editor/editor_write_display.h"
#include "logic/pricing_editor/price_history_model.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "state/pricing_editor/audit_entry_details_model.h"
#include "state/watch.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "ui/widgets/write_outcome_view.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kStatusIconSize = 20;
constexpr int kSpinnerSize = 18;
constexpr int kRowRadius = 10;
constexpr int kSelectedBorderAlpha = 128;  // 50 %

// The colour of a line's state: a written line is muted, anything else in its tone.
QColor AppColorTokens::*toneColor(WriteOutcomeTone tone)
{
    // Returns a member pointer rather than a colour, so the caller resolves it against whichever
    // AppColorTokens it is given when it paints.
    switch (tone) {
    case WriteOutcomeTone::warning:
        return &AppColorTokens::warning;
    case WriteOutcomeTone::error:
        return &AppColorTokens::destructive;
    case WriteOutcomeTone::success:
    case WriteOutcomeTone::info:
        break;
    }
    // Success and info fall through to here, and so does any value outside the listed enumerators;
    // each of them gets mutedForeground.
    return &AppColorTokens::mutedForeground;
}

// The wait of a model's action, for runScreenAction.
QCoro::Task<> runSheetAction(AuditEntryDetailsSheet* sheet, QCoro::Task<> action, LocalizationKeys failureKey,
                             const ScreenContext& context)
{
    // Bundles the failure key with the screen's localization and notification pointers into the
    // options that runScreenAction takes.
    ScreenActionOptions options{
        .failureKey = failureKey, .localization = &context.localization, .notifications = &context.notifications};
    co_await runScreenAction(sheet, std::move(action), std::move(options));
}

}  // namespace

// Lays the row out left to right: an optional checkbox, a stretching middle column (territory
// name, hidden plan line, old-to-new prices, store state, hidden rollback outcome) and the
// right-aligned move label. Only a selectable row keeps onToggle. Any other row has no checkbox
// and an empty callback, so clicking it does nothing.
AuditChangeRow::AuditChangeRow(const AuditLogChange& change, const TerritoryLabel& territory, const QString& lineState,
                               WriteOutcomeTone lineTone, bool selectable, const MessageTranslator& translate,
                               std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent)
    , onToggle_(selectable ? std::move(onToggle) : std::function<void()>{})
{
    setObjectName(QStringLiteral("auditChangeRow"));
    QHBoxLayout* line = appRow(this, 12);
    line->setContentsMargins(12, 10, 12, 10);
    if (selectable) {
        box_ = new AppCheckBox;
        box_->setObjectName(QStringLiteral("auditChangeCheck"));
        box_->setAccessibleName(qt(territory.name));
        connect(box_, &AppCheckBox::clicked, this, [this] {
            // The model decides: the box shows its selection again at the next render.
            box_->setChecked(selected_);
            // The box is reset before the toggle runs. If the toggle re-renders at once, its
            // setSelected call comes last and decides what the box shows.
            if (onToggle_) {
                onToggle_();
            }
        });
        line->addWidget(box_, 0, Qt::AlignVCenter);
        // The pointer cursor matches mouseReleaseEvent, which toggles on a click anywhere in the
        // row, not only on the box.
        setCursor(Qt::PointingHandCursor);
    }
    // Long amounts (a dong or rupiah price both ways) wrap at the arrow instead of widening the
    // row past its panel.
    auto* middle = new QWidget;
    QVBoxLayout* middleColumn = appColumn(middle, 2);
    middleColumn->addWidget(territoryNameCell(territory, QStringLiteral("auditChange")));
    plan_ = styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::foreground)});
    plan_->setObjectName(QStringLiteral("auditChangePlan"));
    plan_->setWordWrap(true);
    plan_->hide();
    middleColumn->addWidget(plan_);
    prices_ = styledLabel(qt(auditChangePricesText(change)), AppTextRole{&AppTypography::numeric});
    prices_->setObjectName(QStringLiteral("auditChangePrices"));
    prices_->setWordWrap(true);
    middleColumn->addWidget(prices_);
    state_ = styledLabel(lineState, AppTextRole{&AppTypography::caption, tokenColor(toneColor(lineTone))});
    state_->setObjectName(QStringLiteral("auditChangeState"));
    state_->setWordWrap(true);
    middleColumn->addWidget(state_);
    outcome_ = styledLabel(QString(), AppTextRole{&AppTypography::caption});
    outcome_->setObjectName(QStringLiteral("auditChangeOutcome"));
    outcome_->setWordWrap(true);
    outcome_->hide();
    middleColumn->addWidget(outcome_);
    line->addWidget(middle, 1);
    // A created change moved from nothing: neither the colour of a rise nor of a fall.
    QColor AppColorTokens::*moveColor = &AppColorTokens::info;
    if (!change.created) {
        // Any existing change whose isIncrease is false gets the destructive colour. For example,
        // 4.99 to 3.99 shows in the colour of a fall.
        moveColor = priceChangeMove(change).isIncrease ? &AppColorTokens::success : &AppColorTokens::destructive;
    }
    move_ = styledLabel(qt(priceChangeMoveText(change, translate)),
                        AppTextRole{&AppTypography::label, tokenColor(moveColor)});
    move_->setObjectName(QStringLiteral("auditChangeMove"));
    move_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(move_);
}

void AuditChangeRow::setSelected(bool selected)
{
    // paintEvent reads selected_ for the border, and the checkbox handler reads it to restore the
    // box. update() repaints the border at once.
    selected_ = selected;
    if (box_ != nullptr) {
        box_->setChecked(selected);
    }
    update();
}

void AuditChangeRow::setPlan(const QString& plan)
{
    plan_->setText(plan);
    plan_->setVisible(!plan.isEmpty());
}

void AuditChangeRow::setOutcome(const std::optional<WriteLineWords>& words, const Localization& texts)
{
    // Visibility is set before the early return, so passing nullopt also hides an outcome shown
    // earlier.
    outcome_->setVisible(words.has_value());
    if (!words) {
        return;
    }
    const AppStatusTone tone = appTone(words->tone);
    outcome_->setText(writeLineLabel(*words, texts));
    // The colour comes from a lambda over the tone rather than a fixed QColor, so it is taken from
    // the tokens in use when the role is applied.
    applyTextRole(*outcome_, AppTextRole{&AppTypography::caption, [tone](const AppColorTokens& tokens) {
                                             return toneColors(tone, tokens).color;
                                         }});
}

void AuditChangeRow::paintEvent(QPaintEvent*)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = tokens.border;
    // Only a selectable row (one with a box) draws the selected border: the success colour at
    // alpha 128 of 255.
    if (box_ != nullptr && selected_) {
        border = tokens.success;
        border.setAlpha(kSelectedBorderAlpha);
    }
    painter.setPen(QPen(border, 1));
    painter.setBrush(tokens.surface);
    // The half-pixel inset keeps the 1-px antialiased stroke inside the widget, so its edges are
    // not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRowRadius, kRowRadius);
}

void AuditChangeRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release toggles only if it is still inside the row. Pressing and dragging out cancels
    // the toggle. Other buttons, and rows without a callback, go to the base handler.
    if (onToggle_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onToggle_();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

AuditEntryDetailsSheet::AuditEntryDetailsSheet(const ScreenContext& context, PricingEntity product,
                                               PriceHistoryItem item, QPointer<EditorMessageSink> sink, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , model_(new AuditEntryDetailsModel(context.scope, std::move(product), std::move(item), std::move(sink), this))
{
    setObjectName(QStringLiteral("auditEntryDetails"));
    const Localization& texts = context_.localization;
    // The details are read once here. The header, subtitle, banner and rows are built from them
    // once, and render() later updates only states and enablement.
    const AuditEntryDetails& details = model_->details();
    const WriteOutcomeWords words = details.outcomeWords();
    QVBoxLayout* column = appColumn(this, 12);

    auto* header = new QWidget;
    QHBoxLayout* headerRow = appRow(header, 8);
    headerRow->addWidget(new AppIconView(appToneIcon(words.tone), kStatusIconSize,
                                         [tone = appTone(words.tone)](const AppColorTokens& tokens) {
                                             return toneColors(tone, tokens).color;
                                         }),
                         0, Qt::AlignVCenter);
    QLabel* title = styledLabel(texts.trText(details.title()), AppTextRole{&AppTypography::cardTitle});
    title->setObjectName(QStringLiteral("auditEntryTitle"));
    title->setWordWrap(true);
    headerRow->addWidget(title, 1);
    csv_ = appButton(texts.tr(LocalizationKeys::featureUxAuditCsv), AppButtonVariant::outline, [this] {
        // The download runs as a coroutine spawned on this widget. runSheetAction reports a
        // failure under the download-failed key, and the string names the task.
        spawn(this, runSheetAction(this, model_->download(), LocalizationKeys::featureUxAuditDownloadFailed, context_),
              "Price history download");
    });
    csv_->setObjectName(QStringLiteral("auditEntryCsv"));
    csv_->setIcon(AppIcon::icon(AppIconRole::download));
    headerRow->addWidget(csv_);
    // The sheet that holds this body draws the one close button.
    column->addWidget(header);

    QLabel* subtitle = styledLabel(qt(details.subtitle(texts.locale().toStdString(), texts.messageTranslator())),
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    subtitle->setObjectName(QStringLiteral("auditEntrySubtitle"));
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    banner_ = writeOutcomeBanner(words, texts);
    if (banner_ != nullptr) {
        column->addWidget(banner_);
    }
    if (const std::optional<UserText> leftOut = details.leftOutText()) {
        QLabel* leftOutLabel = styledLabel(texts.trText(*leftOut), AppTextRole{&AppTypography::body});
        leftOutLabel->setObjectName(QStringLiteral("auditEntryLeftOut"));
        leftOutLabel->setWordWrap(true);
        column->addWidget(leftOutLabel);
    }

    // The toggle-all button, spinner and rollback button exist only when a rollback is offered.
    // Otherwise all three stay null, and render() checks toggleAll_ alone to guard them.
    if (details.rollbackOffered()) {
        auto* controls = new QWidget;
        QHBoxLayout* controlRow = appRow(controls, 8);
        toggleAll_ = appButton(QString(), AppButtonVariant::ghost, [this] { model_->toggleAll(); });
        toggleAll_->setObjectName(QStringLiteral("auditEntryToggleAll"));
        controlRow->addWidget(toggleAll_);
        spinner_ = new EditorSpinner(kSpinnerSize);
        controlRow->addWidget(spinner_, 0, Qt::AlignVCenter);
        controlRow->addStretch(1);
        rollback_ = appButton(texts.tr(LocalizationKeys::pricingRollbackSelected), AppButtonVariant::outline,
                              [this] { spawn(this, confirmAndRollback(), "Price history rollback"); });
        rollback_->setObjectName(QStringLiteral("auditEntryRollback"));
        controlRow->addWidget(rollback_);
        column->addWidget(controls);
    }

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("audit_log_list"));
    QVBoxLayout* listColumn = appColumn(list, 8);
    const MessageTranslator translate = texts.messageTranslator();
    const std::string locale = texts.locale().toStdString();
    // order_ holds indices into details.changes() in the order priceHistoryListOrder gives for the
    // locale. rows_[i] shows changes[order_[i]].
    order_ = priceHistoryListOrder(details.changes(), locale);
    // A territory sold in two plans has a line for each: they are told apart by their plan.
    std::vector<std::optional<std::string>> planTypes;
    for (const AuditLogChange& change : details.changes()) {
        planTypes.push_back(change.planType);
    }
    // The plan types of every change are passed at once. revertDialogNamesPlans decides for the
    // whole list whether any row gets a plan line.
    const bool namesPlans = revertDialogNamesPlans(planTypes);
    for (const std::size_t index : order_) {
        const AuditLogChange& change = details.changes()[index];
        const WriteLineWords line = details.lineWords(change);
        // A row is selectable only if a rollback is offered and this change is selectable. The
        // lambda captures the change by value, so each row toggles its own change.
        auto* row = new AuditChangeRow(change, priceHistoryTerritory(change, locale), writeLineLabel(line, texts),
                                       line.tone, details.rollbackOffered() && details.isSelectable(change), translate,
                                       [this, change] { model_->toggle(change); });
        if (namesPlans && change.planType) {
            row->setPlan(qt(introTargetPlanLabel(*change.planType, translate)));
        }
        listColumn->addWidget(row);
        rows_.push_back(row);
    }
    column->addWidget(list);

    // Every reported model change re-renders. The explicit render() call after it fills the
    // initial selection, enablement and outcomes without waiting for a change.
    watch(*model_, this, [this] { render(); });
    connect(model_, &AuditEntryDetailsModel::closeRequested, this, [this] { requestClose(); });
    render();
}

AuditEntryDetailsSheet::~AuditEntryDetailsSheet() = default;

void AuditEntryDetailsSheet::render()
{
    const AuditEntryDetails& details = model_->details();
    const AuditRollbackSelection& selection = model_->rollbackModel().selection();
    // The CSV button is disabled when the push has no changes, while a download runs, and once the
    // model is closed.
    csv_->setEnabled(!details.changes().empty() && !model_->downloading() && !model_->isClosed());
    if (toggleAll_ != nullptr) {
        // Checking toggleAll_ is enough, because the constructor creates spinner_ and rollback_
        // alongside it.
        toggleAll_->setText(context_.localization.trText(selection.toggleAllLabel()));
        toggleAll_->setEnabled(!details.changes().empty() && !model_->isClosed());
        spinner_->setVisible(model_->storePricesLoading());
        rollback_->setEnabled(model_->canRollback());
    }
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        const AuditLogChange& change = details.changes()[order_[index]];
        rows_[index]->setSelected(selection.isSelected(change));
        const std::optional<WriteLineOutcome> outcome = model_->rollbackOutcome(change);
        // Only a change with a rollback outcome gets words; a change without a currency code
        // passes an empty string. A change without an outcome gets nullopt, which hides its
        // outcome label.
        rows_[index]->setOutcome(
            outcome ? std::optional(writeLineWords(*outcome, change.currencyCode.value_or(""), WriteAction::rollback))
                    : std::nullopt,
            context_.localization);
    }
}

QCoro::Task<> AuditEntryDetailsSheet::confirmAndRollback()
{
    // The confirm dialog suspends this coroutine, and the sheet may be destroyed meanwhile. self
    // then reads null and the rollback is skipped. Without a confirmation question, the rollback
    // starts directly.
    QPointer<AuditEntryDetailsSheet> self(this);
    // Like every other write, the rollback says what it will write before it starts.
    if (const std::optional<PriceRollbackConfirmation> question = model_->rollbackConfirmation()) {
        const Localization& texts = context_.localization;
        const bool confirmed = co_await showAppConfirmDialog(
            this, texts.trText(question->title), texts.trText(question->message),
            texts.tr(LocalizationKeys::pricingRollbackSelected), texts.tr(LocalizationKeys::cancel));
        if (!self || !confirmed) {
            co_return;
        }
    }
    // Any failure of the rollback is reported under the failed-to-revert key.
    co_await runSheetAction(this, model_->rollback(), LocalizationKeys::pricingFailedToRevertGooglePlayPrices,
                            context_);
}

void AuditEntryDetailsSheet::requestClose()
{
    // Does nothing if no detail sheet contains this body or that sheet is already closing, so a
    // repeated close request is harmless.
    if (AppDetailSheet* sheet = AppDetailSheet::containing(this); sheet != nullptr && !sheet->isClosing()) {
        sheet->close(QVariant());
    }
}

QCoro::Task<> AuditEntryDetailsSheet::show(QWidget* context, ScreenContext screen, PricingEntity product,
                                           PriceHistoryItem item, QPointer<EditorMessageSink> sink)
{
    // Stays null if the builder never ran, and becomes null if the body is destroyed with the
    // sheet. That is why it is checked after the await.
    QPointer<AuditEntryDetailsSheet> body;
    // A name that starts with a number ("100 Coach Tokens") keeps its order over a right-to-left sheet.
    const QString title = qt(isolatedValue(product.name));
    // The builder runs before the sheet is shown, so it may fill `body` by reference.
    const AppSheetBodyBuilder builder = [&body, &screen, &product, &item, &sink](AppDetailSheet&) -> QWidget* {
        body = new AuditEntryDetailsSheet(screen, product, item, sink);
        return body;
    };
    co_await showAppDetailSheet(context, title, QString(), builder);
    // Dismissed with Esc or a click beside it: results that arrive later show nothing.
    if (body) {
        body->model().close();
    }
}

}  // namespace ferrolin
