#include "services/support/error_hooks.h"

namespace ferrolin {

namespace {

FrameworkErrorHook& frameworkHook()
{
    static FrameworkErrorHook hook;
    return hook;
}

PlatformErrorHook& platformHook()
{
    static PlatformErrorHook hook;
    return hook;
}

}  // namespace

void setFrameworkErrorHook(FrameworkErrorHook hook)
{
    frameworkHook() = std::move(hook);
}

void setPlatformErrorHook(PlatformErrorHook hook)
{
    platformHook() = std::move(hook);
}

bool reportFrameworkError(const FrameworkError& error) noexcept
{
    try {
        // A copy, so that a hook that replaces the hooks does not destroy itself while it runs.
        const FrameworkErrorHook hook = frameworkHook();
        return hook && hook(error);
    } catch (...) {
        return false;
    }
}

bool reportPlatformError(const std::string& error, const std::optional<std::string>& stackTrace) noexcept
{
    try {
        const PlatformErrorHook hook = platformHook();
        return hook && hook(error, stackTrace);
    } catch (...) {
        return false;
    }
}

}  // namespace ferrolin
