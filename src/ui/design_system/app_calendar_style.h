#pragma once

class QCalendarWidget;

namespace ferrolin {

// What a style sheet cannot reach in a calendar: the weekday and day text formats (Qt paints
// weekends red by default), dimmed days outside the allowed range, today's highlight and the
// month arrows. Applied now and again on every theme change and page turn for as long as the
// calendar lives; set the date range before calling it.
void applyAppCalendarStyle(QCalendarWidget& calendar);

}  // namespace ferrolin
