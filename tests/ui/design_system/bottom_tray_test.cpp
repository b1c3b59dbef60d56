#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <optional>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "services/progress_service.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/shown_texts.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/widgets/app_toast_host.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

QRect rectIn(const QWidget& window, const QWidget& widget)
{
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// A page as the screens build it: a header with actions, a body of form rows (fields, selects,
// buttons), and the sticky bar with the page's main actions.
AppPageScaffold* formPage(const Localization& localization, bool scrollable, int rows)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < rows; ++row) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(QStringLiteral("Region %1").arg(row)));
        auto* price = new QLineEdit(QStringLiteral("4.99"));
        price->setObjectName(QStringLiteral("price%1").arg(row));
        line->addWidget(price, 1);
        auto* select = new QComboBox;
        select->setObjectName(QStringLiteral("select%1").arg(row));
        select->addItems({QStringLiteral("Base price"), QStringLiteral("Manual")});
        line->addWidget(select);
        auto* reset = new QPushButton(QStringLiteral("Reset"));
        reset->setObjectName(QStringLiteral("reset%1").arg(row));
        line->addWidget(reset);
        column->addLayout(line);
    }
    if (!scrollable) {
        column->addStretch(1);
    }
    auto* header = new AppPageHeader(
        {.title = QStringLiteral("Prices"),
         .actions = {new QPushButton(QStringLiteral("Export")), new QPushButton(QStringLiteral("Revert"))}},
        localization);
    auto* apply = new QPushButton(QStringLiteral("Apply 170 changes"));
    apply->setObjectName(QStringLiteral("apply"));
    auto* bar = new AppStickyActionBar(
        {.primaryAction = apply, .secondaryActions = {new QPushButton(QStringLiteral("Cancel"))}});
    return new AppPageScaffold({.body = body, .header = header, .stickyActionBar = bar, .scrollable = scrollable});
}

// A fixed page with a long body, as the bulk workspace is: a summary, a scrolling list of rows
// with a button each, a button under the list, and the sticky bar.
struct ListPage {
    AppPageScaffold* page;
    QLabel* summary;
    QScrollArea* list;
    std::vector<QWidget*> rows;
    QPushButton* below;
};

ListPage listPage(const Localization& localization, int rows)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    ListPage made{};
    made.summary = new QLabel(QStringLiteral("170 products, 12 changed"));
    column->addWidget(made.summary);
    auto* content = new QWidget;
    auto* lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < rows; ++index) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Product %1   $4.99 \u2192 $5.49").arg(index)), 1);
        auto* details = new QPushButton(QStringLiteral("Details"));
        details->setObjectName(QStringLiteral("details%1").arg(index));
        line->addWidget(details);
        lines->addWidget(row);
        made.rows.push_back(row);
    }
    lines->addStretch(1);
    made.list = new QScrollArea;
    made.list->setWidgetResizable(true);
    made.list->setFrameShape(QFrame::NoFrame);
    made.list->setWidget(content);
    column->addWidget(made.list, 1);
    made.below = new QPushButton(QStringLiteral("Preview"));
    made.below->setObjectName(QStringLiteral("preview"));
    column->addWidget(made.below);
    auto* apply = new QPushButton(QStringLiteral("Apply 12 changes"));
    apply->setObjectName(QStringLiteral("apply"));
    auto* bar = new AppStickyActionBar({.primaryAction = apply});
    made.page = new AppPageScaffold({.body = body,
                                     .header = new AppPageHeader({.title = QStringLiteral("Workflows")}, localization),
                                     .stickyActionBar = bar,
                                     .scrollable = false});
    declareTrayPlace(*made.page, {.scrollView = made.list, .foot = made.below});
    return made;
}

// Sections of text, each ending in a button: a page with room between its controls.
AppPageScaffold* sectionsPage(const Localization& localization)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    for (int index = 0; index < 12; ++index) {
        auto* text = new QLabel(QStringLiteral("Section %1").arg(index));
        text->setMinimumHeight(140);
        text->setAlignment(Qt::AlignTop);
        column->addWidget(text);
        auto* button = new QPushButton(QStringLiteral("Open section %1").arg(index));
        button->setObjectName(QStringLiteral("open%1").arg(index));
        column->addWidget(button);
    }
    auto* bar = new AppStickyActionBar({.primaryAction = new QPushButton(QStringLiteral("Apply"))});
    return new AppPageScaffold({.body = body,
                                .header = new AppPageHeader({.title = QStringLiteral("Help")}, localization),
                                .stickyActionBar = bar});
}

class BottomTrayTest : public ::testing::Test {
public:
    BottomTrayTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    ~BottomTrayTest() override { movePointerAway(); }

    void start(const std::string& id, const std::string& name, ProgressStartOptions options)
    {
        clock.advanceSeconds(1);
        progress.startOperation(id, name, std::move(options));
    }

    void showToast(const QString& message = QStringLiteral("Prices applied to 170 regions."))
    {
        AppToastHost::of(&window, sleeper)->enqueue(ToastKind::success, message);
    }

