/*
 * Builds and refreshes the bulk pricing rules card: a strategy summary that opens the picker, a
 * minimum US price input with its problem line, a price ending dropdown, and a summary banner
 * under them. The constructor builds every widget once and places the three fields in a grid.
 * present() copies the view into view_ and fills each widget from it; openStrategyPicker and
 * showMinimumProblem later read that stored view, so they follow the last presentation. What the
 * user changes goes out through the Actions callbacks, each called only when it is set.
 * resizeEvent regrids the fields only when the width moves into another layout.
 */
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include "foundation/locale_format.h"
#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "logic/bulk_pricing/bulk_pricing_rows.h"
#include "logic/number_entry.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "services/support/task_helpers.h"
#include "ui/bulk_pricing/sections/section_row.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/price_ending_select.h"
#include "ui/widgets/strategy_icon.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The spacing in pixels between the rule fields, across and down the grid alike.
constexpr int kGap = 12;

// Counts how much of the rules' ladder the strategy covers, passing the coverage snapshot as a
// pointer that is null while none is held, and turns the count into translated text; none when
// strategyCoverageText has nothing to say, and present() then hides the coverage label.
std::optional<QString> coverageLine(const Localization& localization, const PricingRulesView& view,
                                    const std::string& key)
{
    const std::optional<UserText> line = strategyCoverageText(
        strategyCoverageCount(key, view.coverage ? &*view.coverage : nullptr, view.customStrategies),
        view.coverageLoading, view.platform);
    if (!line) {
        return std::nullopt;
    }
    return localization.trText(*line);
}

// Puts one control under its label in a column; the closing stretch keeps both at the top when the
// grid row is taller than this field.
QWidget* ruleField(const QString& label, QWidget* control)
{
    auto* field = new QWidget;
    auto* column = appColumn(field, 6);
    column->addWidget(styledLabel(label, AppTextRole{&AppTypography::label}));
    column->addWidget(control);
    column->addStretch(1);
    return field;
}

}  // namespace

// ---- Rules panel -----------------------------------------------------------------------------------------

