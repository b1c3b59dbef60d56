#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_write_display.h"
#include "models/pricing_models.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/progress_state.h"

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace ferrolin {

class AppCheckBox;
class AppProgressBar;
class Localization;

// A turning arc: the sign that a write goes on, or that data the user waits for is loading.
class EditorSpinner : public QWidget {
public:
    explicit EditorSpinner(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int angle_ = 0;
};

// The card of a product's scheduled App Store changes: the earliest start day, how many changes
// there are, and the button that reverts chosen territories (disabled while a write of the
// product runs); or, when they could not be read, why, and a button that reads them again.
class UpcomingChangesCard : public QWidget {
    Q_OBJECT
public:
    UpcomingChangesCard(const Localization& localization, std::function<void()> onRevert, std::function<void()> onRetry,
                        QWidget* parent = nullptr);

    // `earliest` in local time; `territories` counts distinct territories, not changes.
    void setState(const DateTime& earliest, int territories, bool busy);
    // The read failed: `message` says why.
    void setReadFailed(const QString& message);
    [[nodiscard]] QLabel* description() const { return description_; }
    [[nodiscard]] QPushButton* revertButton() const { return revert_; }
    [[nodiscard]] QPushButton* retryButton() const { return retry_; }

private:
    void showIcon(bool failed);

    const Localization& localization_;
    QLabel* icon_;
    QLabel* description_;
    QPushButton* revert_;
    QPushButton* retry_;
};

// The in-window dialog in which the user picks the territories whose scheduled prices go: every
// territory starts selected, with each of its scheduled prices and, for a base territory's change,
// how many territories follow it; the toggle clears or selects them all; revert needs one at least.
class RevertTerritoriesDialog : public QWidget {
    Q_OBJECT
public:
    RevertTerritoriesDialog(std::vector<AppleUpcomingPriceChange> changes,
                            const std::map<std::string, std::string>& territoryNames, const Localization& localization,
                            QWidget* parent = nullptr);

    [[nodiscard]] const std::set<std::string>& selection() const { return selection_; }
    [[nodiscard]] QPushButton* toggleButton() const { return toggle_; }
    [[nodiscard]] QPushButton* revertButton() const { return revert_; }
    [[nodiscard]] QPushButton* keepButton() const { return keep_; }
    // One check box per territory with scheduled prices, in the alphabetical order of the names
    // shown; a territory with several scheduled prices is listed once, with all of them.
    [[nodiscard]] const std::vector<AppCheckBox*>& checkBoxes() const { return boxes_; }

signals:
    void chosen(std::optional<std::set<std::string>> territories);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void toggleAll();
    void refresh();

    const Localization& localization_;
    std::vector<AppleUpcomingPriceChange> changes_;
    std::set<std::string> territories_;
    std::set<std::string> selection_;
    std::vector<AppCheckBox*> boxes_;
    QPushButton* toggle_;
    QPushButton* keep_;
    QPushButton* revert_;
};

// Shows the dialog over the window of `context`; none when the user keeps the changes.
[[nodiscard]] QCoro::Task<std::optional<std::set<std::string>>>
showRevertTerritoriesDialog(QWidget* context, std::vector<AppleUpcomingPriceChange> changes,
                            std::map<std::string, std::string> territoryNames, const Localization& localization);

// The overlay that covers the editor while a write of its product runs in the foreground: the
// progress of the write (the rows the store answered of all it is sent), the territories being
// written (named in the user's language over `territoryNames`, upper-case alpha-3 → English name,
// in its alphabetical order), each from the price the review showed to the new one, and the way
// to go on working while the write continues in the background. Clicks never reach the page below.
class BlockingUpdatingOverlay : public QWidget {
    Q_OBJECT
public:
    BlockingUpdatingOverlay(const Localization& localization, std::map<std::string, std::string> territoryNames,
                            std::function<void()> onRunInBackground, QWidget* parent = nullptr);

    // `answered`: what the store answered so far of the rows' territories (upper-case alpha-3), as
    // the product price writer holds it; without it the rows follow the step.
    void setState(const ProgressState& state, const std::vector<TerritoryPricing>& rows,
                  const std::map<std::string, UpdatingRowPhase>* answered = nullptr);

    [[nodiscard]] QWidget* card() const { return card_; }
    [[nodiscard]] QLabel* progressLabel() const { return label_; }
    [[nodiscard]] AppProgressBar* progressBar() const { return bar_; }
    [[nodiscard]] QPushButton* runInBackgroundButton() const { return background_; }
    [[nodiscard]] QScrollArea* rowList() const { return list_; }
    // Each row's status mark: "done", "failed", "unknown", "active" or "waiting".
    [[nodiscard]] std::vector<QString> rowPhases() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    void scrollToStep();
    // The count, the bar and the territory the write is at.
    void showProgress(const ProgressState& state, const UpdatingOverlayView& view);

    const Localization& localization_;
    std::map<std::string, std::string> territoryNames_;
    QWidget* card_;
    QLabel* label_;
    QWidget* barHolder_;
    AppProgressBar* bar_ = nullptr;
    QLabel* caption_;
    QScrollArea* list_;
    QWidget* rowsHolder_ = nullptr;
    std::vector<QWidget*> rows_;
    QPushButton* background_;
    // The rows shown; a state that brings another view rebuilds them.
    std::optional<UpdatingOverlayView> view_;
    // Where the card's top stays while the write runs; none until its rows show, and after a resize.
    std::optional<int> top_;
    QPointer<QPropertyAnimation> scroll_;
};

}  // namespace ferrolin
