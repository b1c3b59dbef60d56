/*
 * Builds the smaller widgets and texts of the Changes tab: filter dropdowns that report the value
 * chosen, the outcome badge and card spacing, an entry card's meta and preview lines, and the body
 * of an entry's detail sheet. The fitted preview line drops whole rows from the end and marks the
 * cut with an ellipsis, and only when a single row is still too wide does it shorten that row's
 * name. AuditDetailBody builds one line per change and keeps its per-line widgets in vectors
 * indexed like `entry.changes`. When a rollback is offered, the body redraws those lines from the
 * rollback model on every change it reports. confirmAndRollback asks first, runs the rollback
 * through runScreenAction, and emits rolledBack only on success while the body still exists.
 */
#include "ui/change_history/audit_log_widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <memory>

#include "foundation/bidi_text.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/territory_names.h"
#include "services/support/task_helpers.h"
#include "state/product_prices/audit_rollback.h"
#include "state/watch.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "ui/widgets/write_outcome_view.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Ends the combo's text in an ellipsis instead of widening it for a long label.
constexpr int kDropdownMinimumCharacters = 8;

// A combo box whose label ends in an ellipsis where its field is too narrow; the styled combo
// box would cut the label off mid-letter.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Draws the frame and arrow first and the label on top of them, so the label's text can be
    // replaced by its elided form before it is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The edit field's rect leaves out the arrow, so the label is elided to the room it really
        // has and not to the whole combo's width.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// The rollback as one task for runScreenAction, keeping whether the sheet may close.
QCoro::Task<> rollbackInto(AuditRollbackModel& rollback, std::shared_ptr<bool> done)
{
    *done = co_await rollback.rollback();
}

}  // namespace

// Reports the chosen item's data through `onChosen_`; `filling_` is true only while setEntries
// rebuilds the items, so no activation during a rebuild reaches the callback.
FilterDropdown::FilterDropdown(QString allLabel, bool includesAll, std::function<void(const std::string&)> onChosen,
                               QWidget* parent)
    : QWidget(parent)
    , allLabel_(std::move(allLabel))
    , includesAll_(includesAll)
    , onChosen_(std::move(onChosen))
    , combo_(new ElidingComboBox(this))
{
    auto* column = appColumn(this);
    column->addWidget(combo_);
    // With the size hint tied to a fixed number of characters, a long item no longer widens the
    // combo; the expanding policy lets it take whatever width the layout gives.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(kDropdownMinimumCharacters);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setAccessibleName(allLabel_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (filling_) {
            return;
        }
        const QVariant value = combo_->itemData(index);
        // An index that carries no data, such as -1, reports the value already shown, so the
        // callback always receives a value.
        onChosen_(value.isValid() ? value.toString().toStdString() : shown_);
    });
}

// Resolves the stored value against the entries first. The combo is rebuilt only when the entries
// or the resolved value differ or the combo is empty; the emptiness check forces the first fill
// even when both still match their defaults.
void FilterDropdown::setEntries(const std::vector<AuditFilterOption>& entries, const std::string& stored)
{
    const std::string shown = shownFilterValue(stored, entries, includesAll_);
    if (entries == entries_ && shown == shown_ && combo_->count() > 0) {
        return;
    }
    entries_ = entries;
    shown_ = shown;
    filling_ = true;
    combo_->clear();
    if (includesAll_) {
        // The all item carries `kAuditFilterAll` as its data, so choosing it reports that value
        // like any other choice.
        combo_->addItem(allLabel_,
                        QString::fromLatin1(kAuditFilterAll.data(), static_cast<int>(kAuditFilterAll.size())));
    }
    for (const AuditFilterOption& entry : entries_) {
        combo_->addItem(qt(entry.label), qt(entry.value));
        // The full label as a tooltip, since the painted text may end in an ellipsis.
        combo_->setItemData(combo_->count() - 1, qt(entry.label), Qt::ToolTipRole);
    }
    // findData gives -1 when the shown value matches no item; clamping to 0 then selects the first
    // item, which is the all item whenever one is included.
    combo_->setCurrentIndex(std::max(0, combo_->findData(qt(shown_))));
    filling_ = false;
}

