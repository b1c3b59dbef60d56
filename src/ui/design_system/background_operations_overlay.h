#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "services/progress_state.h"
#include "ui/design_system/app_bottom_tray.h"

class QLabel;

namespace ferrolin {

class AppIconButton;
class AppStatusBadge;
class Localization;
class ProgressService;
struct OperationCardPlan;

// A thin bar filled to a fraction, with fully rounded ends.
class AppProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit AppProgressBar(double fraction, QWidget* parent = nullptr);

    [[nodiscard]] double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_;
};

// One background operation: its state badge and name, a close button once it has finished, the
// detail line and, while it counts steps, its progress. A success folds into one line (badge,
// name, message, close) until it leaves; a failure keeps its message in full until dismissed.
class OperationCard : public QWidget {
    Q_OBJECT
public:
    // A compact card is one line whatever its state.
    OperationCard(const ProgressState& state, const Localization& localization, ProgressService& progress,
                  bool compact = false, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& operationId() const { return ids_.front(); }
    // The operations the card stands for, the one it shows first: operations that read as one
    // share a card, and its close and cancel buttons act on all of them.
    [[nodiscard]] const std::vector<std::string>& operationIds() const { return ids_; }
    void addOperation(const std::string& id) { ids_.push_back(id); }
    [[nodiscard]] bool isFolded() const { return folded_; }
    [[nodiscard]] AppStatusBadge* badge() const { return badge_; }
    // The detail line of an unfolded card; none on a folded one.
    [[nodiscard]] QLabel* detail() const { return detail_; }
    // The detail's whole text, folded or not; empty without one.
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] AppProgressBar* progressBar() const { return bar_; }
    [[nodiscard]] AppIconButton* closeButton() const { return close_; }
    // Stops a running operation that can be stopped; none otherwise.
    [[nodiscard]] AppIconButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> ids_;
    bool folded_ = false;
    AppStatusBadge* badge_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* foldedDetail_ = nullptr;
    AppProgressBar* bar_ = nullptr;
    AppIconButton* close_ = nullptr;
    AppIconButton* cancel_ = nullptr;
};

// The cards of the operations that run in the background or have just finished, newest first,
// at most three and a "+N more" line. Which operations share a card and what it shows is the
// rule planOperationCards (src/logic/operations/): one family per card, never two products'
// writes, and one folded line for every success. The column stands in the window's bottom tray
// (see AppBottomTray), which places it; where the page is too short for every card the column
// scrolls. Follows the progress service on every change.
class BackgroundOperationsOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 3;
    static constexpr int kCardWidth = AppBottomTray::kCardWidth;
    static constexpr int kEdgeMargin = AppBottomTray::kEdgeMargin;

    // The overlay lives as a child of `window`; the service and the texts must outlive it.
    BackgroundOperationsOverlay(QWidget* window, ProgressService& progress, const Localization& localization);

    // The column of cards; none while there is no card.
    [[nodiscard]] AppTrayColumn* column() const { return column_; }
    // The cards in the form the column shows.
    [[nodiscard]] QList<OperationCard*> cards() const;
    // The "+N more" line under the cards; none while every operation has its card.
    [[nodiscard]] QLabel* moreLabel() const;
    // Measures and places the column again (a bar at the foot changed).
    void place();

private:
    void rebuild();
    [[nodiscard]] QWidget* buildStack(const std::vector<OperationCardPlan>& plans,
                                      const std::vector<ProgressState>& operations, AppTrayForm form) const;
    [[nodiscard]] QWidget* shownStack() const;

    QWidget* window_;
    ProgressService& progress_;
    const Localization& localization_;
    AppBottomTray* tray_;
    QPointer<AppTrayColumn> column_;
};

}  // namespace ferrolin
