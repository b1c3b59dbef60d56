#include "state/home_navigation.h"

#include "state/watch.h"

namespace ferrolin {

HomeNavigationState::HomeNavigationState()
{
    // Both cells die with this state, so the connection cannot outlive what it touches.
    watch(homeTab, &homeTab, [this] {
        if (homeTab.get() != HomeTab::changes) {
            selectedAuditId.set(std::nullopt);
        }
    });
}

void HomeNavigationController::handle(const HomeNavigationIntent& intent)
{
    if (const auto* changes = std::get_if<OpenChanges>(&intent)) {
        state_.selectedAuditId.set(changes->auditId);
        state_.homeTab.set(HomeTab::changes);
    } else if (std::holds_alternative<OpenApps>(intent)) {
        state_.homeTab.set(HomeTab::apps);
    } else {
        state_.homeTab.set(HomeTab::settings);
    }
}

}  // namespace ferrolin
