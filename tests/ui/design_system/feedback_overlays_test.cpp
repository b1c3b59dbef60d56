/*
 * Tests for the design-system feedback overlays: the corner cards that show operations from a
 * ProgressService, the confirm dialog and its modal barrier, the detail sheet, scripted overlay
 * answers, the skeleton placeholder and the status badge. The BackgroundOperationsTest fixture
 * shows a 1200×800 window and builds a ProgressService on a fixed clock and a manual sleeper, with
 * an overlay bound to both. Each test drives the service (start, update, complete, remove) and
 * then reads the overlay's cards, column and labels. Timed dismissals move only through the
 * sleeper, so no test waits on real time. Dialog and sheet tests start a QCoro task, act on the
 * dialog, barrier or keyboard, and then collect the answer with waitFor.
 */
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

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

// Events are processed after show so that layouts and geometry have settled before a test reads
// them.
void showAt(QWidget& window, int width, int height)
{
    window.resize(width, height);
    window.show();
    QApplication::processEvents();
}

// Sets the reduce-motion accessibility setting for one scope and puts the earlier value back when
// the scope ends, so later tests see the setting they started with.
class ScopedReducedMotion {
public:
    explicit ScopedReducedMotion(bool reduce) { AccessibilitySettings::setReduceMotion(reduce); }
    ~ScopedReducedMotion() { AccessibilitySettings::setReduceMotion(previous_); }

private:
    // Member initializers run before the constructor body, so this holds the value from before the
    // constructor's setReduceMotion call.
    bool previous_ = AccessibilitySettings::reduceMotion();
};

// Member order matters: the clock and sleeper exist before the service that takes them, and the
// window and service exist before the overlay that refers to both. Destruction runs in reverse, so
// the overlay goes first.
class BackgroundOperationsTest : public ::testing::Test {
public:
    BackgroundOperationsTest()
    {
        // The geometry checks below are worked from this 1200×800 size.
        showAt(window, 1200, 800);
        // The tray keeps what the pointer rests on; these tests watch it let go.
        test::movePointerAway();
    }

    // Each start one second after the one before, so that the newest is known.
    void start(const std::string& id, ProgressStartOptions options)
    {
        clock.advanceSeconds(1);
        // The display name is derived from the id, so operation "b" shows as "Operation b".
        progress.startOperation(id, "Operation " + id, std::move(options));
    }

    // Ids in the order overlay.cards() gives them. Expected lists are written newest first, so
    // this order is what the tests pin down.
    [[nodiscard]] std::vector<std::string> shownIds() const
    {
        std::vector<std::string> ids;
        for (const OperationCard* card : overlay.cards()) {
            ids.push_back(card->operationId());
        }
        return ids;
    }

    [[nodiscard]] OperationCard* onlyCard() const
    {
        const QList<OperationCard*> cards = overlay.cards();
        // Null unless exactly one card is shown, so ASSERT_NE(onlyCard(), nullptr) also checks
        // that the count is one.
        return cards.size() == 1 ? cards.front() : nullptr;
    }

    test::ShippedTexts texts;
    // Time moves only through start() or explicit advanceSeconds calls.
    FixedClock clock{DateTime::utc(2024, 5, 1)};
    // Delays the service waits on pass only when a test calls sleeper.advance.
    ManualSleeper sleeper;
    ProgressService progress{clock, sleeper};
    QWidget window;
    BackgroundOperationsOverlay overlay{&window, progress, texts.localization()};
};

TEST_F(BackgroundOperationsTest, ShowsTheNewestThreeInTheBottomEndCorner)
{
    // Each start is one second later than the one before, so "d" is the newest and "a" the oldest.
    for (const char* id : {"a", "b", "c", "d"}) {
        start(id, {.isForeground = false});
    }
    // Only three cards are shown, and "a", the oldest, is left out.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"d", "c", "b"}));
    const QRect column = overlay.column()->geometry();
    EXPECT_EQ(column.width(), 360);
    // QRect::right() is x + width − 1, hence the −1: with a 16 px margin the right edge is 1200 −
    // 16 − 1 = 1183.
    EXPECT_EQ(column.right(), 1200 - 16 - 1);
    EXPECT_EQ(column.bottom(), 800 - 16 - 1);
    EXPECT_LT(column.height(), 800 / 2);

    // With "c" removed, "a" moves into the third slot.
    progress.removeOperation("c");
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"d", "b", "a"}));

    // After a resize the column is anchored again to the new bottom-end corner, 16 px in from each
    // edge.
    window.resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(overlay.column()->geometry().right(), 700 - 16 - 1);
    EXPECT_EQ(overlay.column()->geometry().bottom(), 500 - 16 - 1);
}

