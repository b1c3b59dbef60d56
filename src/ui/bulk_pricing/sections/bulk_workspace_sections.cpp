/*
 * Draws three cards of the bulk page: the header with the template buttons, the catalogue-scope
 * card and the import-warnings card. Each card gets its words and actions when built and redraws
 * from present(). The header rebuilds its layout only when it switches between stacked and side by
 * side. The scope buttons are rebuilt only when the scope changes, and the warning lines only when
 * the list differs. fillSelect refills the combo boxes with their signals blocked, so a redraw
 * never reports a choice; the user's choices arrive through activated.
 */
#include "ui/bulk_pricing/sections/bulk_workspace_sections.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "logic/bulk_pricing/bulk_pricing_layout.h"
#include "ui/bulk_pricing/sections/section_row.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// A label in the card-title typography, used as the first line of each card.
QLabel* cardTitle(const QString& text)
{
    return styledLabel(text, AppTextRole{&AppTypography::cardTitle});
}

// A select whose options are (value, label) pairs in the given order; a later pair with the
// same value replaces the label of the earlier one. A value the options lack shows itself.
void fillSelect(QComboBox& select, const std::vector<std::pair<std::string, std::string>>& options,
                const std::optional<std::string>& value, const QString& placeholder)
{
    // Blocks the box's signals for the whole refill, so clearing it and setting the index raise no
    // change signals.
    const QSignalBlocker quiet(&select);
    select.clear();
    select.setPlaceholderText(placeholder);
    for (const auto& [key, label] : options) {
        const QString data = QString::fromStdString(key);
        // Example: the pairs (a, "One"), (b, "Two"), (a, "Uno") give two items, with a labelled
        // "Uno".
        const int existing = select.findData(data);
        if (existing >= 0) {
            select.setItemText(existing, QString::fromStdString(label));
        } else {
            select.addItem(QString::fromStdString(label), data);
        }
    }
    // Without a value nothing is selected and the placeholder shows.
    if (!value) {
        select.setCurrentIndex(-1);
        return;
    }
    int index = select.findData(QString::fromStdString(*value));
    // A value missing from the options is appended with its own text as its label, so a key "x"
    // shows as "x".
    if (index < 0) {
        select.addItem(QString::fromStdString(*value), QString::fromStdString(*value));
        index = select.count() - 1;
    }
    select.setCurrentIndex(index);
}

}  // namespace

// ---- Header -----------------------------------------------------------------------------------------------