PricingRulesPanel::PricingRulesPanel(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , actions_(std::move(actions))
    , fieldsHost_(new QWidget)
    , fields_(new QGridLayout(fieldsHost_))
    , strategyLabel_(styledLabel({}, AppTextRole{&AppTypography::bodyStrong}))
    , coverageLabel_(
          styledLabel({}, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}))
    , minimum_(new QLineEdit)
    , minimumProblem_(styledLabel({}, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::destructive)}))
    , ending_(new PriceEndingSelect(localization.tr(LocalizationKeys::featureUxPreviewNoPreference),
                                    [this](std::optional<double> value) {
                                        // The ending action is optional: a change made while none
                                        // is set goes nowhere.
                                        if (actions_.endingChanged) {
                                            actions_.endingChanged(value);
                                        }
                                    }))
{
    setObjectName(QStringLiteral("bulk-pricing-rules"));
    ending_->setObjectName(QStringLiteral("bulk-ending-dropdown"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 16);

    auto* header = new QWidget;
    auto* headerRow = sectionRow(header, 12);
    auto* titles = new QWidget;
    auto* titleColumn = appColumn(titles, 4);
    titleColumn->addWidget(styledLabel(localization_.tr(LocalizationKeys::bulkPricingLabelsPricingRules),
                                       AppTextRole{&AppTypography::cardTitle}));
    QLabel* description
        = styledLabel(localization_.tr(LocalizationKeys::bulkPricingDescriptionsPricingRules),
                      AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    description->setWordWrap(true);
    titleColumn->addWidget(description);
    headerRow->addWidget(titles, 1);
    headerRow->addWidget(new AppStatusBadge(localization_.tr(LocalizationKeys::bulkPricingLabelsPricingRules),
                                            AppIconRole::info, AppStatusTone::info),
                         0, Qt::AlignTop);
    column->addWidget(header);

    // The strategy: a summary that opens the picker.
    auto* strategyContent = new QWidget;
    auto* strategyRow = sectionRow(strategyContent, 10);
    auto* iconHolder = new QWidget;
    iconHolder->setObjectName(QStringLiteral("bulk-strategy-icon"));
    (void)appColumn(iconHolder);
    strategyRow->addWidget(iconHolder, 0, Qt::AlignVCenter);
    auto* strategyTexts = new QWidget;
    auto* strategyColumn = appColumn(strategyTexts, 2);
    // Wrapped: a long strategy name in a narrow window takes a second line, not the page's width.
    strategyLabel_->setWordWrap(true);
    coverageLabel_->setWordWrap(true);
    strategyColumn->addWidget(strategyLabel_);
    strategyColumn->addWidget(coverageLabel_);
    strategyRow->addWidget(strategyTexts, 1);
    strategyRow->addWidget(new AppIconView(AppIconRole::chevronDown, 16, tokenColor(&AppColorTokens::mutedForeground)));
    // The whole surface answers a tap, so a tap anywhere on the summary, icon or chevron opens the
    // picker with the last presented view.
    strategyField_ = new AppSurface(strategyContent,
                                    {.variant = AppSurfaceVariant::interactive,
                                     .padding = QMargins(12, 10, 12, 10),
                                     .onTap = [this] { openStrategyPicker(); }});
    strategyField_->setObjectName(QStringLiteral("bulk-strategy-field"));

    minimum_->setObjectName(QStringLiteral("bulk-minimum-price"));
    // The placeholder is zero written with two decimals by formatNumber, so it follows the
    // locale's number format.
    minimum_->setPlaceholderText(QString::fromStdString(formatNumber(0.0, 2)));
    minimum_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* minimumField = new QWidget;
    QVBoxLayout* minimumColumn = appColumn(minimumField, 4);
    auto* minimumRow = new QWidget;
    auto* minimumLayout = sectionRow(minimumRow, 6);
    minimumLayout->addWidget(styledLabel(QStringLiteral("US$"), AppTextRole{&AppTypography::label}));
    minimumLayout->addWidget(minimum_, 1);
    minimumColumn->addWidget(minimumRow);
    minimumProblem_->setObjectName(QStringLiteral("bulk-minimum-problem"));
    minimumProblem_->setWordWrap(true);
    minimumProblem_->hide();
    minimumColumn->addWidget(minimumProblem_);
    // textEdited fires only for the user's typing, not for setText in present(), so a presented
    // minimum is never sent back as a change; the problem line is updated before the action runs.
    QObject::connect(minimum_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        showMinimumProblem(typed);
        if (actions_.minimumChanged) {
            actions_.minimumChanged(typed.toStdString());
        }
    });

    // The order here is the order of the grid: arrange() places the fields by index, so the
    // strategy comes first and takes the widest share in one row.
    fieldWidgets_ = {ruleField(localization_.tr(LocalizationKeys::bulkPricingLabelsPriceStrategy), strategyField_),
                     ruleField(localization_.tr(LocalizationKeys::bulkPricingLabelsMinimumPrice), minimumField),
                     ruleField(localization_.tr(LocalizationKeys::bulkPricingLabelsPriceEnding), ending_)};
    fields_->setContentsMargins(0, 0, 0, 0);
    fields_->setHorizontalSpacing(kGap);
    fields_->setVerticalSpacing(kGap);
    column->addWidget(fieldsHost_);

    auto* summaryBox = new QWidget;
    summaryHolder_ = appColumn(summaryBox);
    column->addWidget(summaryBox);

    auto* surface = new AppSurface(content, {.variant = AppSurfaceVariant::flat});
    auto* outer = appColumn(this);
    outer->addWidget(surface);
    // fieldsPerLine_ starts at 0, which no layout gives, so this first call always puts the fields
    // into the grid before any resize.
    arrange(width());
}

void PricingRulesPanel::present(const PricingRulesView& view)
{
    // Kept because the picker request and the minimum's bound read it later, between
    // presentations.
    view_ = view;
    const MessageTranslator translate = localization_.messageTranslator();
    const std::string label = strategyLabel(view.strategyKey, view.customStrategies, translate, view.platform);
    strategyLabel_->setText(QString::fromStdString(label));
    strategyField_->setAccessibleName(QString::fromStdString(label));
    // The holder is found by the object name given in the constructor; its old icon is taken out
    // and deleted before the new one goes in, so it holds one icon for the current key.
    QWidget* iconHolder = strategyField_->findChild<QWidget*>(QStringLiteral("bulk-strategy-icon"));
    if (QLayoutItem* old = iconHolder->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    iconHolder->layout()->addWidget(new StrategyIcon(view.strategyKey, true));
    const std::optional<QString> coverage = coverageLine(localization_, view, view.strategyKey);
    coverageLabel_->setText(coverage.value_or(QString()));
    coverageLabel_->setVisible(coverage.has_value());

    const QString minimum = QString::fromStdString(view.minimumText);
    // Set only when it differs, so a presentation that echoes what was just typed leaves the
    // input's cursor and undo history alone.
    if (minimum_->text() != minimum) {
        minimum_->setText(minimum);
    }
    // The problem line follows a presented minimum as well as a typed one, so a value set from
    // outside shows its problem too.
    showMinimumProblem(minimum);
    ending_->setValue(view.preferredEnding);

    // Built from the same label as the strategy field, so the banner and the field name the
    // strategy alike.
    const PricingRulesSummaryText summary
        = pricingRulesSummary(view.entityType, view.platform, label, view.minimumText, view.preferredEnding);
    const QString message
        = localization_.tr(LocalizationKeys::featureUxPricingBulkRulesSummary,
                           {{QStringLiteral("ladder"), localization_.trText(summary.ladder)},
                            {QStringLiteral("strategy"), QString::fromStdString(summary.strategyLabel)},
                            {QStringLiteral("minimum"), localization_.trText(summary.minimum)},
                            {QStringLiteral("ending"), localization_.trText(summary.ending)}});
    // A new banner is made only when the message changed or the old one is gone; summary_ is a
    // QPointer, so it reads null once its widget is deleted, and delete on null does nothing on
    // the first call.
    if (message != summaryText_ || summary_.isNull()) {
        delete summary_;
        summary_ = new AppInlineBanner(localization_.tr(LocalizationKeys::bulkPricingLabelsPricingRules), message,
                                       AppStatusTone::info);
        summary_->setObjectName(QStringLiteral("bulk-pricing-rules-summary"));
        summaryHolder_->addWidget(summary_);
        // In place of the old one in the same frame: a layout shows a new child a turn later,
        // and the page would shrink and grow back meanwhile.
        summary_->show();
        summaryText_ = message;
    }
}

// The fields are regridded for the new width before the base class handles the event.
void PricingRulesPanel::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void PricingRulesPanel::arrange(int width)
{
    // Three layouts give 3, 2 or 1 fields per line; any other layout value counts as one per line.
    const PricingRulesLayout layout = pricingRulesLayout(width);
    const int perLine = layout == PricingRulesLayout::oneRow ? 3 : layout == PricingRulesLayout::twoPerLine ? 2 : 1;
    // An unchanged count leaves the grid untouched, so most resizes cost nothing here.
    if (perLine == fieldsPerLine_) {
        return;
    }
    fieldsPerLine_ = perLine;
    for (QWidget* field : fieldWidgets_) {
        fields_->removeWidget(field);
    }
    // All three stretches are cleared first: a column left from a wider layout would otherwise
    // keep its share.
    for (int column = 0; column < 3; ++column) {
        fields_->setColumnStretch(column, 0);
    }
    for (std::size_t index = 0; index < fieldWidgets_.size(); ++index) {
        const int position = static_cast<int>(index);
        // Row and column come from the index: with 2 per line the fields at 0, 1 and 2 land at
        // (0,0), (0,1) and (1,0); with 1 per line each takes its own row.
        fields_->addWidget(fieldWidgets_[index], position / perLine, position % perLine, Qt::AlignTop);
    }
    if (perLine == 3) {
        // The strategy takes the widest share: 3 : 2 : 2.
        fields_->setColumnStretch(0, 3);
        fields_->setColumnStretch(1, 2);
        fields_->setColumnStretch(2, 2);
    } else {
        for (int column = 0; column < perLine; ++column) {
            fields_->setColumnStretch(column, 1);
        }
    }
}

void PricingRulesPanel::openStrategyPicker()
{
    // The request is built from view_, so the picker lists the strategies and platform of the last
    // presentation.
    openStrategyPickerSheet(
        this, localization_,
        strategyPickerRequestOf(view_, view_.platform,
                                localization_.tr(LocalizationKeys::bulkPricingTitlesSelectStrategy)),
        [this](const std::string& key) {
            if (actions_.strategyChanged) {
                actions_.strategyChanged(key);
            }
        },
        "PricingRulesPanel.pickStrategy");
}

// The bound depends on view_.platform, so before the first present() it is the bound of the
// default platform, apple.
void PricingRulesPanel::showMinimumProblem(const QString& typed)
{
    // An unreadable minimum counts as none; the sentence says so before the preview runs.
    const std::optional<UserText> problem = numberEntryProblem(typed.toStdString(), NumberEntryRule::blankOrZeroOrMore,
                                                               false, bulkMinimumBound(view_.platform));
    // A readable minimum clears the text and hides the line.
    minimumProblem_->setText(problem ? localization_.trText(*problem) : QString());
    minimumProblem_->setVisible(problem.has_value());
}
}  // namespace ferrolin
