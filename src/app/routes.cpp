/*
 * Maps route names and home tabs to the functions that build their pages, kept in one static
 * table. buildPage finds an entry by name and refuses the request, with a logged error, when any
 * required argument is absent. It then adds focus dismissal and drag-scrolling to the built page.
 * buildTab looks up the tab's builder and returns its page without that wrapping. Several builders
 * reach the root view through the navigator, so that finishing onboarding and starting over are
 * handled there. A null return from either lookup means nothing was opened.
 */
#include "app/routes.h"

#include <algorithm>

#include "app/ferrolin_app.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/home_navigation.h"
#include "state/watch.h"
#include "ui/apps/app_detail_screen.h"
#include "ui/apps/app_list_screen.h"
#include "ui/bulk_pricing/bulk_pricing_screen.h"
#include "ui/change_history/audit_log_screen.h"
#include "ui/competitor/competitor_analysis_screen.h"
#include "ui/competitor/competitor_watch_screens.h"
#include "ui/connections/connections_screen.h"
#include "ui/dashboard/dashboard_screen.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/navigator.h"
#include "ui/help/help_screen.h"
#include "ui/home_shell/home_shell.h"
#include "ui/onboarding/onboarding_screen.h"
#include "ui/price_preview/price_preview_screen.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/settings/language_selection_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/strategies/strategy_editor_screen.h"
#include "ui/strategies/strategy_list_screen.h"
#include "ui/support/support_pages.h"
#include "ui/widgets/dismiss_keyboard_on_tap_outside.h"
#include "ui/widgets/mouse_drag_scrolling.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Category under which this file's errors are logged.
constexpr std::string_view kLog = "Routes";

// Focus dismissal and mouse drag-scrolling for one routed page.
QWidget* withPageBehaviour(QWidget* page)
{
    // Focus dismissal is attached at once. Drag-scrolling is deferred through afterFrame and
    // applies to the page as it stands when that callback runs.
    new DismissKeyboardOnTapOutside(page);
    // Every list of the page can also be dragged with the mouse; text boxes keep it for selecting.
    afterFrame(page, [page] { enableMouseDragScrolling(page); });
    // Returns the same page, so buildPage can wrap a builder's result in one expression.
    return page;
}

// The home route takes no arguments; any that are given are ignored.
QWidget* buildHome(const ScreenContext& context, const RouteArguments&)
{
    return new HomeShell(context);
}

// The root view that holds the page stack stores the flag and hands over to the shell.
QWidget* buildOnboarding(const ScreenContext& context, const RouteArguments&)
{
    // The navigator's address is captured rather than the context, because both callbacks run
    // later, after this builder has returned and the context reference may no longer be valid.
    Navigator* navigator = &context.navigator;
    OnboardingCompletion completion{.storeFlag = [navigator]() -> QCoro::Task<> {
                                        FerrolinApp* app = FerrolinApp::of(navigator);
                                        // When the navigator has no root view above it, storing
                                        // the flag throws StateError, while showHome below just
                                        // does nothing.
                                        if (app == nullptr) {
                                            throw StateError("Onboarding is shown outside the root view.");
                                        }
                                        // The root view's task is returned without being awaited.
                                        // The lambda is therefore an ordinary function, and the
                                        // throw above happens at call time.
                                        return app->storeOnboardingFlag();
                                    },
                                    .showHome =
                                        [navigator] {
                                            if (FerrolinApp* app = FerrolinApp::of(navigator)) {
                                                app->showHomeAfterOnboarding();
                                            }
                                        }};
    // The completion callbacks are moved into the screen, which holds them from here on.
    return new OnboardingScreen(context, std::move(completion));
}

// Without a tab the page opens on the store the user has connected, if only one; it stays open
// after a save.
QWidget* buildConnections(const ScreenContext& context, const RouteArguments& arguments)
{
    // An absent initialTab gives an invalid QVariant, which is passed as nullopt so the screen
    // picks its own tab; initialTab 2 opens tab 2.
    const QVariant tab = arguments.value(QStringLiteral("initialTab"));
    // popOnSuccess is false when absent; true asks the screen to close after a save.
    return new ConnectionsScreen(context, tab.isValid() ? std::optional<int>(tab.toInt()) : std::nullopt,
                                 arguments.value(QStringLiteral("popOnSuccess"), false).toBool());
}

QWidget* buildPricePreview(const ScreenContext& context, const RouteArguments&)
{
    return new PricePreviewScreen(context);
}

