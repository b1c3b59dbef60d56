#include "ui/design_system/app_kit_widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"

namespace ferrolin {

void applyTextStyle(QLabel& label, const AppTextStyle& style)
{
    label.setFont(style.font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label.setPalette(palette);
}

QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    applyTextStyle(*label, style);
    return label;
}

QVBoxLayout* appColumn(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QPushButton* appButton(const QString& text, AppButtonVariant variant, std::function<void()> onPressed, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    static constexpr const char* names[] = {"primary", "outline", "ghost", "destructive"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(static_cast<bool>(onPressed));
    if (onPressed) {
        QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    }
    return button;
}

AppIconView::AppIconView(AppIconRole role, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent)
    , role_(role)
    , color_(color)
{
    setFixedSize(size, size);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcon::paint(painter, QRectF(rect()), role_, color_.value_or(AppTheme::instance().appColors().foreground));
}

AppElidedLabel::AppElidedLabel(const QString& text, const AppTextStyle& style, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(style.font)
    , color_(style.color)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QString AppElidedLabel::shownText() const
{
    return QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width());
}

QSize AppElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize AppElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font_).height()};
}

void AppElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace ferrolin