    // Three cards (a write counting its steps, a refused one, one partly done) and a toast.
    void showThreeCardsAndAToast()
    {
        start("write", "Updating prices of Photo Studio Pro", {.totalSteps = 170, .isForeground = false});
        progress.updateProgress("write", 40, {.currentStepDescription = "France"});
        start("refused", "Reverting App Store changes", {.isForeground = false});
        progress.completeOperation("refused", false, "The store refused the price of Japan.");
        start("partly", "Bulk update", {.isForeground = false});
        progress.completeOperation("partly", ProgressOutcome::partlyDone, "168 of 170 prices updated");
        showToast();
    }

    // Two running operations of different kinds and a toast.
    void showTwoCardsAndAToast()
    {
        start("write", "Bulk update", {.totalSteps = 170, .isForeground = false});
        progress.updateProgress("write", 40, {.currentStepDescription = "Photo Studio Pro \u2022 France"});
        start("read", "Reading price points", {.totalSteps = 175, .isForeground = false});
        progress.updateProgress("read", 12, {.currentStepDescription = "Japan"});
        showToast();
    }

    // No card and no toast left.
    void clearTray()
    {
        for (const ProgressState& state : progress.operations()) {
            progress.removeOperation(state.id);
        }
        sleeper.advance(std::chrono::minutes(1));
        settle();
    }

    void showPage(QWidget* page, int width, int height)
    {
        window.layout()->addWidget(page);
        window.resize(width, height);
        window.show();
        // Where a window shows under the pointer, the tray keeps what the pointer rests on.
        movePointerAway();
    }

    static void settle()
    {
        for (int turn = 0; turn < 6; ++turn) {
            QApplication::processEvents();
            // What the event loop would delete on its next turn (a closed dialog's layer).
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The pointer comes to rest at `at`, in the window's coordinates.
    void movePointerTo(QPoint at)
    {
        QCursor::setPos(window.mapToGlobal(at));
        settle();
        ASSERT_TRUE(window.underMouse());
    }

    static void movePointerAway()
    {
        test::movePointerAway();
        settle();
    }

    [[nodiscard]] AppBottomTray& tray() const { return *AppBottomTray::find(&window); }

    [[nodiscard]] QRect cardsRect() const
    {
        const QWidget* column = overlay.column();
        return column != nullptr && column->isVisible() ? column->geometry() : QRect();
    }

    [[nodiscard]] QRect toastRect() const
    {
        const AppToast* shown = window.findChild<AppToast*>();
        return shown != nullptr && shown->isVisible() ? shown->geometry() : QRect();
    }

    // The controls the cards (and, with `toastToo`, the toast) stand over, as the shared
    // definition of a control names them.
    [[nodiscard]] QStringList coveredControls(bool toastToo) const
    {
        std::vector<QRect> parts{cardsRect()};
        if (toastToo) {
            parts.push_back(toastRect());
        }
        QStringList covered;
        for (const AppControlArea& control :
             shownControls(window, window, {overlay.column(), window.findChild<AppToast*>()})) {
            for (const QRect& part : parts) {
                if (control.rect.intersects(part)) {
                    covered.push_back(controlName(control));
                }
            }
        }
        return covered;
    }

    test::ShippedTexts texts;
    FixedClock clock{DateTime::utc(2024, 5, 1)};
    ManualSleeper sleeper;
    ProgressService progress{clock, sleeper};
    QWidget window;
    BackgroundOperationsOverlay overlay{&window, progress, texts.localization()};
};

// The tray floats over the page and never scrolls it: the page keeps its size, wherever the user
// scrolls the cards cover no control, and a scrolling page gains padding for the whole tray at
// its end, where the cards stand on the bar in full.
TEST_F(BottomTrayTest, CardsCoverNoControlWhereverTheUserScrollsAndThePageKeepsItsSize)
{
    struct Case {
        int width;
        int height;
        bool scrollable;
    };
    std::vector<Case> cases;
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{500, 600}, {500, 900}, {1000, 720}, {1400, 600}, {1400, 900}}) {
        for (const bool scrollable : {true, false}) {
            cases.push_back({width, height, scrollable});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.scrollable ? " scrolling" : " fixed"));
        AppPageScaffold* page = formPage(texts.localization(), c.scrollable, c.scrollable ? 30 : 3);
        showPage(page, c.width, c.height);
        const QWidget* view = c.scrollable ? static_cast<QWidget*>(page->scrollArea()->viewport()) : page->body();
        const QRect viewBefore = rectIn(window, *view);
        const int rangeBefore = c.scrollable ? page->scrollArea()->verticalScrollBar()->maximum() : 0;

        showThreeCardsAndAToast();
        settle();
        EXPECT_EQ(rectIn(window, *view), viewBefore) << "the page shrank";
        EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
        EXPECT_EQ(tray().geometry(), cardsRect().united(toastRect()));
        const int barTop = page->stickyActionBar()->mapTo(&window, QPoint(0, 0)).y();
        EXPECT_FALSE(cardsRect().intersects(toastRect()));

