/*
 * Shows one catalogue app: a page header, a header card with its product total and store, a
 * toolbar with a product search and group select, and one card per visible product group made of
 * CompactProductTile rows. AppDetailScreen builds its body once, and again on a language change.
 * render runs on each controller change; it rebuilds the page frame only when the title or
 * description changed, then refills the header card and groups through the AsyncView.
 * renderToolbar refreshes the summary and the group select from the controller. An app price opens
 * the read-only AppPriceDetailScreen, and any other product opens the pricing editor.
 */
#include "ui/apps/app_detail_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "logic/apps/app_detail_rules.h"
#include "services/platform/clipboard.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/apps/app_detail_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/watch.h"
#include "ui/apps/app_icon_client.h"
#include "ui/apps/app_tile.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/async_view.h"
#include "ui/notification_service.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The id the store knows the product by, shown and copied instead of the program's own entity key:
// the store's product id, else the key's last part.
std::string storeIdOf(const PricingEntity& entity)
{
    // When storeProductId is empty, the part of the key after its last '|' is used. For "a|b|sku"
    // that gives "sku". A key without '|' gives npos, npos + 1 wraps to 0, and the whole key is
    // shown.
    return entity.storeProductId.value_or(entity.id.substr(entity.id.rfind('|') + 1));
}

// The icon and accent colour used for a product group's header and its tiles.
struct GroupLook {
    AppIconRole icon;
    // A member pointer into AppColorTokens, not a colour. It is resolved against the theme's
    // tokens when drawn: through tokenColor in the group header and through tokens.*accent in the
    // tiles.
    QColor AppColorTokens::*accent;
};

GroupLook lookOf(ProductGroupType type)
{
    switch (type) {
    case ProductGroupType::subscriptions:
        return {AppIconRole::running, &AppColorTokens::info};
    case ProductGroupType::nonRenewing:
        return {AppIconRole::changes, &AppColorTokens::warning};
    case ProductGroupType::inAppPurchases:
        return {AppIconRole::apps, &AppColorTokens::success};
    case ProductGroupType::appPrices:
        return {AppIconRole::workflows, &AppColorTokens::primary};
    // `all` falls through to the same fallback as any value outside the switch: the apps icon in
    // the primary colour.
    case ProductGroupType::all:
        break;
    }
    return {AppIconRole::apps, &AppColorTokens::primary};
}

// A small round mark in the group's colour.
class AccentDot : public QWidget {
public:
    explicit AccentDot(QColor color)
        : color_(color)
    {
        // The ellipse fills rect(), so this fixed size is the dot's diameter.
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// A neutral tag with a maximum width; its text elides first.
AppStatusBadge* miniTag(const std::string& text, int maxWidth)
{
    // Always a check icon in the neutral tone; only the maximum width differs between the two
    // callers, 92 for a base plan and 110 for a purchase option.
    auto* tag = new AppStatusBadge(qt(text), AppIconRole::check, AppStatusTone::neutral);
    tag->setMaximumWidth(maxWidth);
    tag->setObjectName(QStringLiteral("product-tag"));
    return tag;
}

// The card above the toolbar. Icon, name and bundle id sit on the left; the product total and the
// store name sit on the right, aligned to its edge.
QWidget* buildAppHeader(const AppCatalogEntry& entry, const Localization& localization, HttpClient* icons)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new AppIconBox(entry.metadata, entry.platform, 18, icons));
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 2);
    column->addWidget(
        new AppElidedLabel(shownName(entry.metadata.displayName), AppTextRole{&AppTypography::sectionTitle}));
    column->addWidget(new AppElidedLabel(
        qt(entry.metadata.bundleId), AppTextRole{&AppTypography::code, tokenColor(&AppColorTokens::mutedForeground)}));
    line->addWidget(texts, 1);
    auto* end = new QWidget;
    auto* endColumn = appColumn(end, 4);
    // The total sums the sizes of the groups buildProductGroups returns for the entry, so it
    // ignores the search and group filter.
    std::size_t total = 0;
    for (const ProductGroup& group : buildProductGroups(entry)) {
        total += group.products.size();
    }
    auto* count = new AppStatusBadge(
        localization.tr(LocalizationKeys::appListProductsCount, {{"count", QString::number(total)}}), AppIconRole::apps,
        AppStatusTone::info);
    count->setObjectName(QStringLiteral("app-detail-total"));
    endColumn->addWidget(count, 0, Qt::AlignRight);
    endColumn->addWidget(
        plainLabel(localization.tr(entry.platform == StorePlatform::apple ? LocalizationKeys::appStore
                                                                          : LocalizationKeys::playStore),
                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}),
        0, Qt::AlignRight);
    line->addWidget(end);
    auto* surface = new AppSurface(row);
    surface->setObjectName(QStringLiteral("app-detail-header"));
    return surface;
}

}  // namespace

