#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

class QObject;
class QWidget;

namespace ferrolin {

class AppScope;
class Localization;
class Navigator;
class NotificationService;
class ScreenRoutes;
enum class HomeTab;

// The names of the application's routes.
inline const QString kHomeRoute = QStringLiteral("/home");
inline const QString kOnboardingRoute = QStringLiteral("/onboarding");
inline const QString kConnectionsRoute = QStringLiteral("/connections");
inline const QString kPricePreviewRoute = QStringLiteral("/price-preview");
inline const QString kPriceStrategiesRoute = QStringLiteral("/price-strategies");
// A product's pricing editor: "entityId", and "connectionId" (blank: any connection).
inline const QString kPricingEditorRoute = QStringLiteral("/pricing-editor");

inline const QString kStrategyEditorRoute = QStringLiteral("/strategy-editor");
inline const QString kCompetitorAnalysisRoute = QStringLiteral("/competitor-analysis");
inline const QString kCompetitorWatchlistRoute = QStringLiteral("/competitor-watchlist");
// One watched competitor app, by the watch item id given as "watchId".
inline const QString kCompetitorWatchDetailRoute = QStringLiteral("/competitor-watch-detail");
inline const QString kCompetitorWatchIdArgument = QStringLiteral("watchId");

// The strategy editor's optional argument: the id of the strategy to edit (none creates one).
inline const QString kStrategyIdArgument = QStringLiteral("strategyId");

inline const QString kLanguageRoute = QStringLiteral("/language");
inline const QString kHelpRoute = QStringLiteral("/help");
inline const QString kContactRoute = QStringLiteral("/contact");
inline const QString kPrivacyRoute = QStringLiteral("/privacy");
inline const QString kTermsRoute = QStringLiteral("/terms");
// An app of the catalogue, by its "catalogKey".
inline const QString kAppDetailRoute = QStringLiteral("/app-detail");
// An app's own price status, for the PricingEntity given as "entity".
inline const QString kAppPriceDetailRoute = QStringLiteral("/app-price-detail");

// What every page needs, handed once to whoever builds it. Everything outlives the pages.
struct ScreenContext {
    AppScope& scope;
    const Localization& localization;
    const NotificationService& notifications;
    // The window's page stack: where a page opens others and closes itself.
    Navigator& navigator;
    const ScreenRoutes& routes;
};

// What a route that takes arguments is given (a product's editor takes the product), by name.
using RouteArguments = QVariantMap;

// The pages one screen may open from another, by route name, and the home shell's tab pages. The
// application's one table (src/app/routes.cpp) is the only implementation; a page asks it instead
// of building another screen's page itself.
class ScreenRoutes {
public:
    virtual ~ScreenRoutes() = default;

    // The route's page; null for a name the table does not know or arguments its builder needs
    // and did not get, which is a fault of the caller and is logged.
    [[nodiscard]] virtual QWidget* buildPage(const QString& name, const ScreenContext& context,
                                             const RouteArguments& arguments = {}) const = 0;
    [[nodiscard]] virtual QWidget* buildTab(HomeTab tab, const ScreenContext& context) const = 0;
};

// Pushes the route's page above the current one and completes with what it was popped with;
// a route that builds nothing pushes nothing and completes at once with no result.
[[nodiscard]] QCoro::Task<QVariant> pushRoute(const ScreenContext& context, const QString& name,
                                              const RouteArguments& arguments = {});
// The same for a caller that waits for nothing; `owner` ends the wait when it goes.
void showRoute(QObject* owner, const ScreenContext& context, const QString& name, const RouteArguments& arguments = {});
// Shows the route's page on the page stack nearest to `owner`: the home shell keeps one beside its
// navigation for the pages that navigation opens, so they show with it; elsewhere the window's.
void showRouteNear(QWidget* owner, const ScreenContext& context, const QString& name,
                   const RouteArguments& arguments = {});
// The route a page was opened by, as a property of the page.
inline constexpr const char* kRouteNameProperty = "routeName";

}  // namespace ferrolin