        if (c.scrollable) {
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            const int padding = tray().paddingOf(page->scrollArea());
            EXPECT_GT(padding, 0);
            EXPECT_EQ(scroll->maximum(), rangeBefore + padding);
            for (const int position : {scroll->minimum(), scroll->maximum() / 2, scroll->maximum()}) {
                SCOPED_TRACE(position);
                scroll->setValue(position);
                settle();
                EXPECT_EQ(scroll->value(), position) << "the tray scrolled the page";
                EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
            }
            // At the view's end the padding leaves the foot free: the toast stands at its corner and
            // the cards on it in full.
            ASSERT_EQ(overlay.cards().size(), 3);
            EXPECT_EQ(overlay.column()->form(), AppTrayForm::full);
            EXPECT_EQ(toastRect().bottom(), barTop - AppBottomTray::kEdgeMargin - 1);
            EXPECT_EQ(cardsRect().bottom(), toastRect().top() - AppBottomTray::kGap - 1);
            EXPECT_EQ(cardsRect().right(), c.width - AppBottomTray::kEdgeMargin - 1);
        } else {
            ASSERT_EQ(overlay.cards().size(), 3);
        }

        clearTray();
        EXPECT_TRUE(tray().geometry().isEmpty());
        if (c.scrollable) {
            // The room in sight at the view's end stays until the user scrolls away from it.
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            scroll->setValue(scroll->minimum());
            settle();
            EXPECT_EQ(tray().paddingOf(page->scrollArea()), 0);
            EXPECT_EQ(scroll->maximum(), rangeBefore);
        }
        delete page;
    }
}

// Where the end of the page's foot is taken by controls, the cards find a place that covers
// none: a line each on the page's bar beside its buttons, or higher up beside the controls.
TEST_F(BottomTrayTest, WhereTheFootIsTakenTheCardsTakeALineEachBesideTheControls)
{
    for (const int width : {500, 1000, 1400}) {
        SCOPED_TRACE(width);
        AppPageScaffold* page = formPage(texts.localization(), true, 30);
        showPage(page, width, 700);
        QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
        const int position = scroll->maximum() / 2;
        scroll->setValue(position);
        settle();
        showTwoCardsAndAToast();
        settle();
        ASSERT_EQ(overlay.cards().size(), 2);
        // At 500 px the two lines side by side would cut their texts: they stand elsewhere, whole.
        if (width > 500) {
            EXPECT_TRUE((overlay.column()->form() != AppTrayForm::full));
            const QRect bar = rectIn(window, *page->stickyActionBar());
            EXPECT_TRUE(bar.contains(cardsRect())) << cardsRect().y() << " " << bar.y();
        }
        for (const OperationCard* card : overlay.cards()) {
            EXPECT_TRUE(test::cutTexts(*card).isEmpty()) << test::cutTexts(*card).join(u" | ").toStdString();
        }
        EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
        EXPECT_EQ(scroll->value(), position);
        clearTray();
        delete page;
    }
}

// Content moves only when the user scrolls: cards and toasts that come, grow and go leave the
// view where it was, at its top, its middle and its end, while the pointer rests on the page.
TEST_F(BottomTrayTest, TheTrayNeverMovesThePageUnderThePointer)
{
    AppPageScaffold* page = formPage(texts.localization(), true, 30);
    showPage(page, 1000, 620);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    const QWidget* anchor = page->findChild<QWidget*>(QStringLiteral("reset12"));
    for (const int position : {0, scroll->maximum() / 2, scroll->maximum()}) {
        SCOPED_TRACE(position);
        scroll->setValue(position);
        settle();
        movePointerTo(QPoint(200, 200));
        const QRect before = rectIn(window, *anchor);
        const std::vector<std::function<void()>> steps{
            [this] { start("read", "Reading price points", {.totalSteps = 175, .isForeground = false}); },
            [this] { showToast(); },
            [this] { start("write", "Bulk update", {.totalSteps = 20, .isForeground = false}); },
            [this] { progress.completeOperation("write", true, "20 prices updated"); },
            [this] { sleeper.advance(5s); },
            [this] { progress.completeOperation("read", false, "The store refused."); },
            [this] { clearTray(); },
        };
        for (std::size_t step = 0; step < steps.size(); ++step) {
            SCOPED_TRACE(step);
            steps[step]();
            settle();
            EXPECT_EQ(rectIn(window, *anchor), before);
        }
        movePointerAway();
    }
    delete page;
}

// The room a card took goes only as far as that moves nothing in sight, wherever the pointer is:
// at the view's end a card that goes leaves the content where it was, with the pointer on the
// page, leaving it or away; the user's scroll lets go of what no longer shows, and at the top of
// the content all of it goes.
TEST_F(BottomTrayTest, ThePaddingGoesOnlyAsFarAsItMovesNothingInSight)
{
    for (const bool pointerOnPage : {true, false}) {
        SCOPED_TRACE(pointerOnPage ? "pointer on the page" : "pointer away");
        AppPageScaffold* page = formPage(texts.localization(), true, 30);
        showPage(page, 1000, 620);
        QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
        const QWidget* last = page->findChild<QWidget*>(QStringLiteral("reset29"));
        start("write", "Bulk update", {.totalSteps = 170, .isForeground = false});
        settle();
        const int padding = tray().paddingOf(page->scrollArea());
        ASSERT_GT(padding, 0);
        scroll->setValue(scroll->maximum());
        settle();
        if (pointerOnPage) {
            movePointerTo(QPoint(300, 300));
        }
        const QRect before = rectIn(window, *last);

        progress.removeOperation("write");
        settle();
        EXPECT_EQ(tray().paddingOf(page->scrollArea()), padding);
        EXPECT_EQ(rectIn(window, *last), before) << "the content moved when the card went";
        movePointerAway();
        EXPECT_EQ(rectIn(window, *last), before) << "the content moved when the pointer left";

        // The user scrolls up: only what no longer shows of the padding goes, nothing jumps.
        scroll->setValue(scroll->value() - 40);
        settle();
        EXPECT_EQ(tray().paddingOf(page->scrollArea()), padding - 40);
        EXPECT_EQ(rectIn(window, *last), before.translated(0, 40));

        scroll->setValue(scroll->minimum());
        settle();
        EXPECT_EQ(tray().paddingOf(page->scrollArea()), 0);
        delete page;
    }
}

