#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace ferrolin {

class AppPageScaffold;

// The one place at a window's foot for what the window tells the user on the side: the current
// toast and the column of operation cards. The bottom of a page belongs to its action bar, so the
// tray stands above every bar marked with keepClearOfOperationCards (the sticky action bar, the
// compact navigation bar), the toast nearest the bar and the cards above it, and the page that
// shows makes room for the tray out of its own height: nothing the user must reach lies under it.
// On a wide page the toast stands beside the cards instead.
// The tray never takes the page below a usable height; cards that do not fit then scroll in their
// column. While a dialog or sheet is open, the toast sits at the window's foot above it and the
// dialog's layer leaves that strip free.
class AppBottomTray : public QObject {
    Q_OBJECT
public:
    // Distance of the cards from the page's sides and from what they stand on.
    static constexpr int kEdgeMargin = 16;
    static constexpr int kCardWidth = 360;
    // The toast's distance from the page's sides and from the bar below it.
    static constexpr int kToastSideMargin = 15;
    static constexpr int kToastBottomMargin = 10;
    static constexpr int kGap = 12;
    // The narrowest toast that stands beside the cards; a narrower page stacks them.
    static constexpr int kToastMinWidthBeside = 360;
    // The height a page keeps for itself however many cards there are (half of it on a page
    // shorter than twice that), and the height the cards get even on a page that short.
    static constexpr int kUsablePageHeight = 400;
    static constexpr int kMinCardsHeight = 64;

    // The tray of the window, created on first use as the window's child.
    [[nodiscard]] static AppBottomTray* of(QWidget* window);
    // The tray of the window, when it has one.
    [[nodiscard]] static AppBottomTray* find(const QWidget* window);

    // The column of cards (measured by its heightForWidth) and the toast; null when none.
    void setCards(QWidget* column);
    void setToast(QWidget* toast);

    // Measures and places the tray again now.
    void place();
    // Places it once the current event is done; coalesced, so cheap to ask often.
    void requestPlacement();

    // The height the page leaves free above its bar: the tray and its margin, 0 when empty.
    [[nodiscard]] int bottomInset() const { return inset_; }
    // Where the tray lies now, in the window's coordinates; empty without toast and cards.
    [[nodiscard]] QRect geometry() const { return band_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit AppBottomTray(QWidget* window);
    [[nodiscard]] AppPageScaffold* shownPage() const;
    [[nodiscard]] int freeBottom() const;
    [[nodiscard]] bool dialogOpen() const;
    void applyInset(int inset);
    void applyDialogReserve(int reserve);
    void raise();

    QWidget* window_;
    QPointer<QWidget> cards_;
    QPointer<QWidget> toast_;
    QRect band_;
    int inset_ = 0;
    bool placementQueued_ = false;
};

// Marks a bar at the window's foot that the tray must leave free: the tray stands above it and
// moves when the bar shows, hides or resizes.
void keepClearOfOperationCards(QWidget* bar);

// Asks the window's tray to measure again (a page was shown); coalesced, so cheap.
void requestOperationCardsPlacement(QWidget* anyWidgetInWindow);

}  // namespace ferrolin
