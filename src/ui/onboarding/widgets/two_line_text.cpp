/*
 * Lays out a text for a given width with QTextLayout, keeping at most two lines and eliding
 * whatever remains into the second. The same layout feeds the size hints, heightForWidth and
 * painting, so the measured lines and the drawn lines agree. Font and colour come from the text
 * role resolved against the current theme, and a theme change requests new geometry and a repaint.
 */
#include "ui/onboarding/widgets/two_line_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "ui/design_system/app_theme.h"

namespace ferrolin {

TwoLineText::TwoLineText(const QString& text, AppTextRole role, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , role_(std::move(role))
    , alignment_(alignment)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text_);
    // A theme change can change the font, so updateGeometry makes the parent layout ask for the
    // height for width again.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QFont TwoLineText::textFont() const
{
    return role_.resolve(AppTheme::instance().appColors()).font;
}

QStringList TwoLineText::linesFor(int width) const
{
    QStringList lines;
    if (width <= 0 || text_.isEmpty()) {
        return lines;
    }
    const QFont font = textFont();
    QTextLayout layout(text_, font);
    layout.beginLayout();
    // Only two QTextLine objects are ever created, and text past them is not laid out.
    for (int index = 0; index < 2; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
        // When the second line ends before the text does, it is replaced by everything from its
        // start onward, elided to the width. For example, a text that would need three lines shows
        // line one whole and line two ending in an ellipsis.
        if (index == 1 && line.textStart() + line.textLength() < text_.size()) {
            lines.back() = QFontMetrics(font).elidedText(text_.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    return lines;
}

QStringList TwoLineText::shownLines() const
{
    return linesFor(width());
}

QSize TwoLineText::sizeHint() const
{
    return {320, heightForWidth(320)};
}

QSize TwoLineText::minimumSizeHint() const
{
    return {60, QFontMetrics(textFont()).lineSpacing()};
}

int TwoLineText::heightForWidth(int width) const
{
    // An empty text or a zero width still reserves one line's height, so the widget never
    // collapses to nothing.
    const auto count = static_cast<int>(std::max<qsizetype>(1, linesFor(width).size()));
    return count * QFontMetrics(textFont()).lineSpacing();
}

void TwoLineText::paintEvent(QPaintEvent*)
{
    const AppTextStyle style = role_.resolve(AppTheme::instance().appColors());
    QPainter painter(this);
    painter.setFont(style.font);
    painter.setPen(style.color);
    const int lineHeight = QFontMetrics(style.font).lineSpacing();
    int y = 0;
    for (const QString& line : shownLines()) {
        // Each line gets a band exactly one line spacing tall and is centred vertically in it,
        // which matches what heightForWidth reserved.
        painter.drawText(QRect(0, y, width(), lineHeight), static_cast<int>(alignment_ | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

}  // namespace ferrolin
