/*
 * Google Test cases that check the design-system widgets by the geometry, paint, focus,
 * accessibility and callback results they produce. Each test builds a widget on the stack, lays it
 * out at a chosen window size with layOut, and only then reads positions. It reads them with
 * geometryIn, which puts every rectangle in one ancestor's coordinates so that gaps and paddings
 * can be compared as plain numbers. fixedBlock and blockColumn give placeholder content of known
 * height. The scroll tests move the vertical scroll bar and then watch what the content repaints,
 * or where a chosen block lands.
 */
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_responsive_grid.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/painted_region.h"
#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

// Lays a top-level widget out at a size and lets posted layout requests run.
void layOut(QWidget& widget, int width, int height)
{
    // Resizing before show() lets the first layout pass run at the target size, so no pass has to
    // be redone for a default size.
    widget.resize(width, height);
    widget.show();
    // A layout pass can post further layout requests for nested layouts, so three rounds of
    // processing events and activating the top layout let those settle before any geometry is
    // read.
    for (int round = 0; round < 3; ++round) {
        QApplication::processEvents();
        if (QLayout* layout = widget.layout()) {
            layout->activate();
        }
    }
}

// Maps the widget's origin into the ancestor and keeps the widget's own size. The ancestor has to
// lie on the widget's parent chain for mapTo to give a usable point.
QRect geometryIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// A parentless widget with only its height fixed; the layout it is added to reparents it and
// chooses its width.
QWidget* fixedBlock(int height)
{
    auto* block = new QWidget;
    block->setFixedHeight(height);
    return block;
}

