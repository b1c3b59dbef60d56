#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "services/progress_service.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/widgets/app_toast_host.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

bool isInteractive(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr
        || qobject_cast<const QComboBox*>(widget) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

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
    return made;
}

class BottomTrayTest : public ::testing::Test {
public:
    BottomTrayTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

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
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 6; ++turn) {
            QApplication::processEvents();
            // What the event loop would delete on its next turn (a closed dialog's layer).
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    [[nodiscard]] std::vector<QRect> trayParts() const
    {
        std::vector<QRect> parts;
        if (overlay.column() != nullptr && overlay.column()->isVisible()) {
            parts.push_back(overlay.column()->geometry());
        }
        if (const AppToast* shown = window.findChild<AppToast*>(); shown != nullptr && shown->isVisible()) {
            parts.push_back(shown->geometry());
        }
        return parts;
    }

    // Every control of the page that shows (its visible part, through the scrolling view) lies
    // clear of the tray; with `scrolledToo` false, only those that do not scroll are checked.
    // Returns how many were checked.
    int expectNoControlCovered(const AppPageScaffold& page, bool scrolledToo) const
    {
        const std::vector<QRect> parts = trayParts();
        EXPECT_FALSE(parts.empty());
        int checked = 0;
        for (const QWidget* widget : page.findChildren<QWidget*>()) {
            if (!isInteractive(widget) || !widget->isVisible()) {
                continue;
            }
            QRect shown = rectIn(window, *widget);
            bool scrolls = false;
            for (const QScrollArea* scroll : page.findChildren<QScrollArea*>()) {
                if (scroll->widget() != nullptr && scroll->widget()->isAncestorOf(widget)) {
                    shown &= rectIn(window, *scroll->viewport());
                    scrolls = true;
                }
            }
            if (shown.isEmpty() || (scrolls && !scrolledToo)) {
                continue;
            }
            ++checked;
            for (const QRect& part : parts) {
                EXPECT_FALSE(shown.intersects(part))
                    << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at "
                    << shown.y() << "+" << shown.height() << " under the tray part at " << part.y() << "+"
                    << part.height();
            }
        }
        return checked;
    }

    test::ShippedTexts texts;
    FixedClock clock{DateTime::utc(2024, 5, 1)};
    ManualSleeper sleeper;
    ProgressService progress{clock, sleeper};
    QWidget window;
    BackgroundOperationsOverlay overlay{&window, progress, texts.localization()};
};

