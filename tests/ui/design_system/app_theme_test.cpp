#include "ui/design_system/app_theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "ui/design_system/app_proxy_style.h"
#include "ui/design_system/system_appearance.h"

namespace ferrolin {
namespace {

// Collects what Qt says while the sheets are parsed.
class MessageCatcher {
public:
    MessageCatcher() { previous_ = qInstallMessageHandler(&MessageCatcher::catchMessage); }
    ~MessageCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& messages()
    {
        static QStringList caught;
        return caught;
    }

private:
    static void catchMessage(QtMsgType, const QMessageLogContext&, const QString& text) { messages().append(text); }
    QtMessageHandler previous_;
};

class FixedAppearanceForTest : public SystemAppearance {
public:
    explicit FixedAppearanceForTest(AppBrightness brightness)
        : brightness_(brightness)
    { }
    [[nodiscard]] AppBrightness brightness() const override { return brightness_; }

private:
    AppBrightness brightness_;
};

// Leaves the application as plain as the other tests expect it.
class AppThemeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }
};

TEST_F(AppThemeTest, BothSheetsFillEveryPlaceholderAndParse)
{
    for (AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
        SCOPED_TRACE(brightness == AppBrightness::dark ? "dark" : "light");
        const AppMaterialTheme material = buildMaterialTheme(buildAppTheme(brightness));
        EXPECT_FALSE(material.styleSheet.contains(QStringLiteral("{{")));
        EXPECT_FALSE(material.styleSheet.contains(QStringLiteral("}}")));

        MessageCatcher catcher;
        MessageCatcher::messages().clear();
        QWidget host;
        host.setStyleSheet(material.styleSheet);
        new QLineEdit(&host);
        new QPlainTextEdit(&host);
        new QSpinBox(&host);
        new QComboBox(&host);
        auto* primary = new QPushButton(&host);
        primary->setProperty("variant", "primary");
        auto* ghost = new QToolButton(&host);
        ghost->setProperty("variant", "ghost");
        new QCalendarWidget(&host);
        new QScrollBar(&host);
        new QMenu(&host);
        host.ensurePolished();
        for (QWidget* child : host.findChildren<QWidget*>()) {
            child->ensurePolished();
        }
        host.show();
        QApplication::processEvents();
        for (const QString& message : MessageCatcher::messages()) {
            EXPECT_FALSE(message.contains(QStringLiteral("Could not parse"))) << message.toStdString();
        }
    }
}

TEST_F(AppThemeTest, SwitchingToDarkAtRunTimeRepaintsTheApplicationOnce)
{
    AppTheme theme(std::make_unique<FixedAppearanceForTest>(AppBrightness::light));
    theme.setMode(ThemeMode::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kTooltipDelayMs);
    QSignalSpy changed(&theme, &AppTheme::themeChanged);

    theme.setMode(ThemeMode::dark);
    theme.setMode(ThemeMode::dark);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).name(), QStringLiteral("#171717"));
    EXPECT_EQ(qApp->styleSheet(), theme.material().styleSheet);
    EXPECT_EQ(theme.appColors(), kDarkTokens);
    EXPECT_EQ(theme.appCaption().color, kDarkTokens.mutedForeground);
}

TEST_F(AppThemeTest, SystemModeFollowsTheAppearanceOverride)
{
    qputenv("FERROLIN_APPEARANCE", "dark");
    AppTheme theme(createSystemAppearance());
    qunsetenv("FERROLIN_APPEARANCE");

    theme.setMode(ThemeMode::system);

    EXPECT_EQ(theme.brightness(), AppBrightness::dark);
    EXPECT_EQ(theme.appColors(), kDarkTokens);
    EXPECT_EQ(theme.material().palette.color(QPalette::Base), kDarkTokens.surface);
}

TEST_F(AppThemeTest, TooltipsWaitHalfASecond)
{
    AppProxyStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
}

}  // namespace
}  // namespace ferrolin