// Checks responsiveGridColumns by its clamping alone: a narrow or zero width falls to minColumns,
// a very wide one stops at maxColumns, and a maximum below the minimum wins in both directions.
TEST(AppResponsiveGrid, ColumnsFollowTheWidthWithinTheLimits)
{
    struct Case {
        int width;
        int minColumns;
        int maxColumns;
        int expected;
    };
    for (const Case c : {Case{1000, 2, 6, 5}, Case{300, 2, 6, 2}, Case{2000, 2, 6, 6}, Case{0, 2, 6, 2},
                         // A maximum below the minimum is the limit both ways.
                         Case{1000, 4, 3, 3}, Case{100, 4, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.minColumns << "-" << c.maxColumns);
        // Config fields not named here keep their defaults, so only the column limits and the
        // 168-px tile width vary.
        EXPECT_EQ(responsiveGridColumns(c.width,
                                        {.minColumns = c.minColumns, .maxColumns = c.maxColumns, .minTileWidth = 168}),
                  c.expected);
    }
}

TEST(AppResponsiveGrid, PlacesTilesInRowsAndTakesTheHeightOfItsContent)
{
    QWidget holder;
    // The grid lays out the holder, and the tiles are the holder's children, so the tile geometry
    // read below is in holder coordinates.
    auto* grid = new AppResponsiveGrid(
        {.minColumns = 2, .maxColumns = 6, .childAspectRatio = 1.55, .minTileWidth = 168}, &holder);
    std::vector<QWidget*> tiles;
    for (int index = 0; index < 7; ++index) {
        tiles.push_back(new QWidget(&holder));
        grid->addWidget(tiles.back());
    }
    // The holder is made exactly as tall as the grid asks for at 1000 px, so the tiles are not
    // stretched by spare room.
    layOut(holder, 1000, grid->heightForWidth(1000));

    // Worked case: five columns with four 16-px gaps give (1000 - 64) / 5 = 187 by integer
    // division. The tile height is then round(187 / 1.55) = 121.
    const int tileWidth = (1000 - 4 * 16) / 5;
    const int tileHeight = static_cast<int>(std::lround(tileWidth / 1.55));
    // With 187 × 121 tiles, tile 4 starts at x = 4 × 203 = 812, tile 5 opens the second row at y =
    // 137, and the two rows measure 2 × 121 + 16 = 258.
    EXPECT_EQ(tiles[0]->geometry(), QRect(0, 0, tileWidth, tileHeight));
    EXPECT_EQ(tiles[4]->x(), 4 * (tileWidth + 16));
    EXPECT_EQ(tiles[5]->geometry().topLeft(), QPoint(0, tileHeight + 16));
    EXPECT_EQ(grid->heightForWidth(1000), 2 * tileHeight + 16);

    // mainAxisExtent fixes the tile height whatever the width. This grid has no parent, so the
    // test deletes it by hand.
    auto* fixed = new AppResponsiveGrid({.minColumns = 2, .maxColumns = 2, .mainAxisExtent = 120});
    EXPECT_EQ(fixed->tileHeight(500), 120);
    delete fixed;
}

TEST(AppSplitView, SplitsOnMediumFromTheGivenWidthOnly)
{
    struct Case {
        int width;
        bool sideBySide;
    };
    // 839 stays stacked and 840 splits, so the mediumSplitMinWidth threshold is inclusive; 599
    // checks a width further below it.
    for (const Case c : {Case{599, false}, Case{839, false}, Case{840, true}, Case{1100, true}}) {
        SCOPED_TRACE(c.width);
        auto* primary = fixedBlock(100);
        auto* secondary = fixedBlock(60);
        AppSplitView split(primary, secondary, {.primaryFlex = 2, .secondaryFlex = 1, .mediumSplitMinWidth = 840});
        layOut(split, c.width, 400);

        EXPECT_EQ(split.isSideBySide(), c.sideBySide);
        if (c.sideBySide) {
            // geometry().right() is x + width - 1, hence the extra -1. Side by side, the panes are
            // 24 px apart, top-aligned, split about 2:1 by flex, and the secondary pane reaches
            // the right edge.
            EXPECT_EQ(secondary->x() - primary->geometry().right() - 1, 24);
            EXPECT_EQ(primary->y(), secondary->y());
            // At 840 px, for example, 816 px of pane width would split into roughly 544 and 272;
            // the 2-px tolerance absorbs rounding.
            EXPECT_NEAR(primary->width(), 2 * secondary->width(), 2);
            EXPECT_EQ(secondary->geometry().right(), c.width - 1);
        } else {
            // Stacked, the panes are 16 px apart and each takes the full width.
            EXPECT_EQ(secondary->y() - primary->geometry().bottom() - 1, 16);
            EXPECT_EQ(primary->width(), c.width);
            EXPECT_EQ(secondary->width(), c.width);
        }
    }
}

TEST(AppPageScaffold, PadsAndGapsTheBodyByHeaderAndStickyBar)
{
    test::ShippedTexts texts;
    struct Case {
        const char* name;
        bool header;
        bool stickyBar;
    };
    for (const Case c : {Case{"plain", false, false}, Case{"header", true, false}, Case{"sticky bar", false, true}}) {
        SCOPED_TRACE(c.name);
        // The sticky-bar case gets a 2000-px body, taller than the 700-px window, so the page
        // scrolls and the bar's gap can be checked at the end of the range.
        QWidget* body = fixedBlock(c.stickyBar ? 2000 : 300);
        AppPageHeader* header
            = c.header ? new AppPageHeader({.title = QStringLiteral("Prices")}, texts.localization()) : nullptr;
        AppStickyActionBar* bar = c.stickyBar
            ? new AppStickyActionBar({.primaryAction = new QPushButton(QStringLiteral("Apply"))})
            : nullptr;
        // Scrollable pages are padded 24 px on the top and left; the body follows the header after
        // a further 24-px gap.
        AppPageScaffold page({.body = body, .header = header, .stickyActionBar = bar, .scrollable = true});
        layOut(page, 900, 700);

        const QRect bodyRect = geometryIn(body, &page);
        if (c.header) {
            const QRect headerRect = geometryIn(header, &page);
            EXPECT_EQ(headerRect.top(), 24);
            EXPECT_EQ(bodyRect.top() - headerRect.bottom() - 1, 24);
        } else {
            EXPECT_EQ(bodyRect.top(), 24);
        }
        EXPECT_EQ(bodyRect.left(), 24);
        if (c.stickyBar) {
            QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
            // At the end of the range, 48 px separate the body's last row from the bar, and the
            // bar sits flush with the page's bottom edge.
            scroll->setValue(scroll->maximum());
            QApplication::processEvents();
            const QRect scrolledBody = geometryIn(body, &page);
            EXPECT_EQ(bar->y() - scrolledBody.bottom() - 1, 48);
            EXPECT_EQ(bar->geometry().bottom(), page.height() - 1);
        }
    }
}

TEST(AppPageScaffold, LimitsTheBodyAndItsHeaderToOneColumnOnWideWindows)
{
    test::ShippedTexts texts;
    struct Case {
        bool narrow;
        int width;
    };
    // Both widths exceed either column limit, so the body width stays capped at 720 px (narrow) or
    // 1248 px (normal) whatever the window.
    for (const Case c : {Case{false, 1600}, Case{false, 2560}, Case{true, 1600}, Case{true, 2560}}) {
        SCOPED_TRACE(testing::Message() << (c.narrow ? "narrow " : "normal ") << c.width);
        QWidget* body = fixedBlock(200);
        auto* header = new AppPageHeader({.title = QStringLiteral("Dashboard")}, texts.localization());
        AppPageScaffold page({.body = body, .header = header, .scrollable = true, .narrow = c.narrow});
        layOut(page, c.width, 900);

        const QRect bodyRect = geometryIn(body, &page);
        EXPECT_EQ(bodyRect.width(), c.narrow ? 720 : 1248);
        const QRect headerRect = geometryIn(header, &page);
        // The title starts where the body starts, the column centred in a wide window.
        EXPECT_EQ(header->width(), bodyRect.width());
        EXPECT_EQ(headerRect.left(), bodyRect.left());
        EXPECT_EQ(bodyRect.center().x(), headerRect.center().x());
    }
}

// A scroll moves what the page painted and paints only the strip that comes into sight, however
// wide the window; the page's background is the theme's in both themes.
TEST(AppPageScaffold, AScrollPaintsOnlyWhatComesIntoSight)
{
    constexpr int kStep = 120;
    test::ScopedTheme restore;
    for (const test::ThemeCase theme : test::kScreenshotThemes) {
        SCOPED_TRACE(theme.name);
        test::applyThemeMode(theme.mode);
        // The 3000-px body is far taller than the 900-px window, so a 120-px scroll stays within
        // range.
        AppPageScaffold page({.body = fixedBlock(3000), .scrollable = true});
        layOut(page, 2560, 900);
        QWidget* content = page.scrollArea()->widget();
        // Created after layout and before the scroll, so the region it collects holds only paints
        // of the content that follow the scroll.
        test::PaintedRegion painted(*content);
        QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
        scroll->setValue(kStep);
        // Waits up to 100 event rounds, stopping as soon as any paint has been recorded.
        for (int turn = 0; turn < 100 && painted.region.isEmpty(); ++turn) {
            QApplication::processEvents();
        }
        const QRect strip = painted.region.boundingRect();
        // The viewport rectangle shifted down by the step, in content coordinates, since the
        // content started at offset 0.
        const QRect shown = page.scrollArea()->viewport()->rect().translated(0, kStep);
        // For a viewport of height h, the shown rows run from 120 to h + 119, so the expected
        // strip is rows h to h + 119. These are exactly the rows that were below the view before
        // the scroll.
        EXPECT_EQ(strip, QRect(shown.left(), shown.bottom() + 1 - kStep, shown.width(), kStep));

        const QImage shot = page.grab().toImage();
        // x = 8 lies inside the page's 24-px left padding, so that pixel shows the page background
        // rather than any content.
        EXPECT_EQ(shot.pixelColor(8, 400), AppTheme::instance().appColors().background);
    }
}

// A toast floating over the view, as the window's tray floats it over the page, leaves a scroll
// to move what was painted all the same: each step paints the strip that comes into sight and the
// toast's place before and after, and the screen shows what a fresh paint of the window shows,
// the toast's rounded corners whole and no trace of it where it was moved along.
TEST(AppPageScaffold, AScrollUnderAFloatingToastPaintsTheStripAndTheToastOnly)
{
    constexpr int kStep = 120;
    test::ScopedTheme restore;
    for (const test::ThemeCase theme : test::kScreenshotThemes) {
        SCOPED_TRACE(theme.name);
        test::applyThemeMode(theme.mode);
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        for (int row = 0; row < 80; ++row) {
            // Eighty label rows make the content far taller than the 700-px window, so several
            // 120-px steps fit in the range.
            column->addWidget(new QLabel(QStringLiteral("Territory %1 \u2014 US$ %2.99").arg(row).arg(row % 40)));
        }
        AppPageScaffold page({.body = rows, .scrollable = true});
        layOut(page, 1400, 700);
        // The toast is a child of the page, not of the scroll area, so it stays put while the
        // content moves under it.
        auto* toast = new AppToast(ToastKind::success, QStringLiteral("Prices saved for 175 territories."), &page);
        toast->adjustSize();
        const QRect viewport = geometryIn(page.scrollArea()->viewport(), &page);
        // Centred horizontally on the viewport, with its top at the viewport's vertical centre.
        toast->move(viewport.center() - QPoint(toast->width() / 2, 0));
        toast->show();
        toast->raise();
        QApplication::processEvents();

        QWidget* content = page.scrollArea()->widget();
        QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
        // At most five steps, ending early once the range is exhausted.
        for (int step = 0; step < 5 && scroll->value() < scroll->maximum(); ++step) {
            SCOPED_TRACE(step);
            // A fresh recorder for each step, so the region holds only this step's paints.
            test::PaintedRegion painted(*content);
            scroll->setValue(scroll->value() + kStep);
            // qWaitFor gives up after its default timeout. ASSERT then ends the whole test, since
            // no later step could be judged.
            ASSERT_TRUE(QTest::qWaitFor([&painted] { return !painted.region.isEmpty(); }));
            // The viewport's top-left in content coordinates after the step; the strip below is
            // the viewport's bottom 120 rows, which were out of sight before.
            const QPoint shownAt = content->mapFrom(&page, viewport.topLeft());
            const QRect strip(shownAt.x(), shownAt.y() + viewport.height() - kStep, viewport.width(), kStep);
            const QRect toastNow(content->mapFrom(&page, toast->pos()), toast->size());
            // The toast is fixed on the page while the content moved up by kStep. In content
            // coordinates, its place before the step is therefore its current rectangle shifted up
            // by kStep.
            const QRegion allowed = QRegion(strip) + toastNow + toastNow.translated(0, -kStep);
            EXPECT_TRUE((painted.region - allowed).isEmpty()) << painted.region.boundingRect().height();

            // Both images are converted to RGB32 because a widget grab and a screen grab need not
            // share a pixel format.
            const QImage fresh = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage onScreen;
            // Polls the screen until it matches the fresh render, since the window's on-screen
            // contents can trail the paint.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                onScreen = page.windowHandle()->screen()->grabWindow(page.winId()).toImage();
                return onScreen.convertToFormat(QImage::Format_RGB32) == fresh;
            }));
        }
    }
}

