/*
 * Lays a content widget out in a single column and paints the current theme's background colour
 * behind it.
 */
#include "ui/onboarding/widgets/premium_background.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {

PremiumBackground::PremiumBackground(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding-background"));
    appColumn(this)->addWidget(content);
    // Repaints on a theme switch, so the new background colour shows at once.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] { update(); });
}

void PremiumBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::instance().appColors().background);
}

}  // namespace ferrolin