// The controller is a QObject child of the screen and dies with it. Icons go through an
// AppIconClient, so the header card, rebuilt on each render, reuses icons already fetched.
AppDetailScreen::AppDetailScreen(const ScreenContext& context, std::string catalogKey, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(new AppDetailController(context.scope, std::move(catalogKey), this))
    , icons_(std::make_unique<AppIconClient>(context.scope.makeHttpClient()))
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("app-detail-page"));
    layout_->setContentsMargins(0, 0, 0, 0);
    buildBody();
    // Connected before the first render, so every later change redraws. The direct call then draws
    // the current state and, with scaffold_ still null, builds the page frame.
    watch(*controller_, this, [this] { render(); });
    render();
}

// Every text is set when the page is built: a language switch builds it again around what the
// controller holds, and the search keeps what was typed.
void AppDetailScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || scaffold_ == nullptr) {
        return;
    }
    // buildBody makes a new toolbar and search field, so the typed text is saved from the old
    // field first.
    const QString query = toolbar_->searchField()->text();
    // Later, not now: the event goes on to the old page's children once this returns.
    scaffold_->hide();
    scaffold_->deleteLater();
    // Nulled so that render builds a new frame around the new body. It also keeps render from
    // detaching the old body, which goes away with the old scaffold.
    scaffold_ = nullptr;
    buildBody();
    toolbar_->searchField()->setText(query);
    render();
}

// Builds the part of the page that survives header changes: the header slot, the toolbar with its
// search and group select, and the groups column, all inside an AsyncView. body_ gets no parent
// here; render places it in a scaffold.
void AppDetailScreen::buildBody()
{
    const Localization& localization = context_.localization;
    body_ = new QWidget;
    auto* content = new QWidget;
    auto* column = appColumn(content, 16);
    auto* headerBox = new QWidget;
    headerHolder_ = appColumn(headerBox);
    column->addWidget(headerBox);

    groupSelect_ = new QComboBox;
    groupSelect_->setObjectName(QStringLiteral("app-detail-group"));
    groupSelect_->setAccessibleName(localization.tr(LocalizationKeys::appDetailAllProducts));
    // activated fires only on a user's choice, so the clear and setCurrentIndex calls in
    // renderToolbar never reach selectGroup. The item data is the group type as an int, set in
    // renderToolbar.
    connect(groupSelect_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        controller_->selectGroup(static_cast<ProductGroupType>(groupSelect_->itemData(index).toInt()));
    });
    toolbar_ = new AppFilterBar(
        {.searchLabel = localization.tr(LocalizationKeys::appDetailSearchProducts),
         .summary = QString(),
         .searchCutHint = localization.tr(LocalizationKeys::commonTextShortened),
         .onSearchChanged = [this](const QString& text) { controller_->setQuery(text.toStdString()); },
         .filters = {groupSelect_},
         .clearLabel = localization.tr(LocalizationKeys::appDetailResetFilters),
         .onClear =
             [this] {
                 // Both the field's own text and the controller's filters are reset.
                 toolbar_->searchField()->clear();
                 controller_->resetFilters();
             }});
    toolbar_->setObjectName(QStringLiteral("app-detail-toolbar"));
    // The search clears inside its own field, as every other search does; a second clear beside
    // the group select read as one more "reset filters".
    toolbar_->searchField()->setClearButtonEnabled(true);
    column->addWidget(toolbar_);
    auto* groups = new QWidget;
    groupsColumn_ = appColumn(groups, 16);
    column->addWidget(groups);
    column->addStretch(1);

    view_ = new AsyncView(content, localization, {.failureKey = LocalizationKeys::failedToLoadApp, .skeletonLines = 5});
    // Retry invalidates the shared pricing entities provider rather than calling the controller.
    view_->setRetry([this] { context_.scope.pricingEntitiesProvider().invalidate(); });
    auto* bodyColumn = appColumn(body_);
    bodyColumn->addWidget(view_);
}

AppDetailScreen::~AppDetailScreen() = default;

