/*
 * Builds the dashboard page: a page scaffold whose header holds the calculator action and refresh,
 * around an AsyncView over a scrolling column filled from the scope's dashboard snapshot.
 * DashboardScreenController carries the actions and opens other pages through
 * RouteDashboardNavigator. The screen renders again whenever the snapshot provider or the
 * controller changes, and builds the whole page again on a language switch. render chooses
 * loading, failure or content; renderContent empties the column and adds, in order, the refreshing
 * banner, the cache time, the metric tiles, the attention list beside the side panel, and the
 * recent changes. Small helper widgets paint badges and dividers from the current theme and
 * repaint when it changes.
 */
#include "ui/dashboard/dashboard_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/dashboard/dashboard_rules.h"
#include "models/dashboard_snapshot.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/dashboard/dashboard_screen_controller.h"
#include "state/watch.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_responsive_grid.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_window_class.h"
#include "ui/design_system/async_view.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "ui/widgets/write_outcome_view.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Fixed height of every metric tile, passed to the grid as mainAxisExtent.
constexpr int kMetricTileHeight = 108;
constexpr int kToneBadgeSize = 34;
constexpr int kToneIconSize = 17;
// Side of the icon-only calculator action, which is also the whole action's minimum size hint.
constexpr int kIconActionSize = 44;

// Opens the dashboard's pages through the route table.
class RouteDashboardNavigator : public DashboardNavigator {
public:
    // owner_ is the widget that routes open near; it is held in a QPointer so that deleting the
    // screen leaves it null rather than dangling.
    RouteDashboardNavigator(const ScreenContext& context, QWidget* owner)
        : context_(context)
        , owner_(owner)
    { }

    [[nodiscard]] QCoro::Task<> openPricingEditor(std::string entityId,
                                                  std::optional<std::string> connectionId) override
    {
        // An absent connectionId is passed to the route as an empty string.
        const RouteArguments arguments{{QStringLiteral("entityId"), qt(entityId)},
                                       {QStringLiteral("connectionId"), qt(connectionId.value_or(std::string()))}};
        (void)co_await pushRoute(context_, kPricingEditorRoute, arguments);
    }

    // Beside the shell's navigation, as its own entry opens it.
    void openPricePreview() override { showRouteNear(owner_, context_, kPricePreviewRoute); }

    void openConnections() override
    {
        // Opens on the App Store tab (0) and never closes after a save; with initialTab set, the
        // connections screen does not switch to the store that has accounts.
        showRoute(owner_, context_, kConnectionsRoute,
                  {{QStringLiteral("initialTab"), 0}, {QStringLiteral("popOnSuccess"), false}});
    }

    [[nodiscard]] QCoro::Task<> openCompetitorAnalysis() override
    {
        (void)co_await pushRoute(context_, kCompetitorAnalysisRoute);
    }

    [[nodiscard]] QCoro::Task<> openCompetitorWatch(std::string watchId) override
    {
        const RouteArguments arguments{{kCompetitorWatchIdArgument, qt(watchId)}};
        (void)co_await pushRoute(context_, kCompetitorWatchDetailRoute, arguments);
    }

private:
    // Held by value: a copy made from the context given to the constructor.
    ScreenContext context_;
    QPointer<QWidget> owner_;
};

// Wraps runScreenAction and drops its result, so runAction can spawn a plain Task<>; options carry
// the failure text and where failures are shown.
QCoro::Task<> runOnPage(QPointer<QWidget> page, QCoro::Task<> work, ScreenActionOptions options)
{
    (void)co_await runScreenAction(page, std::move(work), std::move(options));
}

// The header's calculator action. It asks for no more room than its icon form: the labelled
// form shows only on windows wide enough for it, and must not keep the window from narrowing
// to the compact form.
class PreviewHeaderAction : public QWidget {
public:
    // Reports only the icon size whatever the labelled button asks for, so layouts can narrow the
    // header; arrangeHeaderAction then swaps the button for the icon.
    [[nodiscard]] QSize minimumSizeHint() const override { return {kIconActionSize, kIconActionSize}; }
};

