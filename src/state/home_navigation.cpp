#include "state/home_navigation.h"

namespace ferrolin {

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
