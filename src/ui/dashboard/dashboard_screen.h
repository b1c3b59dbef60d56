#pragma once

#include <QWidget>
#include <memory>

#include <qcoro/qcorotask.h>

#include "ui/screen_context.h"

class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppIconButton;
class AsyncView;
class DashboardNavigator;
class DashboardScreenController;
class DashboardSources;
struct DashboardSnapshot;

// The home tab: the workspace's figures, the first attention items, connection health, running
// operations and recent changes, with the full refresh from the stores and the price
// calculator. Everything shown comes from the scope's dashboard snapshot.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(const ScreenContext& context, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    [[nodiscard]] DashboardScreenController& controller() const { return *controller_; }
    [[nodiscard]] AppIconButton* refreshButton() const { return refreshButton_; }
    [[nodiscard]] AsyncView* view() const { return view_; }

    // The full refresh; a failure shows a toast and then reaches the application's error handler.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void render();
    void renderContent(const DashboardSnapshot& snapshot);
    void arrangeHeaderAction();
    // Runs a user's action on this page: busy while it runs, a failure shown as a toast.
    void runAction(QCoro::Task<> task);
    [[nodiscard]] QWidget* buildNoConnections();
    [[nodiscard]] QWidget* buildMetrics(const DashboardSnapshot& snapshot);
    [[nodiscard]] QWidget* buildAttention(const DashboardSnapshot& snapshot);
    [[nodiscard]] QWidget* buildSidePanel(const DashboardSnapshot& snapshot);
    [[nodiscard]] QWidget* buildPricePreviewCard();
    [[nodiscard]] QWidget* buildHealth(const DashboardSnapshot& snapshot);
    [[nodiscard]] QWidget* buildRecentChanges(const DashboardSnapshot& snapshot);

    ScreenContext context_;
    std::unique_ptr<DashboardSources> sources_;
    std::unique_ptr<DashboardNavigator> navigator_;
    DashboardScreenController* controller_;
    AppIconButton* refreshButton_ = nullptr;
    AppIconButton* previewIcon_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    AsyncView* view_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace ferrolin