// The tone badge of an attention row or card: the tone's surface, a faint border in its colour
// and the icon in its colour.
class ToneBadge : public QWidget {
public:
    ToneBadge(AppIconRole icon, AppStatusTone tone, QWidget* parent = nullptr)
        : QWidget(parent)
        , icon_(icon)
        , tone_(tone)
    {
        // A fixed size keeps the icon inset computed in paintEvent exact.
        setFixedSize(kToneBadgeSize, kToneBadgeSize);
        // Colours are read at paint time, so a theme switch only needs a repaint.
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        const AppToneColors colors = toneColors(tone_, tokens);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px pen on whole pixels instead of blurring it over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withAlpha(colors.color, 0.2), 1));
        // The neutral tone uses the subtle surface instead of a tone surface of its own.
        painter.setBrush(tone_ == AppStatusTone::neutral ? tokens.surfaceSubtle : colors.surface);
        painter.drawRoundedRect(box, 8, 8);
        // (34 − 17) / 2 = 8.5 px on each side, which centres the 17 px icon in the badge.
        const qreal inset = (kToneBadgeSize - kToneIconSize) / 2.0;
        AppIcon::paint(painter, QRectF(inset, inset, kToneIconSize, kToneIconSize), icon_, colors.color);
    }

private:
    AppIconRole icon_;
    AppStatusTone tone_;
};

// A 1 px line in the border colour between the rows of a list.
class Divider : public QWidget {
public:
    Divider()
    {
        setFixedHeight(1);
        // Repaints with the new border colour when the theme changes.
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::instance().appColors().border); }
};

// The info case breaks out to the final return, so info and any value outside the named cases
// become the info tone.
AppStatusTone severityTone(DashboardActionSeverity severity)
{
    switch (severity) {
    case DashboardActionSeverity::critical:
        return AppStatusTone::destructive;
    case DashboardActionSeverity::warning:
        return AppStatusTone::warning;
    case DashboardActionSeverity::info:
        break;
    }
    return AppStatusTone::info;
}

// Same fallthrough as severityTone: info and unnamed values get the info icon.
AppIconRole severityIcon(DashboardActionSeverity severity)
{
    switch (severity) {
    case DashboardActionSeverity::critical:
        return AppIconRole::error;
    case DashboardActionSeverity::warning:
        return AppIconRole::warning;
    case DashboardActionSeverity::info:
        break;
    }
    return AppIconRole::info;
}

struct MetricLook {
    LocalizationKeys label;
    AppIconRole icon;
    const char* objectName;
};

// Label, icon and object name for each tile; upcoming and any unnamed value share the final
// return.
MetricLook metricLook(DashboardMetric metric)
{
    switch (metric) {
    case DashboardMetric::apps:
        return {LocalizationKeys::apps, AppIconRole::apps, "dashboard-apps-metric"};
    case DashboardMetric::products:
        return {LocalizationKeys::products, AppIconRole::workflows, "dashboard-products-metric"};
    case DashboardMetric::drafts:
        return {LocalizationKeys::featureUxDashboardDrafts, AppIconRole::copy, "dashboard-drafts-metric"};
    case DashboardMetric::upcoming:
        break;
    }
    return {LocalizationKeys::featureUxDashboardUpcoming, AppIconRole::changes, "dashboard-upcoming-metric"};
}

// A muted caption that wraps instead of clipping long text.
QLabel* caption(const QString& text)
{
    QLabel* label
        = plainLabel(text, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    label->setWordWrap(true);
    return label;
}

}  // namespace

