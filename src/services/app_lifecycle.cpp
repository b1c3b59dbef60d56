/*
 * Converts lifecycle states to and from their names and from Qt's application states, and keeps
 * the current state, signalling only real changes.
 */
#include "services/app_lifecycle.h"

namespace ferrolin {

std::string_view name(AppLifecycleState value)
{
    return enumName(kAppLifecycleStateNames, value);
}

AppLifecycleState appLifecycleStateFromName(std::string_view text)
{
    return enumFromName(kAppLifecycleStateNames, text, "AppLifecycleState");
}

AppLifecycleState appLifecycleStateFromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationInactive:
        return AppLifecycleState::inactive;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    }
    // Reached only for a value outside the four listed Qt states; it falls back to inactive, and
    // no Qt state ever maps to detached.
    return AppLifecycleState::inactive;
}

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{ }

void AppLifecycle::setState(AppLifecycleState state)
{
    if (state == state_) {
        return;
    }
    state_ = state;
    emit stateChanged(state);
}

}  // namespace ferrolin
