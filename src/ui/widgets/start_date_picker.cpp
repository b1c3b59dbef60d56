/*
 * Shows a modal calendar over the window's overlay host and hands back the picked day through a
 * coroutine, and finds that calendar again while it is on screen. showStartDatePicker builds a
 * barrier holding a rounded panel with a title, a QCalendarWidget limited to the range and a
 * cancel button. Every way out (a click, activation, cancel, dismissal or the barrier's
 * destruction) completes one shared completer, whose result the coroutine awaits. The calendar
 * carries a fixed object name, and shownStartDateCalendar searches the host's visible overlays for
 * that name.
 */
#include "ui/widgets/start_date_picker.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "services/support/completer.h"
#include "ui/design_system/app_calendar_style.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/rounded_panel.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Widest the panel gets; on a narrow barrier it shrinks to the barrier's width less 16 px on each
// side, e.g. a 300 px barrier gives min(340, 268) = 268.
constexpr int kCalendarWidth = 340;
// Set on the calendar and searched for by shownStartDateCalendar, so the two uses must stay the
// same string.
const char* const kCalendarName = "editorStartDateCalendar";

// The picker's card: a rounded rectangle of radius 16 in the elevated surface colour with a
// border, painted behind the column.
class CalendarPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        QPainter painter(this);
        paintRoundedPanel(painter, rect(), 16, tokens.surfaceElevated, tokens.border);
    }
};

}  // namespace

QCoro::Task<std::optional<QDate>> showStartDatePicker(QWidget* context, const Localization& localization,
                                                      DatePickerRange range, QString title)
{
    AppOverlayHost* host = AppOverlayHost::of(context);
    // Without an overlay host there is nowhere to show the picker, so the task ends at once with
    // no day.
    if (host == nullptr) {
        co_return std::nullopt;
    }
    auto* barrier = new AppModalBarrier(localization.tr(LocalizationKeys::cancel));
    // The panel is the barrier's child, so deleting the barrier also deletes the panel and
    // everything laid out in it.
    auto* panel = new CalendarPanel(barrier);
    barrier->setPanel(panel);
    auto* column = appColumn(panel, 8);
    column->setContentsMargins(16, 16, 16, 12);
    column->addWidget(
        styledLabel(title.isEmpty() ? localization.tr(LocalizationKeys::pricingEditorLabelsStartDate) : title,
                    AppTextRole{&AppTypography::cardTitle}));
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QString::fromLatin1(kCalendarName));
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(range.first, range.last);
    calendar->setSelectedDate(range.initial);
    applyAppCalendarStyle(*calendar);
    column->addWidget(calendar);
    const Completer<std::optional<QDate>> result;
    // Every exit goes through close: it completes the result first, then hides the barrier and
    // defers its deletion, because close runs inside signal handlers of the barrier or its
    // children.
    auto close = [result, barrier](std::optional<QDate> day) {
        result.complete(day);
        barrier->hide();
        barrier->deleteLater();
    };
    QPushButton* cancel = appButton(localization.tr(LocalizationKeys::cancel), AppButtonVariant::ghost,
                                    [close] { close(std::nullopt); });
    column->addWidget(cancel, 0, Qt::AlignRight);
    // clicked fires on a mouse pick and activated on Enter or a double click, so either one ends
    // the picker with that day.
    QObject::connect(calendar, &QCalendarWidget::clicked, barrier, [close](const QDate& day) { close(day); });
    QObject::connect(calendar, &QCalendarWidget::activated, barrier, [close](const QDate& day) { close(day); });
    QObject::connect(barrier, &AppModalBarrier::dismissed, barrier, [close] { close(std::nullopt); });
    // Covers a barrier deleted by other code, so the awaiting task still ends, with no day.
    QObject::connect(barrier, &QObject::destroyed, [result] { result.complete(std::nullopt); });
    const auto place = [barrier, panel] {
        // Centres the panel, e.g. an 800×600 barrier with a 400 px high hint gives 340×400 at
        // (230, 100); the height is capped to the barrier's.
        const int width = std::min(kCalendarWidth, std::max(0, barrier->width() - 32));
        const int height = std::min(panel->sizeHint().height(), barrier->height());
        panel->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    };
    QObject::connect(barrier, &AppModalBarrier::resized, panel, place);
    host->add(barrier);
    // Called once after add() so the first placement doesn't wait for a resize signal.
    place();
    calendar->setFocus(Qt::OtherFocusReason);
    co_return co_await result.result();
}

QCalendarWidget* shownStartDateCalendar(QWidget* context)
{
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        return nullptr;
    }
    for (QWidget* overlay : host->overlays()) {
        // close() hides the barrier before its deferred deletion, so a closing picker is skipped
        // here.
        if (overlay->isVisible()) {
            if (auto* calendar = overlay->findChild<QCalendarWidget*>(QString::fromLatin1(kCalendarName))) {
                return calendar;
            }
        }
    }
    return nullptr;
}

}  // namespace ferrolin
