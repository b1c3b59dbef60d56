/*
 * Draws the app's line icons. Each role maps through one ordered table to a function that builds a
 * QPainterPath on a 24-unit grid, and that path is stroked with a round 1.75-unit pen scaled to
 * the box. AppIcon::paint strokes directly when the box is fractional or fails the device-pixel
 * check. Otherwise it paints an image stroked once, held in a shared cache under a key of role,
 * size, colour and mirroring. AppIconEngine wraps the same painting for QIcon users, dimming
 * disabled icons. In right-to-left layouts only glyphs that point along the line are mirrored.
 */
#include "ui/design_system/app_icon.h"

#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <cmath>
#include <numbers>

#include "ui/design_system/app_image_cache.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

// Glyphs are drawn on a 24-unit grid with a 1.75-unit rounded stroke, then scaled.
constexpr qreal kGrid = 24.0;
// Stroke width in grid units: a 20 px icon scales it by 20/24, to about 1.46 px.
constexpr qreal kStroke = 1.75;
// Multiplied into the painter's current opacity, so an already half-transparent painter ends at
// 0.2.
constexpr qreal kDisabledOpacity = 0.4;

QPainterPath circle(QPointF center, qreal radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

// Needs at least one point: the first is moved to and each later one joined by a straight segment,
// leaving an open path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) {
        path.lineTo(*it);
    }
    return path;
}

QPainterPath roundedRect(QRectF rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath home()
{
    QPainterPath path = polyline({{3.5, 10.5}, {12, 3.5}, {20.5, 10.5}});
    path.addPath(polyline({{5.5, 9}, {5.5, 20}, {18.5, 20}, {18.5, 9}}));
    path.addPath(polyline({{10, 20}, {10, 14}, {14, 14}, {14, 20}}));
    return path;
}

QPainterPath apps()
{
    QPainterPath path;
    // Four 6.5-unit squares with 3-unit gaps between them, spanning 4 to 20 on each axis.
    for (QPointF origin : {QPointF(4, 4), QPointF(13.5, 4), QPointF(4, 13.5), QPointF(13.5, 13.5)}) {
        path.addPath(roundedRect(QRectF(origin, QSizeF(6.5, 6.5)), 1.5));
    }
    return path;
}

QPainterPath workflows()
{
    QPainterPath path = polyline({{12, 3.5}, {20.5, 8}, {12, 12.5}, {3.5, 8}, {12, 3.5}});
    path.addPath(polyline({{3.5, 12}, {12, 16.5}, {20.5, 12}}));
    path.addPath(polyline({{3.5, 16}, {12, 20.5}, {20.5, 16}}));
    return path;
}

QPainterPath changes()
{
    // A clock whose rim opens into a counter-clockwise arrow: history.
    QPainterPath path;
    // Angles are Qt's, counter-clockwise from three o'clock; a sweep of −330° runs clockwise, from
    // 200° round to 230°, leaving a 30° gap on the lower left.
    path.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 200);
    path.arcTo(QRectF(3.5, 3.5, 17, 17), 200, -330);
    path.addPath(polyline({{3.2, 8.2}, {4.1, 11.1}, {7, 10.2}}));
    path.addPath(polyline({{12, 7.5}, {12, 12}, {15, 14}}));
    return path;
}