void AppDetailScreen::render()
{
    const Localization& localization = context_.localization;
    // A copy, which the builder below reads by reference.
    const AppCatalogEntry entry = controller_->entry();
    // Until the catalogue lists the app its name is unknown: the header shows the store's id of
    // the app, never the key the page was opened with (which names the account too).
    const bool listed = controller_->isListed();
    const QString title = listed ? shownName(entry.metadata.displayName) : qt(controller_->appId());
    const QString description = listed ? qt(entry.metadata.bundleId) : QString();
    // Example: the page opens before the catalogue lists the app, so the title is the app id and
    // the description is empty. Once the app is listed both texts change and the frame is built
    // once more; after that, equal texts leave the frame alone.
    if (scaffold_ == nullptr || title != shownTitle_ || description != shownDescription_) {
        // The header names the app, which is known only once the catalogue is: the page frame is
        // built again around the same body, so the search keeps its text and focus.
        if (scaffold_ != nullptr) {
            // Detached first, so that deleting the scaffold, which owns the body, does not delete
            // the body with its search field and groups.
            body_->setParent(nullptr);
            delete scaffold_;
        }
        auto* header = new AppPageHeader({.title = title, .description = description}, localization);
        scaffold_ = new AppPageScaffold({.body = body_, .header = header});
        layout_->addWidget(scaffold_);
        shownTitle_ = title;
        shownDescription_ = description;
    }
    view_->present(
        controller_->catalogue(), [this, &entry, &localization, listed](const std::vector<AppCatalogEntry>&) {
            // Both columns are emptied on every render and filled again from scratch.
            clearLayout(headerHolder_);
            clearLayout(groupsColumn_);
            if (!listed) {
                // An app gone from the store since the link to it was made: no card of made-up
                // details, only what happened.
                toolbar_->setVisible(false);
                auto* missing = new AppEmptyState(
                    AppIconRole::apps, localization.tr(LocalizationKeys::featureUxCompetitorAppNotFound), QString());
                missing->setObjectName(QStringLiteral("app-detail-not-found"));
                groupsColumn_->addWidget(missing);
                return;
            }
            headerHolder_->addWidget(buildAppHeader(entry, localization, icons_.get()));
            // With no products there is nothing to search or filter, so the toolbar hides and the
            // empty state stands alone.
            toolbar_->setVisible(entry.hasAnyProducts());
            renderToolbar();
            if (!entry.hasAnyProducts()) {
                groupsColumn_->addWidget(new AppEmptyState(
                    AppIconRole::apps, localization.tr(LocalizationKeys::noProductsFound), QString()));
                return;
            }
            // The groups left after the query and the group filter. An empty result while products
            // exist means the filters hide all of them.
            const std::vector<ProductGroup> visible = controller_->visibleGroups();
            if (visible.empty()) {
                QPushButton* reset = appButton(localization.tr(LocalizationKeys::appDetailResetFilters),
                                               AppButtonVariant::outline, [this] {
                                                   toolbar_->searchField()->clear();
                                                   controller_->resetFilters();
                                               });
                reset->setObjectName(QStringLiteral("app-detail-reset"));
                auto* empty = new AppEmptyState(
                    AppIconRole::search, localization.tr(LocalizationKeys::appDetailNoFilterMatches), QString(), reset);
                empty->setObjectName(QStringLiteral("app-detail-no-matches"));
                groupsColumn_->addWidget(empty);
                return;
            }
            const AppColorTokens& tokens = AppTheme::instance().appColors();
            for (const ProductGroup& group : visible) {
                // The accent is read from the current theme's tokens for every tile:
                // tokens.*look.accent picks the member that lookOf named.
                const GroupLook look = lookOf(group.type);
                auto* card = new QWidget;
                auto* cardColumn = appColumn(card, 8);
                auto* badge = new AppStatusBadge(QString::number(group.products.size()), AppIconRole::apps,
                                                 AppStatusTone::neutral);
                badge->setObjectName(QStringLiteral("app-detail-group-count"));
                // The title key depends on both the group type and the platform, and is then
                // translated by key.
                const QString groupTitle
                    = localization.trKey(qt(std::string(productGroupTitleKey(group.type, entry.platform))));
                cardColumn->addWidget(new AppSectionHeader(
                    groupTitle, new AppIconView(look.icon, 18, tokenColor(look.accent)), QString(), badge));
                for (const PricingEntity& entity : group.products) {
                    // The entity is captured by value, so a tap still opens it after `visible` has
                    // gone out of scope.
                    cardColumn->addWidget(new CompactProductTile(context_, entity, tokens.*look.accent,
                                                                 [this, entity] { openProduct(entity); }));
                }
                auto* surface = new AppSurface(card);
                surface->setObjectName(QStringLiteral("app-detail-group-card"));
                groupsColumn_->addWidget(surface);
            }
        });
}