// A card that goes by itself (a success, after a few seconds) moves neither the page nor the
// cards that stay, and leaves no control where it stood: a click aimed at it reaches nothing.
TEST_F(BottomTrayTest, ACardThatGoesByItselfMovesNothingUnderThePointer)
{
    AppPageScaffold* page = sectionsPage(texts.localization());
    showPage(page, 1000, 700);
    start("read", "Reading price points", {.totalSteps = 175, .isForeground = false});
    start("write", "Bulk update", {.isForeground = false});
    progress.completeOperation("write", true, "12 prices updated");
    settle();
    ASSERT_EQ(overlay.cards().size(), 2);
    EXPECT_TRUE(overlay.cards().front()->isFolded()) << "the line of successes stands on top";
    const QRect line = rectIn(window, *overlay.cards().front());
    movePointerTo(line.center());
    const QRect reading = rectIn(window, *overlay.cards().back());
    const QWidget* anchor = page->findChild<QWidget*>(QStringLiteral("open2"));
    const QRect anchorBefore = rectIn(window, *anchor);

    sleeper.advance(9s);
    settle();
    ASSERT_EQ(overlay.cards().size(), 1);
    EXPECT_EQ(rectIn(window, *overlay.cards().front()), reading);
    EXPECT_EQ(rectIn(window, *anchor), anchorBefore);
    for (const AppControlArea& control : shownControls(window, window, {overlay.column()})) {
        EXPECT_FALSE(control.rect.contains(line.center())) << controlName(control).toStdString();
    }
    delete page;
}

// What a page declares counts as a control: a custom control and the clickable cells of a price
// table stay free of the cards, which stand on the foot where nothing is declared.
TEST_F(BottomTrayTest, ACardThatStaysNeverCoversADeclaredControl)
{
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        // A price table: its rows' end halves are cells the user clicks to edit the price.
        auto* prices = new QListWidget;
        prices->setObjectName(QStringLiteral("prices"));
        for (int row = 0; row < 6; ++row) {
            prices->addItem(QStringLiteral("Region %1   $4.99").arg(row));
        }
        prices->setFixedHeight(6 * prices->sizeHintForRow(0) + 4);
        column->addWidget(prices);
        // A custom-painted control the user presses.
        auto* chip = new QLabel(QStringLiteral("Pick a day"));
        chip->setObjectName(QStringLiteral("chip"));
        chip->setMinimumHeight(48);
        column->addWidget(chip);
        if (declared) {
            declareClickableCells(
                *prices, [](const QModelIndex&, const QRect& row) { return row.adjusted(row.width() / 2, 0, 0, 0); });
            declareControl(*chip);
        }
        auto* page = new AppPageScaffold(
            {.body = body,
             .header = new AppPageHeader({.title = QStringLiteral("Prices")}, texts.localization()),
             .scrollable = false});
        showPage(page, 1000, 700);
        start("write", "Updating prices of Photo Studio Pro", {.totalSteps = 170, .isForeground = false});
        settle();
        ASSERT_FALSE(cardsRect().isEmpty());
        const bool overTable = cardsRect().intersects(rectIn(window, *prices->viewport()));
        const bool overChip = cardsRect().intersects(rectIn(window, *chip));
        EXPECT_EQ(overTable || overChip, !declared);
        const std::vector<AppControlArea> controls = shownControls(window, window, {overlay.column()});
        EXPECT_EQ(std::ranges::count_if(controls, [](const AppControlArea& control) { return control.row >= 0; }),
                  declared ? 6 : 0);
        EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
        clearTray();
        delete page;
    }
}

// A part the user reads (a warning, a figure) declared readable is left readable as a control is:
// the card that stays stands elsewhere; undeclared, the card stands over it at the foot.
TEST_F(BottomTrayTest, ACardThatStaysLeavesADeclaredReadablePartReadable)
{
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared" : "not declared");
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        auto* warning
            = new QLabel(QStringLiteral("Row 4: the US base price is missing. Row 9: the price is too high."));
        warning->setObjectName(QStringLiteral("warning"));
        warning->setMinimumHeight(48);
        column->addWidget(warning);
        if (declared) {
            declareReadable(*warning);
        }
        auto* page = new AppPageScaffold(
            {.body = body,
             .header = new AppPageHeader({.title = QStringLiteral("Warnings")}, texts.localization()),
             .scrollable = false});
        showPage(page, 1000, 700);
        start("write", "Updating prices of Photo Studio Pro", {.totalSteps = 170, .isForeground = false});
        settle();
        ASSERT_FALSE(cardsRect().isEmpty());
        EXPECT_EQ(cardsRect().intersects(rectIn(window, *warning)), !declared);
        EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
        clearTray();
        delete page;
    }
}