// The tray floats over the page: the page keeps its height, the tray stands on the sticky bar in
// one column, covers no control that stays in place, and a scrolling page gains as much padding
// as the tray takes, so that its last controls scroll above it.
TEST_F(BottomTrayTest, NoControlOfThePageLiesUnderTheTrayAndThePageKeepsItsHeight)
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
        ASSERT_EQ(overlay.cards().size(), 3);
        EXPECT_EQ(rectIn(window, *view), viewBefore) << "the page shrank";

        // One column on the page's bar, at the end edge, its parts apart.
        const int barTop = page->stickyActionBar()->mapTo(&window, QPoint(0, 0)).y();
        const std::vector<QRect> parts = trayParts();
        ASSERT_EQ(parts.size(), 2U);
        EXPECT_FALSE(parts[0].intersects(parts[1]));
        EXPECT_EQ(parts[0].left(), parts[1].left());
        EXPECT_EQ(parts[0].width(), parts[1].width());
        EXPECT_EQ(parts[1].bottom(), barTop - AppBottomTray::kEdgeMargin - 1) << "the toast stands on the bar";
        EXPECT_LT(parts[0].bottom(), parts[1].top()) << "the cards stand above the toast";
        EXPECT_EQ(parts[0].right(), c.width - AppBottomTray::kEdgeMargin - 1);
        // It covers at most half of the page above the bar; the cards scroll in their column.
        const QRect band = overlay.column()->geometry().united(parts[1]);
        EXPECT_LE(band.height(),
                  std::max((barTop - AppBottomTray::kEdgeMargin) / 2,
                           parts[1].height() + AppBottomTray::kGap + AppBottomTray::kMinCardsHeight));
        EXPECT_EQ(AppBottomTray::find(&window)->geometry(), band);

        if (c.scrollable) {
            // The page's view gained the room the tray takes at its end.
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            const int padding = AppBottomTray::find(&window)->paddingOf(page->scrollArea());
            EXPECT_EQ(padding, viewBefore.bottom() + 1 - band.top() + AppBottomTray::kGap);
            EXPECT_EQ(scroll->maximum(), rangeBefore + padding);
            for (const int position :
                 {scroll->minimum(), (scroll->minimum() + scroll->maximum()) / 2, scroll->maximum()}) {
                scroll->setValue(position);
                settle();
                EXPECT_GT(expectNoControlCovered(*page, position == scroll->maximum()), 1);
            }
        } else {
            EXPECT_GT(expectNoControlCovered(*page, true), 3);
        }

        clearTray();
        EXPECT_TRUE(AppBottomTray::find(&window)->geometry().isEmpty());
        if (c.scrollable) {
            EXPECT_EQ(AppBottomTray::find(&window)->paddingOf(page->scrollArea()), 0);
            EXPECT_EQ(page->scrollArea()->verticalScrollBar()->maximum(), rangeBefore);
        }
        delete page;
    }
}

// At 1000 x 720, with two operations running and a toast, a fixed page with a long list still
// shows its summary and rows, stands the tray on the end of its list (the button under the list
// stays free), and lets the list's last row scroll above the tray.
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
        const QRect band = AppBottomTray::find(&window)->geometry();
        EXPECT_EQ(rectIn(window, *made.list->viewport()), listBefore) << "the list shrank";
        EXPECT_EQ(band.bottom(), listBefore.bottom() - AppBottomTray::kEdgeMargin);
        EXPECT_FALSE(rectIn(window, *made.summary).intersects(band));
        int rowsInView = 0;
        for (const QWidget* row : made.rows) {
            const QRect rect = rectIn(window, *row);
            rowsInView += listBefore.contains(rect) && !rect.intersects(band) ? 1 : 0;
        }
        EXPECT_GE(rowsInView, 3);
        EXPECT_EQ(expectNoControlCovered(*made.page, false), 2) << "the button under the list and the bar's";

        made.list->verticalScrollBar()->setValue(made.list->verticalScrollBar()->maximum());
        settle();
        EXPECT_FALSE(rectIn(window, *made.rows.back()).intersects(band));
        clearTray();
        delete made.page;
    }
}

// A control that does not scroll never lies under the tray: the tray climbs above it.
TEST_F(BottomTrayTest, TheTrayClimbsAboveAControlThatDoesNotScroll)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->addStretch(1);
    auto* getStarted = new QPushButton(QStringLiteral("Get started"));
    getStarted->setMinimumHeight(48);
    column->addWidget(getStarted);
    // No page scaffold: a window of its own, as the onboarding is.
    showPage(body, 900, 700);
    showToast();
    settle();
    const QRect toastRect = window.findChild<AppToast*>()->geometry();
    EXPECT_EQ(toastRect.bottom(), rectIn(window, *getStarted).top() - AppBottomTray::kEdgeMargin - 1);
    sleeper.advance(std::chrono::minutes(1));
}

