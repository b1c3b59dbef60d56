#include "ui/design_system/app_icon_button.h"

#include <QHelpEvent>
#include <QToolTip>

namespace ferrolin {
namespace {

constexpr int kButtonSize = 44;
constexpr int kIconSize = 18;

}  // namespace

AppIconButton::AppIconButton(AppIconRole icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent)
{
    setProperty("variant", QStringLiteral("ghost"));
    setFixedSize(kButtonSize, kButtonSize);
    setIconSize(QSize(kIconSize, kIconSize));
    setIcon(AppIcon::icon(icon));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    connect(this, &QToolButton::clicked, this, [this] {
        if (onPressed_) {
            onPressed_();
        }
    });
    setOnPressed(std::move(onPressed));
}

void AppIconButton::setOnPressed(std::function<void()> onPressed)
{
    onPressed_ = std::move(onPressed);
    setEnabled(static_cast<bool>(onPressed_));
}

bool AppIconButton::event(QEvent* event)
{
    // Qt shows no tooltip for a disabled widget by itself; the kit's button explains itself
    // even when it has nothing to do.
    if (event->type() == QEvent::ToolTip && !isEnabled()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), toolTip(), this);
        return true;
    }
    return QToolButton::event(event);
}

}  // namespace ferrolin