// The controller is handed *sources_ and *navigator_, and it is parented to this screen.
DashboardScreen::DashboardScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , sources_(scopeDashboardSources(context.scope))
    , navigator_(std::make_unique<RouteDashboardNavigator>(context, this))
    , controller_(new DashboardScreenController(*sources_, context.scope.homeNavigationProvider(), *navigator_, this))
{
    setObjectName(QStringLiteral("dashboard-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildPage adds the page through layout(), so the layout must be set first.
    buildPage();

    // A refresh failure arrives as a code and is shown as an error notification that includes it.
    connect(controller_, &DashboardScreenController::refreshFailed, this, [this](const QString& code) {
        context_.notifications.showError(this,
                                         context_.localization.tr(LocalizationKeys::featureUxDashboardRefreshFailed,
                                                                  {{QStringLiteral("error"), code}}));
    });
    // Both the snapshot and the controller's own state, such as its refreshing flag, trigger
    // render.
    watch(context_.scope.dashboardSnapshotProvider(), this, [this] { render(); });
    watch(*controller_, this, [this] { render(); });
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::buildPage()
{
    // On a rebuild the old page leaves the screen at once but is deleted later: buildPage runs
    // from changeEvent, and the event still goes on to the old page's children after it returns.
    if (page_ != nullptr) {
        page_->hide();
        page_->deleteLater();
    }
    const Localization& localization = context_.localization;

    // The calculator: an icon on compact windows, a labelled button on larger ones.
    auto* previewAction = new PreviewHeaderAction;
    previewAction->setObjectName(QStringLiteral("dashboard-price-preview-action"));
    QHBoxLayout* previewRow = appRow(previewAction);
    const QString tryCalculator = localization.tr(LocalizationKeys::featureUxDashboardTryCalculator);
    // Both calculator forms are built each time; arrangeHeaderAction shows exactly one of them.
    previewIcon_ = new AppIconButton(AppIconRole::preview, tryCalculator, [this] { controller_->openPricePreview(); });
    previewButton_ = appButton(tryCalculator, AppButtonVariant::primary, [this] { controller_->openPricePreview(); });
    // The icon takes the primary foreground colour so it matches the label on the primary button.
    previewButton_->setIcon(AppIcon::icon(AppIconRole::preview, AppTheme::instance().appColors().primaryForeground));
    previewRow->addWidget(previewIcon_);
    previewRow->addWidget(previewButton_);
    refreshButton_ = new AppIconButton(AppIconRole::refresh, localization.tr(LocalizationKeys::refreshFromStore),
                                       [this] { refresh(); });
    refreshButton_->setObjectName(QStringLiteral("dashboard-refresh"));
    auto* header = new AppPageHeader({.title = localization.tr(LocalizationKeys::featureUxDashboardTitle),
                                      .description = localization.tr(LocalizationKeys::featureUxDashboardSubtitle),
                                      .trailing = previewAction,
                                      .actions = {refreshButton_},
                                      .compactInlineActions = true,
                                      .showBackButton = false},
                                     localization);

    auto* content = new QWidget;
    column_ = appColumn(content, 20);
    auto* scroll = new AppScrollArea;
    scroll->setObjectName(QStringLiteral("dashboard-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    view_ = new AsyncView(scroll, localization,
                          {.failureKey = LocalizationKeys::featureUxDashboardLoadFailed, .skeletonLines = 5});
    // Retry on a failed load runs the same guarded refresh as the header button.
    view_->setRetry([this] { refresh(); });

    page_ = new AppPageScaffold({.body = view_, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = scroll});
    layout()->addWidget(page_);
    // The calculator is picked for the current width right away; resizeEvent keeps it in step
    // after that.
    arrangeHeaderAction();
    // Fills the new view from the current state instead of waiting for the next change.
    render();
}

void DashboardScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Every text is built from the current locale: a switch builds the page again, its header too.
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        buildPage();
    }
}

void DashboardScreen::refresh()
{
    // A press while a refresh is already running is ignored, so refreshes never overlap.
    if (controller_->isRefreshing()) {
        return;
    }
    // The controller shows the failure on the page; it then goes on to the application's handler.
    spawn(this, controller_->refresh(), "DashboardScreen.refresh");
}

void DashboardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeHeaderAction();
}

void DashboardScreen::arrangeHeaderAction()
{
    // Compact windows show the icon, all others the labelled button.
    const bool compact = windowClassFor(width()) == AppWindowClass::compact;
    previewIcon_->setVisible(compact);
    previewButton_->setVisible(!compact);
}

void DashboardScreen::runAction(QCoro::Task<> task)
{
    // Dashboard actions run detached and tied to this page; a failure is reported with the
    // featureUxPreviewRetry text through the screen's notifications.
    spawn(this,
          runOnPage(this, std::move(task),
                    {.failureKey = LocalizationKeys::featureUxPreviewRetry,
                     .localization = &context_.localization,
                     .notifications = &context_.notifications}),
          "DashboardScreen.action");
}

void DashboardScreen::render()
{
    // A snapshot built before the accounts are first read counts none of them: until then the
    // page shows loading, not the invitation to connect an account the user already has. The
    // snapshot is built again once they are read, which renders the page again.
    const AsyncValue<std::vector<AppConnection>>& accounts = context_.scope.connectionsProvider().state();
    // True while the account list has neither a value nor an error. The page then shows loading
    // even if a snapshot exists; once the list is read or has failed, the snapshot provider's own
    // state is shown.
    const bool accountsUnread = accounts.valueOrNull() == nullptr && !accounts.hasError();
    const AsyncValue<DashboardSnapshot> snapshot = accountsUnread ? AsyncValue<DashboardSnapshot>::loading()
                                                                  : context_.scope.dashboardSnapshotProvider().value();
    // canRefresh is told whether a snapshot is on screen.
    refreshButton_->setEnabled(controller_->canRefresh(snapshot.valueOrNull() != nullptr));
    view_->present(snapshot, [this](const DashboardSnapshot& shown) { renderContent(shown); });
}

void DashboardScreen::renderContent(const DashboardSnapshot& snapshot)
{
    // Each render rebuilds the content from scratch.
    clearLayout(column_);
    // With zero connections, only the invitation to connect shows; metrics and lists are skipped.
    if (snapshot.totalConnections == 0) {
        column_->addWidget(buildNoConnections());
        column_->addStretch(1);
        return;
    }
    const Localization& localization = context_.localization;
    // render also runs on controller changes, so this banner appears and goes with the refreshing
    // flag.
    if (controller_->isRefreshing()) {
        auto* banner
            = new AppInlineBanner(localization.tr(LocalizationKeys::refreshFromStore),
                                  localization.tr(LocalizationKeys::featureUxDashboardRefreshing), AppStatusTone::info);
        banner->setObjectName(QStringLiteral("dashboard-refreshing"));
        column_->addWidget(banner);
    }
    // The time the snapshot was generated, formatted in the current locale.
    QLabel* cachedAt = caption(localization.tr(
        LocalizationKeys::featureUxDashboardCachedAt,
        {{QStringLiteral("time"), qt(formatLocalTime(snapshot.generatedAt, localization.locale().toStdString()))}}));
    cachedAt->setObjectName(QStringLiteral("dashboard-cached-at"));
    column_->addWidget(cachedAt);
    column_->addWidget(buildMetrics(snapshot));
    // The attention list and the side panel sit side by side.
    column_->addWidget(new AppSplitView(buildAttention(snapshot), buildSidePanel(snapshot)));
    column_->addWidget(buildRecentChanges(snapshot));
    column_->addStretch(1);
}

QWidget* DashboardScreen::buildNoConnections()
{
    const Localization& localization = context_.localization;
    QPushButton* connect = appButton(localization.tr(LocalizationKeys::connections), AppButtonVariant::primary,
                                     [this] { controller_->openConnections(); });
    connect->setObjectName(QStringLiteral("dashboard-connect"));
    QPushButton* preview = appButton(localization.tr(LocalizationKeys::featureUxDashboardTryCalculator),
                                     AppButtonVariant::outline, [this] { controller_->openPricePreview(); });
    preview->setObjectName(QStringLiteral("dashboard-empty-price-preview"));
    auto* empty = new AppEmptyState(
        AppIconRole::apps, localization.tr(LocalizationKeys::featureUxDashboardNoConnections),
        localization.tr(LocalizationKeys::featureUxDashboardNoConnectionsDescription), connect, preview);
    empty->setObjectName(QStringLiteral("dashboard-no-connections"));
    return empty;
}

QWidget* DashboardScreen::buildMetrics(const DashboardSnapshot& snapshot)
{
    const std::vector<DashboardMetricTile> tiles = dashboardMetricTiles(snapshot);
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("dashboard-metrics"));
    // Between 2 columns and one per tile: with four tiles, the grid can use 2 to 4 columns, each
    // at least 168 px wide.
    auto* layout = new AppResponsiveGrid({.minColumns = 2,
                                          .maxColumns = static_cast<int>(tiles.size()),
                                          .childAspectRatio = 1.55,
                                          .mainAxisExtent = kMetricTileHeight,
                                          .minTileWidth = 168},
                                         grid);
    for (const DashboardMetricTile& tile : tiles) {
        const MetricLook look = metricLook(tile.metric);
        std::function<void()> onTap;
        // Only the apps and upcoming tiles react to taps; the others get an empty onTap. The
        // upcoming action captures the snapshot by value, so it acts on the data shown.
        if (tile.metric == DashboardMetric::apps) {
            onTap = [this] { controller_->openApps(); };
        } else if (tile.metric == DashboardMetric::upcoming) {
            onTap = [this, snapshot] { runAction(controller_->openUpcoming(snapshot)); };
        }
        auto* widget = new AppMetricTile(context_.localization.tr(look.label), qt(formatCount(tile.value)), look.icon,
                                         std::move(onTap));
        widget->setObjectName(QString::fromLatin1(look.objectName));
        layout->addWidget(widget);
    }
    return grid;
}

