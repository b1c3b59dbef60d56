#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

#include "ui/design_system/app_theme.h"
#include "ui/design_system/screenshot_support.h"

namespace ferrolin {
namespace {

// How the list is opened: by a click on the field (which takes the focus first), from the
// keyboard on a focused field, or by the program on a field that never had the focus.
enum class Opening { click, keyboard, program };

const char* openingName(Opening opening)
{
    switch (opening) {
    case Opening::click:
        return "click";
    case Opening::keyboard:
        return "keyboard";
    case Opening::program:
        return "program";
    }
    return "";
}

class AppSelectPopupTest : public ::testing::TestWithParam<test::ThemeCase> {
protected:
    void SetUp() override { test::applyThemeMode(GetParam().mode); }

    // A page with a field at the top, as a settings row has it, and a focusable neighbour.
    void build(int items)
    {
        page_ = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page_.get());
        column->setContentsMargins(24, 24, 24, 24);
        select_ = new QComboBox;
        select_->setObjectName(QStringLiteral("probe-select"));
        for (int item = 0; item < items; ++item) {
            select_->addItem(QStringLiteral("Choice %1").arg(item + 1));
        }
        neighbour_ = new QComboBox;
        neighbour_->addItem(QStringLiteral("Neighbour"));
        column->addWidget(select_);
        column->addWidget(neighbour_);
        column->addStretch(1);
        page_->resize(320, 200);
        page_->show();
        QApplication::processEvents();
        neighbour_->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    void open(Opening opening)
    {
        switch (opening) {
        case Opening::click:
            QTest::mouseClick(select_, Qt::LeftButton, {}, QPoint(12, select_->height() / 2));
            break;
        case Opening::keyboard:
            select_->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(select_, Qt::Key_Space);
            break;
        case Opening::program:
            select_->showPopup();
            break;
        }
        QApplication::processEvents();
    }

    // Every item lies inside the list's viewport and nothing scrolls: no scroll bar range and no
    // scroll arrow over the last item.
    void expectEveryItemShown(int items) const
    {
        QAbstractItemView* view = select_->view();
        ASSERT_TRUE(view->isVisible());
        const QRect viewport = view->viewport()->rect();
        for (int item = 0; item < items; ++item) {
            SCOPED_TRACE(item);
            const QRect shown = view->visualRect(select_->model()->index(item, 0));
            // Rows span the list's contents, which may be wider than the viewport; what the
            // fault hid is the height.
            EXPECT_GE(shown.top(), viewport.top());
            EXPECT_LE(shown.bottom(), viewport.bottom()) << "viewport height " << viewport.height();
        }
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
        QWidget* window = view->parentWidget();
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != view) {
                EXPECT_FALSE(child->isVisible()) << child->metaObject()->className();
            }
        }
    }

    test::ScopedTheme theme_;
    std::unique_ptr<QWidget> page_;
    QComboBox* select_ = nullptr;
    QComboBox* neighbour_ = nullptr;
};

TEST_P(AppSelectPopupTest, TheOpenListShowsEveryItemWhenTheScreenHasRoom)
{
    // Three items, the default limit of ten and more than it; the offscreen screen has room for all.
    for (const int items : {3, 10, 16}) {
        for (const Opening opening : {Opening::click, Opening::keyboard, Opening::program}) {
            SCOPED_TRACE(testing::Message() << items << " items, " << openingName(opening));
            build(items);
            open(opening);
            expectEveryItemShown(items);
            select_->hidePopup();
        }
    }
}

TEST_P(AppSelectPopupTest, AListOpenedBeforeStillShowsEveryItemWhenOpenedAgainAfterAThemeSwitch)
{
    build(8);
    open(Opening::click);
    select_->hidePopup();
    neighbour_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    test::applyThemeMode(GetParam().mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
    QApplication::processEvents();
    open(Opening::click);
    expectEveryItemShown(8);
    select_->hidePopup();
}

TEST_P(AppSelectPopupTest, AListTallerThanTheScreenIsCutToItsHeightAndScrolls)
{
    build(200);
    open(Opening::click);
    QAbstractItemView* view = select_->view();
    EXPECT_LE(view->parentWidget()->height(), select_->screen()->availableGeometry().height());
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    select_->hidePopup();
}

TEST_P(AppSelectPopupTest, Screenshots)
{
    for (const int width : {500, 1300}) {
        build(6);
        // As wide as a settings row's select: the list opens over it, not across the page.
        select_->setMaximumWidth(220);
        neighbour_->setMaximumWidth(220);
        page_->resize(width, 320);
        QApplication::processEvents();
        open(Opening::click);
        QWidget* list = select_->view()->parentWidget();
        // The page with its open list laid over it where the list stands.
        QPixmap shot = page_->grab();
        {
            QPainter painter(&shot);
            painter.drawPixmap(page_->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
        }
        EXPECT_TRUE(shot.save(test::screenshotDirectory().filePath(
            QStringLiteral("kit_select_open_%1_%2.png").arg(width).arg(QLatin1String(GetParam().name)))));
        select_->hidePopup();
    }
}

std::string themeName(const ::testing::TestParamInfo<test::ThemeCase>& theme)
{
    return theme.param.name;
}

INSTANTIATE_TEST_SUITE_P(Themes, AppSelectPopupTest, ::testing::ValuesIn(test::kScreenshotThemes), themeName);

}  // namespace
}  // namespace ferrolin
