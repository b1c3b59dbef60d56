#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ui/screen_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppFilterBar;
class AppListController;
class AsyncView;
struct AppCatalogEntry;
struct AppSyncIssue;
struct SyncErrorsDialogContent;

// The Apps tab: the synced apps of one store grouped by account, with the store tabs, the
// account filter, the app search, the folding of the groups and the refresh from the stores.
class AppListScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppListScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~AppListScreen() override;

    [[nodiscard]] AppListController& controller() const { return *controller_; }
    // Syncs the shown store and reports the outcome (snack bar or sync errors dialog).
    void refresh();

private:
    void render();
    void renderTabs();
    void renderFilterBar();
    void renderContent();
    [[nodiscard]] QWidget* buildGroup(const std::string& name, const std::vector<AppCatalogEntry>& entries, bool open);
    [[nodiscard]] QWidget* buildEmptyState();
    void openApp(const AppCatalogEntry& entry);
    [[nodiscard]] QCoro::Task<> refreshAndReport();

    ScreenContext context_;
    AppListController* controller_;
    QWidget* refreshButton_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* tabs_ = nullptr;
    QWidget* filterCard_ = nullptr;
    AppFilterBar* filterBar_ = nullptr;
    QLineEdit* accountSearch_ = nullptr;
    QPushButton* foldButton_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* noAccountMatch_ = nullptr;
    AsyncView* view_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
};

// The sync errors dialog over the window that holds `context`: the issue lines, the count of
// those left out and, with a project number, a button that opens its Google Cloud console page.
void showSyncErrorsDialog(QWidget* context, const ScreenContext& screen, const SyncErrorsDialogContent& content);

// The Google Cloud console page of the Google Play Android Developer API for the project.
[[nodiscard]] QString googleCloudConsoleUrl(const std::string& projectNumber);

}  // namespace ferrolin
