#include "ui/design_system/app_theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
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

// Counts the style changes each watched widget is told of.
class StyleChangeCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) {
            ++counts[watched];
        }
        return false;
    }
    std::map<QObject*, int> counts;
};

// Pages nest their controls twenty levels deep and more. A switch restyles each widget once for
// the old sheet going and once for the new one, however deep it sits: restyling in place told a
// widget again for every ancestor it has.
TEST_F(AppThemeTest, ASwitchRestylesEachWidgetTwiceWhateverItsDepth)
{
    AppTheme theme(std::make_unique<FixedAppearanceForTest>(AppBrightness::light));
    theme.setMode(ThemeMode::light);
    QWidget root;
    std::vector<QWidget*> chain{&root};
    for (int level = 0; level < 24; ++level) {
        chain.push_back(new QWidget(chain.back()));
    }
    auto* select = new QComboBox(chain.back());
    chain.push_back(select);
    root.show();
    QApplication::processEvents();
    StyleChangeCounter counter;
    for (QWidget* widget : chain) {
        widget->installEventFilter(&counter);
    }

    theme.setMode(ThemeMode::dark);

    for (std::size_t level = 0; level < chain.size(); ++level) {
        SCOPED_TRACE(level);
        EXPECT_LE(counter.counts[chain[level]], 2);
    }
    EXPECT_EQ(qApp->styleSheet(), theme.material().styleSheet);
    // The kit's style is still the one under the sheet.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kTooltipDelayMs);
    EXPECT_EQ(chain[12]->palette().color(QPalette::Window), kDarkTokens.background);
}

// A page as the screens build them: scrolled, with drop-downs (each a list with scroll bars of
// its own), a list and a text area.
std::unique_ptr<QWidget> buildScrolledPage()
{
    auto page = std::make_unique<QWidget>();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    for (int row = 0; row < 20; ++row) {
        auto* select = new QComboBox;
        select->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        rows->addWidget(select);
    }
    rows->addWidget(new QListWidget);
    rows->addWidget(new QPlainTextEdit);
    scroll->setWidget(content);
    (new QVBoxLayout(page.get()))->addWidget(scroll);
    page->resize(600, 400);
    page->show();
    QApplication::processEvents();
    return page;
}

// Taking the old sheet off leaves some scroll bars marked as styled by a sheet; the cache of the
// next sheet must still hear of them going. An in-place restyle of the application's sheet visits
// every widget that cache holds, so it is where a page that went would be touched.
TEST_F(AppThemeTest, SwitchingAgainAfterThePagesWentTouchesNoneOfTheirWidgets)
{
    AppTheme theme(std::make_unique<FixedAppearanceForTest>(AppBrightness::light));
    theme.setMode(ThemeMode::light);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QWidget>> pages;
        for (int page = 0; page < 3; ++page) {
            pages.push_back(buildScrolledPage());
        }
        theme.setMode(round % 2 == 0 ? ThemeMode::dark : ThemeMode::light);
        QApplication::processEvents();
    }
    const std::unique_ptr<QWidget> page = buildScrolledPage();
    theme.setMode(ThemeMode::dark);
    QApplication::processEvents();

    StyleChangeCounter counter;
    auto* select = page->findChild<QComboBox*>();
    ASSERT_NE(select, nullptr);
    select->installEventFilter(&counter);
    qApp->setStyleSheet(buildMaterialTheme(buildAppTheme(AppBrightness::light)).styleSheet);
    QApplication::processEvents();

    EXPECT_GE(counter.counts[select], 1);
}

TEST_F(AppThemeTest, SystemModeFollowsTheAppearanceOverride)
{
    std::optional<test::ScopedEnvironmentVariable> appearance(std::in_place, "FERROLIN_APPEARANCE", "dark");
    AppTheme theme(createSystemAppearance());
    appearance.reset();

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
