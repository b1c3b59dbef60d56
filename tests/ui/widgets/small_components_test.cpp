/*
 * Drives small shared widgets through real Qt events and checks what the user ends up seeing. The
 * keyboard-dismissing helper takes focus from a field on a press outside it without swallowing the
 * click. The icon button ties its enabled state, tooltip and accessible name to its action and
 * label. The platform logo picks its colour, and the responsive builder rebuilds its content only
 * when its width class changes. Each test builds and shows its own widgets, since focus, tooltips
 * and layout widths need a shown window.
 */
#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/widgets/app_responsive_builder.h"
#include "ui/widgets/dismiss_keyboard_on_tap_outside.h"
#include "ui/widgets/platform_logo.h"

namespace ferrolin {
namespace {

// A page with a field and a button, the field focused.
struct FocusedFieldPage {
    // Every child is parented to page, so destroying the page frees the layout, both widgets and
    // the dismiss helper. The page must be the active window before setFocus can give the field
    // real focus.
    FocusedFieldPage()
    {
        auto* layout = new QHBoxLayout(&page);
        field = new QLineEdit(&page);
        button = new QPushButton(QStringLiteral("Apply"), &page);
        layout->addWidget(field);
        layout->addWidget(button);
        // No pointer is kept; the page owns the helper and deletes it with itself.
        new DismissKeyboardOnTapOutside(&page);
        page.resize(400, 60);
        page.show();
        QApplication::setActiveWindow(&page);
        field->setFocus();
    }

    // Declared before the two pointers, so it is destroyed last and field and button stay valid
    // for the struct's whole life.
    QWidget page;
    QLineEdit* field;
    QPushButton* button;
};

TEST(DismissKeyboardOnTapOutside, PressingAButtonTakesTheFocusAndStillPressesIt)
{
    FocusedFieldPage view;
    ASSERT_TRUE(view.field->hasFocus());
    view.button->setFocusPolicy(Qt::NoFocus);  // the button itself must not be what takes the focus
    QSignalSpy clicked(view.button, &QPushButton::clicked);

    // The click lands on the button's centre. Both expectations below must hold at once: the field
    // loses focus and clicked fires exactly once, so the helper may not consume the press.
    QTest::mouseClick(view.button, Qt::LeftButton);

    EXPECT_FALSE(view.field->hasFocus());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(DismissKeyboardOnTapOutside, PressingInsideTheFocusedFieldKeepsTheFocus)
{
    FocusedFieldPage view;

    // A press at a point inside the focused field must not count as a press outside it.
    QTest::mouseClick(view.field, Qt::LeftButton, {}, QPoint(5, 5));

    EXPECT_TRUE(view.field->hasFocus());
}

TEST(AppIconButton, WithoutAnActionItIsDisabledButStillExplainsItself)
{
    QWidget window;
    auto* button = new AppIconButton(AppIconRole::close, QStringLiteral("Close"), {}, &window);
    window.show();

    EXPECT_FALSE(button->isEnabled());
    // The button keeps its 44 by 44 size and 18 by 18 icon even with no action.
    EXPECT_EQ(button->size(), QSize(44, 44));
    EXPECT_EQ(button->iconSize(), QSize(18, 18));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Close"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Close"));
    EXPECT_TRUE(accessible->state().disabled);

    // A ToolTip help event at a point inside the button is what a hover delivers; sendEvent
    // delivers it synchronously, so the tooltip can be checked at once.
    QHelpEvent hover(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(button, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Close"));
    // Hidden again so the shared tooltip does not linger into later tests.
    QToolTip::hideText();
}

TEST(AppIconButton, WithAnActionAClickCallsIt)
{
    int pressed = 0;
    AppIconButton button(AppIconRole::back, QStringLiteral("Back"), [&pressed] { ++pressed; });
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(pressed, 1);
    // Clearing the action with an empty callback disables the button again.
    button.setOnPressed({});
    EXPECT_FALSE(button.isEnabled());
}

TEST(PlatformLogo, GoogleIsGreenAndAGivenColourWins)
{
    // With no colour given, the google logo takes the brand green; an explicit token replaces it.
    EXPECT_EQ(PlatformLogo(PlatformLogoType::google, 24).color(), kGooglePlayGreen);
    EXPECT_EQ(PlatformLogo(PlatformLogoType::google, 24, kLightTokens.info).color(), kLightTokens.info);
    EXPECT_EQ(kGooglePlayGreen.name(), QStringLiteral("#34a853"));
}

TEST(AppResponsiveBuilder, TakesItsClassFromItsOwnWidthAndRebuildsOnlyOnAChange)
{
    QWidget window;
    window.resize(1300, 400);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* wide = new QWidget(&window);
    wide->setFixedWidth(800);
    int builds = 0;
    auto* builder = new AppResponsiveBuilder(
        [&builds](AppWindowClass, QSize) {
            ++builds;
            return new QWidget;
        },
        &window);
    layout->addWidget(wide);
    layout->addWidget(builder);
    window.show();
    QApplication::processEvents();

    // The window's 1300 pixels, with no margins or spacing, leave 500 for the builder beside the
    // fixed 800, and 500 falls in the compact class.
    EXPECT_EQ(builder->width(), 500);
    EXPECT_EQ(builder->windowClass(), AppWindowClass::compact);
    EXPECT_EQ(builds, 1);

    // Widths of 560 and then 420 leave the class unchanged, so the build count stays at 1. A width
    // of 700 crosses into medium and causes the second build.
    builder->resize(560, 400);
    builder->resize(420, 400);
    EXPECT_EQ(builds, 1);

    builder->resize(700, 400);
    EXPECT_EQ(builder->windowClass(), AppWindowClass::medium);
    EXPECT_EQ(builds, 2);
}

}  // namespace
}  // namespace ferrolin