// A toast passes for its time and then goes; the next one waits its turn, and the tray is empty
// once both have gone.
TEST_F(BottomTrayTest, AToastClosesAfterItsDuration)
{
    showPage(sectionsPage(texts.localization()), 900, 700);
    AppToastHost* host = AppToastHost::of(&window, sleeper);
    const QString paste = QStringLiteral("Paste or import the key.");
    const QString refused = QStringLiteral("The store refused the key.");
    const auto shown = [this]() -> QString {
        const AppToast* toast = window.findChild<AppToast*>();
        return toast != nullptr ? toast->message() : QString();
    };
    host->enqueue(ToastKind::warning, paste);
    host->enqueue(ToastKind::error, refused);
    settle();
    EXPECT_EQ(shown(), paste);
    sleeper.advance(toastDuration(ToastKind::warning) - 1ms);
    settle();
    EXPECT_EQ(shown(), paste);
    sleeper.advance(1ms);
    settle();
    EXPECT_EQ(shown(), refused);
    sleeper.advance(toastDuration(ToastKind::error));
    settle();
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(tray().geometry().isEmpty());
}

// Every kind of toast shows in one place: at the end corner of the page's foot, bottom right and
// bottom left right to left, wherever the user scrolls, whatever field has the keyboard or
// control the pointer rests on, with cards or without; the cards keep clear of it.
TEST_F(BottomTrayTest, EveryKindOfToastShowsInOnePlaceMirroredRightToLeft)
{
    const std::vector<std::pair<ToastKind, QString>> kinds{
        {ToastKind::success, QStringLiteral("Prices applied to 170 regions.")},
        {ToastKind::error, QStringLiteral("Prices could not be read.")},
        {ToastKind::warning, QStringLiteral("Paste or import the key.")},
        {ToastKind::info, QStringLiteral("No App Store changes are scheduled.")}};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window.setLayoutDirection(direction);
        for (const bool withCards : {false, true}) {
            SCOPED_TRACE(testing::Message() << (direction == Qt::RightToLeft ? "right to left" : "left to right")
                                            << (withCards ? " with a card" : ""));
            AppPageScaffold* page = formPage(texts.localization(), true, 30);
            showPage(page, 1000, 620);
            if (withCards) {
                start("read", "Reading price points", {.totalSteps = 175, .isForeground = false});
                progress.updateProgress("read", 12, {.currentStepDescription = "Japan"});
            }
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            const int barTop = rectIn(window, *page->stickyActionBar()).top();
            std::optional<QRect> first;
            for (const int position : {scroll->minimum(), scroll->maximum() / 2, scroll->maximum()}) {
                scroll->setValue(position);
                settle();
                for (const auto& [kind, message] : kinds) {
                    SCOPED_TRACE(testing::Message() << position << " " << message.toStdString());
                    AppToastHost::of(&window, sleeper)->enqueue(kind, message);
                    settle();
                    // The keyboard in a field under the toast and the pointer on a control under it
                    // move it nowhere.
                    for (const AppControlArea& control :
                         shownControls(window, window, {window.findChild<AppToast*>(), overlay.column()})) {
                        if (control.rect.intersects(toastRect())) {
                            QApplication::setActiveWindow(&window);
                            const_cast<QWidget*>(control.widget)->setFocus(Qt::OtherFocusReason);
                            movePointerTo(control.rect.center());
                            break;
                        }
                    }
                    const QRect shown = toastRect();
                    ASSERT_FALSE(shown.isEmpty());
                    if (direction == Qt::RightToLeft) {
                        EXPECT_EQ(shown.left(), AppBottomTray::kEdgeMargin);
                    } else {
                        EXPECT_EQ(shown.right(), window.width() - AppBottomTray::kEdgeMargin - 1);
                    }
                    EXPECT_EQ(shown.bottom(), barTop - AppBottomTray::kEdgeMargin - 1);
                    EXPECT_FALSE(shown.intersects(cardsRect()));
                    EXPECT_EQ(scroll->value(), position) << "the toast scrolled the page";
                    if (!first) {
                        first = shown;
                    }
                    EXPECT_EQ(shown, *first);
                    movePointerAway();
                    sleeper.advance(1min);
                    settle();
                }
            }
            // At the view's end the toast and the card cover no control: the page's room is theirs.
            showToast();
            settle();
            scroll->setValue(scroll->maximum());
            settle();
            EXPECT_TRUE(coveredControls(true).isEmpty()) << coveredControls(true).join(u", ").toStdString();
            clearTray();
            delete page;
        }
    }
}