QPainterPath settings()
{
    // A gear: eight flat teeth around a ring, a hole in the middle.
    QPainterPath path;
    constexpr int kTeeth = 8;
    constexpr qreal kOuter = 9.0;
    constexpr qreal kInner = 6.8;
    const QPointF center(12, 12);
    for (int step = 0; step < kTeeth * 4; ++step) {
        // Point k of tooth t sits at (t + k/4 − 1/8) × 45°. Step 5 (t = 1, k = 1) gives 1.125 ×
        // 45° = 50.625° at the outer radius.
        const qreal angle = (step / 4 + (step % 4) * 0.25 - 0.125) * 2 * std::numbers::pi / kTeeth;
        // The middle two of each four points are on the tip and the outer two at the root, so each
        // tooth has a flat top and slanted sides.
        const qreal radius = (step % 4 == 1 || step % 4 == 2) ? kOuter : kInner;
        const QPointF point = center + QPointF(std::cos(angle), std::sin(angle)) * radius;
        // The first point starts the subpath and every later one extends it; closeSubpath joins
        // the last root point back to the first.
        step == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    // The hole is a separate subpath, so the pen strokes it as a second outline.
    path.addPath(circle(center, 2.8));
    return path;
}

QPainterPath preview()
{
    QPainterPath path;
    path.moveTo(2.5, 12);
    path.cubicTo(5, 7, 8.5, 5, 12, 5);
    path.cubicTo(15.5, 5, 19, 7, 21.5, 12);
    path.cubicTo(19, 17, 15.5, 19, 12, 19);
    path.cubicTo(8.5, 19, 5, 17, 2.5, 12);
    path.addPath(circle({12, 12}, 3));
    return path;
}

QPainterPath strategies()
{
    // Three sliders at different settings.
    QPainterPath path;
    // Each pair is a slider's height and its knob's x position.
    for (const auto& [y, knob] : std::array{std::pair{6.0, 9.0}, std::pair{12.0, 15.5}, std::pair{18.0, 7.0}}) {
        // Each line stops 2.2 units short of the knob on either side, exactly the knob's radius,
        // so line and circle touch without overlapping.
        path.addPath(polyline({{3.5, y}, {knob - 2.2, y}}));
        path.addPath(polyline({{knob + 2.2, y}, {20.5, y}}));
        path.addPath(circle({knob, y}, 2.2));
    }
    return path;
}

QPainterPath themeLight()
{
    QPainterPath path = circle({12, 12}, 4);
    for (int ray = 0; ray < 8; ++ray) {
        const qreal angle = ray * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Eight rays at 45° steps from radius 6.8 to 8.8, leaving a 2.8-unit gap around the disc
        // of radius 4.
        path.addPath(polyline({QPointF(12, 12) + direction * 6.8, QPointF(12, 12) + direction * 8.8}));
    }
    return path;
}

QPainterPath themeDark()
{
    // A crescent: the outer disc minus a disc shifted towards the top right.
    QPainterPath path;
    path.moveTo(19.5, 14.5);
    path.cubicTo(18.4, 18.0, 15.2, 20.5, 11.5, 20.5);
    path.cubicTo(6.8, 20.5, 3.5, 17.2, 3.5, 12.5);
    path.cubicTo(3.5, 8.8, 6.0, 5.6, 9.5, 4.5);
    path.cubicTo(8.9, 5.7, 8.6, 7.0, 8.6, 8.4);
    path.cubicTo(8.6, 12.3, 11.7, 15.4, 15.6, 15.4);
    path.cubicTo(17.0, 15.4, 18.3, 15.1, 19.5, 14.5);
    path.closeSubpath();
    return path;
}

QPainterPath back()
{
    QPainterPath path = polyline({{19.5, 12}, {4.5, 12}});
    path.addPath(polyline({{10.5, 6}, {4.5, 12}, {10.5, 18}}));
    return path;
}

QPainterPath search()
{
    QPainterPath path = circle({10.5, 10.5}, 6.5);
    path.addPath(polyline({{15.3, 15.3}, {20.5, 20.5}}));
    return path;
}

QPainterPath cross(qreal inset)
{
    // The cross's two diagonals run from inset to 24 − inset: clear's 8.8 keeps its arms within
    // 3.2 units of the centre inside the ring of radius 9, and close's 6 spans 6 to 18.
    QPainterPath path = polyline({{inset, inset}, {kGrid - inset, kGrid - inset}});
    path.addPath(polyline({{kGrid - inset, inset}, {inset, kGrid - inset}}));
    return path;
}

QPainterPath clear()
{
    QPainterPath path = circle({12, 12}, 9);
    path.addPath(cross(8.8));
    return path;
}

QPainterPath chevronLeft()
{
    return polyline({{15, 5.5}, {8.5, 12}, {15, 18.5}});
}

QPainterPath chevronRight()
{
    return polyline({{9, 5.5}, {15.5, 12}, {9, 18.5}});
}

QPainterPath chevronDown()
{
    return polyline({{5.5, 9}, {12, 15.5}, {18.5, 9}});
}

QPainterPath dot(QPointF at)
{
    // A zero-length segment: the round cap makes it a dot of the stroke's width.
    return polyline({at, at});
}

QPainterPath info()
{
    QPainterPath path = circle({12, 12}, 9);
    path.addPath(polyline({{12, 11}, {12, 16.5}}));
    path.addPath(dot({12, 7.8}));
    return path;
}

QPainterPath check()
{
    return polyline({{5, 12.5}, {9.8, 17.2}, {19, 7.2}});
}

QPainterPath success()
{
    QPainterPath path = circle({12, 12}, 9);
    path.addPath(polyline({{8, 12.3}, {10.9, 15.1}, {16.2, 9.3}}));
    return path;
}

QPainterPath warning()
{
    QPainterPath path;
    path.moveTo(12, 3.8);
    path.lineTo(21, 19.5);
    path.lineTo(3, 19.5);
    path.closeSubpath();
    path.addPath(polyline({{12, 9.8}, {12, 13.8}}));
    path.addPath(dot({12, 16.6}));
    return path;
}

QPainterPath error()
{
    QPainterPath path = circle({12, 12}, 9);
    path.addPath(polyline({{12, 7.5}, {12, 12.8}}));
    path.addPath(dot({12, 16.2}));
    return path;
}

QPainterPath running()
{
    // Two arcs chasing each other round a circle: work in progress.
    QPainterPath path;
    // Two 140° arcs start half a turn apart, at 20° and 200°, and each gets an arrowhead from its
    // polyline.
    const QRectF ring(4, 4, 16, 16);
    path.arcMoveTo(ring, 20);
    path.arcTo(ring, 20, 140);
    path.addPath(polyline({{6.2, 4.8}, {5.1, 8.3}, {8.6, 9.1}}));
    path.arcMoveTo(ring, 200);
    path.arcTo(ring, 200, 140);
    path.addPath(polyline({{17.8, 19.2}, {18.9, 15.7}, {15.4, 14.9}}));
    return path;
}

QPainterPath close()
{
    return cross(6);
}

QPainterPath help()
{
    // A question mark in a circle.
    QPainterPath path = circle({12, 12}, 9);
    path.moveTo(9.4, 9.6);
    path.cubicTo(9.4, 7.9, 10.6, 7, 12.1, 7);
    path.cubicTo(13.7, 7, 14.8, 8, 14.8, 9.4);
    path.cubicTo(14.8, 11.4, 12, 11.6, 12, 13.6);
    path.addPath(dot({12, 16.6}));
    return path;
}

QPainterPath mail()
{
    QPainterPath path = roundedRect(QRectF(3.5, 5.5, 17, 13), 2);
    path.addPath(polyline({{4, 7}, {12, 13}, {20, 7}}));
    return path;
}

QPainterPath copy()
{
    // A sheet in front of another one.
    QPainterPath path = roundedRect(QRectF(8.5, 8.5, 12, 12), 2);
    path.addPath(polyline({{8.5, 15.5}, {3.5, 15.5}, {3.5, 3.5}, {15.5, 3.5}, {15.5, 8.5}}));
    return path;
}

QPainterPath link()
{
    // Two chain links across each other.
    QPainterPath path;
    path.moveTo(10.5, 13.5);
    path.cubicTo(11.7, 14.9, 13.6, 15, 14.9, 13.7);
    path.lineTo(18.4, 10.2);
    path.cubicTo(19.8, 8.8, 19.8, 6.6, 18.4, 5.3);
    path.cubicTo(17, 3.9, 14.9, 3.9, 13.5, 5.3);
    path.lineTo(12.3, 6.5);
    path.moveTo(13.5, 10.5);
    path.cubicTo(12.3, 9.1, 10.4, 9, 9.1, 10.3);
    path.lineTo(5.6, 13.8);
    path.cubicTo(4.2, 15.2, 4.2, 17.4, 5.6, 18.7);
    path.cubicTo(7, 20.1, 9.1, 20.1, 10.5, 18.7);
    path.lineTo(11.7, 17.5);
    return path;
}

QPainterPath refresh()
{
    // A clockwise circle with its arrowhead at the top right.
    QPainterPath path;
    const QRectF ring(4, 4, 16, 16);
    // The arc starts at 60° and sweeps 300°, leaving a 60° gap where the arrowhead sits.
    path.arcMoveTo(ring, 60);
    path.arcTo(ring, 60, 300);
    path.addPath(polyline({{15.6, 3.6}, {16.2, 7.2}, {19.8, 6.4}}));
    return path;
}

QPainterPath download()
{
    QPainterPath path = polyline({{12, 4}, {12, 15}});
    path.addPath(polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}));
    path.addPath(polyline({{4, 16}, {4, 20}, {20, 20}, {20, 16}}));
    return path;
}