QString FilterDropdown::shownLabel() const
{
    // The item's full text; the ellipsis exists only in painting.
    return combo_->currentText();
}

AuditOutcomeStyle auditOutcomeStyle(const WriteOutcome& outcome)
{
    // The badge names no store: the platform does not change it.
    const WriteOutcomeWords words = writeOutcomeWords(outcome, StorePlatform::apple);
    return {.label = words.badge, .tone = appTone(words.tone)};
}

// The statement after the switch serves standard and any value outside the enum, so an unknown
// density gets padding 14 and gap 10.
AuditCardSpacing auditCardSpacing(TableDensity density)
{
    switch (density) {
    case TableDensity::compact:
        return {.padding = 10, .gap = 6};
    case TableDensity::comfortable:
        return {.padding = 18, .gap = 14};
    case TableDensity::standard:
        break;
    }
    return {.padding = 14, .gap = 10};
}

// Joins the non-empty runs with a spaced bullet. For example, with a product named like its app
// and an empty account label, only the app name and the date text remain, giving "app • date".
QString auditMetaLine(const AuditEntryViewModel& model)
{
    QStringList runs;
    // A product named like its app is named once.
    const std::string product = model.productName == model.appName ? std::string() : model.productName;
    for (const std::string& run : {product, model.appName, model.accountLabel, model.dateText}) {
        if (!run.empty()) {
            // Each run in its own direction (an English app name, an Arabic date).
            runs << qt(isolated(run));
        }
    }
    return runs.join(QStringLiteral(" \u2022 "));
}

namespace {

// One row of a card's preview: its territory's name and its movement, an amount set apart.
struct CardPreviewRow {
    std::string name;
    QString movement;
};

// One row per auditPreviewRows row; each row's change is dereferenced, so every preview row must
// point at a change.
std::vector<CardPreviewRow> cardPreviewRows(const AuditEntryViewModel& model, const MessageTranslator& translate)
{
    std::vector<CardPreviewRow> rows;
    for (const AuditPreviewRow& row : auditPreviewRows(model)) {
        rows.push_back(
            {.name = row.name, .movement = qt(isolatedAmount(auditChangeDifferenceText(*row.change, translate)))});
    }
    return rows;
}

// A name takes its own direction; an amount reads left to right.
QString cardPreviewRowText(const std::string& name, const QString& movement)
{
    return qt(isolated(name)) + QLatin1Char(' ') + movement;
}

QStringList cardPreviewRowTexts(const std::vector<CardPreviewRow>& rows)
{
    QStringList texts;
    for (const CardPreviewRow& row : rows) {
        texts << cardPreviewRowText(row.name, row.movement);
    }
    return texts;
}

}  // namespace

// Every row, with no limit on width, joined by the preview gap.
QString auditPreviewLine(const AuditEntryViewModel& model, const MessageTranslator& translate)
{
    return cardPreviewRowTexts(cardPreviewRows(model, translate)).join(kAuditPreviewGap);
}

// Fits the preview to `width` pixels. For example, with three rows where all three are too wide
// but the first two plus the gap and ellipsis fit, the result is those two rows and the ellipsis.
QString auditPreviewLine(const AuditEntryViewModel& model, const MessageTranslator& translate,
                         const QFontMetrics& metrics, int width)
{
    const std::vector<CardPreviewRow> rows = cardPreviewRows(model, translate);
    const QStringList texts = cardPreviewRowTexts(rows);
    // The marker that shows rows were left out.
    const QString more = kAuditPreviewGap + QStringLiteral("\u2026");
    // Tries the most rows first and removes one at a time; with no rows the loop never runs.
    for (qsizetype count = texts.size(); count > 0; --count) {
        const QString shown = texts.mid(0, count).join(kAuditPreviewGap) + (count < texts.size() ? more : QString());
        if (metrics.horizontalAdvance(shown) <= width) {
            return shown;
        }
    }
    if (rows.empty()) {
        return {};
    }
    // Even the first row is too long: its name gives way, never its amount.
    const QString tail = QLatin1Char(' ') + rows.front().movement + (rows.size() > 1 ? more : QString());
    // Clamped at zero, so a tail wider than the whole width elides the name to nothing rather than
    // asking for a negative width.
    const int room = std::max(0, width - metrics.horizontalAdvance(tail));
    const QString name = metrics.elidedText(qt(rows.front().name), Qt::ElideRight, room);
    return qt(isolated(name.toStdString())) + tail;
}

