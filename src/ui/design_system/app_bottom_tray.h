#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;

namespace ferrolin {

class AppOverlayHost;
struct AppControlArea;

// What a page tells the window's tray about itself: the view whose end gains the tray's room as
// padding (none: the page does not scroll), and the foot the tray stands on (none: the page's
// bottom edge), a bar of the page's actions or its main button.
struct AppTrayPlace {
    QScrollArea* scrollView = nullptr;
    QWidget* foot = nullptr;
};

// Declares `page` to the tray of its window. Every page a tray may stand on declares itself (the
// page scaffold does for its pages; a page with a view or a foot of its own declares those); the
// tray stands on the innermost declared page that shows and never looks for views or bars
// itself. A second declaration replaces the first.
void declareTrayPlace(QWidget& page, AppTrayPlace place);

// Declares a bar at the window's foot outside every page (the compact navigation bar): the tray
// stands above it while it shows.
void declareWindowFoot(QWidget& bar);

// The forms the operation cards take: in full, a line each one above another, or a line each
// side by side (on a bar).
enum class AppTrayForm { full, lines, row };

// The operation cards as the tray places them: they tell their height in each form at a width.
class AppTrayColumn : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    [[nodiscard]] virtual int heightIn(int width, AppTrayForm form) const = 0;
    // The narrowest width the form reads at.
    [[nodiscard]] virtual int minimumWidthIn(AppTrayForm form) const = 0;
    virtual void setForm(AppTrayForm form) = 0;
    [[nodiscard]] virtual AppTrayForm form() const = 0;
};

// The one place at a window's foot for what the window tells the user on the side: the current
// toast and the operation cards. It stands on the page that shows, as the page declared it
// (declareTrayPlace), and keeps what it covers to what the user cannot press (shownControls):
// - the page keeps its size and its content moves only when the user scrolls: the tray floats
//   over the page and never scrolls it. The declared view gains padding at its end as tall as
//   the tray at the foot, so that the user can scroll every control above the tray; the padding
//   comes with the tray and goes only as far as that moves nothing in sight, wherever the
//   pointer is: what lies below the view's bottom edge goes at once (all of it at the content's
//   top), the rest as the user scrolls up;
// - the cards stay (while they run, or until closed) and never stand over a control: on the foot
//   at the page's end side where that covers none; else on the page's declared foot beside its
//   buttons, a line each; else at the lowest place that covers none, at the end side or, much
//   nearer the foot, the start side, in full or a line each and narrowed as far as they read.
//   Where no place in sight covers no control they wait, hidden, until one shows (as the view's
//   end, with its padding, always has). While the pointer rests on the page they keep their
//   place and form as long as these cover no control, and the line of successes stands on top,
//   so a card that goes moves neither the page nor the other cards;
// - the toast passes and goes after its time, always in one place for the window's direction so
//   that the user finds each where the last one was: at the end corner of the page's foot (bottom
//   right, bottom left right to left); the cards stand on it as on the foot, or keep clear of it.
//   It may pass over what the page shows mid-scroll; the view's end keeps its room, so the user
//   can scroll anything out from under it;
// - while a dialog or sheet is open the toast sits at the window's foot, in a strip the overlay
//   host leaves free above it.
class AppBottomTray : public QObject {
    Q_OBJECT
public:
    // Distance of the column from the page's end side and from the foot it stands on.
    static constexpr int kEdgeMargin = 16;
    // The column's width where the page is wide enough.
    static constexpr int kCardWidth = 360;
    // The narrowest column of cards in full, and the narrowest line of a card.
    static constexpr int kMinCardWidth = 280;
    static constexpr int kMinLineWidth = 200;
    // Between the toast and the cards, between the tray and a control, and between the tray and
    // a view's last line.
    static constexpr int kGap = 12;
    // The share of the page above its foot the cards may cover, in percent.
    static constexpr int kMaxCoverPercent = 50;
    // The height the cards get even on a page that short.
    static constexpr int kMinCardsHeight = 64;

    // The tray of the window, created on first use as the window's child.
    [[nodiscard]] static AppBottomTray* of(QWidget* window);
    // The tray of the window, when it has one.
    [[nodiscard]] static AppBottomTray* find(const QWidget* window);

    // The column of cards and the toast; null when none.
    void setCards(AppTrayColumn* column);
    void setToast(QWidget* toast);
    // The toast shown now; null when none.
    [[nodiscard]] QWidget* toast() const { return toast_; }

    // Measures and places the tray again now.
    void place();
    // Places it once the current event is done; coalesced, so cheap to ask often.
    void requestPlacement();

    // Where the tray lies over the page now, in the window's coordinates; empty without toast and
    // shown cards. A toast over a dialog is not part of it.
    [[nodiscard]] QRect geometry() const { return band_; }
    // The padding the tray gives the end of a scrolling view now; 0 for a view it does not pad.
    [[nodiscard]] int paddingOf(const QScrollArea* view) const;
    // The page the tray stands on now; null on a window without a declared page.
    [[nodiscard]] QWidget* page() const { return page_; }
    // The controls of the page shown now, in the window's coordinates: what the tray keeps free.
    [[nodiscard]] std::vector<AppControlArea> pageControls() const;

signals:
    // Another toast shows, or none.
    void toastChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QWidget* widget = nullptr;
        AppTrayPlace place;
    };
    // What the tray stands on now, in the window's coordinates.
    struct Ground {
        QRect area;
        // Where the page's foot begins.
        int foot = 0;
        // The page's declared foot, where the tray may stand beside its controls; empty without.
        QRect footBar{};
        std::vector<QRect> controls{};
    };
    // A place for a box, and the form the cards take there.
    struct Spot {
        QRect box;
        AppTrayForm form = AppTrayForm::full;
    };

    explicit AppBottomTray(QWidget* window);
    [[nodiscard]] std::optional<Page> shownPage() const;
    [[nodiscard]] QRect areaOf(const std::optional<Page>& page) const;
    [[nodiscard]] int footOf(const std::optional<Page>& page, const QRect& area) const;
    [[nodiscard]] std::vector<AppControlArea> controlsOf(const std::optional<Page>& page) const;
    [[nodiscard]] bool pointerOver(const QRect& area) const;
    [[nodiscard]] bool dialogOpen() const;
    [[nodiscard]] static int coverOf(const Ground& ground);
    [[nodiscard]] std::optional<Spot> findSpot(const Ground& ground, const std::vector<Spot>& shapes,
                                               const std::vector<Spot>& barShapes,
                                               const std::vector<QRect>& obstacles) const;
    [[nodiscard]] std::optional<QRect> placeCards(const Ground& ground);
    [[nodiscard]] QRect placeToast(const Ground& ground, QSize size) const;
    void padView(const std::optional<Page>& page, int wanted);
    void releasePadding();
    void watch(QObject* object);
    void raise();

    QWidget* window_;
    QPointer<AppOverlayHost> host_;
    QPointer<AppTrayColumn> cards_;
    QPointer<QWidget> toast_;
    // The page the tray stands on now.
    QPointer<QWidget> page_;
    // The view the tray pads now, and what it added to its content's bottom margin.
    QPointer<QScrollArea> padded_;
    // Where the cards stood at the last placement, and in which form; kept while the pointer
    // rests on the page.
    Spot cardsPlace_;
    // The page's area above its foot when they took that place.
    QRect cardsGround_;
    QRect band_;
    bool placementQueued_ = false;
    std::vector<QPointer<QObject>> watched_;
};

}  // namespace ferrolin
