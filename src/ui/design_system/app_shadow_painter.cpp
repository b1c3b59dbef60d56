#include "ui/design_system/app_shadow_painter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/design_system/app_image_cache.h"

namespace ferrolin {
namespace {

// A few sizes of surface per theme, each with its one or two shadows.
constexpr int kMostPieces = 128;

AppImageCache& shadowPieces()
{
    static AppImageCache pieces(kMostPieces);
    return pieces;
}

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlurAlpha(QImage& image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    std::vector<int> source(static_cast<size_t>(length));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int at) -> QRgb* {
            const int x = alongRows ? at : line;
            const int y = alongRows ? line : at;
            return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
        };
        for (int at = 0; at < length; ++at) {
            source[static_cast<size_t>(at)] = qAlpha(*pixel(at));
        }
        int sum = 0;
        for (int at = -radius; at <= radius; ++at) {
            sum += (at >= 0 && at < length) ? source[static_cast<size_t>(at)] : 0;
        }
        for (int at = 0; at < length; ++at) {
            *pixel(at) = qRgba(0, 0, 0, sum / window);
            const int leaving = at - radius;
            const int entering = at + radius + 1;
            sum -= (leaving >= 0) ? source[static_cast<size_t>(leaving)] : 0;
            sum += (entering < length) ? source[static_cast<size_t>(entering)] : 0;
        }
    }
}

// A shadow's blur in device pixels. Three box passes of `pass` approximate a Gaussian whose
// extent is the blur; the shape sits `margin` inside its image so that none of the blur is cut.
struct ShadowBlur {
    int margin = 0;
    int pass = 0;
    // How far from a side of the shape the blur still sees a rounded corner: farther in, every
    // row (or column) is the same as the next. Two pixels more leave equal rows on both sides of
    // the one stretched, so that a filtered stretch reads only equal pixels too.
    int reach = 0;

    [[nodiscard]] static ShadowBlur of(qreal radius, qreal blur, qreal ratio)
    {
        const int margin = static_cast<int>(std::ceil(blur * ratio));
        const int pass = std::max(1, margin / 3);
        return {.margin = margin, .pass = pass, .reach = static_cast<int>(std::ceil(radius * ratio)) + 3 * pass + 2};
    }
};

// One axis of the shadow, in device pixels. A side long enough has a middle whose rows are all
// alike: the cached piece keeps a few of them and one is stretched across the middle, so the
// piece is as small as the corners and the blur, whatever the surface's size. A shorter side is
// drawn whole.
struct ShadowAxis {
    qreal side = 0;       // the surface's
    qreal pieceSide = 0;  // the shape's in the piece
    bool stretched = false;

    [[nodiscard]] static ShadowAxis of(qreal side, const ShadowBlur& blur)
    {
        const int least = 2 * blur.reach + 1;
        return side >= least ? ShadowAxis{side, static_cast<qreal>(least), true} : ShadowAxis{side, side, false};
    }

    // The piece's image along this axis: the shape and the margin on both sides.
    [[nodiscard]] int pieceLength(const ShadowBlur& blur) const
    {
        return static_cast<int>(std::ceil(pieceSide + 2 * blur.margin));
    }
};

// A part of one axis: where it is read in the piece and where it is painted, in device pixels
// from the outer edge of the shadow.
struct Span {
    qreal from = 0;
    qreal fromLength = 0;
    qreal to = 0;
    qreal toLength = 0;
};

struct Spans {
    std::array<Span, 3> parts{};
    int count = 0;
};

// The head, middle and tail of a stretched axis; the whole of a short one.
Spans spansOf(const ShadowAxis& axis, const ShadowBlur& blur)
{
    if (!axis.stretched) {
        const auto piece = static_cast<qreal>(axis.pieceLength(blur));
        return {{Span{0, piece, 0, piece}}, 1};
    }
    const qreal head = blur.margin + blur.reach;
    const qreal outer = axis.side + 2 * blur.margin;
    return {{Span{0, head, 0, head}, Span{head, 1, head, outer - 2 * head}, Span{head + 1, head, outer - head, head}},
            3};
}

// The blurred shape as a black-on-transparent mask, then tinted. Held by what makes its pixels:
// the shape's size in the piece, the radius, the blur and the colour; the cache keeps one theme
// and one pixel ratio, and the offset only moves the piece.
const QImage& shadowPiece(const QPaintDevice& device, const ShadowAxis& across, const ShadowAxis& down, qreal radius,
                          const AppShadow& shadow, const ShadowBlur& blur, qreal ratio)
{
    const QString key = QStringLiteral("%1x%2:%3:%4:%5")
                            .arg(across.pieceSide)
                            .arg(down.pieceSide)
                            .arg(radius)
                            .arg(shadow.blur)
                            .arg(shadow.color.name(QColor::HexArgb));
    return shadowPieces().image(device, key, [&] {
        QImage image(across.pieceLength(blur), down.pieceLength(blur), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawRoundedRect(QRectF(blur.margin, blur.margin, across.pieceSide, down.pieceSide), radius * ratio,
                                    radius * ratio);
        }
        for (int pass = 0; pass < 3; ++pass) {
            boxBlurAlpha(image, blur.pass, true);
            boxBlurAlpha(image, blur.pass, false);
        }
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), shadow.color);
        painter.end();
        return image;
    });
}

// Whether `part` lies inside the rounded rectangle of `surface`: inside the surface cut by the
// radius at its sides or at its top and bottom.
bool insideRounded(const QRectF& part, const QRectF& surface, qreal radius)
{
    return surface.adjusted(radius, 0, -radius, 0).contains(part)
        || surface.adjusted(0, radius, 0, -radius).contains(part);
}

void paintShadow(QPainter& painter, const QRectF& surface, QSize size, qreal radius, const AppShadow& shadow,
                 AppShadowMiddle middle)
{
    if (painter.device() == nullptr) {
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const ShadowBlur blur = ShadowBlur::of(radius, shadow.blur, ratio);
    const ShadowAxis across = ShadowAxis::of(size.width() * ratio, blur);
    const ShadowAxis down = ShadowAxis::of(size.height() * ratio, blur);
    const QImage& piece = shadowPiece(*painter.device(), across, down, radius, shadow, blur, ratio);
    const QPointF origin = surface.topLeft() + shadow.offset - QPointF(blur.margin, blur.margin) / ratio;
    const Spans columns = spansOf(across, blur);
    const Spans rows = spansOf(down, blur);
    for (int column = 0; column < columns.count; ++column) {
        const Span& x = columns.parts[static_cast<size_t>(column)];
        for (int row = 0; row < rows.count; ++row) {
            const Span& y = rows.parts[static_cast<size_t>(row)];
            const QRectF target(origin + QPointF(x.to, y.to) / ratio, QSizeF(x.toLength, y.toLength) / ratio);
            const bool stretchedMiddle = column == 1 && row == 1;
            if (stretchedMiddle && middle == AppShadowMiddle::hidden && insideRounded(target, surface, radius)) {
                continue;
            }
            painter.drawImage(target, piece, QRectF(x.from, y.from, x.fromLength, y.fromLength));
        }
    }
}

}  // namespace

void paintAppShadows(QPainter& painter, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows,
                     AppShadowMiddle middle)
{
    const QSize size = surface.size().toSize();
    if (size.isEmpty()) {
        return;
    }
    for (const AppShadow& shadow : shadows) {
        paintShadow(painter, surface, size, radius, shadow, middle);
    }
}

}  // namespace ferrolin