TEST_F(BackgroundOperationsTest, BeyondThreeCardsALineCountsTheRest)
{
    struct Case {
        int operations;
        std::optional<QString> more;  // none: no line
    };
    // Four operations leave one hidden, which gets the singular wording. Six leave three hidden,
    // which gets the plural. Three leave none, and then there is no label at all.
    for (const Case& c : {Case{3, std::nullopt}, Case{4, QStringLiteral("+1 more operation")},
                          Case{6, QStringLiteral("+3 more operations")}}) {
        SCOPED_TRACE(c.operations);
        // Every id a case can use is removed first, so each case starts from an empty overlay.
        for (int i = 0; i < 6; ++i) {
            progress.removeOperation(std::to_string(i));
        }
        for (int i = 0; i < c.operations; ++i) {
            start(std::to_string(i), {.isForeground = false});
        }
        EXPECT_EQ(overlay.cards().size(), std::min(c.operations, 3));
        if (c.more) {
            ASSERT_NE(overlay.moreLabel(), nullptr);
            EXPECT_EQ(overlay.moreLabel()->text(), *c.more);
        } else {
            // With nothing hidden the label is not just empty: moreLabel() returns null.
            EXPECT_EQ(overlay.moreLabel(), nullptr);
        }
    }
}

TEST_F(BackgroundOperationsTest, ALongNameWrapsInsteadOfBeingCut)
{
    const std::string name = "Reverting App Store changes for every territory of Photo Studio Pro";
    // Started directly with startOperation so the long name is kept as written. With only one
    // operation, ordering by time does not matter here.
    progress.startOperation("long", name, {.isForeground = false});
    ASSERT_NE(onlyCard(), nullptr);
    auto* label = onlyCard()->findChild<QLabel*>(QStringLiteral("operationName"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromStdString(name));
    EXPECT_TRUE(label->wordWrap());
    // Events are processed so the label takes its laid-out size before its height is measured.
    QApplication::processEvents();
    // Tall enough for every wrapped line.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST_F(BackgroundOperationsTest, ASuccessLeavesByItselfAFailureWaitsToBeDismissed)
{
    start("ok", {.isForeground = false});
    start("bad", {.isForeground = false});
    progress.completeOperation("ok", true);
    progress.completeOperation("bad", false, "Refused");
    // The line of successes stands on top, where its going moves no other card.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"ok", "bad"}));

    // Eight seconds of sleeper time are enough for the success card to leave on its own. The exact
    // delay is not pinned here.
    sleeper.advance(std::chrono::seconds(8));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"bad"}));
    // Five more minutes pass and the failed card is still shown, so it only leaves through its
    // close button.
    sleeper.advance(std::chrono::minutes(5));
    ASSERT_NE(onlyCard(), nullptr);
    onlyCard()->closeButton()->click();
    // Events are processed so that any queued handling of the click runs before the check.
    QApplication::processEvents();
    EXPECT_TRUE(overlay.cards().isEmpty());
}