QWidget* buildPriceStrategies(const ScreenContext& context, const RouteArguments&)
{
    return new StrategyListScreen(context);
}

// Edits the loaded strategy the argument names; without one, or for an id the list no longer
// holds, the editor creates a new strategy.
QWidget* buildStrategyEditor(const ScreenContext& context, const RouteArguments& arguments)
{
    // Left empty unless a loaded strategy's id matches, which makes the editor create a new
    // strategy.
    std::optional<CustomStrategy> strategy;
    // A missing argument becomes an empty id, which skips the search entirely.
    const std::string id = arguments.value(kStrategyIdArgument).toString().toStdString();
    // A null list, meaning no strategies are loaded, also leads to a new strategy.
    if (const std::vector<CustomStrategy>* loaded = context.scope.customStrategiesProvider().state().valueOrNull();
        loaded != nullptr && !id.empty()) {
        // The loop does not stop at a match, so when two loaded strategies share an id the last
        // one is edited.
        for (const CustomStrategy& candidate : *loaded) {
            if (candidate.id == id) {
                strategy = candidate;
            }
        }
    }
    return new StrategyEditorScreen(context, std::move(strategy));
}

QWidget* buildCompetitorAnalysis(const ScreenContext& context, const RouteArguments&)
{
    return new CompetitorAnalysisScreen(context);
}

QWidget* buildCompetitorWatchlist(const ScreenContext& context, const RouteArguments&)
{
    return new CompetitorWatchlistScreen(context);
}

QWidget* buildCompetitorWatchDetail(const ScreenContext& context, const RouteArguments& arguments)
{
    // The table marks this id as required, so a request without it never reaches this builder.
    return new CompetitorWatchDetailScreen(context,
                                           arguments.value(kCompetitorWatchIdArgument).toString().toStdString());
}

QWidget* buildPricingEditor(const ScreenContext& context, const RouteArguments& arguments)
{
    // The table requires entityId but not connectionId; when connectionId is absent, the screen
    // gets an empty string.
    return new PricingEditorScreen(context, arguments.value(QStringLiteral("entityId")).toString(),
                                   arguments.value(QStringLiteral("connectionId")).toString());
}

QWidget* buildHelp(const ScreenContext& context, const RouteArguments&)
{
    // Each support page builds its contact details anew each time it is opened.
    return new HelpScreen(context, buildSupportContact());
}

QWidget* buildContact(const ScreenContext& context, const RouteArguments&)
{
    return new ContactUsScreen(context, buildSupportContact());
}

QWidget* buildPrivacy(const ScreenContext& context, const RouteArguments&)
{
    return new PrivacyScreen(context, buildSupportContact());
}

QWidget* buildTerms(const ScreenContext& context, const RouteArguments&)
{
    return new TermsScreen(context, buildSupportContact());
}

// Tab builders take only the context, unlike route builders, which also get arguments.
QWidget* buildChanges(const ScreenContext& context)
{
    return new AuditLogScreen(context);
}

QWidget* buildLanguageSelection(const ScreenContext& context, const RouteArguments&)
{
    return new LanguageSelectionScreen(context);
}

QWidget* buildWorkflows(const ScreenContext& context)
{
    // The workflows tab puts the bulk pricing screen inside a WorkflowScreen, which gets only the
    // localization and that inner page.
    return new WorkflowScreen(context.localization, new BulkPricingScreen(context));
}

QWidget* buildSettingsTab(const ScreenContext& context)
{
    // The root view that holds the page stack starts the application over.
    return new SettingsScreen(context, [navigator = &context.navigator] {
        // Does nothing when the settings screen has no root view above it.
        if (FerrolinApp* app = FerrolinApp::of(navigator)) {
            app->startOver();
        }
    });
}

QWidget* buildAppDetail(const ScreenContext& context, const RouteArguments& arguments)
{
    // catalogKey is required by the table, so it is always present here.
    return new AppDetailScreen(context, arguments.value(QStringLiteral("catalogKey")).toString().toStdString());
}

QWidget* buildAppPriceDetail(const ScreenContext& context, const RouteArguments& arguments)
{
    // entity must hold a PricingEntity; a QVariant of another type makes value<PricingEntity>()
    // return a default-built entity.
    return new AppPriceDetailScreen(context, arguments.value(QStringLiteral("entity")).value<PricingEntity>());
}

QWidget* buildAppList(const ScreenContext& context)
{
    return new AppListScreen(context);
}