// Measures a badge for each outcome kind in the current language, so a column this wide fits any
// card's badge; the icon role is the same for all kinds and serves only the measuring.
int auditBadgeColumnWidth(const Localization& localization)
{
    int widest = 0;
    for (const WriteOutcomeKind kind :
         {WriteOutcomeKind::allWritten, WriteOutcomeKind::writtenNotConfirmed, WriteOutcomeKind::partlyWritten,
          WriteOutcomeKind::refused, WriteOutcomeKind::notAttempted, WriteOutcomeKind::inProgress,
          WriteOutcomeKind::unknown}) {
        const AuditOutcomeStyle style = auditOutcomeStyle(WriteOutcome{.kind = kind});
        const AppStatusBadge badge(localization.trText(style.label), AppIconRole::success, style.tone);
        widest = std::max(widest, badge.sizeHint().width());
    }
    return widest;
}

// Keeps the rollback model only when it offers a rollback, so a non-null `rollbackModel_` is what
// turns on the rollback controls, check boxes and rendering below. The model is reparented to the
// body even when it is not offered.
AuditDetailBody::AuditDetailBody(const AuditEntryViewModel& model, const Localization& localization,
                                 AuditRollbackModel* rollback, const NotificationService* notifications,
                                 QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , localization_(localization)
    , rollbackModel_(rollback != nullptr && rollback->selection().offered() ? rollback : nullptr)
    , notifications_(notifications)
{
    setObjectName(QStringLiteral("auditDetailBody"));
    if (rollback != nullptr) {
        rollback->setParent(this);
    }
    const MessageTranslator translate = localization.messageTranslator();
    auto* column = appColumn(this, 8);
    const WriteOutcome outcome = writeOutcome(model.entry);
    const WriteOutcomeWords words = writeOutcomeWords(outcome, model.entry.platform);
    // The banner may be null, and then nothing is added for it.
    banner_ = writeOutcomeBanner(words, localization);
    if (banner_ != nullptr) {
        column->addWidget(banner_);
    }
    // Above the lines, where a long write's list does not push it out of sight.
    if (!model.leftOutNames.empty()) {
        QLabel* leftOut
            = styledLabel(localization.tr(LocalizationKeys::featureUxPricingLeftOutRegions,
                                          {{QStringLiteral("territories"), qt(formatList(model.leftOutNames))}}),
                          AppTextRole{.style = &AppTypography::body});
        leftOut->setObjectName(QStringLiteral("auditLeftOut"));
        leftOut->setWordWrap(true);
        column->addWidget(leftOut);
    }
    if (rollbackModel_ != nullptr) {
        auto* controls = new QWidget;
        QHBoxLayout* controlRow = appRow(controls, 8);
        toggleAll_ = appButton(QString(), AppButtonVariant::ghost, [this] { rollbackModel_->toggleAll(); });
        toggleAll_->setObjectName(QStringLiteral("auditRollbackToggleAll"));
        controlRow->addWidget(toggleAll_);
        controlRow->addStretch(1);
        rollback_ = appButton(localization.tr(LocalizationKeys::pricingRollbackSelected), AppButtonVariant::outline,
                              [this] { spawn(this, confirmAndRollback(), "Change history rollback"); });
        rollback_->setObjectName(QStringLiteral("auditRollback"));
        controlRow->addWidget(rollback_);
        column->addWidget(controls);
    }
    std::vector<QLabel*> differences;
    for (std::size_t index = 0; index < model.entry.changes.size(); ++index) {
        const AuditLogChange& change = model.entry.changes[index];
        // When `territoryNames` is shorter than the changes, the line falls back to the
        // upper-cased country code.
        const QString territory
            = qt(index < model.territoryNames.size() ? model.territoryNames[index] : toUpperAscii(change.countryCode));
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // Stays null for a line that cannot be selected; `boxes_` still gets one slot per change,
        // so render can index it by the change's position.
        AppCheckBox* box = nullptr;
        if (rollbackModel_ != nullptr) {
            if (rollbackModel_->selection().isSelectable(change)) {
                box = new AppCheckBox;
                box->setObjectName(QStringLiteral("auditRollbackCheck"));
                box->setAccessibleName(territory);
                // Captures the change by value, so the handler keeps its own copy for as long as
                // the box lives.
                connect(box, &AppCheckBox::clicked, this, [this, change] { rollbackModel_->toggle(change); });
                layout->addWidget(box);
            } else {
                // Spacing as wide as a default check box keeps lines without a box in line with
                // those that have one.
                layout->addSpacing(QCheckBox().sizeHint().width());
            }
            boxes_.push_back(box);
        }
        // The territory by name, its alpha-2 code beneath in small type.
        auto* place = new QWidget;
        auto* placeColumn = appColumn(place, 0);
        QLabel* name = styledLabel(territory, AppTextRole{.style = &AppTypography::bodyStrong});
        name->setObjectName(QStringLiteral("auditLineName"));
        name->setWordWrap(true);
        // A name or code in Latin letters still starts where a right-to-left sheet's lines start.
        alignToLayoutStart(*name);
        placeColumn->addWidget(name);
        names_.push_back(name);
        QLabel* code = styledLabel(
            qt(territoryAlpha2(change.countryCode)),
            AppTextRole{.style = &AppTypography::caption, .color = tokenColor(&AppColorTokens::mutedForeground)});
        code->setObjectName(QStringLiteral("auditLineCode"));
        alignToLayoutStart(*code);
        placeColumn->addWidget(code);
        // The name and price columns share the line in a fixed ratio, whatever their texts, so
        // that they line up from line to line.
        place->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The Ignored horizontal policy makes the widths follow only the stretch factors, two
        // parts here and three for the middle column.
        layout->addWidget(place, 2);
        auto* middle = new QWidget;
        auto* middleColumn = appColumn(middle, 2);
        // Long amounts (a dong or rupiah price both ways) wrap at the arrow instead of widening
        // the line past its sheet.
        QLabel* prices = styledLabel(qt(auditChangePricesText(change)), AppTextRole{.style = &AppTypography::numeric});
        prices->setObjectName(QStringLiteral("auditLinePrices"));
        prices->setWordWrap(true);
        alignToLayoutStart(*prices);
        middleColumn->addWidget(prices);
        const WriteLineWords lineWords = writeLineWords(change);
        const AppStatusTone tone = appTone(lineWords.tone);
        QLabel* state
            = styledLabel(writeLineLabel(lineWords, localization),
                          AppTextRole{.style = &AppTypography::caption, .color = [tone](const AppColorTokens& tokens) {
                                          return tone == AppStatusTone::success ? tokens.mutedForeground
                                                                                : toneColors(tone, tokens).color;
                                      }});
        state->setObjectName(QStringLiteral("auditLineState"));
        state->setWordWrap(true);
        alignToLayoutStart(*state);
        middleColumn->addWidget(state);
        states_.push_back(state);
        // Hidden until render finds a rollback outcome for this line.
        QLabel* rolledBack = styledLabel(QString(), AppTextRole{.style = &AppTypography::caption});
        rolledBack->setObjectName(QStringLiteral("auditRollbackState"));
        rolledBack->hide();
        middleColumn->addWidget(rolledBack);
        rollbackStates_.push_back(rolledBack);
        middle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(middle, 3);
        QLabel* difference = styledLabel(qt(isolatedAmount(auditChangeDifferenceText(change, translate))),
                                         AppTextRole{.style = &AppTypography::numeric});
        difference->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(difference);
        differences.push_back(difference);
        column->addWidget(new AppSurface(line, {.variant = AppSurfaceVariant::flat}));
    }
    // Every movement as wide as the widest, so that the columns before it line up.
    int widest = 0;
    // First measures every movement label; the second loop then gives each the widest width, since
    // the widest is known only after all are measured.
    for (const QLabel* difference : differences) {
        widest = std::max(widest, difference->sizeHint().width());
    }
    for (QLabel* difference : differences) {
        difference->setMinimumWidth(widest);
    }
    // render uses the toggle and rollback buttons, which exist only in this case, so both the
    // watch and the first render are limited to it.
    if (rollbackModel_ != nullptr) {
        watch(*rollbackModel_, this, [this] { render(); });
        render();
    }
}

// Needs a non-null `rollbackModel_`. It sets the toggle label and both buttons' states, then for
// each line sets its check box from the selection and shows its rollback mark only when the model
// holds an outcome for that change.
void AuditDetailBody::render()
{
    const AuditRollbackSelection& selection = rollbackModel_->selection();
    toggleAll_->setText(localization_.trText(selection.toggleAllLabel()));
    // The toggle is disabled once the model is closed; the rollback button follows canRollback.
    toggleAll_->setEnabled(!rollbackModel_->isClosed());
    rollback_->setEnabled(rollbackModel_->canRollback());
    for (std::size_t index = 0; index < model_.entry.changes.size(); ++index) {
        const AuditLogChange& change = model_.entry.changes[index];
        if (boxes_[index] != nullptr) {
            boxes_[index]->setChecked(selection.isSelected(change));
        }
        const std::optional<WriteLineOutcome> outcome = rollbackModel_->outcome(change);
        rollbackStates_[index]->setVisible(outcome.has_value());
        if (outcome) {
            // The region's mark in the one table's words: a region not read back, or whose
            // outcome is not known, is never marked rolled back.
            const WriteLineWords words
                = writeLineWords(*outcome, change.currencyCode.value_or(""), WriteAction::rollback);
            const AppStatusTone tone = appTone(words.tone);
            rollbackStates_[index]->setText(writeLineLabel(words, localization_));
            applyTextRole(*rollbackStates_[index],
                          AppTextRole{.style = &AppTypography::caption, .color = [tone](const AppColorTokens& tokens) {
                                          return toneColors(tone, tokens).color;
                                      }});
        }
    }
}

// Does nothing without an offered rollback. The QPointer is checked after each await, because the
// body can be destroyed while the dialog or the rollback is still running.
QCoro::Task<> AuditDetailBody::confirmAndRollback()
{
    if (rollbackModel_ == nullptr) {
        co_return;
    }
    QPointer<AuditDetailBody> self(this);
    // Like every other write, the rollback says what it will write before it starts.
    if (const std::optional<PriceRollbackConfirmation> question = rollbackModel_->confirmation()) {
        const bool confirmed = co_await showAppConfirmDialog(
            this, localization_.trText(question->title), localization_.trText(question->message),
            localization_.tr(LocalizationKeys::pricingRollbackSelected), localization_.tr(LocalizationKeys::cancel));
        if (!self || !confirmed) {
            co_return;
        }
    }
    // A failure is reported through runScreenAction with this message key and the body's
    // notifications.
    ScreenActionOptions options{.failureKey = LocalizationKeys::pricingFailedToRevertGooglePlayPrices,
                                .localization = &localization_,
                                .notifications = notifications_};
    // Shared so that rollbackInto and this coroutine both hold the flag; it becomes true only when
    // rollback() itself reports success.
    auto done = std::make_shared<bool>(false);
    co_await runScreenAction(this, rollbackInto(*rollbackModel_, done), std::move(options));
    // rolledBack is emitted only when the body still exists and the rollback reported success.
    if (self && *done) {
        emit rolledBack();
    }
}

}  // namespace ferrolin
