/*
 * Tests applyAppCalendarStyle on a QCalendarWidget. The first test finds the header's four tool
 * buttons by their Qt object names. For every supported locale and each month of 2025, it checks
 * that the buttons lie inside the bar without overlapping and that the month button is at least
 * its size hint. It also checks that the month name and the chevron stand apart; both are found by
 * rendering the button with and without its text. The second test saves screenshots of the styled
 * December page at the picker's width for four locales, each screenshot theme and two window
 * widths.
 */
#include "ui/design_system/app_calendar_style.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include <gtest/gtest.h>

#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The width the start-date picker gives its calendar: the narrowest one shown.
constexpr int kPickerCalendarWidth = 308;
// The fewest empty pixel columns required between the month's name and its chevron.
constexpr int kChevronGap = 4;

// An inclusive span of pixel columns, left before right.
struct Columns {
    int left;
    int right;
};

// The columns the widget paints over, none when it paints nothing.
std::optional<Columns> paintedColumns(QWidget& widget)
{
    // Starting transparent means any pixel with alpha above zero is one the widget painted.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // With DrawChildren alone, Qt's default DrawWindowBackground is left out, so the widget's
    // background fill does not count as painted.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    std::optional<Columns> painted;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                // Columns are scanned left to right. The first hit sets the left edge and each
                // later hit moves the right edge, so gaps inside the span are included. The break
                // counts each column once.
                painted = Columns{painted ? painted->left : x, x};
                break;
            }
        }
    }
    return painted;
}

// The columns where the month's name is painted: those that change when the name is taken away.
std::optional<Columns> monthNameColumns(QToolButton& button)
{
    QImage named(button.size(), QImage::Format_ARGB32_Premultiplied);
    named.fill(Qt::transparent);
    button.render(&named);
    const QString name = button.text();
    // The button is rendered again with no text, then its text is put back. Only the text's pixels
    // differ, and the caller's button keeps its name.
    button.setText(QString());
    QImage bare(button.size(), QImage::Format_ARGB32_Premultiplied);
    bare.fill(Qt::transparent);
    button.render(&bare);
    button.setText(name);
    std::optional<Columns> changed;
    for (int x = 0; x < named.width(); ++x) {
        for (int y = 0; y < named.height(); ++y) {
            if (named.pixel(x, y) != bare.pixel(x, y)) {
                changed = Columns{changed ? changed->left : x, x};
                break;
            }
        }
    }
    return changed;
}

// The widget's rectangle in its parent's coordinates; the widget must have a parent.
QRect geometryInBar(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.parentWidget(), QPoint(0, 0)), widget.size());
}

class AppCalendarStyle : public ::testing::Test {
protected:
    // Lives for the length of each test, around the theme changes the test makes.
    test::ScopedTheme restore_;
};