QWidget* DashboardScreen::buildAttention(const DashboardSnapshot& snapshot)
{
    const Localization& localization = context_.localization;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("dashboard-attention"));
    QVBoxLayout* column = appColumn(panel, 8);
    column->addWidget(new AppSectionHeader(localization.tr(LocalizationKeys::featureUxDashboardNeedsAttention)));
    // dashboardAttentionRows chooses which items show; when none do, a healthy banner takes their
    // place.
    const std::vector<DashboardActionItem> rows = dashboardAttentionRows(snapshot.actionItems);
    if (rows.empty()) {
        column->addWidget(new AppInlineBanner(localization.tr(LocalizationKeys::featureUxDashboardHealthy),
                                              localization.tr(LocalizationKeys::featureUxDashboardNoAction),
                                              AppStatusTone::success));
    }
    for (const DashboardActionItem& item : rows) {
        const QString title = qt(dashboardItemTitle(item, localization.messageTranslator()));
        auto* body = new QWidget;
        QHBoxLayout* row = appRow(body, 12);
        row->addWidget(new ToneBadge(severityIcon(item.severity), severityTone(item.severity)), 0, Qt::AlignTop);
        auto* texts = new QWidget;
        QVBoxLayout* textColumn = appColumn(texts, 2);
        textColumn->addWidget(new AppElidedLabel(title, AppTextRole{&AppTypography::bodyStrong}));
        QLabel* description = caption(qt(dashboardItemDescription(item, localization.messageTranslator())));
        // A write's item tells each count of its lines: the text wraps whole, never cut mid-line.
        textColumn->addWidget(description);
        row->addWidget(texts, 1);
        // Only items that dashboardDismissibleAudit accepts get a dismiss button.
        if (dashboardDismissibleAudit(item)) {
            // The entry stays in the change history as it is; only its item leaves the dashboard.
            auto* dismiss
                = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::featureUxDashboardDismiss),
                                    [this, item] { runAction(controller_->dismiss(item)); });
            dismiss->setObjectName(QStringLiteral("dashboard-attention-dismiss"));
            row->addWidget(dismiss, 0, Qt::AlignVCenter);
        }
        row->addWidget(new AppIconView(AppIconRole::chevronRight, 16, tokenColor(&AppColorTokens::mutedForeground)), 0,
                       Qt::AlignVCenter);
        // The whole row is tappable and runs the item's action, with the title as its semantic
        // label.
        auto* surface = new AppSurface(body,
                                       {.variant = AppSurfaceVariant::interactive,
                                        .padding = QMargins(14, 12, 14, 12),
                                        .onTap = [this, item] { runAction(controller_->handleAction(item)); },
                                        .semanticLabel = title});
        surface->setObjectName(QStringLiteral("dashboard-attention-row"));
        // The row carries its item id as a property.
        surface->setProperty("itemId", qt(item.id));
        column->addWidget(surface);
    }
    return panel;
}