TEST_F(BackgroundOperationsTest, CardsStandAboveTheStickyBarAndThePageKeepsItsHeight)
{
    // The same checks run on a scrolling page and on a fixed page. Each round deletes its page and
    // removes "a", so the next round starts with no card.
    for (const bool scrollable : {true, false}) {
        SCOPED_TRACE(scrollable ? "scrolling page" : "fixed page");
        auto* apply = new QPushButton(QStringLiteral("Apply"));
        auto* bar = new AppStickyActionBar({.primaryAction = apply});
        auto* body = new QLabel(QStringLiteral("Body"));
        auto* page = new AppPageScaffold({.body = body, .stickyActionBar = bar, .scrollable = scrollable}, &window);
        page->setGeometry(window.rect());
        page->show();
        QApplication::processEvents();
        // Page height is measured at the scroll viewport on a scrolling page and at the body on a
        // fixed page.
        const QWidget* view = scrollable ? static_cast<QWidget*>(page->scrollArea()->viewport()) : page->body();
        // The size is taken before any card exists, so the later comparison shows the card did not
        // shrink the page.
        const QSize viewSize = view->size();
        start("a", {.isForeground = false});
        QApplication::processEvents();

        const QRect column = overlay.column()->geometry();
        const int barTop = bar->mapTo(&window, QPoint(0, 0)).y();
        // The column's bottom sits 16 px above the bar's top, less one because of how QRect counts
        // its bottom edge.
        EXPECT_EQ(column.bottom(), barTop - 16 - 1);
        EXPECT_FALSE(column.intersects(QRect(apply->mapTo(&window, QPoint(0, 0)), apply->size())));
        EXPECT_EQ(view->size(), viewSize);
        const AppBottomTray* tray = AppBottomTray::find(&window);
        EXPECT_EQ(tray->geometry(), column);
        // On a scrolling page the scroll area gets bottom padding from the column's top down to
        // the bar, plus 12. For example, a bar top of 740 and a column top of 600 give 152. A
        // fixed page gets none.
        EXPECT_EQ(tray->paddingOf(page->scrollArea()), scrollable ? barTop - column.top() + 12 : 0);

        progress.removeOperation("a");
        // Once the last card is gone, the tray reserves no area and no padding.
        EXPECT_TRUE(tray->geometry().isEmpty());
        EXPECT_EQ(tray->paddingOf(page->scrollArea()), 0);
        delete page;
    }
}

TEST_F(BackgroundOperationsTest, Screenshots)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            test::applyThemeMode(theme.mode);
            auto* body = new QLabel(QStringLiteral("Body"));
            auto* bar = new AppStickyActionBar({.primaryAction = new QPushButton(QStringLiteral("Apply")),
                                                .secondaryActions = {new QPushButton(QStringLiteral("Cancel"))}});
            auto* page = new AppPageScaffold({.body = body, .stickyActionBar = bar}, &window);
            window.resize(width, 800);
            page->setGeometry(window.rect());
            page->show();
            // Ids from the previous round are cleared, so each screenshot shows only this round's
            // five operations.
            for (int i = 0; i < 5; ++i) {
                progress.removeOperation(std::to_string(i));
            }
            start("0", {.isForeground = false});
            start("1", {.isForeground = false});
            // A step total is given so this card shows a partly filled bar, which updateProgress
            // then sets to step 1 of 4.
            start("2", {.totalSteps = 4, .isForeground = false});
            progress.updateProgress("2", 1, {.currentStepDescription = "Fetching France"});
            start("3", {.isForeground = false});
            progress.completeOperation("3", false, "The store refused the price.");
            // The clock is advanced by hand because operation "4" is started directly, for its own
            // name, and must still be the newest.
            clock.advanceSeconds(1);
            progress.startOperation("4", "Reverting App Store changes for Photo Studio Pro", {.isForeground = false});
            // Several event turns let layout and any queued updates settle before the window is
            // grabbed.
            for (int turn = 0; turn < 5; ++turn) {
                QApplication::processEvents();
            }
            const QRect column = overlay.column()->geometry();
            // A looser check than the exact one above: the cards still end at or above the bar at
            // both widths.
            EXPECT_LE(column.bottom(), bar->mapTo(&window, QPoint(0, 0)).y());
            // The file is named by width and theme, and saving it must succeed for the test to
            // pass.
            EXPECT_TRUE(window.grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("operation_cards_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)))));
            delete page;
        }
    }
}

TEST_F(BackgroundOperationsTest, LeavesRunningForegroundOperationsToTheirScreens)
{
    start("editor", {.isForeground = true});
    // A running foreground operation gets no card, and column() stays null while nothing is shown.
    EXPECT_TRUE(overlay.cards().isEmpty());
    EXPECT_EQ(overlay.column(), nullptr);

    progress.completeOperation("editor", true);
    // Once it finishes, the same operation is shown as a card.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"editor"}));
    // A finished card closes through the service.
    ASSERT_NE(onlyCard()->closeButton(), nullptr);
    onlyCard()->closeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(overlay.cards().isEmpty());
}

// A write running in the foreground covers its page with its own progress: no card lies over it
// until the write is done or sent to the background.
TEST_F(BackgroundOperationsTest, NoCardLiesOverAForegroundOperationsProgress)
{
    start("sync", {.isForeground = false});
    progress.completeOperation("sync", false);
    start("read", {.isForeground = false});
    // The failed "sync" stays shown, below the newer "read".
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"read", "sync"}));

    start("editor", {.isForeground = true});
    // The running foreground operation hides every card, including the background ones that were
    // already shown.
    EXPECT_TRUE(overlay.cards().isEmpty());
    EXPECT_EQ(overlay.column(), nullptr);

    // Sent to the background, it joins the cards.
    progress.setForeground("editor");
    // The editor is the newest of the three, so it goes on top.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"editor", "read", "sync"}));
}