// Writes the visible product count into the summary, rebuilds the group select from the
// controller's filter options, and then decides whether the toolbar's reset button shows.
void AppDetailScreen::renderToolbar()
{
    const Localization& localization = context_.localization;
    toolbar_->setSummary(localization.tr(LocalizationKeys::appDetailVisibleProducts,
                                         {{"count", QString::number(productCount(controller_->visibleGroups()))}}));
    groupSelect_->clear();
    // Stays 0, the first option, when the selected group is not among the options.
    int selectedIndex = 0;
    for (const ProductFilterOption& option : controller_->filterOptions()) {
        if (option.type == controller_->selectedGroup()) {
            // The count before addItem is the index the next item receives. Example: with options
            // all, subscriptions and inAppPurchases and subscriptions selected, the count is 1
            // when its item is added, so selectedIndex becomes 1.
            selectedIndex = groupSelect_->count();
        }
        const std::string_view title = productGroupTitleKey(option.type, controller_->entry().platform);
        // The label reads "<group title> (<count>)", and the group type is stored as int item data
        // for the activated handler.
        groupSelect_->addItem(localization.trKey(qt(std::string(title))) + QStringLiteral(" (")
                                  + QString::number(option.count) + QLatin1Char(')'),
                              static_cast<int>(option.type));
    }
    groupSelect_->setCurrentIndex(selectedIndex);
    if (toolbar_->clearButton() != nullptr) {
        // A filter that hides every product resets from the empty state's own button: one reset
        // on the page, not two.
        toolbar_->clearButton()->setVisible(controller_->filterActive() && !controller_->visibleGroups().empty());
    }
}

void AppDetailScreen::openProduct(const PricingEntity& entity)
{
    // App prices open the read-only status page and carry the whole entity. Every other type opens
    // the pricing editor by entity id and connection id, using an empty string when the entity has
    // no connection.
    if (entity.type == EntityType::appPrice) {
        showRoute(this, context_, kAppPriceDetailRoute, {{QStringLiteral("entity"), QVariant::fromValue(entity)}});
        return;
    }
    showRoute(this, context_, kPricingEditorRoute,
              {{QStringLiteral("entityId"), qt(entity.id)},
               {QStringLiteral("connectionId"), qt(entity.connectionId.value_or(""))}});
}

