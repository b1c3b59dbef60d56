#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "state/state_cell.h"

namespace ferrolin {

// The tabs of the home shell, in the order of its tab stack and navigation.
enum class HomeTab { home, apps, workflows, changes, settings };
inline constexpr std::array<HomeTab, 5> kHomeTabs{HomeTab::home, HomeTab::apps, HomeTab::workflows, HomeTab::changes,
                                                  HomeTab::settings};

[[nodiscard]] constexpr int indexOf(HomeTab tab)
{
    return static_cast<int>(tab);
}

// Requests of other screens to switch tabs.
struct OpenApps {
    bool operator==(const OpenApps&) const = default;
};
struct OpenChanges {
    std::optional<std::string> auditId;
    bool operator==(const OpenChanges&) const = default;
};
struct OpenSettings {
    bool flag = false;  // kept for the caller's meaning; navigation ignores it
    bool operator==(const OpenSettings&) const = default;
};
using HomeNavigationIntent = std::variant<OpenApps, OpenChanges, OpenSettings>;

// The shell's current tab and the audit entry the Changes tab singles out. Both start over at
// home and none with every process; nothing of them is stored. The entry is let go as the shell
// leaves the Changes tab, however it leaves: coming back shows the whole list.
struct HomeNavigationState {
    HomeNavigationState();
    HomeNavigationState(const HomeNavigationState&) = delete;
    HomeNavigationState& operator=(const HomeNavigationState&) = delete;

    StateCell<HomeTab> homeTab{HomeTab::home};
    StateCell<std::optional<std::string>> selectedAuditId{std::nullopt};
};

// The one way other screens switch tabs; only the shell's own navigation sets the tab directly.
class HomeNavigationController {
public:
    // The state is not owned and must outlive the controller.
    explicit HomeNavigationController(HomeNavigationState& state)
        : state_(state)
    { }

    // For OpenChanges the selected entry is set first, so the Changes tab already sees it when
    // it becomes visible.
    void handle(const HomeNavigationIntent& intent);

private:
    HomeNavigationState& state_;
};

}  // namespace ferrolin
