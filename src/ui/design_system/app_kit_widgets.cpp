#include "ui/design_system/app_kit_widgets.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"

namespace ferrolin {

namespace {

void applyStyle(QLabel& label, const AppTextStyle& style)
{
    label.setFont(style.font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label.setPalette(palette);
}

}  // namespace

AppTokenColor tokenColor(QColor AppColorTokens::*token)
{
    return [token](const AppColorTokens& tokens) { return tokens.*token; };
}

AppTextStyle AppTextRole::resolve(const AppColorTokens& tokens) const
{
    AppTextStyle resolved = style(tokens, color ? AppTypography::Color(color(tokens)) : std::nullopt);
    if (pixelSize > 0) {
        resolved.font.setPixelSize(pixelSize);
    }
    if (weight > 0) {
        resolved.font.setWeight(static_cast<QFont::Weight>(weight));
    }
    return resolved;
}

void applyTextRole(QLabel& label, AppTextRole role)
{
    applyStyle(label, role.resolve(AppTheme::instance().appColors()));
    QObject::connect(&AppTheme::instance(), &AppTheme::themeChanged, &label, [&label, role = std::move(role)] {
        applyStyle(label, role.resolve(AppTheme::instance().appColors()));
    });
}

QLabel* styledLabel(const QString& text, AppTextRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    applyTextRole(*label, std::move(role));
    return label;
}

QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    applyStyle(*label, style);
    return label;
}

void announceLiveRegion(QWidget* widget)
{
    QAccessibleEvent announce(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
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

AppIconView::AppIconView(AppIconRole role, int size, AppTokenColor color, QWidget* parent)
    : QWidget(parent)
    , role_(role)
    , color_(std::move(color))
{
    setFixedSize(size, size);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    AppIcon::paint(painter, QRectF(rect()), role_, color_ ? color_(tokens) : tokens.foreground);
}

AppElidedLabel::AppElidedLabel(const QString& text, AppTextRole role, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , role_(std::move(role))
{
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] {
        updateGeometry();
        update();
    });
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

AppTextStyle AppElidedLabel::style() const
{
    return role_.resolve(AppTheme::instance().appColors());
}

QString AppElidedLabel::shownText() const
{
    return QFontMetrics(style().font).elidedText(text_, Qt::ElideRight, width());
}

QSize AppElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(style().font);
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize AppElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(style().font).height()};
}

void AppElidedLabel::paintEvent(QPaintEvent*)
{
    const AppTextStyle resolved = style();
    QPainter painter(this);
    painter.setFont(resolved.font);
    painter.setPen(resolved.color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace ferrolin
