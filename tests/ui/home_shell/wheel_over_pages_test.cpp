#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScrollArea>
#include <QScrollBar>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "models/audit_log_entry.h"
#include "ui/design_system/app_wheel_guard.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/wheel_support.h"
#include "ui/home_shell/route_pages_fixture.h"
#include "ui/widgets/searchable_price_select.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

using test::RouteCase;
using test::WheelTurn;

// What the user set in a control: a searchable select's value, else the control's user property
// (a select's text, a field's text or date, a slider's value).
QString valueOf(const QWidget& control)
{
    if (const auto* searchable = qobject_cast<const SearchablePriceSelect*>(&control)) {
        return searchable->value().toString();
    }
    return control.metaObject()->userProperty().read(&control).toString();
}

// The control a name stands for: the widget itself, or the select a wrapper of that name holds.
QWidget* namedControl(const QWidget& page, const QString& name)
{
    auto* named = page.findChild<QWidget*>(name);
    if (named == nullptr || AppWheelGuard::stepsWithWheel(*named) || qobject_cast<QLineEdit*>(named) != nullptr) {
        return named;
    }
    return named->findChild<QComboBox*>();
}

// The controls a wheel could change: every select, spin box, date field and slider in sight,
// every searchable select, and the named ones.
std::vector<QWidget*> valueControls(const QWidget& page, const QStringList& names)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&page)
            && (AppWheelGuard::stepsWithWheel(*widget) || qobject_cast<SearchablePriceSelect*>(widget) != nullptr)) {
            controls.push_back(widget);
        }
    }
    for (const QString& name : names) {
        QWidget* named = namedControl(page, name);
        if (named != nullptr && std::find(controls.begin(), controls.end(), named) == controls.end()) {
            controls.push_back(named);
        }
    }
    return controls;
}

QString describe(const QWidget& control)
{
    return control.objectName().isEmpty() ? QString::fromLatin1(control.metaObject()->className())
                                          : control.objectName();
}

// Scrolls every scroll area that holds `control` so that it stands a third down their views,
// innermost first.
void bringIntoView(QWidget& control)
{
    for (const test::EnclosingScroll& scroll : test::enclosingScrolls(control)) {
        if (auto* area = qobject_cast<QScrollArea*>(scroll.area)) {
            area->ensureWidgetVisible(&control, 0, area->viewport()->height() / 3);
        }
    }
    QApplication::processEvents();
}

// The pages that hold selects, fields or sliders, with the ones each must offer by name (a
// page may hold more; each is turned over as well).
const std::map<std::string, QStringList>& namedControls()
{
    static const std::map<std::string, QStringList> names{
        {RouteCase{.name = {}, .arguments = {}, .tab = HomeTab::workflows}.label(),
         {QStringLiteral("bulk-ending-dropdown"), QStringLiteral("bulk-minimum-price")}},
        {kPricingEditorRoute.toStdString(),
         {QStringLiteral("editorEndingSelect"), QStringLiteral("editorMinimumSelect")}},
        {kPricePreviewRoute.toStdString(),
         {QStringLiteral("preview-strategy-select"), QStringLiteral("preview-ending-select")}},
        {RouteCase{.name = {}, .arguments = {}, .tab = HomeTab::settings}.label(),
         {QStringLiteral("settings-theme"), QStringLiteral("settings-density"), QStringLiteral("settings-base-country"),
          QStringLiteral("settings-default-strategy"), QStringLiteral("settings-smoothing")}},
        {RouteCase{.name = {}, .arguments = {}, .tab = HomeTab::changes}.label(),
         {QStringLiteral("audit-filter-platform"), QStringLiteral("audit-filter-period")}},
        {kStrategyEditorRoute.toStdString(), {QStringLiteral("strategy-source")}},
        {kAppDetailRoute.toStdString(), {QStringLiteral("app-detail-group")}},
    };
    return names;
}

// Every page of the application, as it opens, narrow: its pages scroll the most there.
class WheelOverPages : public test::RoutePagesTest {
protected:
    void SetUp() override
    {
        RoutePagesTest::SetUp();
        // A history, so that the change history shows its filters.
        for (int n = 1; n <= 12; ++n) {
            database->saveAuditLog(historyEntry(n));
        }
    }

    // Entry `n`, of the App Store when odd and of Google Play when even.
    static AuditLogEntry historyEntry(int n)
    {
        const bool google = n % 2 == 0;
        AuditLogEntry entry;
        entry.id = "e" + std::to_string(n);
        entry.platform = google ? StorePlatform::google : StorePlatform::apple;
        entry.appId = google ? "com.example.notes" : "com.acme";
        entry.timestamp = DateTime::utc(2026, 3, 1, 9).addSeconds(60LL * n);
        entry.summary = "Updated prices " + std::to_string(n);
        entry.connectionId = google ? "g1" : "c-acme";
        AuditLogChange change;
        change.countryCode = "USA";
        change.entityId = "com.acme|pro";
        change.oldPrice = 9.99;
        change.newPrice = 12.49;
        entry.changes = {change};
        entry.success = true;
        return entry;
    }