BulkHeader::BulkHeader(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , layout_(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , export_(
          appButton(localization.tr(LocalizationKeys::exportCsv), AppButtonVariant::outline, actions_.exportTemplate))
    , import_(appButton(localization.tr(LocalizationKeys::bulkPricingButtonsImportTemplate), AppButtonVariant::outline,
                        actions_.importTemplate))
{
    setObjectName(QStringLiteral("bulk-header"));
    export_->setObjectName(QStringLiteral("bulk-export-template"));
    import_->setObjectName(QStringLiteral("bulk-import-template"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // arranged_ is still false here, so this first call always lays out the buttons.
    arrange(width());
}

void BulkHeader::present(bool busy, bool canExport)
{
    // Export needs an idle page, the controller's permission and an action; import needs only an
    // idle page and an action.
    export_->setEnabled(!busy && canExport && actions_.exportTemplate);
    import_->setEnabled(!busy && actions_.importTemplate);
}

void BulkHeader::resizeEvent(QResizeEvent* event)
{
    // Arranges for the new width before the base handler runs.
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void BulkHeader::arrange(int width)
{
    // Widths below kBulkHeaderStackBelow put the buttons in a column.
    const bool stacked = width < kBulkHeaderStackBelow;
    // An unchanged arrangement keeps the layout; it is rebuilt only when stacking flips or on the
    // first call.
    if (arranged_ && stacked == stacked_) {
        return;
    }
    arranged_ = true;
    stacked_ = stacked;
    // Removes every item, including the old stretch. Deleting a taken widget item leaves its
    // widget alive, so the two buttons can be added again.
    while (layout_->count() > 0) {
        delete layout_->takeAt(0);
    }
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side, a leading stretch pushes the buttons to the right; stacked, they fill the
    // column from the top.
    if (!stacked) {
        layout_->addStretch(1);
    }
    layout_->addWidget(export_);
    layout_->addWidget(import_);
}

// ---- Catalogue scope ------------------------------------------------------------------------------------------

ExportPanel::ExportPanel(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , actions_(std::move(actions))
    , apps_(new QComboBox)
    , accounts_(new QComboBox)
    , caption_(styledLabel(localization.tr(LocalizationKeys::bulkPricingDescriptionsCatalogScope),
                           AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}))
{
    setObjectName(QStringLiteral("bulk-export-panel"));
    apps_->setObjectName(QStringLiteral("bulk-app-select"));
    accounts_->setObjectName(QStringLiteral("bulk-account-select"));
    caption_->setObjectName(QStringLiteral("bulk-all-accounts-caption"));
    caption_->setWordWrap(true);
    // activated is emitted only for the user's choice, not for fillSelect's refill; the item's
    // data is the app key or account id.
    QObject::connect(apps_, &QComboBox::activated, this, [this](int index) {
        if (actions_.appChanged && index >= 0) {
            actions_.appChanged(apps_->itemData(index).toString().toStdString());
        }
    });
    QObject::connect(accounts_, &QComboBox::activated, this, [this](int index) {
        if (actions_.accountChanged && index >= 0) {
            actions_.accountChanged(accounts_->itemData(index).toString().toStdString());
        }
    });
    auto* content = new QWidget;
    auto* column = appColumn(content, 12);
    column->addWidget(cardTitle(localization_.tr(LocalizationKeys::bulkPricingLabelsCatalogScope)));
    auto* buttons = new QWidget;
    buttonsHolder_ = appColumn(buttons);
    column->addWidget(buttons);
    column->addWidget(apps_);
    column->addWidget(accounts_);
    column->addWidget(caption_);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::flat}));
}

// Indexes the buttons by the scope's enum value; it returns null before the first present() and
// for a value past the end.
QPushButton* ExportPanel::scopeButton(BulkExportScope scope) const
{
    const auto index = static_cast<std::size_t>(scope);
    return index < scopeButtons_.size() ? scopeButtons_[index] : nullptr;
}

void ExportPanel::present(BulkExportScope scope, const std::vector<AppCatalogEntry>& apps,
                          const std::vector<AppConnection>& accounts, const BulkSelections& selections)
{
    // The buttons are rebuilt only when the scope differs from the one last drawn.
    if (shownScope_ != scope) {
        // The selected button is a primary one: rebuilt rather than restyled.
        while (QLayoutItem* item = buttonsHolder_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        auto* row = new QWidget;
        auto* flow = new FlowLayout(row, 8, 8);
        scopeButtons_.clear();
        // scopeButtons_ is filled in this order, and scopeButton() indexes it by the enum's value.
        const std::pair<BulkExportScope, LocalizationKeys> scopes[] = {
            {BulkExportScope::app, LocalizationKeys::bulkPricingLabelsSingleApp},
            {BulkExportScope::account, LocalizationKeys::bulkPricingLabelsAccount},
            {BulkExportScope::allAccounts, LocalizationKeys::bulkPricingLabelsAllAccounts},
        };
        for (const auto& [each, label] : scopes) {
            QPushButton* button
                = appButton(localization_.tr(label),
                            each == scope ? AppButtonVariant::primary : AppButtonVariant::outline, [this, each] {
                                if (actions_.scopeChanged) {
                                    actions_.scopeChanged(each);
                                }
                            });
            button->setObjectName(QStringLiteral("bulk-scope-button"));
            flow->addWidget(button);
            scopeButtons_.push_back(button);
        }
        buttonsHolder_->addWidget(row);
        shownScope_ = scope;
    }
    // The options are rebuilt on every present(); fillSelect replaces the box's items each time.
    std::vector<std::pair<std::string, std::string>> appOptions;
    for (const AppCatalogEntry& app : apps) {
        appOptions.emplace_back(app.key(), app.metadata.displayName);
    }
    std::vector<std::pair<std::string, std::string>> accountOptions;
    for (const AppConnection& account : accounts) {
        accountOptions.emplace_back(account.id, account.label);
    }
    const QString placeholder = localization_.tr(LocalizationKeys::commonSelect);
    fillSelect(*apps_, appOptions, selections.appKey, placeholder);
    fillSelect(*accounts_, accountOptions, selections.connectionId, placeholder);
    // Only the control of the chosen scope shows: the app select, the account select, or the
    // all-accounts caption.
    apps_->setVisible(scope == BulkExportScope::app);
    accounts_->setVisible(scope == BulkExportScope::account);
    caption_->setVisible(scope == BulkExportScope::allAccounts);
}

// ---- Warnings -------------------------------------------------------------------------------------------------------

WarningPanel::WarningPanel(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
{
    setObjectName(QStringLiteral("bulk-warning-panel"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 6);
    column->addWidget(cardTitle(localization_.tr(LocalizationKeys::bulkPricingTitlesImportWarnings)));
    auto* lines = new QWidget;
    lines_ = appColumn(lines, 4);
    column->addWidget(lines);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::flat}));
    // No card or toast stands over a warning the user must read.
    declareReadable(*this);
}

void WarningPanel::present(const std::vector<std::string>& warnings)
{
    // The line count makes the first call build even when the list equals the initial shown_; an
    // empty list builds no lines, so it is redone on each call.
    if (warnings == shown_ && lines_->count() > 0) {
        return;
    }
    shown_ = warnings;
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // warningLines() splits the list into the lines to show and a count of the rest.
    const BulkWarningLines shown = warningLines(warnings);
    const AppTextRole warningRole{&AppTypography::caption, tokenColor(&AppColorTokens::warning)};
    for (const std::string& warning : shown.shown) {
        QLabel* line = styledLabel(QString::fromStdString(warning), warningRole);
        // Plain text format, so a warning's characters are never read as rich text markup.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        lines_->addWidget(line);
    }
    // The rest is summed up in one more line that carries its count.
    if (shown.moreCount > 0) {
        lines_->addWidget(styledLabel(localization_.tr(LocalizationKeys::bulkPricingMessagesMoreWarnings,
                                                       {{QStringLiteral("count"), QString::number(shown.moreCount)}}),
                                      warningRole));
    }
}

// Every label in display order, the "more" line included when there is one.
std::vector<QLabel*> WarningPanel::lines() const
{
    std::vector<QLabel*> found;
    for (int index = 0; index < lines_->count(); ++index) {
        if (auto* label = qobject_cast<QLabel*>(lines_->itemAt(index)->widget())) {
            found.push_back(label);
        }
    }
    return found;
}

}  // namespace ferrolin