TEST_F(BackgroundOperationsTest, DetailLineAndBadgeFollowTheState)
{
    struct Case {
        const char* name;
        std::function<void(BackgroundOperationsTest&)> setUp;
        QString badge;
        std::optional<QString> detail;  // none: no detail line
    };
    // Each case sets up one operation "x" and pins its badge and detail line. Blank or
    // whitespace-only texts count as no text.
    const std::vector<Case> cases{
        {"succeeded without message",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             t.progress.completeOperation("x", true, "");
         },
         // Folded into one line, the card does not say "Completed" twice.
         QStringLiteral("Completed"), std::nullopt},
        {"succeeded with message",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             t.progress.completeOperation("x", true, "12 prices updated");
         },
         QStringLiteral("Completed"), QStringLiteral("12 prices updated")},
        {"failed without message",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             t.progress.completeOperation("x", false, "   ");
         },
         QStringLiteral("Failed"), QStringLiteral("Failed")},
        {"failed with message",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             t.progress.completeOperation("x", false, "timeout");
         },
         QStringLiteral("Failed"), QStringLiteral("timeout")},
        // Part of the work reached the store: told apart from a failure, and kept for the user.
        {"partly done",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             t.progress.completeOperation("x", ProgressOutcome::partlyDone, "75 of 169 prices updated");
         },
         QStringLiteral("Partly done"), QStringLiteral("75 of 169 prices updated")},
        // A task whose own operation succeeded while a step of it was only partly done: the card
        // tells the step's outcome, not the task's success.
        {"a step partly done",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.isForeground = false});
             // "x::step" gets no card of its own: onlyCard() below still finds exactly one.
             t.start("x::step", {.isForeground = false});
             t.progress.completeOperation("x::step", ProgressOutcome::partlyDone, "2 of 3 products updated");
             t.progress.completeOperation("x", true, "Done");
         },
         QStringLiteral("Partly done"), QStringLiteral("2 of 3 products updated")},
        {"running with blank texts",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.description = " ", .isForeground = false});
             t.progress.updateProgress("x", 0, {.currentStepDescription = "  "});
         },
         QStringLiteral("Background"), std::nullopt},
        {"running with a step text",
         [](BackgroundOperationsTest& t) {
             t.start("x", {.description = "All apps", .isForeground = false});
             t.progress.updateProgress("x", 0, {.currentStepDescription = "Fetching France"});
         },
         QStringLiteral("Background"), QStringLiteral("Fetching France")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both ids are removed before each case, so cards from earlier cases cannot remain.
        progress.removeOperation("x");
        progress.removeOperation("x::step");
        c.setUp(*this);
        OperationCard* card = onlyCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->badge()->label(), c.badge);
        // value_or(QString()) turns "no detail line" into an empty detailText.
        EXPECT_EQ(card->detailText(), c.detail.value_or(QString()));
    }
}

// A finished card that carries its words as keys reads them in the language on screen: switching
// the language while it shows tells its body in the new one, not only its badge.
TEST_F(BackgroundOperationsTest, AFinishedCardsBodyFollowsALanguageSwitch)
{
    start("x", {.isForeground = false});
    // Each key comes with its own arguments, and "count" fills the number in the second sentence.
    progress.completeOperation("x", ProgressOutcome::unknown, "Google Play update outcome unknown",
                               {{"write_outcome.google_play.unknown", {}},
                                {"write_outcome.counts.unknown", {{"count", "3"}}},
                                {"write_outcome.check_store", {}}},
                               std::nullopt);
    ASSERT_NE(onlyCard(), nullptr);
    // The first key makes the first line. The remaining keys follow after a line break, joined by
    // a space, with the count 3 filled in.
    EXPECT_EQ(onlyCard()->detailText(),
              QStringLiteral("Google Play update outcome unknown\nIt is not known whether the store took 3 prices. "
                             "Open the product to read its prices from the store again; what the store does not "
                             "hold can be applied again."));

    // setLocale must report success; otherwise the German comparison below would prove nothing.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("de-DE")));
    ASSERT_NE(onlyCard(), nullptr);
    EXPECT_EQ(
        onlyCard()->detailText(),
        QStringLiteral("Ergebnis der Google Play-Aktualisierung unbekannt\nOb der Store 3 Preise übernommen hat, ist "
                       "nicht bekannt. Öffnen Sie das Produkt, um seine Preise erneut aus dem Store zu lesen; "
                       "was der Store nicht hat, können Sie erneut anwenden."));
    // The badge is compared against the localization's own translation, so it holds in whatever
    // language is active.
    EXPECT_EQ(onlyCard()->badge()->label(), texts.localization().tr(LocalizationKeys::featureUxAuditOutcomeUnknown));
}