// With two operations running and a toast, a fixed page with a long list whose rows each end in a
// button still shows its summary and rows: the cards stand beside the buttons, at the rows' start
// side, the button under the list stays free, and the list's last row scrolls above the cards and
// the toast, which passes at its corner meanwhile.
TEST_F(BottomTrayTest, ALongPageKeepsItsSummaryAndRowsInViewWithTwoCards)
{
    for (const int width : {500, 1000, 1400}) {
        SCOPED_TRACE(width);
        ListPage made = listPage(texts.localization(), 40);
        showPage(made.page, width, 720);
        const QRect listBefore = rectIn(window, *made.list->viewport());

        showTwoCardsAndAToast();
        settle();
        ASSERT_EQ(overlay.cards().size(), 2);
        EXPECT_EQ(rectIn(window, *made.list->viewport()), listBefore) << "the list shrank";
        EXPECT_FALSE(rectIn(window, *made.summary).intersects(cardsRect()));
        EXPECT_FALSE(rectIn(window, *made.below).intersects(tray().geometry()));
        int rowsInView = 0;
        for (const QWidget* row : made.rows) {
            const QRect rect = rectIn(window, *row);
            rowsInView += listBefore.contains(rect) && !rect.intersects(cardsRect()) ? 1 : 0;
        }
        EXPECT_GE(rowsInView, 3);
        EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();

        made.list->verticalScrollBar()->setValue(made.list->verticalScrollBar()->maximum());
        settle();
        EXPECT_FALSE(rectIn(window, *made.rows.back()).intersects(cardsRect()));
        EXPECT_FALSE(cardsRect().isEmpty());
        EXPECT_TRUE(coveredControls(true).isEmpty()) << coveredControls(true).join(u", ").toStdString();
        clearTray();
        delete made.page;
    }
}

// A control that does not scroll never lies under the tray: the page declares it as its foot, and
// the toast stands above it.
TEST_F(BottomTrayTest, TheTrayStandsAboveAControlThatDoesNotScroll)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addStretch(1);
    auto* getStarted = new QPushButton(QStringLiteral("Get started"));
    getStarted->setMinimumHeight(48);
    column->addWidget(getStarted);
    declareTrayPlace(*body, {.foot = getStarted});
    showPage(body, 900, 700);
    showToast();
    settle();
    const QRect shown = toastRect();
    EXPECT_LT(shown.bottom(), rectIn(window, *getStarted).top() - AppBottomTray::kGap);
    EXPECT_GE(shown.bottom(), rectIn(window, *getStarted).top() - AppBottomTray::kGap - AppBottomTray::kEdgeMargin);
    sleeper.advance(1min);
}
// A dialog or sheet lays itself out above the strip the toast takes at the window's foot.
TEST_F(BottomTrayTest, AToastOverADialogLeavesItsButtonsFree)
{
    const bool reduceMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    struct Case {
        int width;
        bool toastFirst;  // the toast shows before the dialog opens, or after
    };
    for (const Case c : {Case{500, false}, Case{900, true}, Case{1400, false}, Case{1400, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << (c.toastFirst ? " toast first" : " dialog first"));
        AppPageScaffold* page = formPage(texts.localization(), true, 30);
        showPage(page, c.width, 700);
        const auto notify = [this] {
            AppToastHost::of(&window, sleeper)->enqueue(ToastKind::error, QStringLiteral("Prices could not be read."));
        };
        if (c.toastFirst) {
            notify();
            settle();
        }
        auto* apply = new QPushButton(QStringLiteral("Apply 170 changes"));
        QCoro::Task<std::optional<QVariant>> sheet = showAppDetailSheet(&window, QStringLiteral("Review"), QString(),
                                                                        [](AppDetailSheet&) {
                                                                            auto* body = new QWidget;
                                                                            body->setMinimumHeight(2000);
                                                                            return body;
                                                                        },
                                                                        {apply});
        if (!c.toastFirst) {
            notify();
        }
        settle();
        const AppToast* toast = window.findChild<AppToast*>();
        ASSERT_NE(toast, nullptr);
        auto* panel = window.findChild<AppDetailSheet*>();
        ASSERT_NE(panel, nullptr);
        for (const QWidget* control :
             {static_cast<const QWidget*>(apply), static_cast<const QWidget*>(panel->closeButton())}) {
            EXPECT_FALSE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).intersects(toast->geometry()));
        }
        EXPECT_TRUE(apply->isVisible());
        // The strip under the toast stays closed to the page: the dialog is still modal.
        EXPECT_EQ(window.childAt(toast->geometry().left() - 5, toast->geometry().center().y())->objectName(),
                  QStringLiteral("appModalFoot"));

        panel->dismiss();
        settle();
        EXPECT_FALSE(waitFor(std::move(sheet)).has_value());
        // Back on the page, the toast leaves the bar's buttons free.
        for (const AppControlArea& control : shownControls(*page->stickyActionBar(), window)) {
            EXPECT_FALSE(control.rect.intersects(toast->geometry())) << controlName(control).toStdString();
        }
        sleeper.advance(5s);
        delete page;
    }
    AccessibilitySettings::setReduceMotion(reduceMotion);
}

TEST_F(BottomTrayTest, RightToLeftTheCardsStandAtTheStartEdge)
{
    window.setLayoutDirection(Qt::RightToLeft);
    AppPageScaffold* page = formPage(texts.localization(), true, 30);
    showPage(page, 1400, 900);
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    showThreeCardsAndAToast();
    settle();
    scroll->setValue(scroll->maximum());
    settle();
    EXPECT_EQ(cardsRect().left(), AppBottomTray::kEdgeMargin);
    EXPECT_EQ(toastRect().left(), cardsRect().left());
    EXPECT_TRUE(coveredControls(true).isEmpty()) << coveredControls(true).join(u", ").toStdString();
}