// What the user works on stays clear when the tray comes over it: a marked control in a scrolling
// view (a form's submit button) and the focused field scroll above the tray; a view scrolled to its
// end stays at its end.
TEST_F(BottomTrayTest, TheControlTheUserWorksOnScrollsAboveATrayThatComes)
{
    struct Case {
        const char* name;
        std::function<QWidget*(AppPageScaffold&)> prepare;  // the widget that must stay clear
    };
    const std::vector<Case> cases{
        {"marked button",
         [](AppPageScaffold& page) {
             QWidget* reset = page.findChild<QWidget*>(QStringLiteral("reset5"));
             keepClearOfOperationCards(reset);
             return reset;
         }},
        {"focused field",
         [this](AppPageScaffold& page) {
             QApplication::setActiveWindow(&window);
             auto* field = page.findChild<QWidget*>(QStringLiteral("price5"));
             field->setFocus(Qt::OtherFocusReason);
             return field;
         }},
        {"view at its end",
         [](AppPageScaffold& page) {
             QScrollBar* scroll = page.scrollArea()->verticalScrollBar();
             scroll->setValue(scroll->maximum());
             return page.findChild<QWidget*>(QStringLiteral("reset29"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six rows: the page scrolls a little at 1000 x 520, and its last rows lie where the tray comes.
        AppPageScaffold* page = formPage(texts.localization(), true, c.name == std::string("view at its end") ? 30 : 6);
        showPage(page, 1000, 520);
        QWidget* kept = c.prepare(*page);
        settle();
        const QRect before = rectIn(window, *kept);
        showTwoCardsAndAToast();
        settle();
        const QRect band = AppBottomTray::find(&window)->geometry();
        const QRect after = rectIn(window, *kept);
        EXPECT_FALSE(after.intersects(band)) << before.y() << " -> " << after.y() << ", tray from " << band.top();
        EXPECT_TRUE(rectIn(window, *page->scrollArea()->viewport()).contains(after));
        clearTray();
        delete page;
    }
}

// Sections of text, each ending in a button: a page with room between its controls.
AppPageScaffold* sectionsPage(const Localization& localization, QWidget* scrolled)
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
    if (scrolled == nullptr) {
        return new AppPageScaffold({.body = body,
                                    .header = new AppPageHeader({.title = QStringLiteral("Help")}, localization),
                                    .stickyActionBar = bar});
    }
    // The page's own view around a body that scrolls itself, as the pricing editor's is.
    auto* inner = static_cast<QScrollArea*>(scrolled);
    inner->setWidgetResizable(true);
    inner->setWidget(body);
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(inner);
    return new AppPageScaffold({.body = holder,
                                .header = new AppPageHeader({.title = QStringLiteral("Editor")}, localization),
                                .stickyActionBar = bar});
}

// When the tray comes, the view slides the least that leaves no control in sight under it, by no
// more than half the view; the page keeps its height. A page's own view around a body that
// scrolls itself hands the padding and the slide to that body's view.
TEST_F(BottomTrayTest, TheControlsInSightSlideOutFromUnderATrayThatComes)
{
    for (const bool nested : {false, true}) {
        for (const int start : {0, 150, 310}) {
            SCOPED_TRACE(testing::Message() << (nested ? "nested view " : "page view ") << start);
            QScrollArea* inner = nested ? new QScrollArea : nullptr;
            AppPageScaffold* page = sectionsPage(texts.localization(), inner);
            showPage(page, 1000, 620);
            QScrollArea* view = nested ? inner : page->scrollArea();
            const QRect viewBefore = rectIn(window, *view->viewport());
            view->verticalScrollBar()->setValue(start);
            settle();
            showToast();
            settle();
            const QRect band = AppBottomTray::find(&window)->geometry();
            ASSERT_FALSE(band.isEmpty());
            EXPECT_EQ(rectIn(window, *view->viewport()), viewBefore) << "the view shrank";
            EXPECT_GT(AppBottomTray::find(&window)->paddingOf(view), 0);
            if (nested) {
                EXPECT_EQ(AppBottomTray::find(&window)->paddingOf(page->scrollArea()), 0);
            }
            EXPECT_GE(view->verticalScrollBar()->value(), start);
            EXPECT_LE(view->verticalScrollBar()->value(),
                      start + std::max(AppBottomTray::find(&window)->paddingOf(view), view->viewport()->height() / 2));
            EXPECT_GT(expectNoControlCovered(*page, true), 1);
            clearTray();
            delete page;
        }
    }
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
        // Back on the page, the toast stands on its bar again.
        EXPECT_LE(toast->geometry().bottom(), page->stickyActionBar()->mapTo(&window, QPoint(0, 0)).y());
        sleeper.advance(5s);
        delete page;
    }
    AccessibilitySettings::setReduceMotion(reduceMotion);
}

TEST_F(BottomTrayTest, RightToLeftTheColumnStandsAtTheStartEdge)
{
    window.setLayoutDirection(Qt::RightToLeft);
    AppPageScaffold* page = formPage(texts.localization(), true, 30);
    showPage(page, 1400, 900);
    showThreeCardsAndAToast();
    settle();
    const QRect cards = overlay.column()->geometry();
    const QRect toastRect = window.findChild<AppToast*>()->geometry();
    EXPECT_EQ(cards.left(), AppBottomTray::kEdgeMargin);
    EXPECT_EQ(toastRect.left(), cards.left());
    EXPECT_GT(toastRect.top(), cards.bottom());
    EXPECT_GT(expectNoControlCovered(*page, false), 1);
}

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
    EXPECT_EQ(cards[0]->operationIds(), (std::vector<std::string>{"running"}));
    EXPECT_FALSE(cards[0]->isFolded());
    EXPECT_EQ(cards[1]->operationIds(), (std::vector<std::string>{"refused"}));
    EXPECT_FALSE(cards[1]->isFolded());
    ASSERT_NE(cards[1]->detail(), nullptr);
    EXPECT_EQ(cards[1]->detail()->text(), QStringLiteral("The store refused the price."));
    // Every success, of whatever kind, folds into one line named after the newest.
    EXPECT_EQ(cards[2]->operationIds(), (std::vector<std::string>{"bulk3", "bulk2", "bulk1", "preview"}));
    EXPECT_TRUE(cards[2]->isFolded());
    EXPECT_EQ(cards[2]->detailText(), QStringLiteral("12 prices updated"));
    EXPECT_EQ(cards[2]->toolTip(), QStringLiteral("Bulk update\nBuilding preview"));
    EXPECT_EQ(overlay.moreLabel(), nullptr);
    // One line: no taller than its close button and the surface's padding.
    EXPECT_LE(cards[2]->height(), cards[2]->closeButton()->height() + 2 * 8 + 4);
    EXPECT_LT(cards[2]->height(), cards[1]->height());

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

// Finished work is told in one line: while a toast tells of a success, the card of the successes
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
    EXPECT_TRUE(overlay.cards()[1]->isFolded());

    AppToastHost::of(&window, sleeper)->enqueue(ToastKind::error, QStringLiteral("Prices could not be read."));
    settle();
    EXPECT_EQ(overlay.cards().size(), 2);
    sleeper.advance(1min);
    settle();
}

TEST_F(BottomTrayTest, ClosingAMergedCardClosesEveryOperationItStandsFor)
{
    for (const char* id : {"a", "b"}) {
        start(id, "Revert", {.isForeground = false});
        progress.completeOperation(id, false, "Refused");
    }
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    ASSERT_EQ(overlay.cards().size(), 1);
    overlay.cards()[0]->closeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(progress.operations().empty());
    EXPECT_EQ(overlay.column(), nullptr);
    EXPECT_TRUE(AppBottomTray::find(&window)->geometry().isEmpty());
}

// Operations that read as one share a card with one progress: a task and its sub-operations, the
// runs of one kind going at once, and the steps of an operation; others keep cards of their own.
TEST_F(BottomTrayTest, OperationsOfOneKindShowAsOneCardWithOneProgress)
{
    struct Operation {
        std::string id;
        std::string name;
        int total;  // 0: no step count
        int done;
        std::optional<std::string> partOf{};
        bool finished = false;
    };
    struct Case {
        const char* name;
        std::vector<Operation> operations;  // oldest first
        std::vector<std::vector<std::string>> cards;
        QString progress;  // the first card's count; empty when it counts none
        double fraction;
    };
    const std::vector<Case> cases{
        {"two runs of one bulk update",
         {{"bulk_price_update_1", "Bulk update", 170, 0}, {"bulk_price_update_2", "Bulk update", 340, 170}},
         {{"bulk_price_update_2", "bulk_price_update_1"}},
         QStringLiteral("170 / 510"),
         170.0 / 510},
        {"a task and its sub-operation",
         {{"price_update_app_1", "Updating prices", 10, 4}, {"price_update_app_1::rollback", "Rolling back", 6, 1}},
         {{"price_update_app_1", "price_update_app_1::rollback"}},
         QStringLiteral("5 / 16"),
         5.0 / 16},
        {"a finished sub-operation counts all its steps",
         {{"sync::apple", "Syncing", 4, 4, std::nullopt, true}, {"sync::google", "Syncing Google Play", 6, 2}},
         {{"sync::google", "sync::apple"}},
         QStringLiteral("6 / 10"),
         0.6},
        {"the steps of a run show in the run's card",
         {{"bulk_price_update_3", "Bulk update", 20, 3},
          {"price_update_app_9::bulk", "Updating prices", 0, 0, std::string("bulk_price_update_3")}},
         {{"bulk_price_update_3"}},
         QStringLiteral("3 / 20"),
         0.15},
        {"operations of different kinds",
         {{"read", "Reading price points", 175, 12}, {"bulk_price_update_4", "Bulk update", 20, 5}},
         {{"bulk_price_update_4"}, {"read"}},
         QStringLiteral("5 / 20"),
         0.25},
    };
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTray();
        for (const Operation& operation : c.operations) {
            start(operation.id, operation.name,
                  {.totalSteps = operation.total > 0 ? std::optional(operation.total) : std::nullopt,
                   .isForeground = false});
            progress.updateProgress(operation.id, operation.done);
            if (operation.partOf) {
                progress.setPartOf(operation.id, *operation.partOf);
            }
            if (operation.finished) {
                progress.completeOperation(operation.id, true, "Done");
            }
        }
        const QList<OperationCard*> cards = overlay.cards();
        ASSERT_EQ(static_cast<std::size_t>(cards.size()), c.cards.size());
        for (qsizetype index = 0; index < cards.size(); ++index) {
            EXPECT_EQ(cards[index]->operationIds(), c.cards[static_cast<std::size_t>(index)]);
        }
        ASSERT_NE(cards[0]->progressBar(), nullptr);
        EXPECT_DOUBLE_EQ(cards[0]->progressBar()->fraction(), c.fraction);
        EXPECT_TRUE(cards[0]->detailText().startsWith(c.progress)) << cards[0]->detailText().toStdString();
    }
}

// Stopping a card of several runs stops each of them that can be stopped.
TEST_F(BottomTrayTest, CancellingAMergedCardCancelsEveryOperationItStandsFor)
{
    std::vector<std::string> cancelled;
    for (const char* id : {"bulk_price_update_1", "bulk_price_update_2"}) {
        start(id, "Bulk update",
              {.totalSteps = 10, .isForeground = false, .onCancel = [&cancelled, id] { cancelled.emplace_back(id); }});
    }
    showPage(formPage(texts.localization(), true, 3), 900, 800);
    ASSERT_EQ(overlay.cards().size(), 1);
    ASSERT_NE(overlay.cards()[0]->cancelButton(), nullptr);
    overlay.cards()[0]->cancelButton()->click();
    EXPECT_EQ(cancelled, (std::vector<std::string>{"bulk_price_update_2", "bulk_price_update_1"}));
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
