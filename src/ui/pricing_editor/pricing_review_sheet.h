#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/app_preferences.h"
#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_editor/review_sheet_controller.h"

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppCheckBox;
class Localization;

// How the review sheet shows its rows (the table preferences).
struct ReviewSheetLook {
    TableDensity density = TableDensity::standard;
    bool showPercent = true;
};

// The review of a change set before it is written: three summary cards, the set's context, one
// banner per finding worth it (with the button that fixes it, where one does), the rows under a
// filter and the apply button in a bar at the foot. A fix brings a new set: the sheet shows it.
class PricingReviewSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogFromWidth = 900;
    static constexpr int kSideBySideFrom = 720;
    static constexpr int kOneLineRowFrom = 600;

    PricingReviewSheet(ReviewSheetController& controller, const Localization& localization, ReviewSheetLook look,
                       QWidget* parent = nullptr);

    [[nodiscard]] ReviewSheetController& controller() const { return controller_; }
    [[nodiscard]] QPushButton* applyButton() const { return apply_; }
    [[nodiscard]] QComboBox* filterSelect() const { return filter_; }
    // The rows shown now.
    [[nodiscard]] int shownRowCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QWidget* header();
    [[nodiscard]] QWidget* summary();
    [[nodiscard]] QWidget* contextStrip();
    [[nodiscard]] QWidget* banners();
    [[nodiscard]] QWidget* filterRow();
    [[nodiscard]] QWidget* actionBar();
    // The cards, the context and the banners of the set shown now.
    void showSet();
    void arrangeSummary(bool force);
    void refresh();
    void fillRows();

    ReviewSheetController& controller_;
    const Localization& localization_;
    ReviewSheetLook look_;
    QVBoxLayout* top_ = nullptr;
    int shownRevision_ = -1;
    std::vector<QPushButton*> fixButtons_;
    QWidget* acknowledgeHolder_ = nullptr;
    QWidget* summaryHolder_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QComboBox* filter_ = nullptr;
    QLabel* listCaption_ = nullptr;
    AppCheckBox* acknowledge_ = nullptr;
    QWidget* statusHolder_ = nullptr;
    QPushButton* apply_ = nullptr;
    QWidget* back_ = nullptr;
    bool sideBySide_ = false;
};

// Shows the review over the window: a dialog from 900 px on, else a sheet from the bottom. True
// only when the user applied and the set still matched the editor.
QCoro::Task<bool> showPricingReview(QWidget* context, const Localization& localization, PricingReviewRequest request,
                                    ReviewSheetLook look);

}  // namespace ferrolin