QWidget* DashboardScreen::buildSidePanel(const DashboardSnapshot& snapshot)
{
    auto* side = new QWidget;
    QVBoxLayout* column = appColumn(side, 16);
    column->addWidget(buildPricePreviewCard());
    column->addWidget(buildHealth(snapshot));
    // The operations banner shows only while at least one operation is active; the count fills
    // both texts.
    if (snapshot.activeOperations > 0) {
        const Localization& localization = context_.localization;
        const Localization::NamedArgs count{{QStringLiteral("count"), QString::number(snapshot.activeOperations)}};
        // These texts are looked up by string key through trKey, with the count as a named
        // argument.
        auto* operations = new AppInlineBanner(
            localization.trKey(QStringLiteral("feature_ux.dashboard.operations.title"), count),
            localization.trKey(QStringLiteral("feature_ux.dashboard.operations.description"), count),
            AppStatusTone::info);
        operations->setObjectName(QStringLiteral("dashboard-operations"));
        column->addWidget(operations);
    }
    return side;
}

QWidget* DashboardScreen::buildPricePreviewCard()
{
    const Localization& localization = context_.localization;
    const QString title = localization.tr(LocalizationKeys::helpPricePreviewTitle);
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 8);
    column->addWidget(new ToneBadge(AppIconRole::preview, AppStatusTone::info));
    column->addWidget(plainLabel(title, AppTextRole{&AppTypography::cardTitle}));
    column->addWidget(caption(localization.tr(LocalizationKeys::helpPricePreviewDescription)));
    auto* link = new QWidget;
    QHBoxLayout* linkRow = appRow(link, 6);
    linkRow->addWidget(plainLabel(localization.tr(LocalizationKeys::featureUxDashboardTryCalculator),
                                  AppTextRole{&AppTypography::label, tokenColor(&AppColorTokens::info)}));
    linkRow->addWidget(new AppIconView(AppIconRole::chevronRight, 16, tokenColor(&AppColorTokens::info)));
    linkRow->addStretch(1);
    column->addWidget(link);
    // Tapping the card opens the price preview, like the header action.
    auto* card = new AppSurface(body,
                                {.variant = AppSurfaceVariant::interactive,
                                 .onTap = [this] { controller_->openPricePreview(); },
                                 .semanticLabel = title});
    card->setObjectName(QStringLiteral("dashboard-price-preview-card"));
    return card;
}

