#include "ui/design_system/app_calendar_style.h"

#include <QCalendarWidget>
#include <QTextCharFormat>
#include <QToolButton>

#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kArrowSize = 16;

void restyle(QCalendarWidget& calendar)
{
    const AppTheme& theme = AppTheme::instance();
    const AppColorTokens& colors = theme.appColors();

    // An empty format leaves the day to the palette: foreground, and the disabled colour for
    // days outside the allowed range (a coloured format would paint over that).
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) {
        calendar.setWeekdayTextFormat(static_cast<Qt::DayOfWeek>(weekday), QTextCharFormat());
    }
    const AppTextStyle caption = theme.appCaption();
    QTextCharFormat header;
    header.setForeground(caption.color);
    header.setFont(caption.font);
    calendar.setHeaderTextFormat(header);

    // Qt only tints the background of days outside the allowed range; their text is dimmed here.
    // The formats are set for the six weeks on show and redone whenever the page turns.
    calendar.setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(calendar.yearShown(), calendar.monthShown(), 1);
    QTextCharFormat unavailable;
    unavailable.setForeground(colors.foregroundSubtle);
    for (QDate date = first.addDays(-7); date <= first.addDays(42); date = date.addDays(1)) {
        if (date < calendar.minimumDate() || date > calendar.maximumDate()) {
            calendar.setDateTextFormat(date, unavailable);
        }
    }
    QTextCharFormat today;
    today.setForeground(colors.primary);
    today.setFontWeight(QFont::DemiBold);
    today.setFontUnderline(true);
    calendar.setDateTextFormat(QDate::currentDate(), today);

    const struct {
        const char* name;
        AppIconRole role;
    } arrows[]
        = {{"qt_calendar_prevmonth", AppIconRole::chevronLeft}, {"qt_calendar_nextmonth", AppIconRole::chevronRight}};
    for (const auto& arrow : arrows) {
        if (auto* button = calendar.findChild<QToolButton*>(QLatin1StringView(arrow.name))) {
            button->setIcon(AppIcon::icon(arrow.role));
            button->setIconSize(QSize(kArrowSize, kArrowSize));
        }
    }
}

}  // namespace

void applyAppCalendarStyle(QCalendarWidget& calendar)
{
    restyle(calendar);
    auto again = [target = &calendar] { restyle(*target); };
    QObject::connect(&AppTheme::instance(), &AppTheme::themeChanged, &calendar, again);
    QObject::connect(&calendar, &QCalendarWidget::currentPageChanged, &calendar, again);
}

}  // namespace ferrolin