// One table row: the role, the name returned by AppIcon::name(), and the function that builds the
// glyph's path.
struct Glyph {
    AppIconRole role;
    const char* name;
    QPainterPath (*draw)();
};

// The one table from role to glyph, in the order of the roles.
constexpr std::array kGlyphs{
    Glyph{AppIconRole::home, "home", &home},
    Glyph{AppIconRole::apps, "apps", &apps},
    Glyph{AppIconRole::workflows, "workflows", &workflows},
    Glyph{AppIconRole::changes, "changes", &changes},
    Glyph{AppIconRole::settings, "settings", &settings},
    Glyph{AppIconRole::preview, "preview", &preview},
    Glyph{AppIconRole::strategies, "strategies", &strategies},
    Glyph{AppIconRole::themeLight, "themeLight", &themeLight},
    Glyph{AppIconRole::themeDark, "themeDark", &themeDark},
    Glyph{AppIconRole::back, "back", &back},
    Glyph{AppIconRole::search, "search", &search},
    Glyph{AppIconRole::clear, "clear", &clear},
    Glyph{AppIconRole::chevronLeft, "chevronLeft", &chevronLeft},
    Glyph{AppIconRole::chevronRight, "chevronRight", &chevronRight},
    Glyph{AppIconRole::chevronDown, "chevronDown", &chevronDown},
    Glyph{AppIconRole::info, "info", &info},
    Glyph{AppIconRole::success, "success", &success},
    Glyph{AppIconRole::warning, "warning", &warning},
    Glyph{AppIconRole::error, "error", &error},
    Glyph{AppIconRole::running, "running", &running},
    Glyph{AppIconRole::close, "close", &close},
    Glyph{AppIconRole::check, "check", &check},
    Glyph{AppIconRole::help, "help", &help},
    Glyph{AppIconRole::mail, "mail", &mail},
    Glyph{AppIconRole::copy, "copy", &copy},
    Glyph{AppIconRole::link, "link", &link},
    Glyph{AppIconRole::refresh, "refresh", &refresh},
    Glyph{AppIconRole::download, "download", &download},
};