QWidget* buildDashboard(const ScreenContext& context)
{
    return new DashboardScreen(context);
}

}  // namespace

// Both tables are taken by value and moved in, so the caller's vectors are not copied again.
Routes::Routes(std::vector<RouteEntry> routes, std::vector<TabRouteEntry> tabs)
    : routes_(std::move(routes))
    , tabs_(std::move(tabs))
{ }

const Routes& Routes::application()
{
    // A function-local static, built on the first call and shared by every later caller; C++
    // initialises it only once, even when first calls happen at the same time.
    static const Routes table(
        {
            {.name = kHomeRoute, .requiredArguments = {}, .build = &buildHome},
            {.name = kOnboardingRoute, .requiredArguments = {}, .build = &buildOnboarding},
            {.name = kConnectionsRoute, .requiredArguments = {}, .build = &buildConnections},
            {.name = kPricePreviewRoute, .requiredArguments = {}, .build = &buildPricePreview},
            {.name = kPriceStrategiesRoute, .requiredArguments = {}, .build = &buildPriceStrategies},
            {.name = kPricingEditorRoute,
             .requiredArguments = {QStringLiteral("entityId")},
             .build = &buildPricingEditor},

            {.name = kStrategyEditorRoute, .requiredArguments = {}, .build = &buildStrategyEditor},
            {.name = kCompetitorAnalysisRoute, .requiredArguments = {}, .build = &buildCompetitorAnalysis},
            {.name = kCompetitorWatchlistRoute, .requiredArguments = {}, .build = &buildCompetitorWatchlist},
            {.name = kCompetitorWatchDetailRoute,
             .requiredArguments = {kCompetitorWatchIdArgument},
             .build = &buildCompetitorWatchDetail},
            {.name = kHelpRoute, .requiredArguments = {}, .build = &buildHelp},
            {.name = kContactRoute, .requiredArguments = {}, .build = &buildContact},
            {.name = kPrivacyRoute, .requiredArguments = {}, .build = &buildPrivacy},
            {.name = kTermsRoute, .requiredArguments = {}, .build = &buildTerms},
            {.name = kLanguageRoute, .requiredArguments = {}, .build = &buildLanguageSelection},
            {.name = kAppDetailRoute, .requiredArguments = {QStringLiteral("catalogKey")}, .build = &buildAppDetail},
            {.name = kAppPriceDetailRoute,
             .requiredArguments = {QStringLiteral("entity")},
             .build = &buildAppPriceDetail},
        },
        {
            {.tab = HomeTab::home, .build = &buildDashboard},
            {.tab = HomeTab::apps, .build = &buildAppList},
            {.tab = HomeTab::workflows, .build = &buildWorkflows},
            {.tab = HomeTab::changes, .build = &buildChanges},
            {.tab = HomeTab::settings, .build = &buildSettingsTab},
        });
    return table;
}

QWidget* Routes::buildPage(const QString& name, const ScreenContext& context, const RouteArguments& arguments) const
{
    // Linear search by name; if two entries share a name, the first one wins.
    const auto entry = std::find_if(routes_.begin(), routes_.end(),
                                    [&name](const RouteEntry& candidate) { return candidate.name == name; });
    // An unknown name is logged and gives null rather than throwing, so the caller must check for
    // null.
    if (entry == routes_.end()) {
        logError(kLog, "No route is named " + name.toStdString() + "; nothing was opened.");
        return nullptr;
    }
    // Only the presence of each argument is checked, not its type; an entity argument that holds a
    // string still passes.
    for (const QString& required : entry->requiredArguments) {
        if (!arguments.contains(required)) {
            logError(kLog,
                     "The route " + name.toStdString() + " needs the argument " + required.toStdString()
                         + "; nothing was opened.");
            return nullptr;
        }
    }
    // The page behaviour is added after the builder returns, so no builder has to add it itself.
    return withPageBehaviour(entry->build(context, arguments));
}

QWidget* Routes::buildTab(HomeTab tab, const ScreenContext& context) const
{
    // The same linear search for tabs; the first entry for a tab wins.
    const auto entry = std::find_if(tabs_.begin(), tabs_.end(),
                                    [tab](const TabRouteEntry& candidate) { return candidate.tab == tab; });
    if (entry == tabs_.end()) {
        logError(kLog, "No page is given for a home tab; the shell shows its placeholder.");
        return nullptr;
    }
    // Unlike buildPage, tab pages are returned without withPageBehaviour.
    return entry->build(context);
}

}  // namespace ferrolin
