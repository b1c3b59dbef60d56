#include "app/ferrolin_app.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/onboarding_flag.h"
#include "app/routes.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/app_lifecycle.h"
#include "services/preferences_service.h"
#include "services/support/task_helpers.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/connections_controller.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/watch.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/home_shell/home_shell.h"
#include "ui/widgets/app_toast_host.h"
#include "utils/localization.h"

namespace ferrolin {

FerrolinApp::FerrolinApp(FerrolinAppDependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , dependencies_(std::move(dependencies))
    , titleBar_(dependencies_.titleBarSend)
    , onboardingFlag_(std::make_unique<OnboardingFlagController>(dependencies_.preferencesStore))
    , navigator_(new Navigator)
    , notifications_(dependencies_.sleeper)
    , context_{.scope = dependencies_.scope,
               .localization = dependencies_.localization,
               .notifications = notifications_,
               .navigator = *navigator_,
               .routes = Routes::application()}
{
    setObjectName(QStringLiteral("ferrolin-app"));
    appColumn(this)->addWidget(navigator_);
    connect(navigator_, &Navigator::routesChanged, this, [this] { scheduleTitleBarUpdate(); });

    AppPreferencesController& preferences = dependencies_.scope.appPreferencesProvider();
    watch(preferences, this, [this] { applyPreferences(); });
    applyPreferences();
    watch(*onboardingFlag_, this, [this] { showFirstScreen(); });
    showFirstScreen();
    connect(&dependencies_.lifecycle, &AppLifecycle::stateChanged, this, &FerrolinApp::didChangeLifecycleState);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] { scheduleTitleBarUpdate(); });
    // Default account names are words of the current language; every page reads them from the
    // accounts' state, which puts them in the new language here.
    ConnectionsController& connections = dependencies_.scope.connectionsProvider();
    connect(&dependencies_.localization, &Localization::localeChanged, &connections,
            [&connections] { connections.retranslate(); });
}

FerrolinApp::~FerrolinApp()
{
    // The sheets read their close button's text from this localization, which goes with the app:
    // a later sheet (another window, a test after this one) must not read it.
    if (shownOnce_) {
        AppDetailSheet::useTexts(nullptr);
    }
}

HomeShell* FerrolinApp::homeShell() const
{
    QWidget* current = navigator_->currentPage();
    if (auto* shell = qobject_cast<HomeShell*>(current)) {
        return shell;
    }
    return current != nullptr ? current->findChild<HomeShell*>() : nullptr;
}

FerrolinApp* FerrolinApp::of(QWidget* widget)
{
    for (QWidget* ancestor = widget; ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* app = qobject_cast<FerrolinApp*>(ancestor)) {
            return app;
        }
    }
    return nullptr;
}

void FerrolinApp::showFirstScreen()
{
    if (onboardingDone_) {
        return;
    }
    const AsyncValue<bool>& flag = onboardingFlag_->state();
    FirstScreen next = FirstScreen::loading;
    if (flag.hasData()) {
        next = *flag.dataOrNull() ? FirstScreen::home : FirstScreen::onboarding;
    } else if (flag.hasError()) {
        next = FirstScreen::onboarding;
    }
    if (next == firstScreen_ && navigator_->depth() > 0) {
        return;
    }
    firstScreen_ = next;
    switch (next) {
    case FirstScreen::loading:
        navigator_->setRoot(buildLoading());
        break;
    case FirstScreen::home:
        navigator_->setRoot(buildRoute(kHomeRoute));
        break;
    case FirstScreen::onboarding:
        navigator_->setRoot(buildRoute(kOnboardingRoute));
        break;
    }
}

void FerrolinApp::applyPreferences()
{
    const AsyncValue<AppPreferences>& state = dependencies_.scope.appPreferencesProvider().state();
    ThemeMode mode = ThemeMode::system;
    if (const AppPreferences* loaded = state.dataOrNull()) {
        mode = loaded->themeMode;
    } else {
        try {
            mode = dependencies_.scope.preferencesServiceProvider().themeMode();
        } catch (const std::exception&) {
            // Not initialised (or unreadable): the system's appearance until the settings load.
        }
    }
    AppTheme::instance().setMode(mode);
    if (const AppPreferences* loaded = state.dataOrNull(); loaded != nullptr && loaded->localeCode) {
        applyLocale();
    }
}

