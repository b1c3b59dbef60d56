#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/title_bar_brightness.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"

namespace ferrolin {

class AppLifecycle;
class AppScope;
class HomeShell;
class KeyValueStore;
class Localization;
class Navigator;
class OnboardingFlagController;
class ProgressService;
class Sleeper;
enum class AppLifecycleState;

// What the root view is built from; everything must outlive it.
struct FerrolinAppDependencies {
    AppScope& scope;
    Localization& localization;
    // Where the onboarding flag is kept (the preferences store).
    KeyValueStore& preferencesStore;
    AppLifecycle& lifecycle;
    ProgressService& progress;
    Sleeper& sleeper;
    // Runs the due automation rules; started after the first frame and after every return to
    // the foreground.
    std::function<void()> runAutomation{};
    // Sends on the host program's title-bar channel; without it nothing is sent.
    TitleBarBrightnessSender::Send titleBarSend{};
    // Drops this view and its scope and shows a fresh pair, after the local data was cleared;
    // called once the caller's work is done, never from inside this view's own call stack.
    std::function<void()> startOver{};
};

// The application's root view: the page stack, whose pages come from the route table
// (src/app/routes.cpp), the first screen from the onboarding flag, the theme and locale from the
// stored preferences, the title bar's brightness, and the automation runs.
class FerrolinApp : public QWidget {
    Q_OBJECT
public:
    enum class FirstScreen { loading, home, onboarding };

    explicit FerrolinApp(FerrolinAppDependencies dependencies, QWidget* parent = nullptr);
    ~FerrolinApp() override;

    [[nodiscard]] Navigator& navigator() const { return *navigator_; }
    [[nodiscard]] FirstScreen firstScreen() const { return firstScreen_; }
    // The shell on the root route, when that is where the user is.
    [[nodiscard]] HomeShell* homeShell() const;
    // The root view that holds `widget`, if any.
    [[nodiscard]] static FerrolinApp* of(QWidget* widget);

    // The two ends of finishing onboarding, around its completion report: storing the flag
    // (whose reload does not yet replace onboarding; a failure propagates and leaves it in
    // place), then putting "/home" in place of the onboarding route, with no way back.
    [[nodiscard]] QCoro::Task<> storeOnboardingFlag();
    void showHomeAfterOnboarding();
    // What clearing the local data ends with: the application starts over from fresh state
    // (onboarding, since the flag is gone). Runs on the next turn, when the asking page is done.
    void startOver();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFirstScreen();
    void applyPreferences();
    void applyLocale();
    void didChangeLifecycleState(AppLifecycleState state);
    void scheduleAutomation();
    void scheduleTitleBarUpdate();
    void replaceRoute(const QString& name);
    [[nodiscard]] QWidget* buildRoute(const QString& name) const;
    [[nodiscard]] QWidget* buildLoading();

    FerrolinAppDependencies dependencies_;
    TitleBarBrightnessSender titleBar_;
    std::unique_ptr<OnboardingFlagController> onboardingFlag_;
    Navigator* navigator_;
    NotificationService notifications_;
    ScreenContext context_;
    FirstScreen firstScreen_ = FirstScreen::loading;
    bool shownOnce_ = false;
    // Set once onboarding hands over to the shell, so a flag reload does not rebuild it.
    bool onboardingDone_ = false;
};

}  // namespace ferrolin
