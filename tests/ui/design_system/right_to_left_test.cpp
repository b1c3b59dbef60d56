/*
 * Checks that the design system's widgets lay out and draw correctly when the application runs
 * right to left in Arabic. The fixture switches the shipped texts to ar-SA and skips the test when
 * no translation file ships. Each test then measures what the widgets actually paint. paintedSpan
 * finds the columns a widget's rendering covers, geometryIn places a child in an ancestor's
 * coordinates, and alphaDistance compares icon pictures by coverage to tell a flipped icon from an
 * unflipped one. Title checks run once with Arabic text and once with a Latin name. The last test
 * saves page screenshots in both themes at two widths.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "ui/design_system/app_calendar_style.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization_keys.h"

namespace ferrolin {
namespace {

// The columns a widget's own painting covers, in the coordinates of `ancestor`.
struct Span {
    int left;
    int right;
};
// Renders the widget and its children into a transparent image, then scans every pixel for nonzero
// alpha. left starts past the last column and right at -1, so a widget that paints nothing comes
// back with left greater than right. Adding the mapTo offset turns widget columns into ancestor
// columns. For example, a label at x=120 that paints columns 3..80 gives {123, 200}.
Span paintedSpan(QWidget& widget, const QWidget* ancestor)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    const int offset = widget.mapTo(ancestor, QPoint(0, 0)).x();
    return {left + offset, right + offset};
}

// How far two pictures of one size differ in coverage, summed over their pixels.
int alphaDistance(const QImage& first, const QImage& second)
{
    // Both pictures go to one format so qAlpha reads comparable values. Only the overlap of the
    // two sizes is compared, so extra rows or columns in either add nothing. Each pixel adds
    // 0..255, so an 18×18 pair sums to at most 82,620, and 0 means equal coverage everywhere.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int distance = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            distance += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
        }
    }
    return distance;
}

// The child's rectangle in the ancestor's coordinates: its origin mapped through the parents, plus
// its own size.
QRect geometryIn(const QWidget* widget, const QWidget* ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Texts written right to left show their Arabic words, and names kept in Latin letters (an
// app's, an account's) are laid out by the page's direction all the same.
struct TitleCase {
    const char* name;
    bool arabic;
};
// arabic picks the translated text for a key. The Latin case uses a fixed name, so the same layout
// is checked with text that runs left to right.
constexpr TitleCase kTitleCases[] = {{"Arabic", true}, {"Latin", false}};

class RightToLeft : public ::testing::Test {
protected:
    // Every test below depends on the direction having switched, so a locale that loads without
    // making the layout right to left stops the test here.
    void SetUp() override
    {
        if (!test::shipsTranslation(QStringLiteral("ar-SA"))) {
            GTEST_SKIP() << "no Arabic texts shipped";
        }
        ASSERT_TRUE(texts_.setLocale(QStringLiteral("ar-SA")));
        ASSERT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    }

    // A translation of the key in the Arabic case, or the same fixed Latin name whatever the key.
    QString title(const TitleCase& c, LocalizationKeys key) const
    {
        return c.arabic ? texts_.localization().tr(key) : QStringLiteral("Studio Apps");
    }

    // Its destructor sets the fallback locale again, so each test leaves the process in English.
    test::ShippedTexts texts_;
};

TEST_F(RightToLeft, ThePageTitleSitsBesideItsBackArrow)
{
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(c.name);
        AppPageHeader header({.title = title(c, LocalizationKeys::connections), .onBack = [] {}},
                             texts_.localization());
        header.show();
        test::settleAtWidth(header, 500);
        const QRect back = geometryIn(header.backButton(), &header);
        auto* label = header.findChild<QLabel*>(QStringLiteral("pageHeaderTitle"));
        const Span text = paintedSpan(*label, &header);
        // At width 500, a left edge past 400 puts the back button in the last hundred columns, the
        // start side when right to left.
        EXPECT_GT(back.left(), 400);
        EXPECT_LT(text.right, back.left());
        // The gap is measured from painted text rather than from the label's box, so a label
        // stretched across the header with its text at the far end cannot pass.
        EXPECT_LE(back.left() - text.right, 16);
        // The arrow points to the start edge, the right one.
        const QImage shown = header.backButton()->icon().pixmap(18, 18).toImage();
        const QImage leftward = AppIcon::icon(AppIconRole::back).pixmap(18, 18).toImage();
        // mirrored(true, false) flips the picture left to right. The shown arrow must be nearer
        // that flip than the unflipped back icon.
        EXPECT_LT(alphaDistance(shown, leftward.mirrored(true, false)), alphaDistance(shown, leftward));
    }
}

// Icons that point along the line (back, forward, a chevron to open or follow) point the other
// way right to left, in an icon view, an icon button and a delegate's painting alike; the
// others are drawn as they are.
TEST_F(RightToLeft, IconsThatPointAlongTheLinePointTheOtherWay)
{
    struct Case {
        AppIconRole role;
        bool mirrored;
    };
    // Three roles that point along the line and must flip, and two that must be drawn unchanged.
    for (const Case& c :
         {Case{AppIconRole::back, true}, Case{AppIconRole::chevronRight, true}, Case{AppIconRole::chevronLeft, true},
          Case{AppIconRole::chevronDown, false}, Case{AppIconRole::copy, false}}) {
        SCOPED_TRACE(AppIcon::name(c.role).toStdString());
        const QImage leftToRight = AppIcon::icon(c.role).pixmap(18, 18).toImage();
        const QImage mirrored = leftToRight.mirrored(true, false);
        const auto expectPointing = [&](const QImage& shown, const char* where) {
            SCOPED_TRACE(where);
            if (c.mirrored) {
                // A flipped icon need only be nearer the flip than the original; an unflipped one
                // must match the left-to-right pixmap exactly, distance 0.
                EXPECT_LT(alphaDistance(shown, mirrored), alphaDistance(shown, leftToRight));
            } else {
                EXPECT_EQ(alphaDistance(shown, leftToRight), 0);
            }
        };

        AppIconButton button(c.role, QStringLiteral("x"), [] {});
        // The button must take the application's direction, or its icon would be checked under the
        // wrong direction.
        ASSERT_EQ(button.layoutDirection(), Qt::RightToLeft);
        expectPointing(button.icon().pixmap(18, 18).toImage(), "button");

        AppIconView view(c.role, 18);
        // The view is rendered into a transparent 18×18 image so its painting compares pixel for
        // pixel with the 18×18 pixmap.
        QImage painted(18, 18, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        view.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        expectPointing(painted, "view");

        QImage drawn(18, 18, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        // Here the direction is passed explicitly rather than read from any widget.
        AppIcon::paint(painter, QRectF(0, 0, 18, 18), c.role, Qt::black, Qt::RightToLeft);
        // The painter must finish before the image is read.
        painter.end();
        expectPointing(drawn, "painting");
    }
}

// A button with an icon keeps the icon beside its text, the two centred together, its icon on
// the right where the text starts.
TEST_F(RightToLeft, AButtonKeepsItsIconBesideItsCentredText)
{
    // The light theme gives a known fill colour. The ScopedTheme then restores the mode and clears
    // the sheet and palette when the test ends.
    test::ScopedTheme theme;
    test::applyThemeMode(ThemeMode::light);
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(c.name);
        QPushButton* button
            = appButton(title(c, LocalizationKeys::testAndSaveConnection), AppButtonVariant::primary, [] {});
        // Takes ownership of the button so each round deletes it.
        const std::unique_ptr<QPushButton> owner(button);
        button->setIcon(AppIcon::icon(AppIconRole::check));
        button->resize(420, 40);
        button->show();
        // Lets the shown button finish its layout before it is grabbed.
        QApplication::processEvents();
        const QImage image = button->grab().toImage();
        // The columns painted in another colour than the button's fill, away from its border.
        const QColor fill = image.pixelColor(8, image.height() / 2);
        int left = image.width();
        int right = -1;
        for (int y = 6; y < image.height() - 6; ++y) {
            for (int x = 6; x < image.width() - 6; ++x) {
                const QColor shown = image.pixelColor(x, y);
                // A pixel counts as icon or text when its channel differences from the fill sum
                // past 90. For example, differences of 40, 30 and 25 make 95 and count, while
                // faint antialiased edges near the fill are dropped.
                if (std::abs(shown.red() - fill.red()) + std::abs(shown.green() - fill.green())
                        + std::abs(shown.blue() - fill.blue())
                    > 90) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // The scan must have found some content, or the centring checks below would compare
        // meaningless bounds.
        ASSERT_LT(left, right);
        // The margins left and width-1-right must be within 8 of each other. For example, content
        // spanning columns 150..270 in a 420-wide button leaves margins of 150 and 149.
        EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 8) << left << " " << right;
        // Content narrower than 260 of the button's 420 columns keeps the icon beside the text,
        // not pushed to the far edge.
        EXPECT_LT(right - left, 260);
    }
}

TEST_F(RightToLeft, ASectionHeaderKeepsItsIconAndTitleTogether)
{
    for (const TitleCase& c : kTitleCases) {
        SCOPED_TRACE(c.name);
        // A pointer to the icon is kept so its geometry can be read after the header has laid it
        // out.
        auto* icon = new AppIconView(AppIconRole::changes, 20);
        AppSectionHeader header(title(c, LocalizationKeys::pricingPriceUpdateHistoryTitle), icon);
        header.show();
        test::settleAtWidth(header, 500);
        auto* label = header.findChild<QLabel*>(QStringLiteral("sectionTitle"));
        const Span text = paintedSpan(*label, &header);
        const QRect iconBox = geometryIn(icon, &header);
        // The same rules as the page title: the icon at the right edge, with the painted text just
        // to its left within 16 columns.
        EXPECT_GT(iconBox.left(), 400);
        EXPECT_LT(text.right, iconBox.left());
        EXPECT_LE(iconBox.left() - text.right, 16);
    }
}

TEST_F(RightToLeft, TheCalendarsWeekdayNamesFitTheirColumns)
{
    // A narrow width, where the weekday columns are tightest, and a roomier one.
    for (const int width : {308, 500}) {
        SCOPED_TRACE(width);
        QCalendarWidget calendar;
        // Without the week-number column, the view's seven columns are the weekdays.
        calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        applyAppCalendarStyle(calendar);
        calendar.resize(width, calendar.sizeHint().height());
        calendar.show();
        QApplication::processEvents();
        // Qt's calendar keeps its table under this object name. The assert stops the test if it
        // cannot be found.
        const auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(view, nullptr);
        // Widths are measured in the font the header format draws with, so they match what is
        // painted.
        const QFontMetrics metrics(calendar.headerTextFormat().font());
        for (int column = 0; column < 7; ++column) {
            const QString name = view->model()->index(0, column).data().toString();
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(name.isEmpty());
            // A name wider than its column would be cut.
            EXPECT_LE(metrics.horizontalAdvance(name), view->columnWidth(column));
        }
    }
}

TEST_F(RightToLeft, Screenshots)
{
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        // Declared inside the loop, so the theme is put back at the end of each theme's shots.
        const test::ScopedTheme restore;
        test::applyThemeMode(theme.mode);
        QWidget page;
        // Fills the page with the theme's background so the screenshot is not transparent.
        page.setAutoFillBackground(true);
        auto* column = appColumn(&page, 24);
        column->setContentsMargins(16, 16, 16, 16);
        const Localization& localization = texts_.localization();
        column->addWidget(new AppPageHeader(
            {.title = localization.tr(LocalizationKeys::connections),
             .description = localization.tr(LocalizationKeys::connectionsBulkDescription,
                                            {{QStringLiteral("platform"), QStringLiteral("App Store")}}),
             .onBack = [] {}},
            localization));
        column->addWidget(
            new AppSectionHeader(localization.tr(LocalizationKeys::pricingPriceUpdateHistoryTitle),
                                 new AppIconView(AppIconRole::changes, 20),
                                 localization.tr(LocalizationKeys::pricingPriceUpdateHistoryDescription)));
        auto* calendar = new QCalendarWidget;
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        applyAppCalendarStyle(*calendar);
        column->addWidget(calendar);
        // The stretch keeps the content at the top of the 700-high page.
        column->addStretch(1);
        for (const int width : {500, 900}) {
            page.resize(width, 700);
            page.show();
            test::settleAtWidth(page, width);
            // settleAtWidth may grow the page to its height for the width. Resizing back to 700
            // keeps every shot the same height.
            page.resize(width, 700);
            QApplication::processEvents();
            // The file name holds the width and the theme, so each shot gets its own file.
            const QString file = QStringLiteral("kit_right_to_left_ar-SA_%1_%2.png").arg(width).arg(theme.name);
            EXPECT_TRUE(page.grab().save(test::screenshotDirectory().filePath(file))) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace ferrolin
