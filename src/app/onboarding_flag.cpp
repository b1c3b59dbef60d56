/*
 * Reads the stored onboarding flag into the controller's state. complete sets the flag to true and
 * then reloads it, so that listeners see the new value.
 */
#include "app/onboarding_flag.h"

#include "services/support/key_value_store.h"

namespace ferrolin {

OnboardingFlagController::OnboardingFlagController(KeyValueStore& store, QObject* parent)
    : AsyncStateController("OnboardingFlagController", parent)
    , store_(store)
{ }

QCoro::Task<> OnboardingFlagController::load()
{
    // A throwing store becomes an error state instead of escaping the task.
    try {
        setState(AsyncValue<bool>::data(store_.getBool(kHasCompletedOnboardingKey).value_or(false)));
    } catch (...) {
        setState(AsyncValue<bool>::error(std::current_exception()));
    }
    co_return;
}

QCoro::Task<> OnboardingFlagController::complete()
{
    // The write is not caught here, so a failing store ends complete before load runs.
    store_.setBool(kHasCompletedOnboardingKey, true);
    co_await load();
}

}  // namespace ferrolin
