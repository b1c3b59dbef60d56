/*
 * Builds the rows of the app list. AppIconBox shows an app's icon from the network, clipped to
 * rounded corners over a painted square, or the store's platform logo when there is no image
 * client or no icon asset. AppTile puts that box beside the app's name and bundle id, a product
 * count badge and a chevron, all inside one interactive surface whose tap calls the open callback
 * it was given.
 */
#include "ui/apps/app_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "logic/apps/app_list_rules.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/widgets/network_image.h"
#include "ui/widgets/platform_logo.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The icon box is square, kIconSize on each side; the painted background and the image mask both
// round its corners by kIconRadius.
constexpr int kIconSize = 48;
constexpr qreal kIconRadius = 7;

}  // namespace

AppIconBox::AppIconBox(const AppMetadata& metadata, StorePlatform platform, int logoSize, HttpClient* images,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app-icon"));
    // The size is fixed before the image is built because size() feeds both the NetworkImage and
    // its mask; set later, they would take the widget's size at that moment instead.
    setFixedSize(kIconSize, kIconSize);
    // The logo sits centred in a square of the icon's size, which the network image shows for as
    // long as it has no icon to show.
    auto* fallback = new QWidget;
    auto* centred = new QVBoxLayout(fallback);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* logo = new PlatformLogo(platform == StorePlatform::apple ? PlatformLogoType::apple : PlatformLogoType::google,
                                  logoSize, AppTheme::instance().appColors().mutedForeground);
    logo->setObjectName(QStringLiteral("app-icon-fallback"));
    centred->addWidget(logo, 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An absent or empty asset path counts as no icon, so the fallback goes straight into the
    // layout rather than being handed to a NetworkImage.
    if (images != nullptr && metadata.iconAsset && !metadata.iconAsset->empty()) {
        image_ = new NetworkImage(*images, QString::fromStdString(*metadata.iconAsset), size(), fallback);
        image_->setObjectName(QStringLiteral("app-icon-image"));
        // The icon keeps the box's rounded corners.
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), kIconRadius, kIconRadius);
        image_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
        layout->addWidget(image_);
    } else {
        layout->addWidget(fallback);
    }
    // A theme change repaints the box, so paintEvent picks up the new surfaceSubtle colour.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

// Paints only the rounded background; the children draw over it, so it shows behind the fallback
// logo and around the corners of the masked image.
void AppIconBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::instance().appColors().surfaceSubtle);
    painter.drawRoundedRect(rect(), kIconRadius, kIconRadius);
}

AppTile::AppTile(const AppCatalogEntry& entry, const Localization& localization, HttpClient* images,
                 std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("app-tile"));
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    // 20 is the size of the fallback logo inside the 48-pixel box, not the size of the box.
    line->addWidget(new AppIconBox(entry.metadata, entry.platform, 20, images));
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 2);
    auto* name = new AppElidedLabel(shownName(entry.metadata.displayName), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("app-tile-name"));
    column->addWidget(name);
    column->addWidget(
        new AppElidedLabel(QString::fromStdString(entry.metadata.bundleId),
                           AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
    // Stretch 1 gives the text column the spare width, so the elided labels shorten before the
    // badge and chevron lose space.
    line->addWidget(texts, 1);
    // appProductCount(entry) fills the "count" placeholder of the localised text.
    line->addWidget(new AppStatusBadge(
        localization.tr(LocalizationKeys::appListProductsCount, {{"count", QString::number(appProductCount(entry))}}),
        AppIconRole::apps, AppStatusTone::neutral));
    line->addWidget(new AppIconView(AppIconRole::chevronRight, 18, tokenColor(&AppColorTokens::mutedForeground)));
    auto* surface = new AppSurface(row,
                                   {.variant = AppSurfaceVariant::interactive,
                                    .padding = QMargins(12, 12, 12, 12),
                                    .onTap = std::move(onOpen),
                                    .semanticLabel = shownName(entry.metadata.displayName)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
}

}  // namespace ferrolin
