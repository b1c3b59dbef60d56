#include "ui/design_system/app_proxy_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_icon.h"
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

}  // namespace ferrolin
