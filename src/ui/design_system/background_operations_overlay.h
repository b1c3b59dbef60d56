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

// The cards of the operations that run in the background or have just finished, newest first,
// at most three, in the window's bottom-end corner. Only the column of cards covers the page,
// so the rest of the page keeps its clicks. Follows the progress service on every change.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();

    QWidget* window_;
    ProgressService& progress_;
    const Localization& localization_;
    QPointer<QWidget> column_;
};

}  // namespace ferrolin