// Runs `act` once, when the watched widget hears that it moved.
class OnFirstMove : public QObject {
public:
    // The filter is installed on the widget for as long as this object lives; a filter object that
    // is destroyed is removed from its widget.
    OnFirstMove(QWidget& widget, std::function<void()> act)
        : act_(std::move(act))
    {
        widget.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move && act_) {
            // exchange empties act_ before the call, so the action fires once even if it triggers
            // another Move while running.
            std::exchange(act_, nullptr)();
        }
        // Returning false lets the widget still handle its own move.
        return false;
    }

private:
    std::function<void()> act_;
};

// The scroll sets the floating widgets aside for the length of its move, and the content hears
// of the move inside it: a toast closed there stays closed (not painted, and a later show() and
// hide() act on it), one shown again there shows, and one deleted there is left alone.
TEST(AppPageScaffold, AFloatingWidgetHiddenOrDeletedDuringAScrollStaysAsItWasLeft)
{
    enum class During { hidden, hiddenAndShownAgain, deleted };
    for (const During during : {During::hidden, During::hiddenAndShownAgain, During::deleted}) {
        SCOPED_TRACE(static_cast<int>(during));
        AppPageScaffold page({.body = fixedBlock(3000), .scrollable = true});
        layOut(page, 1000, 600);
        // QPointer turns null if the toast is deleted, which the deleted case checks afterwards.
        const QPointer<AppToast> toast
            = new AppToast(ToastKind::success, QStringLiteral("Prices saved for 175 territories."), &page);
        toast->adjustSize();
        // Over the view and past it, over its scroll bar: the move takes along only what lies over
        // the view.
        const QRect viewport = geometryIn(page.scrollArea()->viewport(), &page);
        // The toast straddles the viewport's right edge and the scroll bar, so only part of it
        // lies over the view.
        toast->move(viewport.right() - toast->width() / 2, viewport.center().y());
        toast->show();
        toast->raise();
        QApplication::processEvents();
        // A reference grab at the current scroll offset with the toast hidden, which the hidden
        // case compares against after scrolling back.
        const QImage withoutToast = [&page, &toast] {
            toast->hide();
            QImage shot = page.grab().toImage();
            toast->show();
            return shot;
        }();

        // The content widget receives a Move during the scroll, so the toast is changed in the
        // middle of the scroll's own work.
        OnFirstMove closing(*page.scrollArea()->widget(), [&toast, during] {
            if (during == During::deleted) {
                // Deleting through data() nulls the QPointer, so the checks below see the
                // deletion.
                delete toast.data();
                return;
            }
            toast->hide();
            if (during == During::hiddenAndShownAgain) {
                toast->show();
            }
        });
        QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
        scroll->setValue(scroll->value() + 120);
        QApplication::processEvents();
        // The screen shows what a fresh paint shows: no trace of a toast that went.
        const QImage fresh = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(QTest::qWaitFor([&page, &fresh] {
            return page.windowHandle()
                       ->screen()
                       ->grabWindow(page.winId())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32)
                == fresh;
        }));
        // Only the deleted case leaves a null pointer.
        EXPECT_EQ(toast.isNull(), during == During::deleted);
        if (during != During::hidden) {
            EXPECT_TRUE(toast.isNull() || toast->isVisible());
            continue;
        }
        EXPECT_FALSE(toast->isVisible());
        // Back at the offset of the reference grab, an identical image shows the hidden toast left
        // nothing painted behind.
        scroll->setValue(scroll->value() - 120);
        EXPECT_EQ(page.grab().toImage(), withoutToast) << "the hidden toast is still painted";
        // show() and hide() still take effect after the toast was hidden mid-scroll.
        toast->show();
        EXPECT_TRUE(toast->isVisible());
        toast->hide();
        EXPECT_FALSE(toast->isVisible());
    }
}

