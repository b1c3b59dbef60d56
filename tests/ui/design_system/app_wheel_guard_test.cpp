#include "ui/design_system/app_wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaProperty>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "ui/design_system/wheel_support.h"

namespace ferrolin {
namespace {

using test::WheelTurn;

// The value the user sets: the control's user property (a select's text, a field's date).
QString valueOf(const QWidget& control)
{
    return control.metaObject()->userProperty().read(&control).toString();
}

QComboBox* select(bool editable)
{
    auto* select = new QComboBox;
    select->setEditable(editable);
    select->addItems({QStringLiteral("none"), QStringLiteral(".09"), QStringLiteral(".49"), QStringLiteral(".99")});
    select->setCurrentIndex(1);
    return select;
}

template <typename Spin>
Spin* spinBox()
{
    auto* spin = new Spin;
    spin->setRange(0, 100);
    spin->setValue(50);
    return spin;
}

template <typename Slider>
Slider* slider()
{
    auto* slider = new Slider;
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    return slider;
}

struct ControlKind {
    const char* name;
    std::function<QWidget*()> make;
};

const ControlKind kControlKinds[] = {
    {"select", [] { return select(false); }},
    {"editable select", [] { return select(true); }},
    {"spin box", [] { return spinBox<QSpinBox>(); }},
    {"decimal spin box", [] { return spinBox<QDoubleSpinBox>(); }},
    {"date field", [] { return new QDateEdit(QDate(2026, 3, 15)); }},
    {"time field", [] { return new QTimeEdit(QTime(10, 30)); }},
    {"date and time field", [] { return new QDateTimeEdit(QDateTime(QDate(2026, 3, 15), QTime(10, 30))); }},
    {"slider", [] { return slider<QSlider>(); }},
    {"dial", [] { return slider<QDial>(); }},
};

// A page that scrolls both ways from where it shows the control, with a text field beside it
// that holds the focus.
class WheelGuardPage {
public:
    explicit WheelGuardPage(QWidget* control)
        : control_(control)
        , neighbour_(new QLineEdit)
    {
        auto* column = new QVBoxLayout(&window_);
        column->setContentsMargins(0, 0, 0, 0);
        area_ = new QScrollArea;
        area_->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->addSpacing(600);
        rows->addWidget(control_);
        rows->addWidget(neighbour_);
        rows->addSpacing(600);
        area_->setWidget(content);
        column->addWidget(area_);
        window_.resize(360, 300);
        window_.show();
        QApplication::processEvents();
        area_->verticalScrollBar()->setValue(control_->y() - 100);
        neighbour_->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    [[nodiscard]] QWidget& control() const { return *control_; }
    [[nodiscard]] QLineEdit& neighbour() const { return *neighbour_; }
    [[nodiscard]] QScrollArea& area() const { return *area_; }
    [[nodiscard]] int scroll() const { return area_->verticalScrollBar()->value(); }

private:
    QWidget window_;
    QScrollArea* area_ = nullptr;
    QWidget* control_;
    QLineEdit* neighbour_;
};

TEST(AppWheelGuard, TheApplicationCarriesOneGuard)
{
    AppWheelGuard::install(*QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::instance()->findChildren<AppWheelGuard*>().size(), 1);
}

// The wheel over a control without the focus scrolls the page, in both directions, and neither
// focuses the control nor changes its value; the pointer over a spin box's text is over its field.
TEST(AppWheelGuard, AnUnfocusedControlLeavesTheWheelToThePage)
{
    for (const ControlKind& kind : kControlKinds) {
        SCOPED_TRACE(kind.name);
        WheelGuardPage page(kind.make());
        QWidget& control = page.control();
        const QString value = valueOf(control);
        ASSERT_FALSE(value.isEmpty());
        EXPECT_NE(control.focusPolicy(), Qt::WheelFocus);
        for (const WheelTurn turn : {WheelTurn::back, WheelTurn::forward}) {
            SCOPED_TRACE(test::turnName(turn));
            const int before = page.scroll();
            QWidget* under = test::turnWheelOver(control, turn);
            ASSERT_TRUE(under == &control || control.isAncestorOf(under));
            EXPECT_EQ(valueOf(control), value);
            EXPECT_TRUE(page.neighbour().hasFocus());
            EXPECT_EQ(page.scroll() > before, turn == WheelTurn::back);
            EXPECT_EQ(page.scroll() < before, turn == WheelTurn::forward);
        }
    }
}

// The control the user has put the focus in keeps the wheel, and the page stays.
TEST(AppWheelGuard, AFocusedControlTakesTheWheel)
{
    for (const ControlKind& kind : kControlKinds) {
        SCOPED_TRACE(kind.name);
        WheelGuardPage page(kind.make());
        QWidget& control = page.control();
        control.setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control.hasFocus());
        const int scroll = page.scroll();
        for (const WheelTurn turn : {WheelTurn::back, WheelTurn::forward}) {
            SCOPED_TRACE(test::turnName(turn));
            const QString value = valueOf(control);
            (void)test::turnWheelOver(control, turn);
            EXPECT_NE(valueOf(control), value);
            EXPECT_EQ(page.scroll(), scroll);
        }
    }
}

// A list inside the page that can still move takes the wheel over a select it holds; at its end
// the wheel goes on to the page. A scroll bar and a text field keep the wheel as before.
TEST(AppWheelGuard, TheNearestScrollAreaThatCanMoveTakesTheWheel)
{
    auto* list = new QListWidget;
    for (int row = 0; row < 40; ++row) {
        list->addItem(QString::number(row));
    }
    list->setFixedHeight(150);
    WheelGuardPage page(list);
    QComboBox* inner = select(false);
    list->setItemWidget(list->item(1), inner);
    QApplication::processEvents();
    QScrollBar* listBar = list->verticalScrollBar();
    ASSERT_EQ(listBar->value(), 0);

    const int pageScroll = page.scroll();
    (void)test::turnWheelOver(*inner, WheelTurn::back);
    EXPECT_GT(listBar->value(), 0);
    EXPECT_EQ(page.scroll(), pageScroll);
    EXPECT_EQ(inner->currentIndex(), 1);

    listBar->setValue(listBar->minimum());
    (void)test::turnWheelOver(*inner, WheelTurn::forward);
    EXPECT_EQ(listBar->value(), listBar->minimum());
    EXPECT_LT(page.scroll(), pageScroll);
    EXPECT_EQ(inner->currentIndex(), 1);

    for (QWidget* keeper :
         {static_cast<QWidget*>(page.area().verticalScrollBar()), static_cast<QWidget*>(&page.neighbour())}) {
        SCOPED_TRACE(keeper->metaObject()->className());
        const int before = page.scroll();
        (void)test::turnWheelOver(*keeper, WheelTurn::back);
        EXPECT_GT(page.scroll(), before);
    }
}

}  // namespace
}  // namespace ferrolin
