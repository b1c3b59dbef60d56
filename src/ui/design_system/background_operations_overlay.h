#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "services/progress_state.h"

class QLabel;

namespace ferrolin {

class AppIconButton;
class AppStatusBadge;
class Localization;
class ProgressService;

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
// detail line and, while it counts steps, its progress.
class OperationCard : public QWidget {
    Q_OBJECT
public:
    OperationCard(const ProgressState& state, const Localization& localization, ProgressService& progress,
                  QWidget* parent = nullptr);

    [[nodiscard]] const std::string& operationId() const { return id_; }
    [[nodiscard]] AppStatusBadge* badge() const { return badge_; }
    [[nodiscard]] QLabel* detail() const { return detail_; }
    [[nodiscard]] AppProgressBar* progressBar() const { return bar_; }
    [[nodiscard]] AppIconButton* closeButton() const { return close_; }
    // Stops a running operation that can be stopped; none otherwise.
    [[nodiscard]] AppIconButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string id_;
    AppStatusBadge* badge_ = nullptr;
    QLabel* detail_ = nullptr;
    AppProgressBar* bar_ = nullptr;
    AppIconButton* close_ = nullptr;
    AppIconButton* cancel_ = nullptr;
};

// Marks a bar at the window's foot (the sticky action bar, the compact navigation bar) that the
// operation cards must leave free: they stand above it, and move when it shows, hides or resizes.
void keepClearOfOperationCards(QWidget* bar);

// Asks the window's operation cards to measure again (a page was shown); coalesced, so cheap.
void requestOperationCardsPlacement(QWidget* anyWidgetInWindow);

// The cards of the operations that run in the background or have just finished, newest first,
// at most three and a "+N more" line, in one column at the window's bottom-end corner, above
// every bar marked with keepClearOfOperationCards. Only the column covers the page, so the rest
// of the page keeps its clicks, and every page scaffold is inset by the column's height so that
// nothing the user must reach stays under it. Follows the progress service on every change.
class BackgroundOperationsOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxCards = 3;
    static constexpr int kCardWidth = 360;
    static constexpr int kEdgeMargin = 16;

    // The overlay lives as a child of `window`; the service and the texts must outlive it.
    BackgroundOperationsOverlay(QWidget* window, ProgressService& progress, const Localization& localization);

    // The column of cards; hidden while there is none.
    [[nodiscard]] QWidget* column() const { return column_; }
    [[nodiscard]] QList<OperationCard*> cards() const;
    // The "+N more" line under the cards; none while every operation has its card.
    [[nodiscard]] QLabel* moreLabel() const;
    // The height the pages leave free at their foot: the column and its margin, 0 without cards.
    [[nodiscard]] int bottomInset() const { return inset_; }
    // Measures and places the column again (a bar at the foot changed).
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    [[nodiscard]] int freeBottom() const;
    void applyInset(int inset);

    QWidget* window_;
    ProgressService& progress_;
    const Localization& localization_;
    QPointer<QWidget> column_;
    QPointer<QLabel> more_;
    int inset_ = 0;
    bool placementQueued_ = false;
    friend void requestOperationCardsPlacement(QWidget* anyWidgetInWindow);
};

}  // namespace ferrolin
