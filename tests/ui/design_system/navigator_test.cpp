#include "ui/design_system/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/state_test_support.h"
#include "support/time_scale.h"
#include "ui/design_system/app_overlay_host.h"

namespace ferrolin {
namespace {

// A window whose navigator holds a root page and, pushed over it, a page with a button at the top
// of a scrolled list of buttons; the root page's button stands first in the tab chain, as the
// shell's theme switch does.
class NavigatorWindow {
public:
    NavigatorWindow()
    {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator;
        column->addWidget(navigator);
        auto* root = new QWidget;
        auto* rootColumn = new QVBoxLayout(root);
        firstInChain = new QPushButton(QStringLiteral("Theme"));
        rootColumn->addWidget(firstInChain);
        navigator->setRoot(root);

        page = new QWidget;
        auto* pageColumn = new QVBoxLayout(page);
        scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* list = new QVBoxLayout(content);
        section = new QWidget;
        auto* sectionColumn = new QVBoxLayout(section);
        // Each button in a row of its own, as a list card holds its controls.
        for (int row = 0; row < 40; ++row) {
            auto* holder = new QWidget;
            auto* line = new QHBoxLayout(holder);
            auto* button = new QPushButton(QStringLiteral("Row %1").arg(row));
            line->addWidget(button);
            sectionColumn->addWidget(holder);
            rows.push_back(button);
        }
        list->addWidget(section);
        scroll->setWidget(content);
        pageColumn->addWidget(scroll);
        (void)navigator->push(page);

        window.resize(600, 400);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    Navigator* navigator = nullptr;
    QPushButton* firstInChain = nullptr;
    QWidget* page = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* section = nullptr;
    std::vector<QPushButton*> rows;
};

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::runOneTurn();
    }
}

// Whatever way back the user takes while a dialog or sheet is open over the page, even with the
// keyboard left on the page, the page stays: Escape closes the overlay on top, the others do
// nothing.
TEST(Navigator, NoWayBackLeavesAPageUnderADialogOrSheet)
{
    struct Way {
        const char* name;
        std::function<void(QWidget& target)> take;
        bool closesTheOverlay;
    };
    const Way ways[] = {
        {"Escape", [](QWidget& target) { QTest::keyClick(&target, Qt::Key_Escape); }, true},
        {"Back key", [](QWidget& target) { QTest::keyClick(&target, Qt::Key_Back); }, false},
        {"Alt+Left", [](QWidget& target) { QTest::keyClick(&target, Qt::Key_Left, Qt::AltModifier); }, false},
        {"mouse back button", [](QWidget& target) { QTest::mouseClick(&target, Qt::BackButton); }, false},
    };
    for (const bool sheet : {false, true}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(sheet ? "sheet " : "dialog ") + way.name);
            NavigatorWindow shown;
            QPushButton* onPage = shown.rows.front();
            onPage->setFocus(Qt::OtherFocusReason);
            std::optional<QCoro::Task<bool>> confirmed;
            std::optional<QCoro::Task<std::optional<QVariant>>> closed;
            if (sheet) {
                closed = showAppDetailSheet(shown.page, QStringLiteral("Details"), QString(),
                                            [](AppDetailSheet&) { return new QLabel(QStringLiteral("Body")); });
            } else {
                confirmed = showAppConfirmDialog(shown.page, QStringLiteral("Apply?"), QString(),
                                                 QStringLiteral("Apply"), QStringLiteral("Cancel"));
            }
            QWidget* overlay = AppOverlayHost::topOverlayOver(shown.page);
            ASSERT_NE(overlay, nullptr);
            // The overlay took the keyboard as it came.
            EXPECT_TRUE(overlay->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == overlay);

            // A page that took the keyboard back meanwhile: the way back starts from the page.
            onPage->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), onPage);
            way.take(*onPage);
            settle();
            EXPECT_EQ(shown.navigator->depth(), 2);
            EXPECT_EQ(shown.navigator->currentPage(), shown.page);
            // A sheet slides out before it goes; the bound is against a hang only.
            const auto gone = [&shown] {
                return QTest::qWaitFor([&shown] { return AppOverlayHost::topOverlayOver(shown.page) == nullptr; },
                                       test::scaledMs(std::chrono::seconds(10)));
            };
            if (way.closesTheOverlay) {
                EXPECT_TRUE(gone());
            } else {
                EXPECT_NE(AppOverlayHost::topOverlayOver(shown.page), nullptr);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                EXPECT_TRUE(gone());
            }
            if (confirmed) {
                EXPECT_FALSE(waitFor(std::move(*confirmed)));
            }
            if (closed) {
                EXPECT_EQ(waitFor(std::move(*closed)), std::nullopt);
            }
            EXPECT_EQ(shown.navigator->depth(), 2);
            // With nothing over it, the page goes back as before.
            way.take(*onPage);
            settle();
            EXPECT_EQ(shown.navigator->depth(), 1);
        }
    }
}

// A focused widget hidden, disabled or deleted under the keyboard (a sync, a write, a rebuild)
// leaves the keyboard on no control, not on the next widget of the tab chain, and without moving
// the scrolled page; the widget gets it back once it is shown or enabled again.
TEST(Navigator, TheKeyboardOfAWidgetThatGoesRestsOnNoControl)
{
    struct Case {
        const char* name;
        std::function<void(QPushButton&)> lose;
        std::function<void(QPushButton&)> restore;  // none: the widget is gone for good
    };
    const Case cases[] = {
        {"disabled", [](QPushButton& button) { button.setEnabled(false); },
         [](QPushButton& button) { button.setEnabled(true); }},
        {"hidden", [](QPushButton& button) { button.hide(); }, [](QPushButton& button) { button.show(); }},
        {"its row hidden", [](QPushButton& button) { button.parentWidget()->hide(); },
         [](QPushButton& button) { button.parentWidget()->show(); }},
        {"deleted", [](QPushButton& button) { delete &button; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigatorWindow shown;
        QPushButton* focused = shown.rows.at(20);
        shown.scroll->ensureWidgetVisible(focused);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focused);
        settle();
        const int scrolled = shown.scroll->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);

        c.lose(*focused);
        settle();
        QWidget* resting = QApplication::focusWidget();
        ASSERT_NE(resting, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(resting), nullptr) << resting->metaObject()->className();
        EXPECT_TRUE(shown.page == resting || shown.page->isAncestorOf(resting));
        EXPECT_EQ(shown.scroll->verticalScrollBar()->value(), scrolled);
        // Space there acts on nothing.
        bool pressed = false;
        QObject::connect(shown.firstInChain, &QPushButton::clicked, [&pressed] { pressed = true; });
        QTest::keyClick(resting, Qt::Key_Space);
        EXPECT_FALSE(pressed);

        if (c.restore) {
            c.restore(*focused);
            settle();
            EXPECT_EQ(QApplication::focusWidget(), focused);
        }
    }
}

}  // namespace
}  // namespace ferrolin