TEST_F(BackgroundOperationsTest, TheBarIsFilledByStepsWithinItsEnds)
{
    struct Case {
        int total;
        int step;
        double fraction;
    };
    // The fill is step/total clamped to 0–1. With total 0 the fill is 0. One of four gives 0.25.
    // Nine of four is capped at 1.0, and −2 of four is raised to 0.
    for (const Case c : {Case{0, 3, 0.0}, Case{4, 1, 0.25}, Case{4, 9, 1.0}, Case{4, -2, 0.0}}) {
        SCOPED_TRACE(testing::Message() << c.step << " of " << c.total);
        // The operation is removed and started again each round, so each case starts with a fresh
        // total.
        progress.removeOperation("x");
        start("x", {.totalSteps = c.total, .isForeground = false});
        progress.updateProgress("x", c.step);
        ASSERT_NE(onlyCard(), nullptr);
        ASSERT_NE(onlyCard()->progressBar(), nullptr);
        EXPECT_DOUBLE_EQ(onlyCard()->progressBar()->fraction(), c.fraction);
    }
}

TEST_F(BackgroundOperationsTest, OnlyTheCardsTakeClicksFromThePage)
{
    auto* pageButton = new QPushButton(QStringLiteral("Page"), &window);
    pageButton->setGeometry(20, 20, 100, 40);
    pageButton->show();
    start("a", {.isForeground = false});
    // The point (40, 40) still reaches the page's button, so no overlay layer covers the window
    // there.
    EXPECT_EQ(window.childAt(40, 40), pageButton);
    // The column covers only part of the window, not the whole window rect.
    EXPECT_NE(overlay.column()->geometry(), window.rect());
}

TEST_F(BackgroundOperationsTest, NewCardsStayBelowAnOpenDialog)
{
    // The task is left pending while a card starts, so the dialog is still open when the card
    // appears.
    QCoro::Task<bool> answer = showAppConfirmDialog(&window, QStringLiteral("Apply?"), QStringLiteral("Now."),
                                                    QStringLiteral("Apply"), QStringLiteral("Cancel"));
    start("a", {.isForeground = false});
    const QObjectList& children = window.children();
    // Among siblings, later children are stacked higher, so a larger index means the barrier lies
    // above the card column.
    EXPECT_GT(children.indexOf(window.findChild<AppModalBarrier*>()), children.indexOf(overlay.column()));
    // Esc closes the dialog, so the pending task ends within this test.
    QTest::keyClick(window.findChild<AppModalBarrier*>(), Qt::Key_Escape);
    EXPECT_FALSE(waitFor(std::move(answer)));
}