CompactProductTile::CompactProductTile(const ScreenContext& context, const PricingEntity& entity, QColor accent,
                                       std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("product-tile"));
    const Localization& localization = context.localization;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new AccentDot(accent));
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 2);
    auto* name = new AppElidedLabel(shownName(entity.name), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("product-name"));
    column->addWidget(name);
    column->addWidget(new AppElidedLabel(
        qt(storeIdOf(entity)), AppTextRole{&AppTypography::code, tokenColor(&AppColorTokens::mutedForeground)}));
    line->addWidget(texts, 1);
    // The copy runs as a coroutine that may finish after the tile is gone; the QPointer lets it
    // check.
    const QPointer<CompactProductTile> self(this);
    // The lambda outlives the constructor's `context` reference. It therefore keeps pointers to
    // the notifications and the scope, plus the toast text translated now.
    const NotificationService* notifications = &context.notifications;
    AppScope* scope = &context.scope;
    const QString copied = localization.tr(LocalizationKeys::appDetailProductIdCopied);
    auto* copy = new AppIconButton(AppIconRole::copy, localization.tr(LocalizationKeys::appDetailCopyProductId),
                                   [self, notifications, scope, copied, id = storeIdOf(entity)] {
                                       spawn(
                                           self,
                                           [](QPointer<CompactProductTile> tile, const NotificationService* toasts,
                                              Clipboard* target, QString text, std::string value) -> QCoro::Task<> {
                                               co_await target->writeText(std::move(value));
                                               // The toast appears only if the tile still exists
                                               // once the clipboard write has finished.
                                               if (tile) {
                                                   toasts->showSuccess(tile, text);
                                               }
                                           }(self, notifications, &scope->clipboardProvider(), copied, id),
                                           "CompactProductTile.copy");
                                   });
    copy->setObjectName(QStringLiteral("product-copy-id"));
    // Tags appear only for ids that are both set and non-empty.
    if (entity.basePlanId && !entity.basePlanId->empty()) {
        line->addWidget(miniTag(*entity.basePlanId, 92));
    }
    if (entity.purchaseOptionId && !entity.purchaseOptionId->empty()) {
        line->addWidget(miniTag(*entity.purchaseOptionId, 110));
    }
    // The free badge appears only on an app price that the entity marks free. Paid and unknown
    // prices show no badge here.
    if (entity.type == EntityType::appPrice && entity.isFreeApp == true) {
        auto* free = new AppStatusBadge(localization.tr(LocalizationKeys::appDetailAppPriceFreeStatus),
                                        AppIconRole::success, AppStatusTone::success);
        free->setObjectName(QStringLiteral("product-free"));
        line->addWidget(free);
    }
    // After the tags, whose widths differ, so the copy button stands in one column down the list.
    line->addWidget(copy);
    line->addWidget(new AppIconView(AppIconRole::chevronRight, 18, tokenColor(&AppColorTokens::mutedForeground)));
    // The whole row is the tap target that opens the product, labelled with the product's name.
    auto* surface = new AppSurface(row,
                                   {.variant = AppSurfaceVariant::interactive,
                                    .padding = QMargins(12, 8, 8, 8),
                                    .onTap = std::move(onOpen),
                                    .semanticLabel = shownName(entity.name)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
}

// entity_ is a member copy, so buildPage can run again after the caller's entity is gone.
AppPriceDetailScreen::AppPriceDetailScreen(const ScreenContext& context, const PricingEntity& entity, QWidget* parent)
    : QWidget(parent)
    , localization_(context.localization)
    , entity_(entity)
{
    setObjectName(QStringLiteral("app-price-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildPage();
}

void AppPriceDetailScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        // buildPage replaces page_ and adds the new page to the same layout.
        buildPage();
    }
}

void AppPriceDetailScreen::buildPage()
{
    const Localization& localization = localization_;
    const PricingEntity& entity = entity_;
    struct Look {
        LocalizationKeys title, badge;
        AppStatusTone tone;
        AppIconRole icon;
        const char* name;
    };
    // Starts as the unknown look. The switch overrides it for free and paid, so unknown keeps it.
    Look look{LocalizationKeys::appDetailAppPriceUnknownTitle, LocalizationKeys::appDetailAppPriceUnknownStatus,
              AppStatusTone::warning, AppIconRole::warning, "unknown"};
    const AppPriceStatus status = appPriceStatus(entity);
    switch (status) {
    case AppPriceStatus::free:
        look = {LocalizationKeys::appDetailAppPriceFreeTitle, LocalizationKeys::appDetailAppPriceFreeStatus,
                AppStatusTone::success, AppIconRole::success, "free"};
        break;
    case AppPriceStatus::paid:
        look = {LocalizationKeys::appDetailAppPricePaidTitle, LocalizationKeys::appDetailAppPricePaidStatus,
                AppStatusTone::info, AppIconRole::info, "paid"};
        break;
    case AppPriceStatus::unknown:
        break;
    }
    // The status name, "free", "paid" or "unknown", is also exposed as a widget property.
    setProperty("priceStatus", QString::fromLatin1(look.name));
    auto* body = new QWidget;
    auto* column = appColumn(body, 16);
    // The banner text is chosen by both the status and the store platform.
    const QString message = localization.trKey(qt(std::string(appPriceDescriptionKey(status, entity.platform))));
    auto* banner = new AppInlineBanner(localization.tr(look.title), message, look.tone);
    banner->setObjectName(QStringLiteral("app-price-banner"));
    column->addWidget(banner);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new AppIconView(AppIconRole::apps, 18));
    line->addWidget(plainLabel(localization.tr(LocalizationKeys::appDetailAppPriceStoreStatus),
                               AppTextRole{&AppTypography::bodyStrong}),
                    1);
    auto* badge = new AppStatusBadge(localization.tr(look.badge), look.icon, look.tone);
    badge->setObjectName(QStringLiteral("app-price-status"));
    line->addWidget(badge);
    column->addWidget(new AppSurface(row));
    column->addStretch(1);
    auto* header = new AppPageHeader(
        {.title = localization.tr(LocalizationKeys::fetchAppPricesOption), .description = shownName(entity.name)},
        localization);
    // A narrow scaffold, titled with the app-prices option and with the entity's name as its
    // description.
    page_ = new AppPageScaffold({.body = body, .header = header, .narrow = true});
    layout()->addWidget(page_);
}

}  // namespace ferrolin
