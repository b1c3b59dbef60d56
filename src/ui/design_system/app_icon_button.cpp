#include "ui/design_system/app_icon_button.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace ferrolin {
namespace {

constexpr int kButtonSize = 44;
constexpr int kIconSize = 18;

void showFocusRing(QToolButton& button, bool shown)
{
    if (button.property("keyboardFocus").toBool() == shown) {
        return;
    }
    button.setProperty("keyboardFocus", shown);
    button.style()->unpolish(&button);
    button.style()->polish(&button);
    button.update();
}

}  // namespace

AppIconButton::AppIconButton(AppIconRole icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent)
    , role_(icon)
{
    setProperty("variant", QStringLiteral("ghost"));
    setFixedSize(kButtonSize, kButtonSize);
    setIconSize(QSize(kIconSize, kIconSize));
    setIcon(AppIcon::icon(icon, {}, layoutDirection()));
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
    // An arrow follows the direction of the line; an icon the owner has replaced is its own.
    if (event->type() == QEvent::LayoutDirectionChange && AppIcon::pointsAlongTheLine(role_)
        && icon().name() == AppIcon::name(role_)) {
        setIcon(AppIcon::icon(role_, {}, layoutDirection()));
    }
    return QToolButton::event(event);
}

// The ring marks where the keyboard is. Header actions come first in every page's tab order, so
// the focus a window hands out when it opens would otherwise ring the first of them on every page.
void AppIconButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    showFocusRing(
        *this, reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason);
    QToolButton::focusInEvent(event);
}

void AppIconButton::focusOutEvent(QFocusEvent* event)
{
    showFocusRing(*this, false);
    QToolButton::focusOutEvent(event);
}

}  // namespace ferrolin
