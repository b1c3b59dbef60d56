#pragma once

#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "state/pricing_editor/editor_ui.h"
#include "state/pricing_editor/pricing_editor_controller.h"

class QAbstractItemView;
class QColor;
class QHBoxLayout;
class QHelpEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPixmap;
class QPushButton;

namespace ferrolin {

struct TerritoryLabel;

enum class AppIconRole;
class AppSurface;
class Localization;

// The editor's steps (Product, Strategy, Review, Confirm): four badges from 720 px on, one line
// with "current/4" and the current label below. Announced as one element.
class PricingEditorSteps : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBadgeWidth = 720;

    PricingEditorSteps(const Localization& localization, QWidget* parent = nullptr);

    void setStep(int stepIndex);
    [[nodiscard]] int step() const { return step_; }
    [[nodiscard]] bool showsBadges() const { return badges_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    const Localization& localization_;
    QHBoxLayout* row_;
    int step_ = 0;
    bool badges_ = false;
    bool built_ = false;
};

// The product's name on one line, cut with an ellipsis, and its id in a monospace chip.
[[nodiscard]] QWidget* productInfoCard(const PricingEntity& entity);

// What a click on a territory row reached.
enum class TerritoryRowPart { none, priceCell, explanation };

// Paints the rows of the territory list: flag, name, code and currency, and the price cell (the
// current price, or the current price struck through beside the new one); an info button where
// an explanation is available. Rows are painted only as they scroll into view.
class TerritoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    static constexpr int kPriceWidth = 220;
    static constexpr int kInfoWidth = 40;
    // Where a row's name starts, past its flag.
    static constexpr int kNameLeft = 55;

    // `rows` reads the rows shown now; it must outlive the delegate.
    TerritoryRowDelegate(std::function<const PricingEditorView&()> view, const Localization& localization,
                         QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The part of a row of `width` that `x` lies in; a right-to-left row is mirrored.
    [[nodiscard]] static TerritoryRowPart partAt(int x, int width, const StandardTerritoryRow& row,
                                                 Qt::LayoutDirection direction = Qt::LeftToRight);
    // Where a click changes something in a row (the price cell and the explanation button), in
    // the coordinates of `row`, the row's rectangle; mirrored right to left.
    [[nodiscard]] static QRect clickableRect(const QRect& row, const StandardTerritoryRow& data,
                                             Qt::LayoutDirection direction = Qt::LeftToRight);
    // The colour of a changed price: the success colour when it rises, the destructive one when it
    // falls (the primary one when equal).
    [[nodiscard]] static QColor changedPriceColor(double current, double next);
    // The tooltip at `x` in a row of `width`: what the explanation button shows; empty elsewhere.
    [[nodiscard]] QString toolTipAt(int x, int width, const StandardTerritoryRow& row,
                                    Qt::LayoutDirection direction = Qt::LeftToRight) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    std::function<const PricingEditorView&()> view_;
    const Localization& localization_;
};

// Enter, Return or Space on a list reports its current row, as a click on it would: the keyboard
// opens what the mouse opens.
class RowActivationKeys : public QObject {
    Q_OBJECT
public:
    explicit RowActivationKeys(QAbstractItemView* view);

signals:
    void activated(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
};

// The price dialog of a Google Play region, shown in the window over a modal barrier: the current
// price, the suggested one with a button that puts it into the field, and the new price after its
// currency. A text that reads otherwise with the other decimal mark says under the field how it
// was read. Apply takes only a number above 0; anything else keeps the dialog open with the field
// marked.
class GooglePriceDialog : public QWidget {
    Q_OBJECT
public:
    GooglePriceDialog(const GooglePriceDialogRequest& request, const Localization& localization,
                      QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return field_; }
    // The currency shown before the field.
    [[nodiscard]] QLabel* currencyLabel() const { return hint_; }
    [[nodiscard]] QLabel* currentLine() const { return current_; }
    // Null without a suggestion.
    [[nodiscard]] QLabel* suggestedLine() const { return suggested_; }
    [[nodiscard]] QPushButton* useSuggestedButton() const { return useSuggested_; }
    // The sentence under the field that says what is wrong with the typed text; hidden while none.
    [[nodiscard]] QLabel* problem() const { return problem_; }
    // The line under the field that says how an ambiguous text was read; hidden while none.
    [[nodiscard]] QLabel* reading() const { return reading_; }
    // Applies the typed text: emits chosen() with the price, or marks the field, says what is
    // wrong under it and stays.
    void apply();

signals:
    void chosen(std::optional<double> price);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showReading();
    // Grows the panel about its centre when a line under the field appears.
    void fitHeight();

    const Localization& localization_;
    std::string currencyCode_;
    bool wholeUnits_;
    std::optional<double> suggestion_;
    QLineEdit* field_;
    QLabel* hint_;
    QLabel* current_ = nullptr;
    QLabel* suggested_ = nullptr;
    QPushButton* useSuggested_ = nullptr;
    QLabel* problem_;
    QLabel* reading_;
};

// The rounded, bordered panel of the editor's in-window dialogs.
void paintEditorDialogPanel(QWidget& panel);

// A 20-point icon in one colour, drawn at twice the resolution (the search field's and the
// price-point sheet's marks).
QPixmap iconPixmap(AppIconRole role, const QColor& color);

// A territory by its name, its code in small type under it; a long name wraps rather than being
// cut. The labels are named `<objectPrefix>Territory` and `<objectPrefix>Code`.
QWidget* territoryNameCell(const TerritoryLabel& label, const QString& objectPrefix);

// The body of the price-point sheet: a search above every point of the territory's ladder,
// the preselected one marked. The sheet scrolls it: the list is as tall as the points it shows.
class PricePointPicker : public QWidget {
    Q_OBJECT
public:
    PricePointPicker(const QString& currencyCode, const std::vector<ApplePricePoint>& ladder,
                     const std::optional<std::string>& preselected, const QString& searchLabel,
                     QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QListWidget* list() const { return points_; }
    // The texts of the points the search leaves, in ladder order.
    [[nodiscard]] QStringList shownPoints() const;

signals:
    void chosen(const QString& pointId);

private:
    void filter(const QString& query);

    QLineEdit* search_;
    QListWidget* points_;
    int rowHeight_ = 1;
};

}  // namespace ferrolin