// Every success folds into one line on top of the cards and leaves after a few seconds; a failure
// keeps its card and its message until dismissed.
TEST_F(BottomTrayTest, FinishedCardsFoldMergeAndLeaveFailuresStayUntilDismissed)
{
    start("preview", "Building preview", {.isForeground = false});
    progress.completeOperation("preview", true);
    for (const char* id : {"bulk1", "bulk2", "bulk3"}) {
        start(id, "Bulk update", {.isForeground = false});
        progress.completeOperation(id, true, "12 prices updated");
    }
    start("refused", "Bulk update", {.isForeground = false});
    progress.completeOperation("refused", false, "The store refused the price.");
    start("running", "Reading price points", {.isForeground = false});
    showPage(formPage(texts.localization(), true, 3), 900, 800);

    const QList<OperationCard*> cards = overlay.cards();
    ASSERT_EQ(cards.size(), 3);
    // Every success, of whatever kind, folds into one line named after the newest.
    EXPECT_EQ(cards[0]->operationIds(), (std::vector<std::string>{"bulk3", "bulk2", "bulk1", "preview"}));
    EXPECT_TRUE(cards[0]->isFolded());
    EXPECT_EQ(cards[0]->detailText(), QStringLiteral("12 prices updated"));
    EXPECT_EQ(cards[0]->toolTip(), QStringLiteral("Bulk update\nBuilding preview"));
    EXPECT_EQ(cards[1]->operationIds(), (std::vector<std::string>{"running"}));
    EXPECT_FALSE(cards[1]->isFolded());
    EXPECT_EQ(cards[2]->operationIds(), (std::vector<std::string>{"refused"}));
    EXPECT_FALSE(cards[2]->isFolded());
    ASSERT_NE(cards[2]->detail(), nullptr);
    EXPECT_EQ(cards[2]->detail()->text(), QStringLiteral("The store refused the price."));
    EXPECT_EQ(overlay.moreLabel(), nullptr);
    // One line: no taller than its close button and the surface's padding.
    EXPECT_LE(cards[0]->height(), cards[0]->closeButton()->height() + 2 * 8 + 4);
    EXPECT_LT(cards[0]->height(), cards[2]->height());

    // The successes leave by themselves after a few seconds; the failure waits for its close button.
    sleeper.advance(8s);
    ASSERT_EQ(overlay.cards().size(), 2);
    sleeper.advance(10min);
    ASSERT_EQ(overlay.cards().size(), 2);
    overlay.cards()[1]->closeButton()->click();
    QApplication::processEvents();
    ASSERT_EQ(overlay.cards().size(), 1);
    EXPECT_EQ(overlay.cards()[0]->operationId(), "running");
}

// Finished work is told in one line: while a toast tells of a success, the line of the successes
// stands back; it shows again once the toast has gone, until its time is up. A card that tells of
// a failure stays, and a toast of an error hides nothing.
TEST_F(BottomTrayTest, TheSuccessesStandBackWhileASuccessToastShows)
{
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    start("bulk", "Bulk update", {.isForeground = false});
    progress.completeOperation("bulk", true, "2 products updated");
    start("refused", "Revert", {.isForeground = false});
    progress.completeOperation("refused", false, "Refused");
    ASSERT_EQ(overlay.cards().size(), 2);

    showToast(QStringLiteral("Bulk update: 2 products"));
    settle();
    ASSERT_EQ(overlay.cards().size(), 1);
    EXPECT_EQ(overlay.cards()[0]->operationId(), "refused");

    // The toast leaves after a few seconds; the success has time left.
    sleeper.advance(5s);
    settle();
    EXPECT_EQ(window.findChild<AppToast*>(), nullptr);
    ASSERT_EQ(overlay.cards().size(), 2);
    EXPECT_TRUE(overlay.cards()[0]->isFolded());

    AppToastHost::of(&window, sleeper)->enqueue(ToastKind::error, QStringLiteral("Prices could not be read."));
    settle();
    EXPECT_EQ(overlay.cards().size(), 2);
    sleeper.advance(1min);
    settle();
}

TEST_F(BottomTrayTest, ClosingACardClosesEveryOperationOfItsFamily)
{
    for (const char* id : {"revert_4", "revert_4::google"}) {
        start(id, "Revert", {.isForeground = false});
        progress.completeOperation(id, false, "Refused");
    }
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    ASSERT_EQ(overlay.cards().size(), 1);
    overlay.cards()[0]->closeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(progress.operations().empty());
    EXPECT_EQ(overlay.column(), nullptr);
    EXPECT_TRUE(tray().geometry().isEmpty());
}