// Content that comes, goes or grows above what the user reads leaves it where it was: the widget
// under the pointer where the pointer rests on the view, else, once the view is scrolled, the
// first one at its top edge. At the top of the content, with the pointer away, what comes in
// above shows. Content that changes below moves nothing.
TEST(AppScrollArea, ContentChangingAboveWhatTheUserReadsLeavesItInPlace)
{
    enum class Change { inserted, removed, grown, insertedBelow };
    struct Case {
        const char* name;
        bool scrolled;
        bool pointer;
        Change change;
        bool stays;
    };
    // Only the last case expects movement: at the top with the pointer away, content inserted
    // above is meant to push what is read down into sight.
    const Case cases[] = {
        {"pointer at the top, card inserted above", false, true, Change::inserted, true},
        {"pointer, scrolled, block removed above", true, true, Change::removed, true},
        {"scrolled, card inserted above", true, false, Change::inserted, true},
        {"scrolled, block grown above", true, false, Change::grown, true},
        {"scrolled, card inserted below", true, false, Change::insertedBelow, true},
        {"at the top, card inserted above", false, false, Change::inserted, false},
    };
    constexpr int kBlock = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parks the pointer so that a position left by an earlier case cannot count as the pointer
        // resting on the view.
        test::movePointerAway();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        std::vector<QWidget*> blocks;
        for (int index = 0; index < 30; ++index) {
            blocks.push_back(fixedBlock(kBlock));
            column->addWidget(blocks.back());
        }
        QWidget* card = fixedBlock(90);
        card->hide();
        // The hidden card goes before block 5, above what is read, or before block 28, below it.
        // Showing it later adds its height at that place.
        column->insertWidget(c.change == Change::insertedBelow ? 28 : 5, card);
        AppPageScaffold page({.body = body, .scrollable = true});
        layOut(page, 800, 900);
        QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
        if (c.scrolled) {
            // Block 6 at the view's top edge.
            scroll->setValue(blocks[6]->mapTo(page.scrollArea()->widget(), QPoint(0, 20)).y());
        }
        QApplication::processEvents();
        // What the user reads: block 8 under the pointer, else the first block at the top edge.
        const QWidget* viewport = page.scrollArea()->viewport();
        // Block 8 under the pointer, block 6 at the top edge when scrolled, and block 7 as a
        // visible block when unscrolled.
        const QWidget* reading = c.pointer ? blocks[8] : blocks[c.scrolled ? 6 : 7];
        if (c.pointer) {
            const QPoint at = geometryIn(reading, &page).center();
            // QCursor::setPos moves the real pointer and mouseMove delivers the matching event to
            // the window. childAt confirms that the block is under it.
            QCursor::setPos(page.mapToGlobal(at));
            QTest::mouseMove(page.windowHandle(), at);
            QApplication::processEvents();
            ASSERT_EQ(page.childAt(at), reading);
        }
        // Every case must start with the block it watches in sight, or its checks would mean
        // nothing.
        ASSERT_TRUE(geometryIn(viewport, &page).contains(geometryIn(reading, &page).center()));
        const QRect before = geometryIn(reading, &page);

        switch (c.change) {
        case Change::inserted:
        case Change::insertedBelow:
            card->show();
            break;
        case Change::removed:
            // Block 3 and block 4 lie above both block 6 and block 8, so removing or growing them
            // changes content above what is read.
            blocks[3]->hide();
            break;
        case Change::grown:
            blocks[4]->setFixedHeight(kBlock + 200);
            break;
        }
        // A full relayout lets the scroll area react to the change before the position is
        // compared.
        layOut(page, 800, 900);
        EXPECT_EQ(geometryIn(reading, &page) == before, c.stays)
            << geometryIn(reading, &page).top() << " was " << before.top();
    }
    // Leaves the pointer parked, so later tests do not start with it over a stale spot.
    test::movePointerAway();
}

