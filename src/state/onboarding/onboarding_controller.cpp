/*
 * Drives the onboarding pager and its completion. It re-emits changed() whenever the connections
 * provider or the Google Play flag provider changes, and whenever the page moves. The connection
 * step is always computed on demand from both providers. Completion first awaits the stored flag,
 * then reports to the error logger, then calls showHome. Between steps it checks that the
 * controller still exists.
 */
#include "state/onboarding/onboarding_controller.h"

#include <exception>
#include <vector>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "logic/onboarding/onboarding_timelines.h"
#include "services/support/error_logger.h"
#include "services/support/user_id.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/watch.h"

namespace ferrolin {

OnboardingController::OnboardingController(AppScope& scope, OnboardingCompletion completion, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , completion_(std::move(completion))
{
    // The controller is the watch context, so both connections end with it. Views read
    // connectionStep() again on each changed().
    watch(scope_.connectionsProvider(), this, [this] { emit changed(); });
    watch(scope_.shouldShowGooglePlayProvider(), this, [this] { emit changed(); });
}

int OnboardingController::pageCount() const
{
    return kOnboardingStepCount;
}

std::string OnboardingController::stepBadge(int page) const
{
    return onboardingStepBadge(page, pageCount());
}

bool OnboardingController::nextPage()
{
    // isLastPage() holds from page pageCount() - 1 on, so moving past the end is refused and
    // nothing is emitted.
    if (isLastPage()) {
        return false;
    }
    setPage(page_ + 1);
    return true;
}

void OnboardingController::setPage(int page)
{
    // Out-of-range pages from the pager are ignored. The same page is ignored too, so a repeated
    // report does not emit changed().
    if (page < 0 || page >= pageCount() || page == page_) {
        return;
    }
    page_ = page;
    emit changed();
}

OnboardingConnectionStep OnboardingController::connectionStep() const
{
    const AsyncValue<bool>& google = scope_.shouldShowGooglePlayProvider().value();
    std::optional<bool> showGooglePlay;
    // The flag is passed only once it has loaded. While it loads or after it fails, the step gets
    // nullopt.
    if (const bool* shown = google.dataOrNull()) {
        showGooglePlay = *shown;
    }
    // dataOrNull() yields null until the connections have loaded, so the step reports nothing as
    // connected before then.
    return onboardingConnectionStep(scope_.connectionsProvider().state().dataOrNull(), showGooglePlay);
}

bool OnboardingController::isStoreConnected() const
{
    const OnboardingConnectionStep step = connectionStep();
    return step.appleConnected || step.googleConnected;
}

void OnboardingController::logStoreConnected() const
{
    logInfo(kLogComponent,
            std::string("OnboardingScreen: isStoreConnected = ") + (isStoreConnected() ? "true" : "false"));
}

QCoro::Task<> OnboardingController::completeOnboarding()
{
    const Liveness::Token alive = liveness_.token();
    // A local copy of the callbacks, so the coroutine does not reach into the controller between
    // suspensions.
    const OnboardingCompletion completion = completion_;
    co_await completion.storeFlag();
    // After storeFlag returns, the report and the shell are reached only if the controller still
    // exists.
    alive.check();
    co_await reportCompletion();
    alive.check();
    completion.showHome();
}

QCoro::Task<> OnboardingController::reportCompletion()
{
    // Every failure of the report is caught and logged, so it can never keep the shell from being
    // shown.
    try {
        ErrorLogger& logger = scope_.errorLogger();
        // getUserId goes through the preferences store and the clock of the scope.
        const std::string userId = getUserId(scope_.preferencesStoreProvider(), scope_.clock());
        const std::string timestamp = scope_.clock().now().toLocal().toIso8601String();
        // Built outside the co_await: GCC 12 miscompiles a braced list inside one.
        ErrorDetails details{{"user_id", userId}, {"timestamp", timestamp}};
        co_await logger.logInfo("User completed onboarding", std::move(details), "Onboarding Completion", false);
    } catch (...) {
        logError(kLogComponent, "Failed to log onboarding completion: " + errorText(std::current_exception()));
    }
}

}  // namespace ferrolin
