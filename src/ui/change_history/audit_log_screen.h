#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/change_history_filters.h"
#include "ui/screen_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class AppPageHeader;
class AsyncView;
class AuditLogList;
class AuditLogScreenController;
class FilterDropdown;
struct AuditLogScreenView;
struct AuditRollbackMessage;

// The Changes tab: every recorded price change, newest first and page by page, narrowed by
// platform, account, app, period and search, with each entry's details and the CSV export.
class AuditLogScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuditLogScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~AuditLogScreen() override;

    // Made on first use; the screen makes it when it first shows.
    [[nodiscard]] AuditLogScreenController& controller();
    [[nodiscard]] AsyncView* asyncView() const { return view_; }
    [[nodiscard]] QPushButton* exportButton() const { return export_; }
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QWidget* filterPanel() const { return filterPanel_; }
    // The notice that the list holds the one entry the dashboard opened, with its way back to
    // all; hidden otherwise.
    [[nodiscard]] QWidget* singledOutNotice() const { return singledOut_; }
    [[nodiscard]] FilterDropdown* platformDropdown() const { return platform_; }
    [[nodiscard]] FilterDropdown* accountDropdown() const { return account_; }
    [[nodiscard]] FilterDropdown* appDropdown() const { return app_; }
    [[nodiscard]] FilterDropdown* periodDropdown() const { return period_; }
    // The shown entries' cards.
    [[nodiscard]] AuditLogList* entryList() const { return cards_; }
    // The load-more button; null while no more pages exist.
    [[nodiscard]] QPushButton* loadMoreButton() const { return loadMore_; }
    // Whether the filters stand in one row (the panel is at least 900 px wide).
    [[nodiscard]] bool filtersInOneRow() const;

    // Opens the entry's detail sheet; completes when it closes.
    QCoro::Task<> showDetail(AuditEntryViewModel model);
    // A rollback's message as a toast of its tone.
    void tellRollback(const AuditRollbackMessage& message);
    // Exports the entries as CSV through the save dialog, offering `fileName`.
    QCoro::Task<> exportEntries(std::vector<AuditEntryViewModel> models, std::string fileName);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    // Makes the controller unless it exists; false, with the failure shown, when the scope
    // cannot give what it reads.
    [[nodiscard]] bool start();
    void render(const AuditLogScreenView& view);
    void renderList(const AuditLogScreenView& view);
    [[nodiscard]] QWidget* buildFilterPanel();
    [[nodiscard]] QWidget* buildSingledOutNotice();
    [[nodiscard]] QPushButton* buildLoadMore(const AuditLogScreenView& view, bool withIcon);
    void startLoadMore();
    [[nodiscard]] QCoro::Task<> loadMoreAction();

    ScreenContext context_;
    AuditLogScreenController* controller_ = nullptr;
    // The filters of the controller a language switch replaced, for the one made next.
    std::optional<AuditFilters> keptFilters_;
    QWidget* page_ = nullptr;
    AppPageHeader* header_ = nullptr;
    AsyncView* view_ = nullptr;
    QPushButton* export_ = nullptr;
    QWidget* filterPanel_ = nullptr;
    FilterDropdown* platform_ = nullptr;
    FilterDropdown* account_ = nullptr;
    FilterDropdown* app_ = nullptr;
    FilterDropdown* period_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* singledOut_ = nullptr;
    QLabel* shownCaption_ = nullptr;
    QScrollArea* list_ = nullptr;
    AuditLogList* cards_ = nullptr;
    QPushButton* loadMore_ = nullptr;
};

}  // namespace ferrolin