// Checked at compile time: every role's value must equal its row's index, so a new role needs its
// row at exactly that position.
static_assert([] {
    for (size_t index = 0; index < kGlyphs.size(); ++index) {
        if (static_cast<size_t>(kGlyphs[index].role) != index) {
            return false;
        }
    }
    return true;
}());

const Glyph& glyphOf(AppIconRole role)
{
    // Indexes the table directly by the role's value, which the static_assert makes match.
    return kGlyphs[static_cast<size_t>(role)];
}

class AppIconEngine : public QIconEngine {
public:
    AppIconEngine(AppIconRole role, std::optional<QColor> color, Qt::LayoutDirection direction)
        : role_(role)
        , color_(color)
        , direction_(direction)
    { }

    // The icon state is ignored; only the disabled mode changes the look, through opacity. save()
    // and restore() keep that opacity from reaching the caller's painter.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        if (mode == QIcon::Disabled) {
            painter->setOpacity(painter->opacity() * kDisabledOpacity);
        }
        // Without a fixed colour the theme's foreground is read on every paint, so such icons
        // follow theme changes.
        AppIcon::paint(*painter, rect, role_, color_.value_or(AppTheme::instance().appColors().foreground), direction_);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Sized in device pixels with the ratio set, so the glyph is painted in logical
        // coordinates: 16×16 at scale 2 gives a 32×32 pixmap that draws as 16×16.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The copy keeps the role, the optional colour and the direction, so a copied icon looks the
    // same.
    QIconEngine* clone() const override { return new AppIconEngine(role_, color_, direction_); }
    QString key() const override { return QStringLiteral("AppIconEngine"); }
    QString iconName() override { return AppIcon::name(role_); }

private:
    AppIconRole role_;
    std::optional<QColor> color_;
    Qt::LayoutDirection direction_;
};

}  // namespace