TEST(AppConfirmDialog, YieldsTheChoiceAndFalseWhenDismissed)
{
    QWidget window;
    showAt(window, 800, 600);
    // Looked up fresh each time, so a deleted dialog or barrier shows as null.
    auto dialogOf = [&window] { return window.findChild<AppConfirmDialog*>(); };
    auto barrierOf = [&window] { return window.findChild<AppModalBarrier*>(); };
    struct Case {
        const char* name;
        std::function<void(AppConfirmDialog&, AppModalBarrier&)> act;
        bool expected;
    };
    const std::vector<Case> cases{
        {"confirm",
         [](AppConfirmDialog& dialog, AppModalBarrier&) { QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton); },
         true},
        {"cancel",
         [](AppConfirmDialog& dialog, AppModalBarrier&) { QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton); },
         false},
        {"escape", [](AppConfirmDialog&, AppModalBarrier& barrier) { QTest::keyClick(&barrier, Qt::Key_Escape); },
         false},
        {"barrier click",
         [](AppConfirmDialog&, AppModalBarrier& barrier) {
             QTest::mouseClick(&barrier, Qt::LeftButton, {}, QPoint(5, 5));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoro::Task<bool> answer
            = showAppConfirmDialog(&window, QStringLiteral("Delete draft?"), QStringLiteral("The draft goes for good."),
                                   QStringLiteral("Delete"), QStringLiteral("Keep"));
        AppConfirmDialog* dialog = dialogOf();
        AppModalBarrier* barrier = barrierOf();
        ASSERT_NE(dialog, nullptr);
        // The barrier covers the whole window.
        EXPECT_EQ(barrier->geometry(), window.rect());
        // The barrier is announced by the cancel label, because a press on it means the same as
        // cancelling.
        EXPECT_EQ(barrier->accessibleName(), QStringLiteral("Keep"));
        // Cancel stands to the left of confirm.
        EXPECT_LT(dialog->cancelButton()->x(), dialog->confirmButton()->x());
        // A press on the dialog itself is no dismissal.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
        // The same dialog is still open after a press inside it.
        ASSERT_EQ(dialogOf(), dialog);

        c.act(*dialog, *barrier);
        EXPECT_EQ(waitFor(std::move(answer)), c.expected);
        QApplication::processEvents();
        // Delivers pending DeferredDelete events, so a dialog scheduled for deletion is gone
        // before findChild checks and before the next case opens another.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialogOf(), nullptr);
    }
}

TEST(AppConfirmDialog, TabStaysWithinTheDialog)
{
    QWidget window;
    // The page button exists before the dialog opens, so Tab could reach it if focus were not kept
    // inside the dialog.
    auto* pageButton = new QPushButton(QStringLiteral("Page"), &window);
    showAt(window, 800, 600);
    // The window is made active so that QApplication::focusWidget() reports the focused widget the
    // key clicks go to.
    QApplication::setActiveWindow(&window);
    QCoro::Task<bool> answer = showAppConfirmDialog(&window, QStringLiteral("Apply?"), QStringLiteral("Now."),
                                                    QStringLiteral("Apply"), QStringLiteral("Cancel"));
    auto* dialog = window.findChild<AppConfirmDialog*>();
    std::vector<QWidget*> visited;
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    // Four Tab presses alternate between the two buttons, so focus wraps within the dialog.
    EXPECT_EQ(visited,
              (std::vector<QWidget*>{dialog->cancelButton(), dialog->confirmButton(), dialog->cancelButton(),
                                     dialog->confirmButton()}));
    EXPECT_FALSE(pageButton->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(waitFor(std::move(answer)));
}

TEST(AppOverlayAnswers, AnswerTheNextCallsWithoutShowingThem)
{
    QWidget window;
    showAt(window, 800, 600);
    // The queued answers and the asked log are shared static state, so they are cleared before use
    // and again at the end to keep them from reaching other tests.
    AppOverlayAnswers::reset();
    AppOverlayAnswers::answerNextConfirm(true);
    AppOverlayAnswers::answerNextSheet(QVariant(7));

    // The queued answers are used up in call order: true for the confirm, 7 for the sheet.
    EXPECT_TRUE(waitFor(showAppConfirmDialog(&window, QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"),
                                             QStringLiteral("Keep"))));
    EXPECT_EQ(waitFor(showAppDetailSheet(&window, QStringLiteral("Details"), QString(), {})),
              std::optional<QVariant>(7));
    // No barrier was created, so neither call put anything on screen.
    EXPECT_EQ(window.findChild<AppModalBarrier*>(), nullptr);
    // Each answered call's title is recorded, in order.
    EXPECT_EQ(AppOverlayAnswers::asked(), (QStringList{QStringLiteral("Delete?"), QStringLiteral("Details")}));
    AppOverlayAnswers::reset();
}

TEST(AppConfirmDialog, KeepsTheWindowsToastsAboveIt)
{
    ManualSleeper sleeper;
    QWidget window;
    showAt(window, 800, 600);
    // The toast is queued before the dialog opens, and the check is that it still ends up above
    // the barrier.
    AppToastHost::of(&window, sleeper)->enqueue(ToastKind::success, QStringLiteral("Saved"));
    QCoro::Task<bool> answer = showAppConfirmDialog(&window, QStringLiteral("Apply?"), QStringLiteral("Now."),
                                                    QStringLiteral("Apply"), QStringLiteral("Cancel"));
    QApplication::processEvents();
    const QObjectList& children = window.children();
    // indexOf takes a non-const QObject pointer, hence the const_cast. The cast is only used for
    // the lookup.
    const auto position = [&children](const QObject* child) { return children.indexOf(const_cast<QObject*>(child)); };
    EXPECT_GT(position(window.findChild<AppToast*>()), position(window.findChild<AppModalBarrier*>()));
    QTest::keyClick(window.findChild<AppModalBarrier*>(), Qt::Key_Escape);
    EXPECT_FALSE(waitFor(std::move(answer)));
}

TEST(AppDetailSheet, ComesFromTheSideOrTheBottomByWidth)
{
    // Reduced motion is on for the whole test, so the geometry read right after opening is
    // compared as the sheet's final placement.
    ScopedReducedMotion still(true);
    struct Case {
        int width;
        int height;
        AppSheetEdge edge;
    };
    // A 1024-wide window gets a side panel on the right, and a 500-wide one gets a sheet from the
    // bottom.
    for (const Case c : {Case{1024, 900, AppSheetEdge::right}, Case{500, 1000, AppSheetEdge::bottom}}) {
        SCOPED_TRACE(c.width);
        QWidget window;
        showAt(window, c.width, c.height);
        QCoro::Task<std::optional<QVariant>> closed = showAppDetailSheet(
            &window, QStringLiteral("Change"), QStringLiteral("12 territories"), [](AppDetailSheet&) {
                auto* body = new QWidget;
                body->setMinimumHeight(2000);  // taller than any sheet may be
                return body;
            });
        auto* sheet = window.findChild<AppDetailSheet*>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->edge(), c.edge);
        const QRect rect = sheet->geometry();
        if (c.edge == AppSheetEdge::right) {
            // The side panel is 520 wide and flush with the right edge, using the full height.
            EXPECT_EQ(rect.width(), 520);
            EXPECT_EQ(rect.right(), c.width - 1);
            EXPECT_EQ(rect.height(), c.height);
        } else {
            // The 2000 px body does not stretch the bottom sheet: it is capped at 720 and sits
            // flush with the bottom, using the full width.
            EXPECT_EQ(rect.height(), 720);
            EXPECT_EQ(rect.bottom(), c.height - 1);
            EXPECT_EQ(rect.width(), c.width);
        }
        QTest::keyClick(window.findChild<AppModalBarrier*>(), Qt::Key_Escape);
        EXPECT_EQ(waitFor(std::move(closed)), std::nullopt);
    }
}