// A card shows its plan (planOperationCards): the writes of two products keep a card each with
// their own progress and their own wait, while a task and its sub-operation share one progress.
TEST_F(BottomTrayTest, EachProductsWriteShowsItsOwnCardWithItsOwnProgress)
{
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    start("price_update_apple_iap7", "Updating prices", {.totalSteps = 175, .isForeground = false});
    progress.updateProgress("price_update_apple_iap7", 120, {.currentStepDescription = "France"});
    start("price_update_apple_sub1", "Updating prices", {.totalSteps = 338, .isForeground = false});
    progress.updateProgress("price_update_apple_sub1", 0, {.currentStepDescription = "The store is busy"});
    start("price_update_apple_iap7::intro", "Updating offers", {.totalSteps = 5, .isForeground = false});
    progress.updateProgress("price_update_apple_iap7::intro", 1);
    const QList<OperationCard*> cards = overlay.cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->operationIds(),
              (std::vector<std::string>{"price_update_apple_iap7", "price_update_apple_iap7::intro"}));
    ASSERT_NE(cards[0]->progressBar(), nullptr);
    EXPECT_DOUBLE_EQ(cards[0]->progressBar()->fraction(), 121.0 / 180);
    EXPECT_TRUE(cards[0]->detailText().startsWith(QStringLiteral("121 / 180"))) << cards[0]->detailText().toStdString();
    EXPECT_EQ(cards[1]->operationIds(), (std::vector<std::string>{"price_update_apple_sub1"}));
    EXPECT_EQ(cards[1]->detailText(), QStringLiteral("0 / 338 \u2022 The store is busy"));
    EXPECT_DOUBLE_EQ(cards[1]->progressBar()->fraction(), 0.0);
}

// Stopping a card of several operations of one family stops each of them that can be stopped.
TEST_F(BottomTrayTest, CancellingACardCancelsEveryOperationOfItsFamily)
{
    std::vector<std::string> cancelled;
    for (const char* id : {"sync", "sync::google"}) {
        start(id, "Syncing",
              {.totalSteps = 10, .isForeground = false, .onCancel = [&cancelled, id] { cancelled.emplace_back(id); }});
    }
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    ASSERT_EQ(overlay.cards().size(), 1);
    ASSERT_NE(overlay.cards()[0]->cancelButton(), nullptr);
    overlay.cards()[0]->cancelButton()->click();
    EXPECT_EQ(cancelled, (std::vector<std::string>{"sync", "sync::google"}));
}

// A finished card reads whole at every width, its height following its wrapped text, and stands
// in the tray at the page's foot; a window made larger while the pointer rests on the page takes
// it along rather than leave it standing in the middle.
TEST_F(BottomTrayTest, AFinishedCardReadsWholeAtEveryWidthAndStandsAtTheFoot)
{
    test::ScopedTheme restore;
    start("write", "Updating App Store prices", {.isForeground = false});
    progress.completeOperation("write", true, "App Store prices updated\nThe new prices take effect on Dec 18, 2026.");
    AppPageScaffold* page = formPage(texts.localization(), true, 3);
    showPage(page, 400, 700);
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{400, 700}, {1300, 900}, {2560, 1440}}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            window.resize(width, height);
            settle();
            ASSERT_EQ(overlay.cards().size(), 1);
            const OperationCard* card = overlay.cards().front();
            EXPECT_TRUE(test::cutTexts(*card).isEmpty()) << test::cutTexts(*card).join(u" | ").toStdString();
            EXPECT_GT(cardsRect().top(), height / 2) << "the card stands in the page's middle";
            EXPECT_TRUE(cardsRect().contains(rectIn(window, *card))) << "the column cuts the card";
            EXPECT_TRUE(coveredControls(false).isEmpty()) << coveredControls(false).join(u", ").toStdString();
            EXPECT_TRUE(window.grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("bottom_tray_finished_card_%1_%2.png")
                    .arg(QString::number(width), QString::fromLatin1(theme.name)))));
            // The pointer rests on the page when the window is made larger.
            movePointerTo(QPoint(width / 2, 120));
        }
        movePointerAway();
        window.resize(400, 700);
        settle();
    }
    delete page;
}

TEST_F(BottomTrayTest, Screenshots)
{
    test::ScopedTheme restore;
    const bool reduceMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    showTwoCardsAndAToast();
    const auto save = [this](const char* state, int width, const test::ThemeCase& theme) {
        EXPECT_TRUE(window.grab().save(test::screenshotDirectory().filePath(
            QStringLiteral("bottom_tray_%1_%2_%3.png")
                .arg(QLatin1String(state), QString::number(width), QString::fromLatin1(theme.name)))));
    };
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const auto& [width, height] : std::vector<std::pair<int, int>>{{500, 760}, {1000, 720}, {1300, 760}}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            ListPage made = listPage(texts.localization(), 40);
            showPage(made.page, width, height);
            save("cards_and_toast", width, theme);
            delete made.page;

            AppPageScaffold* page = formPage(texts.localization(), true, 30);
            showPage(page, width, height);
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            settle();
            save("scrolled_to_end", width, theme);

            // The same over an open sheet: the toast in the dimmed strip the sheet leaves free.
            QCoro::Task<std::optional<QVariant>> sheet
                = showAppDetailSheet(&window, QStringLiteral("Review changes"), QStringLiteral("170 regions"),
                                     [](AppDetailSheet&) { return new QLabel(QStringLiteral("United States  $4.99")); },
                                     {new QPushButton(QStringLiteral("Apply 170 changes"))});
            settle();
            save("toast_over_sheet", width, theme);
            window.findChild<AppDetailSheet*>()->dismiss();
            settle();
            EXPECT_FALSE(waitFor(std::move(sheet)).has_value());
            delete page;
        }
    }
    AccessibilitySettings::setReduceMotion(reduceMotion);
}

}  // namespace
}  // namespace ferrolin
