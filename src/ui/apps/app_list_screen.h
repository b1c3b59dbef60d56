#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ui/screen_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class AppFilterBar;
class AppIconClient;
class AppListController;
class AsyncView;
class GooglePackageManagerCard;
struct AppCatalogEntry;
struct AppGroup;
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
    // Syncs the shown store and reports the outcome (snack bar or sync errors dialog); asked for
    // while a sync runs, it syncs once that one ends.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render();
    // What the sync that runs does, in words: all accounts or the chosen one.
    [[nodiscard]] QString syncingMessage() const;
    void renderTabs();
    void renderFilterBar();
    void renderPackageCard();
    void renderContent();
    // Puts the group cards that come into view, and one screen more, into the list as it scrolls,
    // and builds a few tiles of the next card ahead of the view.
    void buildGroupsInView();
    // Builds the next card's header and tiles, up to `pieces` of them (all that are left for none).
    void prepareNextGroup(std::optional<std::size_t> pieces);
    void startGroup(const AppGroup& group);
    void discardPreparedGroup();
    [[nodiscard]] QWidget* buildEmptyState();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void openApp(const AppCatalogEntry& entry);
    [[nodiscard]] QCoro::Task<> refreshAndReport();
    // The refresh as one awaitable action; its failure is shown as a sanitised toast.
    [[nodiscard]] static QCoro::Task<> runRefresh(QPointer<AppListScreen> self);

    ScreenContext context_;
    // A sync was asked for while another ran; it starts once that one ends.
    bool syncAfterCurrent_ = false;
    AppListController* controller_;
    std::unique_ptr<AppIconClient> icons_;
    QWidget* refreshButton_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* tabs_ = nullptr;
    QWidget* filterCard_ = nullptr;
    AppFilterBar* filterBar_ = nullptr;
    QLineEdit* accountSearch_ = nullptr;
    QPushButton* foldButton_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* noAccountMatch_ = nullptr;
    QWidget* packageHolder_ = nullptr;
    GooglePackageManagerCard* packageCard_ = nullptr;
    QWidget* page_ = nullptr;
    AsyncView* view_ = nullptr;
    QScrollArea* groupsScroll_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    // The groups of the list as shown and those of them that are open, the number of them whose
    // cards are in the list, and the height those cards take.
    std::vector<AppGroup> shownGroups_;
    std::set<std::string> openGroups_;
    std::size_t builtGroups_ = 0;
    int builtHeight_ = 0;
    // The card after them, built ahead a few tiles at a time: a child of the list's content, never
    // shown and outside its column until it is whole, so the cards in sight never change size.
    struct PreparedGroup {
        QPointer<QWidget> surface;
        QVBoxLayout* column = nullptr;
        // Its tiles built so far, and whether those are all it shows.
        std::size_t tiles = 0;
        bool whole = false;
    };
    PreparedGroup prepared_;
};

// The sync errors dialog over the window that holds `context`: the issue lines, the count of
// those left out and, with a project number, a button that opens its Google Cloud console page.
void showSyncErrorsDialog(QWidget* context, const ScreenContext& screen, const SyncErrorsDialogContent& content);

// The Google Cloud console page of the Google Play Android Developer API for the project.
[[nodiscard]] QString googleCloudConsoleUrl(const std::string& projectNumber);

}  // namespace ferrolin