void FerrolinApp::applyLocale()
{
    QPointer<FerrolinApp> self(this);
    // The locale stored when the frame comes, not when it was asked for: a change shown and taken
    // back within one turn (a failed write) switches nothing.
    afterFrame(this, [self] {
        if (!self) {
            return;
        }
        const AppPreferences* loaded = self->dependencies_.scope.appPreferencesProvider().state().dataOrNull();
        if (loaded == nullptr || !loaded->localeCode) {
            return;
        }
        const QStringList parts = QString::fromStdString(*loaded->localeCode).split(QLatin1Char('-'));
        // A language without a country is not one of the offered locales.
        if (parts.size() < 2) {
            return;
        }
        const QString locale = parts[0] + QLatin1Char('-') + parts[1];
        if (!Localization::supportedLocales().contains(locale) || self->dependencies_.localization.locale() == locale) {
            return;
        }
        self->dependencies_.localization.setLocale(locale);
    });
}

void FerrolinApp::didChangeLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed) {
        scheduleAutomation();
    }
}

void FerrolinApp::scheduleAutomation()
{
    if (!dependencies_.runAutomation) {
        return;
    }
    afterFrame(this, [run = dependencies_.runAutomation] { run(); });
}

void FerrolinApp::scheduleTitleBarUpdate()
{
    afterFrame(this, [this] { titleBar_.update(AppTheme::instance().brightness()); });
}

void FerrolinApp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_) {
        return;
    }
    shownOnce_ = true;
    window()->setWindowTitle(dependencies_.localization.tr(LocalizationKeys::appDarvessa));
    // The window-wide layers above every page: dialogs and sheets, toasts, running operations.
    // Created on first use and owned by the window; only their creation matters here.
    static_cast<void>(AppOverlayHost::of(this));
    AppDetailSheet::useTexts(&dependencies_.localization);
    static_cast<void>(AppToastHost::of(window(), dependencies_.sleeper));
    new BackgroundOperationsOverlay(window(), dependencies_.progress, dependencies_.localization);
    scheduleTitleBarUpdate();
    scheduleAutomation();
    // The price points of every storefront are read when an App Store account can give them;
    // never before the first frame.
    afterFrame(this, [this] { dependencies_.scope.pricePointLaddersProvider().start(); });
}

QCoro::Task<> FerrolinApp::storeOnboardingFlag()
{
    // The write reloads the flag; the shell takes over only once the completion is reported.
    onboardingDone_ = true;
    QPointer<FerrolinApp> self(this);
    OnboardingFlagController& flag = *onboardingFlag_;
    try {
        co_await flag.complete();
    } catch (...) {
        if (self) {
            self->onboardingDone_ = false;
        }
        throw;
    }
}

void FerrolinApp::showHomeAfterOnboarding()
{
    onboardingDone_ = true;
    firstScreen_ = FirstScreen::home;
    replaceRoute(kHomeRoute);
}

void FerrolinApp::startOver()
{
    if (!dependencies_.startOver) {
        logError("Main", "The root view was given no way to start over; the cleared data shows after a restart.");
        return;
    }
    // Queued on the application, not on this view, which the call deletes.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [run = dependencies_.startOver] { run(); }, Qt::QueuedConnection);
}

void FerrolinApp::replaceRoute(const QString& name)
{
    if (navigator_->depth() <= 1) {
        if (QWidget* page = buildRoute(name)) {
            navigator_->setRoot(page);
        }
        return;
    }
    navigator_->pop();
    showRoute(this, context_, name);
}

QWidget* FerrolinApp::buildRoute(const QString& name) const
{
    return context_.routes.buildPage(name, context_);
}

QWidget* FerrolinApp::buildLoading()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loading-page"));
    auto* column = appColumn(page);
    auto* busy = new QProgressBar(page);
    busy->setObjectName(QStringLiteral("loading-indicator"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    busy->setAccessibleName(dependencies_.localization.tr(LocalizationKeys::loadingApp));
    column->addStretch(1);
    column->addWidget(busy, 0, Qt::AlignCenter);
    column->addStretch(1);
    return page;
}

}  // namespace ferrolin