// A column of `count` blocks `height` px tall, listed in `blocks`, for a page's body; room the
// blocks leave goes to its end, as on the pages.
QWidget* blockColumn(int count, int height, std::vector<QWidget*>& blocks)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Zero margins place block tops at predictable offsets, and the trailing stretch keeps the
    // blocks packed at the top when the view is taller than the content.
    column->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < count; ++index) {
        blocks.push_back(fixedBlock(height));
        column->addWidget(blocks.back());
    }
    column->addStretch(1);
    return body;
}

// Scrolls the page's view to its end; the widget the user then reads at the view's top edge.
const QWidget* readingAtTheEnd(AppPageScaffold& page)
{
    QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    const QWidget* viewport = page.scrollArea()->viewport();
    // A point 4 px below the view's top edge and 400 px in, inside the 800-px page. childAt
    // returns null if nothing lies there, which the callers assert against.
    return page.childAt(geometryIn(viewport, &page).topLeft() + QPoint(400, 4));
}

// Rows below the view that go for a moment (a list rebuilt) shorten the range, which pulls the view
// up; that pull is no one's scroll: once the rows are back, what the user read at the top edge is
// where it was.
TEST(AppScrollArea, ARangeThatShrinksForAMomentLeavesWhatTheUserReadsInPlace)
{
    test::movePointerAway();
    constexpr int kBlock = 60;
    std::vector<QWidget*> blocks;
    AppPageScaffold page({.body = blockColumn(30, kBlock, blocks), .scrollable = true});
    layOut(page, 800, 900);
    const QWidget* reading = readingAtTheEnd(page);
    ASSERT_NE(reading, nullptr);
    const QRect before = geometryIn(reading, &page);

    // Hiding the last ten blocks shortens the content by at least 600 px, and the shrinking range
    // would pull the view up from its end.
    for (int index = 20; index < 30; ++index) {
        blocks[static_cast<std::size_t>(index)]->hide();
    }
    layOut(page, 800, 900);
    for (int index = 20; index < 30; ++index) {
        blocks[static_cast<std::size_t>(index)]->show();
    }
    layOut(page, 800, 900);
    // After the blocks return, the block read at the top edge must be back in its old place, not
    // shifted by the temporary pull.
    EXPECT_EQ(geometryIn(reading, &page), before);
}

// Content that gets shorter under a view scrolled to its end would pull the view up: the view
// holds room at the content's end instead, so what the user reads stays where it was. The room
// goes as far as that moves nothing in sight: as the user scrolls back up, and as content comes in
// below.
TEST(AppScrollArea, ContentThatShrinksUnderAViewAtItsEndLeavesWhatTheUserReadsInPlace)
{
    enum class Then { scrollUp, contentBack };
    for (const Then then : {Then::scrollUp, Then::contentBack}) {
        SCOPED_TRACE(then == Then::scrollUp ? "scrolled up" : "content back");
        test::movePointerAway();
        constexpr int kBlock = 60;
        std::vector<QWidget*> blocks;
        AppPageScaffold page({.body = blockColumn(30, kBlock, blocks), .scrollable = true});
        layOut(page, 800, 900);
        QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
        const QWidget* reading = readingAtTheEnd(page);
        ASSERT_NE(reading, nullptr);
        const QRect before = geometryIn(reading, &page);
        // The range maximum with all 30 blocks, which the checks below measure against.
        const int end = scroll->maximum();

        // The last three blocks go.
        for (int index = 27; index < 30; ++index) {
            blocks[static_cast<std::size_t>(index)]->hide();
        }
        layOut(page, 800, 900);
        EXPECT_EQ(geometryIn(reading, &page), before);
        // The view holds room at the content's end, so the scroll value stays at the old maximum
        // even though the content is three blocks shorter.
        EXPECT_EQ(scroll->value(), end);

        if (then == Then::scrollUp) {
            // Room below the view's bottom edge goes: the view ends where the user now reads.
            scroll->setValue(scroll->value() - 100);
            layOut(page, 800, 900);
            EXPECT_EQ(scroll->value(), end - 100);
            // Room below the new bottom edge is dropped, so the maximum shrinks to meet the
            // current value.
            EXPECT_EQ(scroll->maximum(), scroll->value());
            // Back at the content's own end, no room is left.
            scroll->setValue(0);
            layOut(page, 800, 900);
            // Without held room, the maximum falls below end - 180 px because the three 60-px
            // blocks are gone.
            EXPECT_LT(scroll->maximum(), end - 3 * kBlock);
        } else {
            for (int index = 27; index < 30; ++index) {
                blocks[static_cast<std::size_t>(index)]->show();
            }
            layOut(page, 800, 900);
            EXPECT_EQ(geometryIn(reading, &page), before);
            // The returning blocks fill the held room instead of adding to it, so the maximum is
            // unchanged.
            EXPECT_EQ(scroll->maximum(), end) << "the room stayed beside the content that came back";
        }
    }
}

