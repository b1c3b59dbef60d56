/*
 * Paints a strategy's 20 px mark from its key. Three keys get a tile drawn in their own colours,
 * and every other key gets an app icon chosen by role and coloured by selection. StrategyIcon
 * keeps the key and selected flag from construction, fixes its size and test name, and on each
 * paint hands paintStrategyMark a box inset by 1 px.
 */
#include "ui/widgets/strategy_icon.h"

#include <QPainter>
#include <QPainterPath>

#include "logic/strategy_selection_key.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_theme.h"
#include "ui/widgets/view_helpers.h"

namespace ferrolin {

namespace {

const QColor kSpotifyGreen(0x1E, 0xD7, 0x60);
const QColor kBrandRed(0xDA, 0x29, 0x1C);
const QColor kArchYellow(0xFF, 0xC7, 0x2C);
const QColor kNetflixRed(0xE5, 0x09, 0x14);

void paintStrategyMark(QPainter& painter, const QRectF& box, const std::string& key, bool selected)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    if (key == "bigmac") {
        QPainterPath tile;
        tile.addRoundedRect(box, 4, 4);
        painter.fillPath(tile, kBrandRed);
        // Two arches side by side on one base line.
        QPen pen(kArchYellow, box.width() * 0.12);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const qreal base = box.bottom() - box.height() * 0.2;
        const qreal top = box.top() + box.height() * 0.22;
        const qreal half = box.width() * 0.18;
        for (const qreal centre : {box.center().x() - half, box.center().x() + half}) {
            QPainterPath arch;
            arch.moveTo(centre - half, base);
            arch.cubicTo(centre - half, top, centre + half, top, centre + half, base);
            painter.drawPath(arch);
        }
        return;
    }
    if (key == "spotify") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSpotifyGreen);
        painter.drawEllipse(box);
        QPen pen(QColor(0x19, 0x14, 0x14), box.width() * 0.09);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal cx = box.center().x();
        // Three curves, each 16% of the height lower and 5% of the width narrower; on an 18 px box
        // they start 6.48, 9.36 and 12.24 px below the top, with half-spans of 5.4, 4.5 and 3.6.
        for (int line = 0; line < 3; ++line) {
            const qreal y = box.top() + box.height() * (0.36 + 0.16 * line);
            const qreal span = box.width() * (0.30 - 0.05 * line);
            QPainterPath wave;
            wave.moveTo(cx - span, y);
            wave.quadTo(cx, y - box.height() * 0.1, cx + span, y + box.height() * 0.04);
            painter.drawPath(wave);
        }
        return;
    }
    if (key == "netflix") {
        QPainterPath tile;
        tile.addRoundedRect(box, 4, 4);
        painter.fillPath(tile, Qt::black);
        QFont font = painter.font();
        // Truncated to whole pixels, e.g. an 18 px box gives a 14 px letter.
        font.setPixelSize(static_cast<int>(box.height() * 0.8));
        font.setWeight(QFont::Black);
        painter.setFont(font);
        painter.setPen(kNetflixRed);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("N"));
        return;
    }
    // Every key not matched above lands here, and only here does selected matter: "nearest" takes
    // the changes icon, custom keys the settings icon, all others the strategies icon.
    const AppIconRole role = key == "nearest" ? AppIconRole::changes
        : StrategySelectionKey::isCustom(key) ? AppIconRole::settings
                                              : AppIconRole::strategies;
    AppIcon::paint(painter, box, role, selected ? tokens.primary : tokens.mutedForeground);
}

}  // namespace

StrategyIcon::StrategyIcon(std::string key, bool selected, QWidget* parent)
    : QWidget(parent)
    , key_(std::move(key))
    , selected_(selected)
{
    setFixedSize(kSize, kSize);
    // "strategyIcon:<key>" lets tests pick out one strategy's icon.
    setObjectName(QStringLiteral("strategyIcon:") + qt(key_));
}

void StrategyIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The 1 px inset leaves an 18×18 box inside the 20 px widget.
    paintStrategyMark(painter, QRectF(rect()).adjusted(1, 1, -1, -1), key_, selected_);
}

}  // namespace ferrolin
