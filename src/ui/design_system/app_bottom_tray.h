#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <vector>

class QScrollArea;
class QWidget;

namespace ferrolin {

class AppOverlayHost;
class AppPageScaffold;

// The one place at a window's foot for what the window tells the user on the side: the current
// toast and the operation cards, in one column at the end edge of the page that shows, the toast
// nearest the foot and the cards above it. The tray alone decides where it stands; the page, the
// overlay host and the marked bars only tell it what they need:
// - it stands on the page's foot: above the page's sticky action bar, above every bar marked with
//   keepClearOfOperationCards (the compact navigation bar), on a fixed page above the end of the
//   page's main scrolling view (the page's own bar under that view stays free), and above any
//   control that does not scroll;
// - it floats over the page and never takes its room: the page keeps its height, and each
//   scrolling view it stands over gains that much padding at its end, so the view's last
//   controls scroll above the tray (a view at its end stays at its end as the tray grows), and
//   when the tray comes, grows or follows the user to another page, the view slides the controls
//   in sight out from under it;
// - it covers at most half of the page above the foot; cards that do not fit scroll in their
//   column;
// - while a dialog or sheet is open the toast sits at the window's foot, in a strip the overlay
//   host leaves free above it.
class AppBottomTray : public QObject {
    Q_OBJECT
public:
    // Distance of the column from the page's end side and from the foot it stands on.
    static constexpr int kEdgeMargin = 16;
    // The column's width where the page is wide enough.
    static constexpr int kCardWidth = 360;
    // Between the toast and the cards, and between the tray and a view's last line.
    static constexpr int kGap = 12;
    // The share of the page above its foot the tray may cover, in percent.
    static constexpr int kMaxCoverPercent = 50;
    // The height the cards get even on a page that short.
    static constexpr int kMinCardsHeight = 64;

    // The tray of the window, created on first use as the window's child.
    [[nodiscard]] static AppBottomTray* of(QWidget* window);
    // The tray of the window, when it has one.
    [[nodiscard]] static AppBottomTray* find(const QWidget* window);

    // The column of cards (measured by its heightForWidth) and the toast; null when none.
    void setCards(QWidget* column);
    void setToast(QWidget* toast);
    // The toast shown now; null when none.
    [[nodiscard]] QWidget* toast() const { return toast_; }

    // Measures and places the tray again now.
    void place();
    // Places it once the current event is done; coalesced, so cheap to ask often.
    void requestPlacement();

    // Where the tray lies over the page now, in the window's coordinates; empty without toast and
    // cards. A toast over a dialog is not part of it.
    [[nodiscard]] QRect geometry() const { return band_; }
    // The padding the tray gives the end of a scrolling view now; 0 for a view it does not cover.
    [[nodiscard]] int paddingOf(const QScrollArea* view) const;

signals:
    // Another toast shows, or none.
    void toastChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stack {
        QRect toast;
        QRect cards;
    };

    explicit AppBottomTray(QWidget* window);
    [[nodiscard]] AppPageScaffold* shownPage() const;
    [[nodiscard]] QRect pageArea(const AppPageScaffold* page) const;
    [[nodiscard]] int footOf(const AppPageScaffold* page, const QRect& area) const;
    [[nodiscard]] Stack stackOn(const QRect& area, int foot, int ceiling, int toastHeight, int cardsHeight) const;
    [[nodiscard]] std::vector<QRect> fixedControls(const AppPageScaffold* page, const QRect& area) const;
    [[nodiscard]] std::vector<QScrollArea*> scrollingViews(const QRect& area) const;
    [[nodiscard]] bool dialogOpen() const;
    [[nodiscard]] bool belongsToPage(const QWidget* widget) const;
    [[nodiscard]] QRect clearOfScrollBars(const QRect& area) const;
    [[nodiscard]] int columnLeft(const QRect& area, int width) const;
    void padViews(const QRect& area);
    void scrollControlsClear(QScrollArea& view) const;
    void raise();

    QWidget* window_;
    QPointer<AppOverlayHost> host_;
    QPointer<QWidget> cards_;
    QPointer<QWidget> toast_;
    // The page the tray stands on now; none without toast and cards, or outside a page.
    QPointer<AppPageScaffold> page_;
    std::vector<QPointer<QScrollArea>> padded_;
    QRect band_;
    bool placementQueued_ = false;
    // The content of a view the tray pads has changed its size since the last placement.
    bool contentChanged_ = false;
};

// Marks a widget the tray must leave free. A bar at the window's foot outside the page (the
// compact navigation bar): the tray stands above it and moves when it shows, hides or resizes. A
// widget in a scrolling view that is no button or field (a form's custom submit control): when
// the tray comes or grows over it, the view scrolls it above the tray, as it does every control.
void keepClearOfOperationCards(QWidget* widget);

}  // namespace ferrolin