TEST(AppPageScaffold, AFixedPageGivesTheBodyTheRestOfTheHeight)
{
    auto* body = new QWidget;
    AppPageScaffold page({.body = body, .scrollable = false});
    layOut(page, 500, 600);

    EXPECT_EQ(page.scrollArea(), nullptr);
    // A fixed page has no scroll area and pads 16 px on every side: at 500 × 600 the body gets
    // (16, 16, 468, 568).
    EXPECT_EQ(geometryIn(body, &page), QRect(16, 16, 500 - 32, 600 - 32));
}

TEST(AppPageHeader, ShowsTheBackButtonForAClosableRouteOrAnAction)
{
    test::ShippedTexts texts;
    Navigator navigator;
    auto* root = new AppPageHeader({.title = QStringLiteral("Home"), .showBackButton = true}, texts.localization());
    navigator.setRoot(root);
    layOut(navigator, 800, 400);
    // The root's header asks for a back button, but it stays hidden because the root route cannot
    // be closed.
    EXPECT_FALSE(root->isBackButtonShown());

    auto* pushed
        = new AppPageHeader({.title = QStringLiteral("Details"), .showBackButton = true}, texts.localization());
    // The task is kept so that the push's result can be awaited once the page is popped.
    QCoro::Task<QVariant> closed = navigator.push(pushed);
    QApplication::processEvents();
    EXPECT_TRUE(pushed->isBackButtonShown());
    EXPECT_EQ(pushed->backButton()->toolTip(), QStringLiteral("Back"));

    bool backed = false;
    // An onBack callback shows the back button even outside any navigator, with the custom tooltip
    // replacing the shipped "Back" text.
    AppPageHeader withAction({.title = QStringLiteral("Alone"),
                              .backTooltip = QStringLiteral("Leave"),
                              .onBack = [&backed] { backed = true; }},
                             texts.localization());
    layOut(withAction, 800, 100);
    EXPECT_TRUE(withAction.isBackButtonShown());
    withAction.backButton()->click();
    EXPECT_TRUE(backed);
    EXPECT_EQ(withAction.backButton()->toolTip(), QStringLiteral("Leave"));

    // The pushed page's back button closes its route, and the push completes.
    pushed->backButton()->click();
    const auto result = waitFor(std::move(closed));
    // Closing by the back button pops without a value, so the push completes with an invalid
    // QVariant.
    EXPECT_FALSE(result.isValid());
    EXPECT_EQ(navigator.depth(), 1);
}

TEST(AppPageHeader, KeepsCompactActionsOnTheTitlesLineWhenTheyFitElseWrapsThemUnderIt)
{
    test::ShippedTexts texts;
    struct Case {
        const char* title;
        bool inlineActions;
        bool onTitleLine;
    };
    // At 400 px, a short title leaves room for the action on its line, and a long one does not.
    // compactInlineActions keeps the action there anyway.
    for (const Case c : {Case{"Apps", false, true}, Case{"Every price of every territory", false, false},
                         Case{"Every price of every territory", true, true}}) {
        SCOPED_TRACE(c.title + std::string(c.inlineActions ? ", inline" : ""));
        auto* action = new QPushButton(QStringLiteral("Sync now"));
        AppPageHeader header({.title = QString::fromLatin1(c.title),
                              .description = QStringLiteral("Every app of every account"),
                              .actions = {action},
                              .compactInlineActions = c.inlineActions},
                             texts.localization());
        layOut(header, 400, header.heightForWidth(400));
        // After the first pass the header is measured again and resized to that height, so its
        // bottom edge is the one the checks compare.
        header.resize(400, header.heightForWidth(400));
        QApplication::processEvents();

        const QRect title = geometryIn(header.findChild<QLabel*>(QStringLiteral("pageHeaderTitle")), &header);
        const QRect description
            = geometryIn(header.findChild<QLabel*>(QStringLiteral("pageHeaderDescription")), &header);
        const QRect button = geometryIn(action, &header);
        if (c.onTitleLine) {
            // At the row's end, level with the title, and the description under both.
            EXPECT_EQ(button.right(), 399);
            EXPECT_LT(button.top(), title.bottom());
            EXPECT_GT(description.top(), std::max(title.bottom(), button.bottom()));
        } else {
            // Under the title block, from its start edge, with no more than the row gap between.
            EXPECT_EQ(button.left(), 0);
            EXPECT_GT(button.top(), description.bottom());
            EXPECT_LE(button.top() - description.bottom() - 1, 12);
            // The header ends at the wrapped button's bottom, so no padding follows it.
            EXPECT_EQ(header.height(), button.bottom() + 1);
        }
    }
}

TEST(AppPageHeader, ActionsBesideTheTitleKeepToTheRowsEndAtEveryWidth)
{
    test::ShippedTexts texts;
    // From just under the compact bound to the wide one, with and without a back button.
    for (const int width : {480, 520, 599, 600, 760, 1300}) {
        for (const bool back : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (back ? " with back" : ""));
            auto* refresh = new QPushButton(QStringLiteral("R"));
            auto* preview = new QPushButton(QStringLiteral("Preview"));
            std::function<void()> onBack;
            if (back) {
                // Any non-empty onBack shows the back button, so an empty lambda is enough for the
                // case with one.
                onBack = [] {};
            }
            AppPageHeader header({.title = QStringLiteral("Dashboard"),
                                  .description = QStringLiteral("What needs your attention"),
                                  .onBack = onBack,
                                  .trailing = preview,
                                  .actions = {refresh}},
                                 texts.localization());
            layOut(header, width, header.heightForWidth(width));
            header.resize(width, header.heightForWidth(width));
            QApplication::processEvents();

            const QRect title = geometryIn(header.findChild<QLabel*>(QStringLiteral("pageHeaderTitle")), &header);
            const QRect first = geometryIn(refresh, &header);
            const QRect last = geometryIn(preview, &header);
            EXPECT_EQ(last.right(), width - 1);
            // The trailing widget ends the row and follows the action with an 8-px gap; the
            // action's top above the title's bottom places it on the title's line.
            EXPECT_EQ(last.left() - first.right() - 1, 8);
            EXPECT_LT(first.top(), title.bottom());
        }
    }
}

