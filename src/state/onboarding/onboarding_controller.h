#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "logic/onboarding/onboarding_connection_step.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;

// What finishing onboarding hands to whoever holds the flag and the page stack (the root view).
struct OnboardingCompletion {
    // Stores "has_completed_onboarding" = true; a failure ends the completion there.
    std::function<QCoro::Task<>()> storeFlag;
    // Puts the home shell in place of onboarding, with no way back.
    std::function<void()> showHome;
};

// The onboarding flow: the page the user is on (0 … 3, forward only), what the connection step
// shows of the stores, and the completion: the flag, one information report, then the shell.
class OnboardingController : public Observable {
    Q_OBJECT
public:
    static constexpr const char* kLogComponent = "Onboarding";

    OnboardingController(AppScope& scope, OnboardingCompletion completion, QObject* parent = nullptr);

    [[nodiscard]] int page() const { return page_; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] bool isLastPage() const { return page_ >= pageCount() - 1; }
    // "n / 4" for the page.
    [[nodiscard]] std::string stepBadge(int page) const;

    // The next page, unless this is the last one; whether the page moved.
    bool nextPage();
    // The pager's report of the page it shows.
    void setPage(int page);

    // From the connections and the Google Play flag, as they are now.
    [[nodiscard]] OnboardingConnectionStep connectionStep() const;
    // True once the connections have loaded and one of them is connected.
    [[nodiscard]] bool isStoreConnected() const;
    // The diagnostic line each build of the screen writes.
    void logStoreConnected() const;

    // Stores the flag (its failure ends here and propagates: no report, the user stays), reports
    // the completion through the error logger (a failure of which only reaches the platform
    // log), then shows the shell, unless this controller is gone by then.
    [[nodiscard]] QCoro::Task<> completeOnboarding();

    [[nodiscard]] Liveness::Token ownerToken() const { return liveness_.token(); }

private:
    [[nodiscard]] QCoro::Task<> reportCompletion();

    AppScope& scope_;
    OnboardingCompletion completion_;
    int page_ = 0;
    Liveness liveness_{"OnboardingController"};
};

}  // namespace ferrolin