// Built once from the table on first use, so the roles come in table order.
const QList<AppIconRole>& AppIcon::roles()
{
    static const QList<AppIconRole> all = [] {
        QList<AppIconRole> list;
        for (const Glyph& glyph : kGlyphs) {
            list.append(glyph.role);
        }
        return list;
    }();
    return all;
}

QString AppIcon::name(AppIconRole role)
{
    // The table holds plain Latin-1 names.
    return QString::fromLatin1(glyphOf(role).name);
}

QIcon AppIcon::icon(AppIconRole role, std::optional<QColor> color, Qt::LayoutDirection direction)
{
    // QIcon takes ownership of the engine it is given.
    return QIcon(new AppIconEngine(role, color, direction));
}

bool AppIcon::pointsAlongTheLine(AppIconRole role)
{
    // Only these three are mirrored in right-to-left layouts; every other glyph keeps one drawing
    // in both directions.
    return role == AppIconRole::back || role == AppIconRole::chevronLeft || role == AppIconRole::chevronRight;
}

namespace {

// Every icon in a few sizes and colours, in both directions.
constexpr int kMostImages = 512;

AppImageCache& iconImages()
{
    // At most 512 images are held in one cache shared by every icon painted through
    // AppIcon::paint.
    static AppImageCache images(kMostImages);
    return images;
}

void strokeGlyph(QPainter& painter, const QRectF& rect, qreal side, AppIconRole role, const QColor& color,
                 Qt::LayoutDirection direction)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres a side × side square in rect; for a 30×20 rect the side is 20 and the square starts
    // 5 units in from the left.
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    // Mirroring flips around the square's vertical centre: shift by the side, then scale x by −1.
    if (direction == Qt::RightToLeft && AppIcon::pointsAlongTheLine(role)) {
        painter.translate(side, 0);
        painter.scale(-1, 1);
    }
    // The grid scales to the square, e.g. 20/24 ≈ 0.833, and the pen width scales with it.
    painter.scale(side / kGrid, side / kGrid);
    painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The path is rebuilt from its function on every stroke.
    painter.drawPath(glyphOf(role).draw());
    painter.restore();
}

}  // namespace

// Stroking an icon's outline is slow next to copying its pixels, and icons repaint with every row
// and badge that shows them: an icon whose box lands on whole device pixels paints from an image
// of it stroked once.
void AppIcon::paint(QPainter& painter, const QRectF& rect, AppIconRole role, const QColor& color,
                    Qt::LayoutDirection direction)
{
    // A non-square rect gets a square glyph of its shorter side; an empty or negative rect paints
    // nothing.
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0) {
        return;
    }
    const QRect box = rect.toRect();
    // Falls back to stroking when the rect has fractional edges (e.g. a top of 5.5) or when
    // coversWholeDevicePixels rejects the box.
    if (QRectF(box) != rect || !coversWholeDevicePixels(painter, box)) {
        strokeGlyph(painter, rect, side, role, color, direction);
        return;
    }
    // Direction counts only for glyphs that mirror, so home in either direction shares one cached
    // image.
    const bool mirrored = direction == Qt::RightToLeft && pointsAlongTheLine(role);
    // Key of role, box size, 64-bit colour in hex and the mirror flag; two icons differing in any
    // of these get separate images.
    const QString key = QStringLiteral("%1:%2x%3:%4:%5")
                            .arg(static_cast<int>(role))
                            .arg(box.width())
                            .arg(box.height())
                            .arg(static_cast<quint64>(color.rgba64()), 0, 16)
                            .arg(mirrored ? 1 : 0);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The image is built in device pixels with the ratio set: a 16×16 box at ratio 2 gives 32×32
    // pixels that draw as 16×16 logical.
    const QImage& image = iconImages().image(*painter.device(), key, [&] {
        QImage stroked((QSizeF(box.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        stroked.setDevicePixelRatio(ratio);
        stroked.fill(Qt::transparent);
        QPainter onImage(&stroked);
        strokeGlyph(onImage, QRectF(QPointF(0, 0), QSizeF(box.size())), side, role, color, direction);
        return stroked;
    });
    // Drawn at the box's whole-pixel corner, which matches the rect exactly on this path.
    painter.drawImage(box.topLeft(), image);
}

}  // namespace ferrolin
