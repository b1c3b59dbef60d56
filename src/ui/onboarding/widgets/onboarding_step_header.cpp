/*
 * Builds the header row: a badge on the left, a stretch, and optionally a skip button on the
 * right. The badge is a QLabel that paints its own accent pill and then lets QLabel draw the white
 * text over it. The skip button exists only when both a label and a callback are given, and its
 * text colour follows the theme through a stylesheet that is applied again on every theme change.
 */
#include "ui/onboarding/widgets/onboarding_step_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {

namespace {

// The flow's own accent, the same in both themes.
constexpr QColor kBadgeColour(0x4B, 0x8B, 0xFF);

// Bold white text on a fully rounded accent pill.
class StepBadge : public QLabel {
public:
    explicit StepBadge(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        QFont bold = font();
        bold.setPixelSize(12);
        bold.setWeight(QFont::Bold);
        setFont(bold);
        setAlignment(Qt::AlignCenter);
        setContentsMargins(11, 4, 11, 4);
        // The label's own background stays transparent so the painted pill shows through, and the
        // text is fixed to white.
        setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; background: transparent; }"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeColour);
        // A radius of half the height gives fully round ends whatever the text width.
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // This painter is ended before QLabel::paintEvent opens its own on the same widget.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

OnboardingStepHeader::OnboardingStepHeader(const QString& badge, const QString& skipLabel, std::function<void()> skip,
                                           QWidget* parent)
    : QWidget(parent)
    , badge_(new StepBadge(badge, this))
{
    setObjectName(QStringLiteral("onboarding-step-header"));
    badge_->setObjectName(QStringLiteral("onboarding-step-badge"));
    QHBoxLayout* row = appRow(this, 8);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (!skipLabel.isEmpty() && skip) {
        skip_ = appButton(skipLabel, AppButtonVariant::ghost, std::move(skip), this);
        skip_->setObjectName(QStringLiteral("onboarding-skip"));
        // The lambda captures the button, not the header, and the connection uses skip_ as its
        // context, so it ends with the button.
        const auto tint = [button = skip_] {
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                                      .arg(AppTheme::instance().appColors().mutedForeground.name()));
        };
        tint();
        connect(&AppTheme::instance(), &AppTheme::themeChanged, skip_, tint);
        row->addWidget(skip_, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(36);
}

QString OnboardingStepHeader::badgeText() const
{
    return badge_->text();
}

}  // namespace ferrolin
