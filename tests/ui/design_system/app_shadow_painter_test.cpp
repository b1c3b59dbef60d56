#include "ui/design_system/app_shadow_painter.h"

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The shadow as one blurred image of the whole surface, as raised surfaces had it: the look the
// pieces must keep. Three passes of a running box blur over the alpha of the shape drawn inside
// a margin of the blur, tinted.
void boxBlur(QImage& image, int radius, bool alongRows)
{
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    const int window = 2 * radius + 1;
    std::vector<int> alpha(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            return reinterpret_cast<QRgb*>(image.scanLine(alongRows ? line : i))[alongRows ? i : line];
        };
        for (int i = 0; i < length; ++i) {
            alpha[static_cast<size_t>(i)] = qAlpha(at(i));
        }
        auto value = [&](int i) { return i >= 0 && i < length ? alpha[static_cast<size_t>(i)] : 0; };
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += value(i);
        }
        for (int i = 0; i < length; ++i) {
            at(i) = qRgba(0, 0, 0, sum / window);
            sum += value(i + radius + 1) - value(i - radius);
        }
    }
}

QImage wholeBlurredShadow(QSize size, qreal radius, const AppShadow& shadow)
{
    const int margin = static_cast<int>(std::ceil(shadow.blur));
    QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(margin, margin, size.width(), size.height()), radius, radius);
    }
    const int pass = std::max(1, margin / 3);
    for (int round = 0; round < 3; ++round) {
        boxBlur(image, pass, true);
        boxBlur(image, pass, false);
    }
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), shadow.color);
    return image;
}

QImage blankCanvas(QSize size, qreal ratio = 1.0)
{
    QImage canvas(size * ratio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    return canvas;
}

// The shadows painted as a raised surface paints them.
QImage paintedShadows(QSize canvas, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows,
                      qreal ratio = 1.0)
{
    QImage image = blankCanvas(canvas, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAppShadows(painter, surface, radius, shadows);
    return image;
}

// The same from whole images of the surface, at the canvas's pixels.
QImage expectedShadows(QSize canvas, const QRectF& surface, qreal radius, const std::vector<AppShadow>& shadows,
                       qreal ratio = 1.0)
{
    QImage image = blankCanvas(canvas * ratio);
    QPainter painter(&image);
    for (AppShadow shadow : shadows) {
        shadow.blur *= ratio;
        const QImage whole = wholeBlurredShadow(surface.size().toSize() * ratio, radius * ratio, shadow);
        const int margin = static_cast<int>(std::ceil(shadow.blur));
        painter.drawImage((surface.topLeft() + shadow.offset) * ratio - QPointF(margin, margin), whole);
    }
    return image;
}

// The largest difference of any channel of any pixel, and where.
struct Difference {
    int largest = 0;
    QPoint at{};
};

Difference differenceOf(const QImage& painted, const QImage& expected, const QRect& region)
{
    Difference difference;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb a = painted.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            const int channel = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (channel > difference.largest) {
                difference = {channel, QPoint(x, y)};
            }
        }
    }
    return difference;
}

std::vector<AppShadow> shadowsOf(AppElevation level, const AppColorTokens& tokens)
{
    return AppElevationTokens::resolve(level, tokens);
}

constexpr auto kDeep = static_cast<AppElevation>(2);

// A surface of a size, its shadows and the density it is painted at.
struct ShadowCase {
    const char* name;
    QSize surface;
    std::vector<AppShadow> shadows;
    qreal ratio = 1.0;
};

