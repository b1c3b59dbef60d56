#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/change_history_filters.h"
#include "logic/change_history/write_outcome.h"
#include "models/app_preferences.h"
#include "ui/design_system/app_status_tone.h"
#include "utils/localization_keys.h"

class QComboBox;
class QFontMetrics;
class QLabel;
class QPushButton;

namespace ferrolin {

class AppCheckBox;
class AuditRollbackModel;
class Localization;
class NotificationService;

// One filter of the change history: an optional "all" entry and the given entries, showing the
// stored value when it is among them and otherwise "all" (or the first entry). Showing another
// value never changes the stored filter; choosing an entry reports it.
class FilterDropdown : public QWidget {
    Q_OBJECT
public:
    FilterDropdown(QString allLabel, bool includesAll, std::function<void(const std::string&)> onChosen,
                   QWidget* parent = nullptr);

    void setEntries(const std::vector<AuditFilterOption>& entries, const std::string& stored);
    [[nodiscard]] std::string shownValue() const { return shown_; }
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] QComboBox* comboBox() const { return combo_; }

private:
    QString allLabel_;
    bool includesAll_;
    std::function<void(const std::string&)> onChosen_;
    QComboBox* combo_;
    std::vector<AuditFilterOption> entries_;
    std::string shown_;
    bool filling_ = false;
};

// The badge and tone of an entry's outcome, in the words of the one table.
struct AuditOutcomeStyle {
    UserText label;
    AppStatusTone tone;
};
[[nodiscard]] AuditOutcomeStyle auditOutcomeStyle(const WriteOutcome& outcome);

// The card padding and the gap between cards of a table density.
struct AuditCardSpacing {
    int padding;
    int gap;
};
[[nodiscard]] AuditCardSpacing auditCardSpacing(TableDensity density);

// The meta line of an entry: product, app, account and date, each run isolated.
[[nodiscard]] QString auditMetaLine(const AuditEntryViewModel& model);
// What stands between two rows of a card's preview.
inline const QString kAuditPreviewGap = QStringLiteral("  ");
// The card's preview of the first three rows, as auditChangesPreview words it, with each
// territory's name isolated in its own direction and each signed amount set apart by
// isolatedAmount, so that a right-to-left line keeps every sign before its amount.
[[nodiscard]] QString auditPreviewLine(const AuditEntryViewModel& model, const MessageTranslator& translate);
// The same preview fitted to `width` pixels of `metrics`: as many whole rows as fit, "…" standing
// for the rest. No row is cut inside its amount, so none loses its sign or currency; where even
// the first row is too long, its territory's name gives way, ending in "…".
[[nodiscard]] QString auditPreviewLine(const AuditEntryViewModel& model, const MessageTranslator& translate,
                                       const QFontMetrics& metrics, int width);

// The width of the widest outcome badge, so that the texts of all cards start in one column.
[[nodiscard]] int auditBadgeColumnWidth(const Localization& localization);

// The body of an entry's detail sheet: the outcome of a write the store did not take whole, the
// territories left out of it, then each territory by name (its alpha-2 code beneath) in the
// language's alphabetical order, with its old and new price, how the store took it, and its
// movement. Given a
// rollback (a Google Play write the store took lines of), its written lines carry a checkbox and
// the body the rollback controls; the rollback lives as long as the body.
class AuditDetailBody : public QWidget {
    Q_OBJECT
public:
    AuditDetailBody(const AuditEntryViewModel& model, const Localization& localization,
                    AuditRollbackModel* rollback = nullptr, const NotificationService* notifications = nullptr,
                    QWidget* parent = nullptr);

    // Null for a write the store took whole.
    [[nodiscard]] QWidget* outcomeBanner() const { return banner_; }
    // How the store took each line, in line order.
    [[nodiscard]] const std::vector<QLabel*>& lineStates() const { return states_; }
    // Each line's territory name, in line order.
    [[nodiscard]] const std::vector<QLabel*>& lineNames() const { return names_; }
    // One per line, null for a line that cannot be rolled back; empty without a rollback.
    [[nodiscard]] const std::vector<AppCheckBox*>& checkBoxes() const { return boxes_; }
    // Null without a rollback.
    [[nodiscard]] QPushButton* rollbackButton() const { return rollback_; }
    [[nodiscard]] QPushButton* toggleAllButton() const { return toggleAll_; }
    // Asks which regions go back, then rolls them back.
    QCoro::Task<> confirmAndRollback();

signals:
    // The store took every region sent, or nothing was sent: the sheet may close.
    void rolledBack();

private:
    void render();

    AuditEntryViewModel model_;
    const Localization& localization_;
    AuditRollbackModel* rollbackModel_;
    const NotificationService* notifications_;
    QWidget* banner_ = nullptr;
    std::vector<QLabel*> states_;
    std::vector<QLabel*> names_;
    std::vector<QLabel*> rollbackStates_;
    std::vector<AppCheckBox*> boxes_;
    QPushButton* rollback_ = nullptr;
    QPushButton* toggleAll_ = nullptr;
};

}  // namespace ferrolin
