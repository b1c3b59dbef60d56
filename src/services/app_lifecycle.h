#pragma once

#include <QObject>
#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// Where the application stands towards the user. Every state but resumed means the user may be
// about to leave, so unsaved work should be stored.
enum class AppLifecycleState {
    resumed,   // in the foreground with input focus
    inactive,  // visible without input focus
    hidden,    // no window visible
    paused,    // suspended by the platform
    detached,  // the event loop is ending
};
inline constexpr EnumTable<AppLifecycleState, 5> kAppLifecycleStateNames{{
    {AppLifecycleState::resumed, "resumed"},
    {AppLifecycleState::inactive, "inactive"},
    {AppLifecycleState::hidden, "hidden"},
    {AppLifecycleState::paused, "paused"},
    {AppLifecycleState::detached, "detached"},
}};
[[nodiscard]] std::string_view name(AppLifecycleState value);
[[nodiscard]] AppLifecycleState appLifecycleStateFromName(std::string_view text);

// The platform's application state as a lifecycle state.
[[nodiscard]] AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state);

// The process's lifecycle state and its observers. The App library feeds it from the GUI
// application; tests set the state themselves. Starts resumed.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    explicit AppLifecycle(QObject* parent = nullptr);

    [[nodiscard]] AppLifecycleState state() const { return state_; }
    // Emits stateChanged() when the state differs from the current one.
    void setState(AppLifecycleState state);

signals:
    void stateChanged(ferrolin::AppLifecycleState state);

private:
    AppLifecycleState state_ = AppLifecycleState::resumed;
};

}  // namespace ferrolin
