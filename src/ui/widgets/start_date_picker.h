#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QCalendarWidget;
class QWidget;

namespace ferrolin {

class Localization;

// The days a date picker offers, and the one it shows chosen at first.
struct DatePickerRange {
    QDate first{};
    QDate last{};
    QDate initial{};
};

// The date picker: a calendar over the window, inside the range. Yields the picked day, or none
// when dismissed. Without a title it reads as the start date's picker.
QCoro::Task<std::optional<QDate>> showStartDatePicker(QWidget* context, const Localization& localization,
                                                      DatePickerRange range, QString title = {});

// The calendar that the start-date picker shows, while it is shown; null otherwise.
[[nodiscard]] QCalendarWidget* shownStartDateCalendar(QWidget* context);

}  // namespace ferrolin
