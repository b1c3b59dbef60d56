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

    // Three cards (a write counting its steps, a refused one, a finished one) and a toast.
    void showThreeCardsAndAToast()
    {
        start("write", "Updating prices of Photo Studio Pro", {.totalSteps = 170, .isForeground = false});
        progress.updateProgress("write", 40, {.currentStepDescription = "France"});
        start("refused", "Reverting App Store changes", {.isForeground = false});
        progress.completeOperation("refused", false, "The store refused the price of Japan.");
        start("done", "Bulk update", {.isForeground = false});
        progress.completeOperation("done", true, "170 prices updated");
        AppToastHost::of(&window, sleeper)
            ->enqueue(ToastKind::success, QStringLiteral("Prices applied to 170 regions."));
    }

    void showPage(AppPageScaffold* page, int width, int height)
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
        if (const AppToast* toast = window.findChild<AppToast*>(); toast != nullptr && toast->isVisible()) {
            parts.push_back(toast->geometry());
        }
        return parts;
    }

    // Every control of the page that shows (its visible part, through the scrolling view)
    // lies clear of the tray.
    void expectNoControlCovered(const AppPageScaffold& page) const
    {
        const std::vector<QRect> parts = trayParts();
        ASSERT_EQ(parts.size(), 2U) << "cards and toast";
        int checked = 0;
        for (const QWidget* widget : page.findChildren<QWidget*>()) {
            if (!isInteractive(widget) || !widget->isVisible()) {
                continue;
            }
            QRect shown(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            if (const QScrollArea* scroll = page.scrollArea();
                scroll != nullptr && scroll->widget()->isAncestorOf(widget)) {
                shown &= QRect(scroll->viewport()->mapTo(&window, QPoint(0, 0)), scroll->viewport()->size());
            }
            if (shown.isEmpty()) {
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
        EXPECT_GT(checked, 3);
    }

    test::ShippedTexts texts;
    FixedClock clock{DateTime::utc(2024, 5, 1)};
    ManualSleeper sleeper;
    ProgressService progress{clock, sleeper};
    QWidget window;
    BackgroundOperationsOverlay overlay{&window, progress, texts.localization()};
};

TEST_F(BottomTrayTest, NoControlOfThePageLiesUnderTheTrayAndThePageKeepsAUsableHeight)
{
    struct Case {
        int width;
        int height;
        bool scrollable;
    };
    std::vector<Case> cases;
    for (const int width : {500, 900, 1400}) {
        for (const int height : {600, 900}) {
            for (const bool scrollable : {true, false}) {
                cases.push_back({width, height, scrollable});
            }
        }
    }
    showThreeCardsAndAToast();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.scrollable ? " scrolling" : " fixed"));
        AppPageScaffold* page = formPage(texts.localization(), c.scrollable, c.scrollable ? 30 : 3);
        showPage(page, c.width, c.height);
        ASSERT_EQ(overlay.cards().size(), 3);

        // The tray stands on the page's bar, its parts apart.
        const int barTop = page->stickyActionBar()->mapTo(&window, QPoint(0, 0)).y();
        const std::vector<QRect> parts = trayParts();
        for (const QRect& part : parts) {
            EXPECT_LE(part.bottom(), barTop - 1);
        }
        ASSERT_EQ(parts.size(), 2U);
        EXPECT_FALSE(parts[0].intersects(parts[1]));
        // The page's view keeps a usable height: what the tray may take is capped.
        const QWidget* view = c.scrollable ? static_cast<QWidget*>(page->scrollArea()->viewport()) : page->body();
        const int pageRoom = barTop - page->mapTo(&window, QPoint(0, 0)).y();
        const int viewBottom = view->mapTo(&window, QPoint(0, view->height())).y();
        EXPECT_GE(barTop - viewBottom, page->bottomInset());
        EXPECT_GE(pageRoom - page->bottomInset(), std::min(AppBottomTray::kUsablePageHeight, pageRoom / 2));
        if (c.scrollable) {
            EXPECT_GE(view->height(), 150);
        }

        if (c.scrollable) {
            QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
            for (const int position :
                 {scroll->minimum(), (scroll->minimum() + scroll->maximum()) / 2, scroll->maximum()}) {
                scroll->setValue(position);
                settle();
                expectNoControlCovered(*page);
            }
        } else {
            expectNoControlCovered(*page);
        }
        delete page;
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

TEST_F(BottomTrayTest, RightToLeftTheCardsStandAtTheStartEdgeAndTheToastBesideThem)
{
    window.setLayoutDirection(Qt::RightToLeft);
    showThreeCardsAndAToast();
    AppPageScaffold* page = formPage(texts.localization(), true, 30);
    showPage(page, 1400, 900);
    const QRect cards = overlay.column()->geometry();
    const QRect toast = window.findChild<AppToast*>()->geometry();
    EXPECT_EQ(cards.left(), AppBottomTray::kEdgeMargin);
    EXPECT_EQ(toast.right(), 1400 - AppBottomTray::kToastSideMargin - 1);
    EXPECT_GT(toast.left(), cards.right());
    expectNoControlCovered(*page);
}

TEST_F(BottomTrayTest, FinishedCardsFoldMergeAndLeaveFailuresStayUntilDismissed)
{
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
    EXPECT_EQ(cards[2]->operationIds(), (std::vector<std::string>{"bulk3", "bulk2", "bulk1"}));
    EXPECT_TRUE(cards[2]->isFolded());
    EXPECT_EQ(cards[2]->detailText(), QStringLiteral("12 prices updated"));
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
    EXPECT_EQ(overlay.bottomInset(), 0);
}

TEST_F(BottomTrayTest, Screenshots)
{
    test::ScopedTheme restore;
    const bool reduceMotion = AccessibilitySettings::reduceMotion();
    AccessibilitySettings::setReduceMotion(true);
    showThreeCardsAndAToast();
    const auto save = [this](const char* state, int width, const test::ThemeCase& theme) {
        EXPECT_TRUE(window.grab().save(test::screenshotDirectory().filePath(
            QStringLiteral("bottom_tray_%1_%2_%3.png")
                .arg(QLatin1String(state), QString::number(width), QString::fromLatin1(theme.name)))));
    };
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            AppPageScaffold* page = formPage(texts.localization(), true, 30);
            showPage(page, width, 760);
            save("cards_and_toast", width, theme);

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