QWidget* DashboardScreen::buildHealth(const DashboardSnapshot& snapshot)
{
    const Localization& localization = context_.localization;
    // dashboardHealth decides healthy or not; that choice picks the badge text, icon and tone.
    const DashboardHealth health = dashboardHealth(snapshot);
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 10);
    auto* badge = health.healthy
        ? new AppStatusBadge(localization.tr(LocalizationKeys::featureUxDashboardHealthy), AppIconRole::success,
                             AppStatusTone::success)
        : new AppStatusBadge(localization.tr(LocalizationKeys::featureUxDashboardNeedsAttention), AppIconRole::warning,
                             AppStatusTone::warning);
    badge->setObjectName(QStringLiteral("dashboard-health-badge"));
    column->addWidget(badge, 0, Qt::AlignLeft);
    QLabel* summary
        = plainLabel(localization.tr(LocalizationKeys::featureUxDashboardConnectionSummary,
                                     {{QStringLiteral("healthy"), QString::number(health.healthyConnections)},
                                      {QStringLiteral("total"), QString::number(health.totalConnections)}}),
                     AppTextRole{&AppTypography::body});
    summary->setObjectName(QStringLiteral("dashboard-health-summary"));
    summary->setWordWrap(true);
    column->addWidget(summary);
    auto* panel = new AppSurface(body);
    panel->setObjectName(QStringLiteral("dashboard-health"));
    return panel;
}

QWidget* DashboardScreen::buildRecentChanges(const DashboardSnapshot& snapshot)
{
    const Localization& localization = context_.localization;
    const QString title = localization.tr(LocalizationKeys::featureUxDashboardRecentChanges);
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("dashboard-recent-changes"));
    QVBoxLayout* column = appColumn(section, 8);
    column->addWidget(new AppSectionHeader(title));
    // With no recent entries, a neutral banner stands in for the list.
    if (snapshot.recentAuditEntries.empty()) {
        column->addWidget(new AppInlineBanner(
            localization.tr(LocalizationKeys::featureUxDashboardNoRecentChanges),
            localization.tr(LocalizationKeys::featureUxDashboardNoRecentChangesDescription), AppStatusTone::neutral));
        return section;
    }
    // The locale is read once and used for every row.
    const std::string locale = localization.locale().toStdString();
    auto* list = new QWidget;
    QVBoxLayout* rows = appColumn(list);
    for (std::size_t index = 0; index < snapshot.recentAuditEntries.size(); ++index) {
        const AuditLogEntry& entry = snapshot.recentAuditEntries[index];
        // Dividers go only between rows: n entries get n − 1 dividers.
        if (index > 0) {
            rows->addWidget(new Divider);
        }
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("dashboard-recent-change"));
        QHBoxLayout* line = appRow(row, 12);
        line->setContentsMargins(0, 10, 0, 10);
        // The outcome's tone: a write partly taken is a warning, never a failure.
        const WriteOutcomeTone tone = writeOutcomeWords(writeOutcome(entry), entry.platform).tone;
        // The colour is given as a function of the theme tokens, not as a fixed colour.
        line->addWidget(new AppIconView(appToneIcon(tone), 18, [tone = appTone(tone)](const AppColorTokens& tokens) {
            return toneColors(tone, tokens).color;
        }));
        auto* texts = new QWidget;
        QVBoxLayout* textColumn = appColumn(texts, 2);
        // The row title is built from the snapshot and the entry's index.
        textColumn->addWidget(
            new AppElidedLabel(qt(dashboardRecentChangeTitle(snapshot, index, localization.messageTranslator())),
                               AppTextRole{&AppTypography::bodyStrong}));
        textColumn->addWidget(caption(qt(formatLocalDateTime(entry.timestamp, locale))));
        line->addWidget(texts, 1);
        rows->addWidget(row);
    }
    column->addWidget(new AppSurface(list, {.padding = QMargins(16, 4, 16, 4)}));
    return section;
}

}  // namespace ferrolin