TEST(AppIconButton, RingsOnlyWhereTheKeyboardBroughtTheFocus)
{
    AppIconButton button(AppIconRole::help, QStringLiteral("Help"), [] {});
    // The focus event is sent directly, and the result is read from the keyboardFocus property the
    // button sets.
    const auto focus = [&button](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(&button, &event);
        return button.property("keyboardFocus").toBool();
    };
    EXPECT_FALSE(focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason));
    EXPECT_FALSE(focus(QEvent::FocusIn, Qt::MouseFocusReason));
    // Only Tab and Backtab focus sets the ring. Activation or a mouse focus does not, and any
    // focus-out clears it.
    EXPECT_TRUE(focus(QEvent::FocusIn, Qt::TabFocusReason));
    EXPECT_FALSE(focus(QEvent::FocusOut, Qt::MouseFocusReason));
    EXPECT_TRUE(focus(QEvent::FocusIn, Qt::BacktabFocusReason));
}

TEST(AppSurface, ActsAsAButtonOnlyWithAnAction)
{
    // An interactive variant without onTap behaves as inert: no focus, a Grouping role, no hover
    // and the plain surface background.
    AppSurface inert(new QLabel(QStringLiteral("Card")), {.variant = AppSurfaceVariant::interactive});
    layOut(inert, 200, 100);
    EXPECT_FALSE(inert.isInteractive());
    EXPECT_EQ(inert.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&inert)->role(), QAccessible::Grouping);
    QTest::mouseMove(&inert, QPoint(50, 50));
    // The enter event is sent directly, so hover is judged without depending on the window being
    // under the real pointer.
    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    QApplication::sendEvent(&inert, &enter);
    EXPECT_FALSE(inert.isHovered());
    EXPECT_EQ(inert.targetBackground(), AppTheme::instance().appColors().surface);

    int taps = 0;
    AppSurface active(new QLabel(QStringLiteral("Card")),
                      {.variant = AppSurfaceVariant::interactive,
                       .onTap = [&taps] { ++taps; },
                       .semanticLabel = QStringLiteral("Open the app")});
    layOut(active, 200, 100);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&active)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&active)->text(QAccessible::Name), QStringLiteral("Open the app"));
    QApplication::sendEvent(&active, &enter);
    EXPECT_EQ(active.targetBackground(), AppTheme::instance().appColors().surfaceSubtle);

    QTest::keyClick(&active, Qt::Key_Return);
    QTest::keyClick(&active, Qt::Key_Space);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(&active, &repeat);
    QTest::mouseClick(&active, Qt::LeftButton, {}, QPoint(20, 20));
    // Return, Space, an auto-repeated Space press and a click each tap once, so the repeat is
    // counted too and the total is 4.
    EXPECT_EQ(taps, 4);

    // A surface with an action but another variant does nothing with input.
    AppSurface flat(nullptr, {.variant = AppSurfaceVariant::flat, .onTap = [&taps] { ++taps; }});
    layOut(flat, 200, 100);
    QTest::keyClick(&flat, Qt::Key_Return);
    QTest::mouseClick(&flat, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 4);
}

TEST(AppSurface, ShowsTheRingWhenSelectedOrReachedByTheKeyboard)
{
    const AppColorTokens& colors = AppTheme::instance().appColors();
    AppSurface selected(nullptr, {.selected = true});
    EXPECT_EQ(selected.targetBorder(), colors.ring);
    EXPECT_EQ(selected.borderWidth(), 1);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* surface = new AppSurface(nullptr, {.variant = AppSurfaceVariant::interactive, .onTap = [] {}});
    layout->addWidget(before);
    layout->addWidget(surface);
    layOut(window, 300, 200);
    // The window has to be active for setFocus to deliver focus events to the surface.
    QApplication::setActiveWindow(&window);
    surface->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(surface->isFocusShown());
    EXPECT_EQ(surface->targetBorder(), colors.border);
    // Focus moves away first because setFocus on a widget that already has focus sends no new
    // focus event, so the Tab reason would never reach it.
    before->setFocus();
    surface->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(surface->isFocusShown());
    EXPECT_EQ(surface->targetBorder(), colors.ring);
    // A keyboard-reached surface draws a 2-px ring, and a selected one draws a 1-px ring.
    EXPECT_EQ(surface->borderWidth(), 2);
}

TEST(SettingsItem, ShowsAChevronOnlyForARowThatOnlyOpensSomething)
{
    struct Case {
        const char* name;
        bool trailing;
        bool tappable;
        bool chevron;
    };
    // The chevron shows only for a tappable row without a trailing widget; a plain row or one with
    // a switch gets none.
    for (const Case c : {Case{"switch and action", true, true, false}, Case{"action only", false, true, true},
                         Case{"plain", false, false, false}}) {
        SCOPED_TRACE(c.name);
        auto* toggle = c.trailing ? new QCheckBox : nullptr;
        std::function<void()> onTap;
        if (c.tappable) {
            onTap = [] {};
        }
        SettingsItem item(QStringLiteral("Automation"), QStringLiteral("Runs rules at start"), AppIconRole::settings,
                          toggle, onTap);
        EXPECT_EQ(item.hasChevron(), c.chevron);
        if (toggle != nullptr) {
            // The trailing widget is reparented into the item.
            EXPECT_EQ(toggle->parentWidget(), &item);
        }
    }
}

