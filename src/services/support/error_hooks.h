#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ferrolin {

// An exception that escaped the UI toolkit's event handling.
struct FrameworkError {
    std::string exception;  // its text form
    std::optional<std::string> stackTrace;
    std::string library;  // the toolkit library that delivered the event
    std::string context;  // where it happened
};

// The process-wide places where errors that no caller caught are handed on: the framework hook
// (event handlers) and the platform hook (everything else, such as spawned work). The global
// error handler installs both at start-up. A hook answers whether it handled the error.
using FrameworkErrorHook = std::function<bool(const FrameworkError&)>;
using PlatformErrorHook = std::function<bool(const std::string& error, const std::optional<std::string>& stackTrace)>;

// An empty function removes the hook. Hooks are called on the event thread only.
void setFrameworkErrorHook(FrameworkErrorHook hook);
void setPlatformErrorHook(PlatformErrorHook hook);

// Hand the error to the installed hook; false when there is none or it failed. Never throw.
bool reportFrameworkError(const FrameworkError& error) noexcept;
bool reportPlatformError(const std::string& error, const std::optional<std::string>& stackTrace) noexcept;

}  // namespace ferrolin
