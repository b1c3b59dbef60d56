#pragma once

#include "state/async_state_controller.h"

namespace ferrolin {

class KeyValueStore;

inline constexpr const char* kHasCompletedOnboardingKey = "has_completed_onboarding";

// Whether the user has finished onboarding: the stored flag, false when absent.
class OnboardingFlagController : public AsyncStateController<bool> {
public:
    // The store is not owned and must outlive the controller.
    explicit OnboardingFlagController(KeyValueStore& store, QObject* parent = nullptr);

    [[nodiscard]] QCoro::Task<> load() override;
    // Stores the flag and reads it back. A failing store throws.
    [[nodiscard]] QCoro::Task<> complete();

private:
    KeyValueStore& store_;
};

}  // namespace ferrolin