// However a side panel closes, the keyboard goes back to where it was on the page, so that Esc
// and the page's other keys work again.
TEST(AppDetailSheet, ClosingGivesTheKeysBackToThePage)
{
    struct Case {
        const char* name;
        std::function<void(QWidget& window)> close;
    };
    // Three ways to close: Esc from the focused widget, the close button, or close() with a value.
    const Case cases[] = {
        {"Esc", [](QWidget&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"close button",
         [](QWidget& window) {
             QTest::mouseClick(window.findChild<AppDetailSheet*>()->closeButton(), Qt::LeftButton);
         }},
        {"closed with a value",
         [](QWidget& window) { window.findChild<AppDetailSheet*>()->close(QVariant(QStringLiteral("done"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* field = new QLineEdit(&window);
        showAt(window, 1024, 768);
        // The window is made active so the field really holds focus and focusWidget() can be
        // compared.
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), field);
        QCoro::Task<std::optional<QVariant>> closed
            = showAppDetailSheet(&window, QStringLiteral("Change"), QString(),
                                 [](AppDetailSheet&) { return new QLabel(QStringLiteral("Body")); });
        // Opening the sheet takes the focus off the field.
        EXPECT_NE(QApplication::focusWidget(), field);
        c.close(window);
        // Focus is back on the field as soon as the sheet closes, before its task is collected.
        EXPECT_EQ(QApplication::focusWidget(), field);
        static_cast<void>(waitFor(std::move(closed)));
        // Focus is checked again once any deferred deletion has run, so tearing down the sheet
        // does not move it away.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

TEST(AppDetailSheet, YieldsWhatItIsClosedWith)
{
    QWidget window;
    showAt(window, 1024, 768);
    QCoro::Task<std::optional<QVariant>> closed = showAppDetailSheet(&window, QStringLiteral("Change"), QString(),
                                                                     [](AppDetailSheet& sheet) {
                                                                         auto* body
                                                                             = new QLabel(QStringLiteral("Body"));
                                                                         Q_UNUSED(sheet);
                                                                         return body;
                                                                     },
                                                                     {new QPushButton(QStringLiteral("Download"))});
    auto* download = window.findChild<AppDetailSheet*>()->findChild<QPushButton*>();
    QObject::connect(download, &QPushButton::clicked, download,
                     [download] { AppDetailSheet::containing(download)->close(QStringLiteral("download")); });
    download->click();
    EXPECT_EQ(waitFor(std::move(closed)), std::optional<QVariant>(QStringLiteral("download")));
}

TEST(AppDetailSheet, ItsCloseButtonAndEscapeDismissIt)
{
    test::ShippedTexts texts;
    // The sheet's texts are set statically for all sheets, which is why they are set back to null
    // at the end.
    AppDetailSheet::useTexts(&texts.localization());
    QWidget window;
    showAt(window, 1024, 768);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "close button");
        QCoro::Task<std::optional<QVariant>> closed
            = showAppDetailSheet(&window, QStringLiteral("Entry"), QString(),
                                 [](AppDetailSheet&) { return new QPushButton(QStringLiteral("Inside")); });
        // The sheet just opened, not the one of the round before that may still slide out.
        AppDetailSheet* sheet = nullptr;
        // The loop keeps the last sheet that is not closing, skipping any from the previous round
        // that is still on its way out.
        for (AppDetailSheet* shown : window.findChildren<AppDetailSheet*>()) {
            sheet = shown->isClosing() ? sheet : shown;
        }
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->closeButton(), nullptr);
        // The shipped texts give both the tooltip and the accessible name, "Close".
        EXPECT_EQ(sheet->closeButton()->toolTip(), QStringLiteral("Close"));
        EXPECT_EQ(sheet->closeButton()->accessibleName(), QStringLiteral("Close"));
        if (byKey) {
            // From a control inside the sheet, not only from the barrier.
            auto* inside = sheet->findChild<QPushButton*>();
            inside->setFocus();
            QTest::keyClick(inside, Qt::Key_Escape);
        } else {
            sheet->closeButton()->click();
        }
        EXPECT_EQ(waitFor(std::move(closed)), std::nullopt);
        QApplication::processEvents();
    }
    // The static text source is cleared so later sheets do not use this test's localization.
    AppDetailSheet::useTexts(nullptr);
}

TEST(AppSkeleton, PulsesBetweenItsOpacitiesOrStandsStillUnderReducedMotion)
{
    {
        // The inner scope destroys the still skeleton and then puts back the earlier motion
        // setting.
        ScopedReducedMotion still(true);
        AppSkeleton skeleton(QStringLiteral("Loading prices"), 4);
        EXPECT_FALSE(skeleton.isAnimating());
        // With motion reduced, the skeleton does not animate and its bars hold at 0.7 opacity.
        EXPECT_DOUBLE_EQ(skeleton.barOpacity(), 0.7);
    }
    ScopedReducedMotion moving(false);
    AppSkeleton skeleton(QStringLiteral("Loading prices"), 4);
    skeleton.resize(500, 100);
    EXPECT_TRUE(skeleton.isAnimating());
    // With motion on, the opacity is somewhere between 0.45 and 0.70, depending on where the pulse
    // is when it is read.
    EXPECT_GE(skeleton.barOpacity(), 0.45);
    EXPECT_LE(skeleton.barOpacity(), 0.70);
    EXPECT_EQ(skeleton.accessibleName(), QStringLiteral("Loading prices"));
    // Bars are 52 px tall with a 12 px gap, so the second bar starts at y 64. The first spans the
    // full 500 px width and the second is 360 wide.
    EXPECT_EQ(skeleton.barRect(0), QRect(0, 0, 500, 52));
    EXPECT_EQ(skeleton.barRect(1), QRect(0, 64, 360, 52));
}

TEST(AppStatusBadge, IsAnnouncedByItsLabelOnly)
{
    AppStatusBadge badge(QStringLiteral("Synced"), AppIconRole::success, AppStatusTone::success);
    // The accessible name is the label alone, with nothing added from the badge's icon or tone.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&badge)->text(QAccessible::Name), QStringLiteral("Synced"));
}

}  // namespace
}  // namespace ferrolin
