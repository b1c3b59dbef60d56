#include "ui/design_system/app_proxy_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kChevronSize = 16;

Qt::CheckState checkStateOf(const QStyleOption& option)
{
    if ((option.state & QStyle::State_NoChange) != 0) {
        return Qt::PartiallyChecked;
    }
    return (option.state & QStyle::State_On) != 0 ? Qt::Checked : Qt::Unchecked;
}

// A drop-down's list opens over the field with a margin above and below its items, and that
// margin is the field's own padding in the sheet, one pixel less while the field has the focus
// ring. The list's window sizes its margins when it is made or restyled, but the list's height
// is counted when it opens: made unfocused and opened focused, the list came out two pixels short,
// so it scrolled and its last item went behind the scroll arrow. A change of focus restyles the
// list's window, so both are counted in the state the field opens in.
void restyleSelectList(QComboBox& select)
{
    QWidget* window = select.view()->parentWidget();
    // The open list takes the focus from its field: it keeps the margins it opened with.
    if (window != nullptr && !window->isVisible()) {
        QEvent restyle(QEvent::StyleChange);
        QApplication::sendEvent(window, &restyle);
    }
}

}  // namespace

AppProxyStyle::AppProxyStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

int AppProxyStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay) {
        return kTooltipDelayMs;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void AppProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    const bool enabled = (option->state & State_Enabled) != 0;
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        paintAppCheckIndicator(*painter, QRectF(option->rect), checkStateOf(*option), enabled, tokens);
        return;
    case PE_IndicatorArrowDown: {
        const int side = std::min({option->rect.width(), option->rect.height(), kChevronSize});
        if (side <= 0) {
            break;
        }
        const QRectF chevron(option->rect.center().x() - side / 2.0 + 0.5, option->rect.center().y() - side / 2.0 + 0.5,
                             side, side);
        painter->save();
        AppIcon::paint(*painter, chevron, AppIconRole::chevronDown,
                       enabled ? tokens.mutedForeground : tokens.foregroundSubtle);
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int AppProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kCheckIndicatorSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void AppProxyStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
        widget->installEventFilter(this);
    }
    // Text fields start on the reading side of the page, unless a field is aligned otherwise.
    if (auto* field = qobject_cast<QLineEdit*>(widget);
        field != nullptr && field->alignment() == (Qt::AlignLeft | Qt::AlignVCenter)) {
        alignToLayoutStart(*field);
    }
}

void AppProxyStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
        widget->removeEventFilter(this);
    }
    QProxyStyle::unpolish(widget);
}

bool AppProxyStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (auto* select = qobject_cast<QComboBox*>(watched)) {
            restyleSelectList(*select);
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

}  // namespace ferrolin