TEST(AppShadowPainter, PaintsWhatOneBlurredImageOfTheWholeSurfaceShows)
{
    const std::vector<AppShadow> raised = shadowsOf(AppElevation::raised, kLightTokens);
    const std::vector<AppShadow> deep = shadowsOf(kDeep, kDarkTokens);
    // The themes' shadows are faint; opaque ones show every step of the mask at full scale.
    const std::vector<AppShadow> ink{{.color = QColor(0, 0, 0), .offset = raised[0].offset, .blur = raised[0].blur}};
    const std::vector<AppShadow> deepInk{{.color = QColor(200, 0, 0), .offset = deep[0].offset, .blur = deep[0].blur}};
    const std::vector<ShadowCase> table{
        {"smaller than its corners", {20, 14}, ink},
        {"too short to stretch down", {300, 30}, ink},
        {"too narrow to stretch across", {30, 300}, ink},
        // Around the side from which the middle is stretched: the radius and three blur passes
        // on each side and a few rows more.
        {"just short of a stretched middle", {36, 36}, ink},
        {"first stretched middle", {37, 37}, ink},
        {"just past the first stretched middle", {38, 38}, ink},
        {"a deep shadow just short of a stretched middle", {78, 78}, deepInk},
        {"a deep shadow's first stretched middle", {79, 79}, deepInk},
        {"a wide card", {900, 260}, raised},
        {"a deep shadow under a sheet", {700, 520}, deep},
        {"both themes' shadows together", {400, 300}, {raised[0], deep[0]}},
        {"a card on a screen of twice the density", {400, 260}, ink, 2.0},
        {"a deep shadow at one and a half the density", {400, 260}, deepInk, 1.5},
        {"an odd size at a quarter more density", {401, 261}, ink, 1.25},
    };
    for (const ShadowCase& c : table) {
        SCOPED_TRACE(c.name);
        const QRectF surface(QPointF(60, 48), QSizeF(c.surface));
        const QSize canvas = c.surface + QSize(120, 120);
        const QImage painted = paintedShadows(canvas, surface, kRadiusSurface, c.shadows, c.ratio);
        const QImage expected = expectedShadows(canvas, surface, kRadiusSurface, c.shadows, c.ratio);
        const Difference difference = differenceOf(painted, expected, expected.rect());
        EXPECT_EQ(difference.largest, 0) << "at " << difference.at.x() << "," << difference.at.y();
    }
}

// Whatever the size of the surface, the shadow is painted from pieces as small as the blur: a
// surface far too large for one image of it still casts the shadow its corners would.
TEST(AppShadowPainter, ASurfaceOfAnySizeCastsItsShadow)
{
    const AppShadow themed = shadowsOf(kDeep, kLightTokens)[0];
    const std::vector<AppShadow> deep{{.color = QColor(0, 0, 0), .offset = themed.offset, .blur = themed.blur}};
    const QSize canvas(240, 240);
    const QRectF huge(QPointF(60, 48), QSizeF(60000, 60000));
    const QImage painted = paintedShadows(canvas, huge, kRadiusSurface, deep);
    const QImage expected = expectedShadows(canvas, QRectF(QPointF(60, 48), QSizeF(400, 400)), kRadiusSurface, deep);
    EXPECT_GT(qAlpha(painted.pixel(40, 200)), 0);
    const Difference difference = differenceOf(painted, expected, QRect(QPoint(0, 0), canvas));
    EXPECT_EQ(difference.largest, 0) << "at " << difference.at.x() << "," << difference.at.y();
}

