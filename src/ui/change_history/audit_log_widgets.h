#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/change_history_filters.h"
#include "models/app_preferences.h"
#include "ui/design_system/app_status_tone.h"
#include "utils/localization_keys.h"

class QComboBox;

namespace ferrolin {

class Localization;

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

// The badge and tone of an entry's outcome.
struct AuditOutcomeStyle {
    LocalizationKeys label;
    AppStatusTone tone;
};
[[nodiscard]] AuditOutcomeStyle auditOutcomeStyle(AuditEntryOutcome outcome);

// The card padding and the gap between cards of a table density.
struct AuditCardSpacing {
    int padding;
    int gap;
};
[[nodiscard]] AuditCardSpacing auditCardSpacing(TableDensity density);

// One run of a line that mixes directions, set apart by first-strong isolates.
[[nodiscard]] QString isolatedRun(const std::string& run);
// The meta line of an entry: app, account and date, each run isolated.
[[nodiscard]] QString auditMetaLine(const AuditEntryViewModel& model);
// The card's preview of the first three rows, as auditChangesPreview words it, with each code
// and each signed amount isolated left to right, so that a right-to-left line keeps every sign
// before its amount.
[[nodiscard]] QString auditPreviewLine(const AuditLogEntry& entry, const MessageTranslator& translate);

// The width of the widest outcome badge, so that the texts of all cards start in one column.
[[nodiscard]] int auditBadgeColumnWidth(const Localization& localization);

// The rows of an entry's detail sheet: each territory's code, old and new price and movement.
[[nodiscard]] QWidget* auditDetailBody(const AuditEntryViewModel& model, const Localization& localization);

}  // namespace ferrolin
