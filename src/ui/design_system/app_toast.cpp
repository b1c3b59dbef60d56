/*
 * Builds a toast as a frame that paints its own rounded fill in the kind's colour and lays out a
 * painted icon and a word-wrapped plain-text label in one row. ToastIcon draws each kind's symbol
 * with a 2-pixel round-capped pen on a fixed 24-pixel square. The fill is fixed at construction
 * from toastFill(kind), and the icon and the message share the one on-fill colour.
 */
#include "ui/design_system/app_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/design_system/app_layout.h"

namespace ferrolin {
namespace {

constexpr int kIconSize = 24;
constexpr int kIconGap = 12;
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 14;
// Corners follow the shared control radius, so a toast rounds like the app's controls.
constexpr qreal kCornerRadius = kRadiusControl;
constexpr qreal kStroke = 2.0;

// The kind's symbol drawn as a line icon, so that it needs no icon font.
class ToastIcon : public QWidget {
public:
    ToastIcon(ToastKind kind, QColor color, QWidget* parent)
        : QWidget(parent)
        , kind_(kind)
        , color_(color)
    {
        // A fixed size keeps the icon at 24 by 24 however tall the wrapped message makes the row.
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color_, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The centre is (12, 12); a circle of radius 9 ends 3 pixels from each side, and the
        // 2-pixel pen reaches 1 pixel past it, leaving a 2-pixel margin.
        const QPointF center(kIconSize / 2.0, kIconSize / 2.0);
        switch (kind_) {
        case ToastKind::error:
            painter.drawEllipse(center, 9.0, 9.0);
            // The error mark is a bar from 7.5 to 12.5 with its dot below at 16.5; info inverts
            // it, dot at 7.5 above a bar from 11 to 16.5.
            painter.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
            painter.drawPoint(QPointF(12, 16.5));
            break;
        case ToastKind::warning: {
            QPainterPath triangle;
            // Apex at (12, 3) and base along y 20.5 from x 2 to 22 keep the triangle and its
            // stroke inside the 24-pixel square.
            triangle.moveTo(12, 3);
            triangle.lineTo(22, 20.5);
            triangle.lineTo(2, 20.5);
            triangle.closeSubpath();
            painter.drawPath(triangle);
            painter.drawLine(QPointF(12, 9.5), QPointF(12, 13.5));
            painter.drawPoint(QPointF(12, 17));
            break;
        }
        case ToastKind::success:
            painter.drawEllipse(center, 9.0, 9.0);
            // The check runs down from (7.5, 12.5) to (10.5, 15.5), then up to (16.5, 9).
            painter.drawPolyline(QPolygonF{QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)});
            break;
        case ToastKind::info:
            painter.drawEllipse(center, 9.0, 9.0);
            painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
            painter.drawPoint(QPointF(12, 7.5));
            break;
        }
    }

private:
    ToastKind kind_;
    QColor color_;
};

}  // namespace

AppToast::AppToast(ToastKind kind, const QString& message, QWidget* parent)
    : QFrame(parent)
    , kind_(kind)
    , background_(toastFill(kind))
    , message_(new QLabel(message, this))
{
    setObjectName(QStringLiteral("appToast"));
    setAccessibleName(message);
    const QColor foreground = kToastColors.onFill;

    auto* icon = new ToastIcon(kind, foreground, this);
    icon->setObjectName(QStringLiteral("appToastIcon"));
    message_->setObjectName(QStringLiteral("appToastMessage"));
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so a message with tag-like characters is shown as written rather than read as
    // rich text.
    message_->setTextFormat(Qt::PlainText);
    // Only the text role changes; the label keeps the rest of its palette.
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, foreground);
    message_->setPalette(palette);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kHorizontalPadding, kVerticalPadding, kHorizontalPadding, kVerticalPadding);
    row->setSpacing(kIconGap);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // Stretch 1 gives the message all spare width, so long text wraps beside the icon instead of
    // pushing it.
    row->addWidget(message_, 1);
}

QString AppToast::message() const
{
    return message_->text();
}

void AppToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With no pen, the rounded shape is pure fill with no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

}  // namespace ferrolin