// A surface that fills its rounded rectangle opaquely over its shadows shows the same pixels
// whether the shadow's middle under it was painted or left out.
TEST(AppShadowPainter, AMiddleHiddenByTheSurfaceIsLeftOut)
{
    const std::vector<AppShadow> ink{{.color = QColor(0, 0, 0), .offset = QPointF(0, 2), .blur = 8}};
    const std::vector<ShadowCase> table{
        {"a raised card", {400, 260}, shadowsOf(AppElevation::raised, kLightTokens)},
        {"a deep sheet", {700, 520}, shadowsOf(kDeep, kDarkTokens)},
        {"the first stretched middle", {37, 37}, ink},
        {"too short to stretch down", {300, 30}, ink},
        {"twice the density", {400, 260}, ink, 2.0},
        {"a quarter more density", {401, 261}, ink, 1.25},
    };
    const auto paintedUnder = [](const ShadowCase& c, const QRectF& surface, QSize canvas, AppShadowMiddle middle) {
        QImage image = blankCanvas(canvas, c.ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintAppShadows(painter, surface, kRadiusSurface, c.shadows, middle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 250, 250));
        painter.drawRoundedRect(surface, kRadiusSurface, kRadiusSurface);
        return image;
    };
    for (const ShadowCase& c : table) {
        SCOPED_TRACE(c.name);
        const QRectF surface(QPointF(60, 48), QSizeF(c.surface));
        const QSize canvas = c.surface + QSize(120, 120);
        const QImage hidden = paintedUnder(c, surface, canvas, AppShadowMiddle::hidden);
        const QImage painted = paintedUnder(c, surface, canvas, AppShadowMiddle::painted);
        const Difference difference = differenceOf(hidden, painted, painted.rect());
        EXPECT_EQ(difference.largest, 0) << "at " << difference.at.x() << "," << difference.at.y();
    }
    // Without the surface over it, the middle is what is missing.
    const ShadowCase card = table.front();
    const QRectF surface(QPointF(60, 48), QSizeF(card.surface));
    QImage bare = blankCanvas(card.surface + QSize(120, 120));
    QPainter painter(&bare);
    paintAppShadows(painter, surface, kRadiusSurface, card.shadows, AppShadowMiddle::hidden);
    painter.end();
    EXPECT_EQ(qAlpha(bare.pixel(surface.center().toPoint())), 0);
    EXPECT_GT(
        qAlpha(bare.pixel(QPoint(static_cast<int>(surface.center().x()), static_cast<int>(surface.bottom()) + 2))), 0);
}

// Room around a sheet for the deep shadow, drawn in full: a raised surface's own paint keeps its
// shadow within its bounds.
class ShadowedSheet : public QWidget {
public:
    explicit ShadowedSheet(QWidget* content)
    {
        auto* column = appColumn(this);
        column->setContentsMargins(28, 16, 28, 40);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF sheet = QRectF(rect()).adjusted(28, 16, -28, -40);
        paintAppShadows(painter, sheet, kRadiusSurface, shadowsOf(kDeep, AppTheme::instance().appColors()));
    }
};

QWidget* textColumn(const Localization& localization, int paragraphs)
{
    auto* box = new QWidget;
    auto* column = appColumn(box, 10);
    column->addWidget(styledLabel(localization.tr(LocalizationKeys::bulkPricingTitlesReviewChanges),
                                  AppTextRole{&AppTypography::cardTitle}));
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
        QLabel* text = styledLabel(localization.tr(LocalizationKeys::bulkPricingDescriptionsReviewChanges),
                                   AppTextRole{&AppTypography::body});
        text->setWordWrap(true);
        column->addWidget(text);
    }
    return box;
}

// Raised surfaces as pages show them: a card, and a sheet as wide as the page with the deep
// shadow around it.
TEST(AppShadowPainter, ScreenshotsOfRaisedSurfaces)
{
    test::ScopedTheme restore;
    test::ShippedTexts texts;
    for (const test::ThemeCase theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(width);
            QWidget page;
            page.setObjectName(QStringLiteral("shadow-page"));
            page.setAutoFillBackground(true);
            auto* column = appColumn(&page, 16);
            column->setContentsMargins(24, 24, 24, 24);
            auto* card = new AppSurface(textColumn(texts.localization(), 1), {.variant = AppSurfaceVariant::raised});
            card->setMaximumWidth(360);
            column->addWidget(card);
            auto* sheet = new AppSurface(textColumn(texts.localization(), 6),
                                         {.variant = AppSurfaceVariant::raised, .padding = {24, 24, 24, 24}});
            column->addWidget(new ShadowedSheet(sheet));
            column->addStretch(1);
            page.resize(width, 900);
            page.show();
            test::settleAtWidth(page, width);
            page.resize(width, 900);
            QApplication::processEvents();
            const QString file = test::screenshotDirectory().filePath(
                QStringLiteral("app_shadow_surfaces_%1_%2.png").arg(width).arg(QString::fromLatin1(theme.name)));
            ASSERT_TRUE(page.grab().save(file));
            EXPECT_FALSE(QImageReader(file).read().isNull());
        }
    }
}

}  // namespace
}  // namespace ferrolin
