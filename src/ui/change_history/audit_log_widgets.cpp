#include "ui/change_history/audit_log_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

#include "foundation/text.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/widgets/view_helpers.h"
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
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

}  // namespace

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
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(kDropdownMinimumCharacters);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setAccessibleName(allLabel_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (filling_) {
            return;
        }
        const QVariant value = combo_->itemData(index);
        onChosen_(value.isValid() ? value.toString().toStdString() : shown_);
    });
}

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
        combo_->addItem(allLabel_,
                        QString::fromLatin1(kAuditFilterAll.data(), static_cast<int>(kAuditFilterAll.size())));
    }
    for (const AuditFilterOption& entry : entries_) {
        combo_->addItem(qt(entry.label), qt(entry.value));
        combo_->setItemData(combo_->count() - 1, qt(entry.label), Qt::ToolTipRole);
    }
    combo_->setCurrentIndex(std::max(0, combo_->findData(qt(shown_))));
    filling_ = false;
}

QString FilterDropdown::shownLabel() const
{
    return combo_->currentText();
}

AuditOutcomeStyle auditOutcomeStyle(AuditEntryOutcome outcome)
{
    switch (outcome) {
    case AuditEntryOutcome::partial:
        return {LocalizationKeys::featureUxAuditPartial, AppStatusTone::warning};
    case AuditEntryOutcome::successful:
        return {LocalizationKeys::featureUxAuditApplied, AppStatusTone::success};
    case AuditEntryOutcome::inProgress:
        return {LocalizationKeys::featureUxAuditInProgress, AppStatusTone::info};
    case AuditEntryOutcome::unknown:
        return {LocalizationKeys::featureUxAuditOutcomeUnknown, AppStatusTone::warning};
    case AuditEntryOutcome::failed:
        break;
    }
    return {LocalizationKeys::featureUxAuditFailed, AppStatusTone::destructive};
}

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

QString isolatedRun(const std::string& run)
{
    // First-strong isolates: each run takes its own direction (an English app name, an Arabic
    // date, a signed amount) and keeps its inner order inside a line of the other direction.
    return QStringLiteral("\u2068") + qt(run) + QStringLiteral("\u2069");
}

QString auditMetaLine(const AuditEntryViewModel& model)
{
    QStringList runs;
    for (const std::string& run : {model.appName, model.accountLabel, model.dateText}) {
        if (!run.empty()) {
            runs << isolatedRun(run);
        }
    }
    return runs.join(QStringLiteral(" \u2022 "));
}

QString auditPreviewLine(const AuditLogEntry& entry, const MessageTranslator& translate)
{
    constexpr std::size_t kPreviewRows = 3;
    QStringList rows;
    for (std::size_t index = 0; index < entry.changes.size() && index < kPreviewRows; ++index) {
        const AuditLogChange& change = entry.changes[index];
        // Codes and amounts are Latin letters and Western digits in every language: set apart
        // left to right, whatever isolates the translated amount carries inside.
        const QString lri = QStringLiteral("\u2066");
        const QString pdi = QStringLiteral("\u2069");
        rows << lri + qt(toUpperAscii(change.countryCode)) + pdi + QLatin1Char(' ') + lri
                + qt(auditChangeDifferenceText(change, translate)) + pdi;
    }
    return rows.join(QStringLiteral("  "));
}

int auditBadgeColumnWidth(const Localization& localization)
{
    int widest = 0;
    for (const AuditEntryOutcome outcome :
         {AuditEntryOutcome::partial, AuditEntryOutcome::successful, AuditEntryOutcome::failed,
          AuditEntryOutcome::inProgress, AuditEntryOutcome::unknown}) {
        const AuditOutcomeStyle style = auditOutcomeStyle(outcome);
        const AppStatusBadge badge(localization.tr(style.label), AppIconRole::success, style.tone);
        widest = std::max(widest, badge.sizeHint().width());
    }
    return widest;
}

QWidget* auditDetailBody(const AuditEntryViewModel& model, const Localization& localization)
{
    const MessageTranslator translate = localization.messageTranslator();
    auto* body = new QWidget;
    auto* column = appColumn(body, 8);
    if (auditEntryOutcome(model.entry) == AuditEntryOutcome::unknown) {
        // The rows below are what was sent; the store may have kept all, some or none of them.
        auto* unknown = new AppInlineBanner(localization.tr(LocalizationKeys::featureUxAuditOutcomeUnknown),
                                            localization.tr(LocalizationKeys::featureUxAuditOutcomeUnknownAdvice),
                                            AppStatusTone::warning);
        unknown->setObjectName(QStringLiteral("auditOutcomeUnknown"));
        column->addWidget(unknown);
    }
    for (const AuditLogChange& change : model.entry.changes) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        QLabel* code
            = styledLabel(qt(toUpperAscii(change.countryCode)), AppTextRole{.style = &AppTypography::bodyStrong});
        code->setFixedWidth(52);
        layout->addWidget(code);
        layout->addWidget(styledLabel(qt(auditChangePricesText(change)), AppTextRole{.style = &AppTypography::numeric}),
                          1);
        QLabel* difference = styledLabel(qt(auditChangeDifferenceText(change, translate)),
                                         AppTextRole{.style = &AppTypography::numeric});
        difference->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(difference);
        column->addWidget(new AppSurface(line, {.variant = AppSurfaceVariant::flat}));
    }
    if (!model.leftOutNames.empty()) {
        QLabel* leftOut
            = styledLabel(localization.tr(LocalizationKeys::featureUxPricingLeftOutRegions,
                                          {{QStringLiteral("territories"), qt(join(model.leftOutNames, ", "))}}),
                          AppTextRole{.style = &AppTypography::body});
        leftOut->setObjectName(QStringLiteral("auditLeftOut"));
        leftOut->setWordWrap(true);
        column->addWidget(leftOut);
    }
    return body;
}

}  // namespace ferrolin