// In every language and month, the arrows, the month (with its menu chevron) and the year sit
// side by side in the calendar's header, none over another, and the month's name is whole.
TEST_F(AppCalendarStyle, TheHeaderKeepsArrowsMonthAndYearApartInEveryLanguage)
{
    test::applyThemeMode(ThemeMode::light);
    QCalendarWidget calendar;
    calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar.setGridVisible(false);
    applyAppCalendarStyle(calendar);
    // The width is fixed to the narrowest picker, and the height comes from the widget's own size
    // hint.
    calendar.resize(kPickerCalendarWidth, calendar.sizeHint().height());
    calendar.show();
    // These are Qt's internal object names for the header buttons. If any lookup fails, the
    // assertion below ends the test before a null is used.
    auto* previous = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
    auto* next = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    ASSERT_TRUE(previous != nullptr && next != nullptr && month != nullptr && year != nullptr);
    for (const QString& tag : Localization::supportedLocales()) {
        const QLocale locale(tag);
        calendar.setLocale(locale);
        // Setting the locale does not mirror the widget, so the direction is set to match, and
        // right-to-left locales lay the header out mirrored.
        calendar.setLayoutDirection(locale.textDirection());
        for (int number = 1; number <= 12; ++number) {
            SCOPED_TRACE(tag.toStdString() + " " + std::to_string(number));
            calendar.setCurrentPage(2025, number);
            // Lets the relayout and the new month text take effect before anything is measured.
            QApplication::processEvents();
            ASSERT_FALSE(month->text().isEmpty());
            // The order is previous, month, year, next. The nested loop checks each of the six
            // pairs once.
            const std::vector<QRect> parts{geometryInBar(*previous), geometryInBar(*month), geometryInBar(*year),
                                           geometryInBar(*next)};
            for (std::size_t first = 0; first < parts.size(); ++first) {
                // The month button's parent is the bar that geometryInBar mapped every part into.
                EXPECT_TRUE(month->parentWidget()->rect().contains(parts[first]));
                for (std::size_t second = first + 1; second < parts.size(); ++second) {
                    EXPECT_FALSE(parts[first].intersects(parts[second])) << first << " and " << second;
                }
            }
            // The style must not squeeze the month below the width its name and chevron ask for.
            EXPECT_GE(month->width(), month->sizeHint().width());
            const QString shown = month->text();
            const std::optional<Columns> name = monthNameColumns(*month);
            month->setText(QString());
            // With the text gone, whatever the button still paints is taken as the chevron.
            const std::optional<Columns> chevron = paintedColumns(*month);
            month->setText(shown);
            ASSERT_TRUE(name.has_value());
            ASSERT_TRUE(chevron.has_value());
            // Apart by a visible gap, on the side the name ends on.
            const bool rightToLeft = locale.textDirection() == Qt::RightToLeft;
            // Left to right, the chevron follows the name: a name over 10–60 and a chevron over
            // 66–73 give a gap of 6. Right to left, the chevron precedes it, and the gap is
            // measured from the chevron's right edge to the name's left.
            const int gap = rightToLeft ? name->left - chevron->right : chevron->left - name->right;
            EXPECT_GE(gap, kChevronGap) << name->left << "-" << name->right << " and " << chevron->left << "-"
                                        << chevron->right;
            EXPECT_GE(name->left, 0);
            EXPECT_LT(name->right, month->width());
        }
    }
}

// December, the month the chevron used to cover, in the picker's width on narrow and wide
// windows, in the application's own locale settings (digits, direction).
TEST_F(AppCalendarStyle, Screenshots)
{
    // Switches the application's shipped texts to each locale; a locale it cannot load fails the
    // test there.
    test::ShippedTexts texts;
    for (const char* tag : {"en-US", "pt-BR", "ja-JP", "ar-SA"}) {
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(tag)));
        for (const test::ThemeCase& theme : test::kScreenshotThemes) {
            test::applyThemeMode(theme.mode);
            for (const int width : {500, 1300}) {
                // The page owns its layout and calendar through parenting, so each pass starts
                // from a fresh widget tree.
                QWidget page;
                // Fills the page with the theme's window colour, so the grab has no transparent
                // background.
                page.setAutoFillBackground(true);
                auto* column = new QVBoxLayout(&page);
                column->setContentsMargins(16, 16, 16, 16);
                auto* calendar = new QCalendarWidget;
                calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
                calendar->setGridVisible(false);
                calendar->setSelectedDate(QDate(2025, 12, 9));
                applyAppCalendarStyle(*calendar);
                // A fixed width keeps the calendar the same on every page, so only its
                // surroundings change with the window width.
                calendar->setFixedWidth(kPickerCalendarWidth);
                column->addWidget(calendar, 0, Qt::AlignHCenter);
                column->addStretch(1);
                page.resize(width, 360);
                page.show();
                test::settleAtWidth(page, width);
                // For example calendar_december-ar-SA_500_ followed by the theme's name and .png.
                const QString file = QStringLiteral("calendar_december-%1_%2_%3.png")
                                         .arg(QLatin1String(tag))
                                         .arg(width)
                                         .arg(theme.name);
                EXPECT_TRUE(page.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