    // The page as it opens, once what it reads has come.
    QWidget& openSettled(const RouteCase& route, int width)
    {
        QWidget& page = open(route, width);
        settle();
        return page;
    }

    // Turns the wheel both ways over `control` and checks that no control of the page changed,
    // the focus stayed where it was and the scroll area under the pointer that could move did.
    // Returns how many of the two turns scrolled.
    int turnOver(QWidget& page, QWidget& control, const std::vector<QWidget*>& controls)
    {
        int scrolled = 0;
        for (const WheelTurn turn : {WheelTurn::back, WheelTurn::forward}) {
            SCOPED_TRACE(test::turnName(turn));
            bringIntoView(control);
            std::vector<QString> values;
            for (const QWidget* each : controls) {
                values.push_back(valueOf(*each));
            }
            const QWidget* focused = QApplication::focusWidget();
            const std::vector<test::EnclosingScroll> before = test::enclosingScrolls(control);
            const QAbstractScrollArea* moves = test::areaThatMoves(before, turn);

            QWidget* under = test::turnWheelOver(control, turn);
            EXPECT_TRUE(under == &control || control.isAncestorOf(under))
                << "the pointer is over " << describe(*under).toStdString();
            scrolled += moves != nullptr ? 1 : 0;
            for (std::size_t index = 0; index < controls.size(); ++index) {
                EXPECT_EQ(valueOf(*controls[index]), values[index]) << describe(*controls[index]).toStdString();
            }
            EXPECT_EQ(QApplication::focusWidget(), focused);
            for (const test::EnclosingScroll& scroll : before) {
                const int now = scroll.area->verticalScrollBar()->value();
                if (scroll.area != moves) {
                    EXPECT_EQ(now, scroll.value) << describe(*scroll.area).toStdString();
                } else {
                    EXPECT_EQ(now > scroll.value, turn == WheelTurn::back) << describe(*scroll.area).toStdString();
                    EXPECT_EQ(now < scroll.value, turn == WheelTurn::forward) << describe(*scroll.area).toStdString();
                }
            }
        }
        EXPECT_TRUE(page.isVisible());
        return scrolled;
    }

    // Turns the wheel over every control of the page a wheel could change, the named ones among
    // them; returns how many turns scrolled.
    int turnOverEveryControl(QWidget& page, const QStringList& names)
    {
        int scrolled = 0;
        const std::vector<QWidget*> controls = valueControls(page, names);
        for (const QString& name : names) {
            EXPECT_NE(namedControl(page, name), nullptr) << name.toStdString();
        }
        for (QWidget* control : controls) {
            SCOPED_TRACE(describe(*control).toStdString());
            EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
            scrolled += turnOver(page, *control, controls);
        }
        return scrolled;
    }
};

TEST_F(WheelOverPages, NoControlOfAnyPageChangesUnderTheWheelAndThePageScrolls)
{
    int turned = 0;
    int scrolled = 0;
    for (const RouteCase& route : everyRoute()) {
        SCOPED_TRACE(route.label());
        const auto named = namedControls().find(route.label());
        const QStringList names = named != namedControls().end() ? named->second : QStringList();
        QWidget& page = openSettled(route, 500);
        turned += static_cast<int>(valueControls(page, names).size());
        scrolled += turnOverEveryControl(page, names);
        navigator_.reset();
        settle();
    }
    // The controls of the workspace, the editor, the price preview and settings, whose pages
    // scroll at this width.
    EXPECT_GE(turned, 15);
    EXPECT_GE(scrolled, 20);
}

// The workspace as the fault was seen (right to left, narrow) and wide, in both themes: the
// wheel over its price ending and its minimum price scrolls it; the shots show where it stops.
TEST_F(WheelOverPages, TheBulkWorkspaceScrollsPastItsRulesScreenshots)
{
    const test::ScopedTheme theme;
    const RouteCase workflows{.name = {}, .arguments = {}, .tab = HomeTab::workflows};
    for (const QString& locale : {Localization::fallbackLocale(), QStringLiteral("ar-SA")}) {
        for (const int width : {500, 1400}) {
            for (const test::ThemeCase& mode : test::kScreenshotThemes) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width) + " " + mode.name);
                test::applyThemeMode(mode.mode);
                ASSERT_TRUE(texts_.setLocale(locale));
                QWidget& page = openSettled(workflows, width);
                const QStringList names = namedControls().at(workflows.label());
                const std::vector<QWidget*> controls = valueControls(page, names);
                for (const QString& name : names) {
                    QWidget* control = namedControl(page, name);
                    ASSERT_NE(control, nullptr) << name.toStdString();
                    EXPECT_EQ(turnOver(page, *control, controls), 2) << name.toStdString();
                }
                settle();
                EXPECT_TRUE(navigator_->grab().save(
                    test::screenshotDirectory().filePath(QStringLiteral("bulk_pricing_after_wheel-%1_%2_%3.png")
                                                             .arg(locale)
                                                             .arg(width)
                                                             .arg(QLatin1String(mode.name)))));
                navigator_.reset();
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
