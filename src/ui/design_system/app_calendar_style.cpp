#include "ui/design_system/app_calendar_style.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kArrowSize = 16;
// Room the view keeps free around a header cell's text.
constexpr int kWeekdayCellPadding = 4;

// The weekday names as the locale writes them short, or in their narrow form when one would not
// fit its column: some languages (Arabic among them) write even the short names in full.
void fitWeekdayNames(QCalendarWidget& calendar)
{
    const auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (view == nullptr) {
        return;
    }
    const int columns = calendar.verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 7 : 8;
    const int column = view->viewport()->width() / columns;
    const QFontMetrics metrics(calendar.headerTextFormat().font());
    const QLocale locale = calendar.locale();
    int widest = 0;
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday) {
        widest = std::max(widest, metrics.horizontalAdvance(locale.dayName(weekday, QLocale::ShortFormat)));
    }
    const auto format = widest + 2 * kWeekdayCellPadding <= column ? QCalendarWidget::ShortDayNames
                                                                   : QCalendarWidget::SingleLetterDayNames;
    if (calendar.horizontalHeaderFormat() != format) {
        calendar.setHorizontalHeaderFormat(format);
    }
}

void restyle(QCalendarWidget& calendar);

// Fits the weekday names again whenever the days' grid changes width or the calendar its
// language, and turns the month arrows with its direction.
class WeekdayNamesFitter : public QObject {
public:
    explicit WeekdayNamesFitter(QCalendarWidget& calendar)
        : QObject(&calendar)
        , calendar_(calendar)
    {
        calendar.installEventFilter(this);
        if (auto* view = calendar.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
            view->viewport()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool grid = watched != &calendar_ && event->type() == QEvent::Resize;
        if (grid || (watched == &calendar_ && event->type() == QEvent::LocaleChange)) {
            fitWeekdayNames(calendar_);
        }
        if (watched == &calendar_ && event->type() == QEvent::LayoutDirectionChange) {
            // Later: the calendar puts its own arrow icons back when it handles the event,
            // which comes after this filter.
            QTimer::singleShot(0, &calendar_, [calendar = &calendar_] { restyle(*calendar); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCalendarWidget& calendar_;
};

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
    fitWeekdayNames(calendar);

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

    // The previous month lies towards the start edge: on the right, pointing right, in a
    // right-to-left layout.
    const bool rightToLeft = calendar.layoutDirection() == Qt::RightToLeft;
    const AppIconRole start = rightToLeft ? AppIconRole::chevronRight : AppIconRole::chevronLeft;
    const AppIconRole end = rightToLeft ? AppIconRole::chevronLeft : AppIconRole::chevronRight;
    const struct {
        const char* name;
        AppIconRole role;
    } arrows[] = {{"qt_calendar_prevmonth", start}, {"qt_calendar_nextmonth", end}};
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
    new WeekdayNamesFitter(calendar);
    auto again = [target = &calendar] { restyle(*target); };
    QObject::connect(&AppTheme::instance(), &AppTheme::themeChanged, &calendar, again);
    QObject::connect(&calendar, &QCalendarWidget::currentPageChanged, &calendar, again);
}

}  // namespace ferrolin