TEST(AppEmptyState, CentresALoneSecondaryButton)
{
    auto* secondary = new QPushButton(QStringLiteral("Connect a store"));
    AppEmptyState empty(AppIconRole::apps, QStringLiteral("No apps yet"), QStringLiteral("Connect a store first."),
                        nullptr, secondary);
    // heightForWidth returning zero or less falls back to a 400-px height.
    layOut(empty, 600, empty.heightForWidth(600) > 0 ? empty.heightForWidth(600) : 400);

    ASSERT_NE(empty.buttonRow(), nullptr);
    EXPECT_EQ(empty.buttonRow()->findChildren<QPushButton*>().size(), 1);
    // With no primary button, the lone secondary button is centred within 1 px of the 600-px
    // width's middle.
    EXPECT_NEAR(geometryIn(secondary, &empty).center().x(), 300, 1);
}

TEST(AppFilterBar, ReportsEverySearchChangeAndShowsClearOnlyWithItsLabel)
{
    QStringList searches;
    int cleared = 0;
    AppFilterBar bar({.searchLabel = QStringLiteral("Search apps"),
                      .summary = QStringLiteral("3 apps"),
                      .onSearchChanged = [&searches](const QString& text) { searches << text; },
                      .clearLabel = QStringLiteral("Clear"),
                      .onClear = [&cleared] { ++cleared; }});
    layOut(bar, 800, 120);
    QTest::keyClicks(bar.searchField(), QStringLiteral("ab"));
    // Every keystroke is reported with the whole text, so typing "ab" reports "a" and then "ab".
    EXPECT_EQ(searches, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    EXPECT_EQ(bar.searchField()->accessibleName(), QStringLiteral("Search apps"));
    // At 800 px, the search field stays between 220 and 360 px wide.
    EXPECT_GE(bar.searchField()->width(), 220);
    EXPECT_LE(bar.searchField()->width(), 360);
    ASSERT_NE(bar.clearButton(), nullptr);
    bar.clearButton()->click();
    EXPECT_EQ(cleared, 1);

    // An onClear without clearLabel yields no clear button.
    AppFilterBar withoutLabel({.searchLabel = QStringLiteral("Search"), .summary = {}, .onClear = [] {}});
    EXPECT_EQ(withoutLabel.clearButton(), nullptr);
}

TEST(AppMetricTile, IsAnnouncedAsLabelAndValueAndActsOnlyWithAnAction)
{
    AppMetricTile still(QStringLiteral("Apps"), QStringLiteral("12"), AppIconRole::apps);
    // The accessible name joins label and value with a comma.
    EXPECT_EQ(still.accessibleName(), QStringLiteral("Apps, 12"));
    EXPECT_EQ(still.surface()->variant(), AppSurfaceVariant::flat);

    int taps = 0;
    AppMetricTile tappable(QStringLiteral("Drafts"), QStringLiteral("3"), AppIconRole::changes, [&taps] { ++taps; });
    EXPECT_TRUE(tappable.surface()->isInteractive());
    QTest::keyClick(tappable.surface(), Qt::Key_Return);
    EXPECT_EQ(taps, 1);
}

TEST(AppKitLabels, TakeTheirColoursFromTheThemeAfterASwitch)
{
    test::ShippedTexts texts;
    AppTheme& theme = AppTheme::instance();
    const ThemeMode previous = theme.mode();
    // The widgets are built in light mode and checked after the switch to dark, so labels that
    // kept their first colours would fail.
    theme.setMode(ThemeMode::light);
    AppPageHeader header({.title = QStringLiteral("Prices"), .description = QStringLiteral("All territories")},
                         texts.localization());
    AppInlineBanner banner(QStringLiteral("Stale"), QStringLiteral("Synced yesterday"), AppStatusTone::warning);

    theme.setMode(ThemeMode::dark);
    const AppColorTokens& dark = theme.appColors();
    struct Case {
        QWidget* owner;
        const char* label;
        QColor expected;
    };
    for (const Case& c :
         {Case{&header, "pageHeaderTitle", dark.foreground},
          Case{&header, "pageHeaderDescription", dark.mutedForeground}, Case{&banner, "bannerTitle", dark.warning},
          Case{&banner, "bannerMessage", dark.foreground}}) {
        SCOPED_TRACE(c.label);
        const auto* label = c.owner->findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        // Each label's WindowText colour has to match the dark token for its role.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.expected);
    }
    // Restores the previous mode and resets the application style sheet and palette, so later
    // tests do not inherit the dark colours.
    theme.setMode(previous);
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

TEST(Navigator, APushCompletesWithWhatThePageWasPoppedWith)
{
    Navigator navigator;
    navigator.setRoot(new QWidget);
    EXPECT_FALSE(navigator.canPop());

    QCoro::Task<QVariant> opened = navigator.push(new QLabel(QStringLiteral("Connections")));
    EXPECT_TRUE(navigator.canPop());
    EXPECT_EQ(qobject_cast<QLabel*>(navigator.currentPage())->text(), QStringLiteral("Connections"));
    navigator.pop(QStringLiteral("saved"));
    // The value passed to pop() is what the push's task completes with.
    EXPECT_EQ(waitFor(std::move(opened)), QVariant(QStringLiteral("saved")));

    // The root never goes.
    navigator.pop();
    EXPECT_EQ(navigator.depth(), 1);
}

}  // namespace
}  // namespace ferrolin
